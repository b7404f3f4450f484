/*
 * Holds the parameter table and builds the host's parameter layout from it. Each row holds an ID,
 * display name and range, the processor's pointer member for the parameter, and the snapshot field
 * for its plain value. The helpers in the anonymous namespace only fill these rows.
 * createParameterLayout walks the table in order and makes one float, bool or int parameter per
 * row according to its kind. The table's order is therefore the host's order.
 */
#include "ParameterLayout.h"

#include "DriveStage.h"
#include "PluginProcessor.h"

namespace
{
using Kind = ParameterRow::Kind;
using Range = ParameterRow::Range;
using Snapshot = ParameterRow::Snapshot;
using P = AnveloraAudioProcessor;
using C = DriveStage::ChainParameters;

// Full 0..1 range, continuous (step 0) and linear (skew 1), with only the default varying.
constexpr Range unit (float defaultValue)
{
    return { Kind::floating, 0.0f, 1.0f, 0.0f, 1.0f, defaultValue };
}

// A step of 0 makes the range continuous. A skew below 1 gives more of the travel to the low end,
// and one above 1 to the high end.
constexpr Range floating (float start, float end, float step, float skew, float defaultValue)
{
    return { Kind::floating, start, end, step, skew, defaultValue };
}

// Only the kind is set, and createParameterLayout reads nothing but defaultValue for a boolean.
constexpr Range toggle()
{
    return { Kind::boolean };
} // off by default
// The float start, end and default kept from Range's initialisers are cast to the int parameter's
// bounds and default.
constexpr Range choice()
{
    return { Kind::integer };
} // 0 or 1, 0 by default

// A float field of the snapshot. value() and on() each set one of the two pointers, and
// elsewhere() sets neither.
constexpr Snapshot value (float C::*field)
{
    return { field, nullptr };
}
constexpr Snapshot on (bool C::*field)
{
    return { nullptr, field };
}
constexpr Snapshot elsewhere()
{
    return {};
}
} // namespace

