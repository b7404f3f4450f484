#include "ParameterLayout.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

void addFloat (Layout& layout, const char* id, const char* name, float start, float end, float step,
               float skew, float defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                             juce::NormalisableRange<float> { start, end, step, skew },
                                                             defaultValue));
}

void addUnit (Layout& layout, const char* id, const char* name, float defaultValue)
{
    addFloat (layout, id, name, 0.0f, 1.0f, 0.0f, 1.0f, defaultValue);
}

void addBool (Layout& layout, const char* id, const char* name)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, false));
}

void addInt (Layout& layout, const char* id, const char* name)
{
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, name, 0, 1, 0));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    namespace ID = ParameterIDs;
    Layout layout;

    addUnit (layout, ID::attackTime, "Punch", 0.5f);
    addUnit (layout, ID::releaseTime, "Body", 0.5f);
    addUnit (layout, ID::transientShaperSpeed, "Speed", 0.5f);
    addFloat (layout, ID::transientShaperCharacter, "Character", 0.0f, 3.0f, 0.0f, 1.0f, 1.0f);
    addBool (layout, ID::extSideChain, "Ext. Sidechain");
    addFloat (layout, ID::boostFreq, "Boost Frequency", 60.0f, 12000.0f, 0.0f, 0.2f, 12000.0f);
    // This constructor gives the range its step of 0.01 dB.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ID::boostAmount, 1 },
                                                             "Boost Amount", -24.0f, 24.0f, 0.25f));
    addFloat (layout, ID::drive, "Drive", 0.0f, 1.0f, 0.0f, 0.7f, 0.001f);
    addUnit (layout, ID::driveModAmount, "Drive Mod. Amount", 0.5f);
    addBool (layout, ID::x2, "x2");
    addInt (layout, ID::driveModel, "Drive Model");
    // The cutoff defaults lie above the range on purpose: the plain value reads
    // 22050 Hz until first set, the normalised value reads 1.0 (20 kHz).
    addFloat (layout, ID::driveFilterCut, "Drive Filter Cutoff", 30.0f, 20000.0f, 0.0f, 0.25f, 22050.0f);
    addFloat (layout, ID::driveFilterRes, "Drive Filter Q", 0.01f, 1.0f, 0.0f, 1.0f, 0.01f);
    addUnit (layout, ID::driveFilterMix, "Drive Filter Mix", 0.5f);
    addBool (layout, ID::bypassDrive, "Bypass Drive Circuit");
    addUnit (layout, ID::morph, "Morph Amount", 0.0f);
    addUnit (layout, ID::morphModAmount, "Morph Mod. Amount", 0.5f);
    addBool (layout, ID::enablePuncher2, "Alt.");
    addUnit (layout, ID::bias, "Bias", 0.0f);
    addUnit (layout, ID::biasModAmount, "Bias Mod. Amount", 0.5f);
    addFloat (layout, ID::toneFilterCut, "PF Cutoff Freq", 30.0f, 20000.0f, 0.0f, 0.25f, 22050.0f);
    addUnit (layout, ID::toneFilterCutMod, "PF Cutoff Mod. Amount", 0.5f);
    addFloat (layout, ID::toneFilterRes, "PF Q", 0.01f, 1.0f, 0.0f, 1.0f, 0.01f);
    addUnit (layout, ID::toneFilterMix, "PF Mix", 0.5f);
    addBool (layout, ID::toneFilterOnOff, "PF On/Off");
    addUnit (layout, ID::feedback, "Feedback", 0.0f);
    addUnit (layout, ID::mix, "Mix", 0.8f);
    addUnit (layout, ID::volume, "Volume", 1.0f);
    addInt (layout, ID::playbackQ, "--Playback Quality--");
    addInt (layout, ID::renderQ, "--RenderQuality--");

    return layout;
}
