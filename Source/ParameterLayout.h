#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ParameterIDs
{
inline constexpr const char* attackTime = "attackTime";
inline constexpr const char* releaseTime = "releaseTime";
inline constexpr const char* transientShaperSpeed = "transientShaperSpeedParam";
inline constexpr const char* transientShaperCharacter = "transientShaperCharacterParam";
inline constexpr const char* extSideChain = "extSideChainParam";
inline constexpr const char* boostFreq = "boostFreqParam";
inline constexpr const char* boostAmount = "boostAmountParam";
inline constexpr const char* drive = "driveParam";
inline constexpr const char* driveModAmount = "driveModAmountParam";
inline constexpr const char* x2 = "x2";
inline constexpr const char* driveModel = "driveModelParam";
inline constexpr const char* driveFilterCut = "driveFilterCutParam";
inline constexpr const char* driveFilterRes = "driveFilterResParam";
inline constexpr const char* driveFilterMix = "driveFilterMixParam";
inline constexpr const char* bypassDrive = "bypassDriveParam";
inline constexpr const char* morph = "morphParam";
inline constexpr const char* morphModAmount = "morphModAmountParam";
inline constexpr const char* enablePuncher2 = "enablePuncher2Param";
inline constexpr const char* bias = "biasParam";
inline constexpr const char* biasModAmount = "biasModAmountParam";
inline constexpr const char* toneFilterCut = "toneFilterCutParam";
inline constexpr const char* toneFilterCutMod = "toneFilterCutModParam";
inline constexpr const char* toneFilterRes = "toneFilterResParam";
inline constexpr const char* toneFilterMix = "toneFilterMixParam";
inline constexpr const char* toneFilterOnOff = "toneFilterOnOffParam";
inline constexpr const char* feedback = "feedbackParam";
inline constexpr const char* mix = "mixParam";
inline constexpr const char* volume = "volumeParam";
inline constexpr const char* playbackQ = "playbackQParam";
inline constexpr const char* renderQ = "renderQParam";

// The host's parameter order; also the attribute order of states and presets.
inline constexpr const char* all[] = {
    attackTime, releaseTime, transientShaperSpeed, transientShaperCharacter, extSideChain,
    boostFreq, boostAmount, drive, driveModAmount, x2,
    driveModel, driveFilterCut, driveFilterRes, driveFilterMix, bypassDrive,
    morph, morphModAmount, enablePuncher2, bias, biasModAmount,
    toneFilterCut, toneFilterCutMod, toneFilterRes, toneFilterMix, toneFilterOnOff,
    feedback, mix, volume, playbackQ, renderQ
};
} // namespace ParameterIDs

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
