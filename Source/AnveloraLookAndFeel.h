#pragma once

#include "KnobDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's main look-and-feel: the embedded typeface for every font,
// flat button backgrounds, the two-position model switch and the 60-pixel knob.
class AnveloraLookAndFeel : public KnobPictureLookAndFeel
{
public:
    AnveloraLookAndFeel();
    ~AnveloraLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};
