#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The parameter IDs, for every use by name (layout, attachments, tests).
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
} // namespace ParameterIDs

class AnveloraAudioProcessor;

namespace DriveStage
{
struct ChainParameters;
}

// One row per parameter, in the host's order (also the attribute order of
// states and presets): its ID, name and range, the processor's pointer member
// that holds it, and where the chain's block snapshot takes its plain value.
struct ParameterSpec
{
    enum class Kind
    {
        floating,
        boolean,
        integer
    };

    struct Range
    {
        Kind kind;
        float start = 0.0f, end = 1.0f, step = 0.0f, skew = 1.0f, defaultValue = 0.0f;
    };

    // Where the snapshot (DriveStage::ChainParameters) takes the plain value; both
    // null for parameters that the chain reads otherwise or not at all.
    struct Snapshot
    {
        float DriveStage::ChainParameters::*value = nullptr;
        bool DriveStage::ChainParameters::*on = nullptr;
    };

    const char* id;
    const char* name;
    Range range;
    juce::RangedAudioParameter* AnveloraAudioProcessor::*member;
    Snapshot snapshot;
};

constexpr int numParameters = 30;
extern const ParameterSpec parameterTable[numParameters];

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Plain values, read through the concrete type that the table's kind gives
// (no virtual call, no cast check on the audio thread).
inline float plainFloat (const juce::RangedAudioParameter* p)
{
    return static_cast<const juce::AudioParameterFloat*> (p)->get();
}

inline bool isOn (const juce::RangedAudioParameter* p)
{
    return static_cast<const juce::AudioParameterBool*> (p)->get();
}

inline int plainInt (const juce::RangedAudioParameter* p)
{
    return static_cast<const juce::AudioParameterInt*> (p)->get();
}
