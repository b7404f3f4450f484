// What the value and hint displays show when a control is turned or hovered.

#include "PluginEditor.h"

#include <cmath>

namespace
{
juce::String number (float quantity)
{
    // Every value is shown with one decimal place: 12.345 reads "12.3".
    return juce::String (quantity, 1);
}

juce::String percent (const char* prefix, float quantity, const char* suffix = " %")
{
    // The default suffix puts a space before "%"; the filters' RES and MIX texts pass "%" without
    // one.
    return prefix + number (quantity) + suffix;
}
} // namespace

juce::String AnveloraAudioProcessorEditor::getCutoffText (float f) const
{
    // The filters run at the oversampled rate, the host rate times the factor: 44100 × 8 = 352800.
    const float rate = (float) audioProcessor.getSampleRate() * (float) audioProcessor.oversamplingFactor.load();

    // Before the host has set a rate there is nothing to warp by.
    if (! (rate > 0.0f))
        return "FREQ: " + number (f) + " Hz";

    const float T = 1.0f / rate;
    // The shown value is 2·rate·tan(f / (2·rate)), which is never below f and grows faster than f
    // as f rises. At 1000 Hz and 352800 the angle is about 0.00142, whose tangent is nearly
    // itself, so the text reads about 1000.0 Hz.
    return "FREQ: " + number ((2.0f / T) * std::tan (f * T / 2.0f)) + " Hz";
}

// Every text comes from v, the slider's own value: JUCE tells the most
// recently added listener (the editor) before the attachment has written the
// parameter, so the parameter may still hold the previous value. The attached
// knobs carry their parameter's plain value; the main knob carries the drive's
// normalised value, mapped here as the parameter maps it.
juce::String AnveloraAudioProcessorEditor::getValueText (juce::Slider* s, float v) const
{
    if (s == punchSlider.get())
        return percent ("PUNCH: ", (v - 0.5f) * 200.0f);
    if (s == bodySlider.get())
        return percent ("BODY: ", (v - 0.5f) * 200.0f);
    if (s == transientShaperSpeedSlider.get())
        return percent ("SPEED: ", (1.0f - v * v) * 100.0f);
    if (s == transientShaperCharacterSlider.get())
        return percent ("Character: ", v / 3.0f * 100.0f);
    if (s == driveSlider.get())
        return percent ("GAIN: ", audioProcessor.driveParam->convertFrom0to1 (v) * 100.0f);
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
        return "FREQ: " + number (v) + " Hz";
    if (s == boostAmountSlider.get())
        return "GAIN: " + number (v) + " DB";
    if (s == driveFilterCutSlider.get() || s == toneFilterCutSlider.get())
        return getCutoffText (v);
    if (s == driveFilterResSlider.get())
        return percent ("RES: ", v * v * 100.0f, "%");
    if (s == driveFilterMixSlider.get())
        return percent ("MIX: ", v * 100.0f, "%");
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
        return v >= 0.5f ? "MODEL : TUBE" : "MODEL : TRANSISTOR";

    // A slider not listed gets an empty text, and showing it clears the value display.
    return {};
}

void AnveloraAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    const auto v = (float) slider->getValue();
    valueDisplay->showText (getValueText (slider, v));

    if (slider == driveModelSlider.get())
    {
        // The new position is passed in from v rather than read from the parameter, which may not
        // hold it yet; the repaint then sets the paint-time enabled states.
        applyModelSwitchRule (v >= 0.5f);
        repaint();
    }
}

void AnveloraAudioProcessorEditor::applyModelSwitchRule (bool tube)
{
    // Only the model comes from the switch; the bypass state is read from its parameter.
    const bool bypassed = isOn (audioProcessor.bypassDriveParam);

    if (tube)
    {
        // Tube disables Alt and the bypass button, and enables the morph and drive-filter knobs
        // whatever the bypass state.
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
        // With the transistor model, Alt and the morph knobs follow the bypass state; the
        // drive-filter knobs are left for paint to set.
        enablePuncher2Button->setEnabled (! bypassed);
        bypassDriveButton->setEnabled (true);
        morphSlider->setEnabled (! bypassed);
        morphModAmountSlider->setEnabled (! bypassed);
    }
}

void AnveloraAudioProcessorEditor::mouseEnter (const juce::MouseEvent& event)
{
    juce::Component* hovered = nullptr;

    // Only a direct child of the editor counts as hovered; an event from anything else leaves
    // hovered null, and both displays are cleared.
    for (auto* child : juce::Array<juce::Component*> (getChildren()))
        if (child == event.eventComponent)
            hovered = child;

    // Each display is written once, so a text that stays does not repaint.
    juce::String hint, value;

    // The guard writes both displays on every way out of this method, empty texts included, so a
    // disabled or unknown control clears them.
    const juce::ScopeGuard show { [&]
                                  {
                                      hintDisplay->showText (hint);
                                      valueDisplay->showText (value);
                                  } };

    if (hovered == nullptr || ! hovered->isEnabled())
        return;

    if (auto* client = dynamic_cast<juce::TooltipClient*> (hovered))
        hint = client->getTooltip();

    struct StateTexts
    {
        const char* name;
        juce::RangedAudioParameter* parameter;
        const char* on;
        const char* off;
    };

    // Buttons are matched by component name, and their value text comes from their parameter's on
    // or off state.
    const StateTexts buttons[] {
        { "Ext. Sidechain", audioProcessor.extSideChainParam, "External Sidechain : On", "External Sidechain : Off" },
        { "Bypass Drive Circuit", audioProcessor.bypassDriveParam, "Drive circuit disabled", "Drive circuit enabled" },
        { "Alt.", audioProcessor.enablePuncher2Param, "Alt Morph : On", "Alt Morph : Off" },
        { "PF On/Off", audioProcessor.toneFilterOnOffParam, "Post Filter : Enabled", "Post Filter : Disabled" },
    };

    for (const auto& button : buttons)
        if (hovered->getName() == button.name)
        {
            value = isOn (button.parameter) ? button.on : button.off;
            // Returning here keeps a matched button from also being given a slider text.
            return;
        }

    if (auto* slider = dynamic_cast<juce::Slider*> (hovered))
        value = getValueText (slider, (float) slider->getValue());
}