// clang-format off
const ParameterRow parameterTable[numParameters] = {
    { ParameterIDs::attackTime,               "Punch",                 unit (0.5f),  &P::attackTimeParam,               elsewhere() },
    { ParameterIDs::releaseTime,              "Body",                  unit (0.5f),  &P::releaseTimeParam,              elsewhere() },
    { ParameterIDs::transientShaperSpeed,     "Speed",                 unit (0.5f),  &P::transientShaperSpeedParam,     value (&C::speed) },
    { ParameterIDs::transientShaperCharacter, "Character",             floating (0.0f, 3.0f, 0.0f, 1.0f, 1.0f), &P::transientShaperCharacterParam, value (&C::character) },
    { ParameterIDs::extSideChain,             "Ext. Sidechain",        toggle(),     &P::extSideChainParam,             on (&C::extSideChain) },
    { ParameterIDs::boostFreq,                "Boost Frequency",       floating (60.0f, 12000.0f, 0.0f, 0.2f, 12000.0f), &P::boostFreqParam, value (&C::boostFrequency) },
    // Steps of 0.01 dB, as JUCE's (minimum, maximum, default) constructor gives.
    { ParameterIDs::boostAmount,              "Boost Amount",          floating (-24.0f, 24.0f, 0.01f, 1.0f, 0.25f), &P::boostAmountParam, value (&C::boostAmount) },
    { ParameterIDs::drive,                    "Drive",                 floating (0.0f, 1.0f, 0.0f, 0.7f, 0.001f), &P::driveParam, value (&C::drive) },
    { ParameterIDs::driveModAmount,           "Drive Mod. Amount",     unit (0.5f),  &P::driveModAmountParam,           elsewhere() },
    { ParameterIDs::x2,                       "x2",                    toggle(),     &P::x2Param,                       on (&C::x2) },
    { ParameterIDs::driveModel,               "Drive Model",           choice(),     &P::driveModelParam,               elsewhere() },
    // The cutoff defaults lie above the range on purpose: the plain value reads
    // 22050 Hz until first set, the normalised value reads 1.0 (20 kHz).
    { ParameterIDs::driveFilterCut,           "Drive Filter Cutoff",   floating (30.0f, 20000.0f, 0.0f, 0.25f, 22050.0f), &P::driveFilterCutParam, value (&C::driveFilterCut) },
    { ParameterIDs::driveFilterRes,           "Drive Filter Q",        floating (0.01f, 1.0f, 0.0f, 1.0f, 0.01f), &P::driveFilterResParam, value (&C::driveFilterRes) },
    { ParameterIDs::driveFilterMix,           "Drive Filter Mix",      unit (0.5f),  &P::driveFilterMixParam,           value (&C::driveFilterMix) },
    { ParameterIDs::bypassDrive,              "Bypass Drive Circuit",  toggle(),     &P::bypassDriveParam,              on (&C::bypassDrive) },
    { ParameterIDs::morph,                    "Morph Amount",          unit (0.0f),  &P::morphParam,                    value (&C::morph) },
    { ParameterIDs::morphModAmount,           "Morph Mod. Amount",     unit (0.5f),  &P::morphModAmountParam,           elsewhere() },
    { ParameterIDs::enablePuncher2,           "Alt.",                  toggle(),     &P::enablePuncher2Param,           on (&C::alt) },
    { ParameterIDs::bias,                     "Bias",                  unit (0.0f),  &P::biasParam,                     value (&C::bias) },
    { ParameterIDs::biasModAmount,            "Bias Mod. Amount",      unit (0.5f),  &P::biasModAmountParam,            value (&C::biasModAmount) },
    { ParameterIDs::toneFilterCut,            "PF Cutoff Freq",        floating (30.0f, 20000.0f, 0.0f, 0.25f, 22050.0f), &P::toneFilterCutParam, value (&C::toneFilterCut) },
    { ParameterIDs::toneFilterCutMod,         "PF Cutoff Mod. Amount", unit (0.5f),  &P::toneFilterCutModParam,         value (&C::toneFilterCutMod) },
    { ParameterIDs::toneFilterRes,            "PF Q",                  floating (0.01f, 1.0f, 0.0f, 1.0f, 0.01f), &P::toneFilterResParam, value (&C::toneFilterRes) },
    { ParameterIDs::toneFilterMix,            "PF Mix",                unit (0.5f),  &P::toneFilterMixParam,            value (&C::toneFilterMix) },
    { ParameterIDs::toneFilterOnOff,          "PF On/Off",             toggle(),     &P::toneFilterOnOffParam,          on (&C::postFilterOn) },
    { ParameterIDs::feedback,                 "Feedback",              unit (0.0f),  &P::feedbackParam,                 value (&C::feedback) },
    { ParameterIDs::mix,                      "Mix",                   unit (0.8f),  &P::mixParam,                      value (&C::mix) },
    { ParameterIDs::volume,                   "Volume",                unit (1.0f),  &P::volumeParam,                   value (&C::volume) },
    { ParameterIDs::playbackQ,                "--Playback Quality--",  choice(),     &P::playbackQParam,                elsewhere() },
    { ParameterIDs::renderQ,                  "--RenderQuality--",     choice(),     &P::renderQParam,                  elsewhere() },
};
// clang-format on

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& row : parameterTable)
    {
        // Every parameter gets version hint 1, whatever its row.
        const juce::ParameterID id { row.id, 1 };
        const auto& r = row.range;

        // There is no default branch: each Kind has its case, and a Kind left out of the switch
        // would add no parameter for its row.
        switch (r.kind)
        {
            case Kind::floating:
                // Worked example for boost frequency, with range {60, 12000, 0, 0.2}: the
                // normalised 0.5 maps to 60 + 11940 × 0.5^(1/0.2) = 60 + 11940 / 32 ≈ 433 Hz. So
                // most of the travel goes to the lower frequencies.
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, row.name, juce::NormalisableRange<float> { r.start, r.end, r.step, r.skew }, r.defaultValue));
                break;
            case Kind::boolean:
                // A boolean's default is its defaultValue against 0.5: the toggle rows' 0 gives
                // off.
                layout.add (std::make_unique<juce::AudioParameterBool> (id, row.name, r.defaultValue >= 0.5f));
                break;
            case Kind::integer:
                // The float range is truncated to int. With choice()'s 0 and 1 this makes a
                // two-value int parameter defaulting to 0.
                layout.add (std::make_unique<juce::AudioParameterInt> (id, row.name, static_cast<int> (r.start),
                                                                       static_cast<int> (r.end),
                                                                       static_cast<int> (r.defaultValue)));
                break;
        }
    }

    return layout;
}
