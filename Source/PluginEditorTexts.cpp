// What the value and hint displays show when a control is turned or hovered.

#include "PluginEditor.h"

#include <cmath>

namespace
{
// The parameter's value in its own range. The cutoffs start above their
// range's end, so read the stored value rather than the normalised one.
float plainValue (const juce::RangedAudioParameter* parameter)
{
    if (auto* f = dynamic_cast<const juce::AudioParameterFloat*> (parameter))
        return f->get();

    if (auto* i = dynamic_cast<const juce::AudioParameterInt*> (parameter))
        return (float) i->get();

    return parameter->convertFrom0to1 (parameter->getValue());
}

juce::String number (float quantity)
{
    return juce::String (quantity, 1);
}

juce::String percent (const char* prefix, float quantity, const char* suffix = " %")
{
    return prefix + number (quantity) + suffix;
}
} // namespace

juce::String AnveloraAudioProcessorEditor::getCutoffText (const juce::RangedAudioParameter* parameter) const
{
    const float f = plainValue (parameter);
    const float rate = (float) audioProcessor.getSampleRate() * (float) audioProcessor.oversamplingFactor.load();

    // Before the host has set a rate there is nothing to warp by.
    if (! (rate > 0.0f))
        return "FREQ: " + number (f) + " Hz";

    const float T = 1.0f / rate;
    return "FREQ: " + number ((2.0f / T) * std::tan (f * T / 2.0f)) + " Hz";
}

juce::String AnveloraAudioProcessorEditor::getValueText (juce::Slider* s, float v) const
{
    auto& p = audioProcessor;

    if (s == punchSlider.get())
        return percent ("PUNCH: ", (v - 0.5f) * 200.0f);
    if (s == bodySlider.get())
        return percent ("BODY: ", (v - 0.5f) * 200.0f);
    if (s == transientShaperSpeedSlider.get())
        return percent ("SPEED: ", (1.0f - v * v) * 100.0f);
    if (s == transientShaperCharacterSlider.get())
        return percent ("Character: ", plainValue (p.transientShaperCharacterParam) / 3.0f * 100.0f);
    if (s == driveSlider.get())
        return percent ("GAIN: ", plainValue (p.driveParam) * 100.0f);
    if (s == driveModAmountSlider.get())
        return percent ("GAIN MOD: ", v * 100.0f);
    if (s == morphSlider.get())
        return percent ("AMOUNT: ", v * 100.0f);
    if (s == morphModAmountSlider.get())
        return percent ("MOD: ", v * 100.0f);
    if (s == biasSlider.get())
        return percent ("AMOUNT: ", v * 100.0f);
    if (s == biasModAmountSlider.get())
        return percent ("MOD: ", v * 100.0f);
    if (s == boostFreqSlider.get())
        return "FREQ: " + number (plainValue (p.boostFreqParam)) + " Hz";
    if (s == boostAmountSlider.get())
        return "GAIN: " + number (plainValue (p.boostAmountParam)) + " DB";
    if (s == driveFilterCutSlider.get())
        return getCutoffText (p.driveFilterCutParam);
    if (s == driveFilterResSlider.get())
        return percent ("RES: ", v * v * 100.0f, "%");
    if (s == driveFilterMixSlider.get())
        return percent ("MIX: ", v * 100.0f, "%");
    if (s == toneFilterCutSlider.get())
        return getCutoffText (p.toneFilterCutParam);
    if (s == toneFilterCutModSlider.get())
        return percent ("MOD: ", (v - 0.5f) * 200.0f);
    if (s == toneFilterResSlider.get())
        return percent ("RES: ", v * v * 100.0f, "%");
    if (s == toneFilterMixSlider.get())
        return percent ("MIX: ", v * 100.0f, "%");
    if (s == feedbackSlider.get())
        return percent ("FEED: ", v * 100.0f);
    if (s == mixSlider.get())
        return percent ("MIX: ", v * 100.0f);
    if (s == volumeSlider.get())
        return "VOLUME: " + number (10.0f * std::log10 (v)) + " dB";
    if (s == driveModelSlider.get())
        return plainValue (p.driveModelParam) >= 0.5f ? "MODEL : TUBE" : "MODEL : TRANSISTOR";

    return {};
}

void AnveloraAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    const auto v = (float) slider->getValue();
    valueDisplay->clearText();
    valueDisplay->showText (getValueText (slider, v));

    if (slider == driveModelSlider.get())
    {
        applyModelSwitchRule();
        repaint();
    }
}

void AnveloraAudioProcessorEditor::applyModelSwitchRule()
{
    const bool tube = audioProcessor.driveModelParam->getValue() >= 0.5f;
    const bool bypassed = isOn (audioProcessor.bypassDriveParam);

    if (tube)
    {
        enablePuncher2Button->setEnabled (false);
        bypassDriveButton->setEnabled (false);
        morphSlider->setEnabled (true);
        morphModAmountSlider->setEnabled (true);
        driveFilterCutSlider->setEnabled (true);
        driveFilterResSlider->setEnabled (true);
        driveFilterMixSlider->setEnabled (true);
    }
    else
    {
        enablePuncher2Button->setEnabled (! bypassed);
        bypassDriveButton->setEnabled (true);
        morphSlider->setEnabled (! bypassed);
        morphModAmountSlider->setEnabled (! bypassed);
    }
}

void AnveloraAudioProcessorEditor::mouseEnter (const juce::MouseEvent& event)
{
    hintDisplay->showText ({});
    valueDisplay->showText ({});

    juce::Component* hovered = nullptr;

    for (auto* child : juce::Array<juce::Component*> (getChildren()))
        if (child == event.eventComponent)
            hovered = child;

    if (hovered == nullptr || ! hovered->isEnabled())
        return;

    if (auto* client = dynamic_cast<juce::TooltipClient*> (hovered))
        hintDisplay->showText (client->getTooltip());

    struct StateTexts
    {
        const char* name;
        juce::RangedAudioParameter* parameter;
        const char* on;
        const char* off;
    };

    const StateTexts buttons[] {
        { "Ext. Sidechain", audioProcessor.extSideChainParam, "External Sidechain : On", "External Sidechain : Off" },
        { "Bypass Drive Circuit", audioProcessor.bypassDriveParam, "Drive circuit disabled", "Drive circuit enabled" },
        { "Alt.", audioProcessor.enablePuncher2Param, "Alt Morph : On", "Alt Morph : Off" },
        { "PF On/Off", audioProcessor.toneFilterOnOffParam, "Post Filter : Enabled", "Post Filter : Disabled" },
    };

    for (const auto& button : buttons)
        if (hovered->getName() == button.name)
        {
            valueDisplay->showText (isOn (button.parameter) ? button.on : button.off);
            return;
        }

    if (auto* slider = dynamic_cast<juce::Slider*> (hovered))
    {
        valueDisplay->clearText();
        valueDisplay->showText (getValueText (slider, (float) slider->getValue()));
    }
}
