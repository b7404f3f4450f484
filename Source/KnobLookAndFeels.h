#pragma once

#include "KnobDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The knob look-and-feels other than the main drive knob's: a fixed ring
// picture with a value arc and a dot over it. Bipolar knobs draw their arc
// from 12 o'clock; the "WithMod" ones add a thin inner modulation arc.

class BipolarLookAndFeel : public KnobPictureLookAndFeel
{
public:
    BipolarLookAndFeel();
    ~BipolarLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

class BipolarSmallKnobLookAndFeel : public KnobPictureLookAndFeel
{
public:
    BipolarSmallKnobLookAndFeel();
    ~BipolarSmallKnobLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

class SmallKnobLookAndFeel : public KnobPictureLookAndFeel
{
public:
    SmallKnobLookAndFeel();
    ~SmallKnobLookAndFeel() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

class SliderWithModLookAndFeel : public KnobPictureLookAndFeel
{
public:
    SliderWithModLookAndFeel();
    ~SliderWithModLookAndFeel() override;

    // Give it ParameterSliders only: the modulation arc reads their modulation.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

class SliderBiWithModLookAndFeel : public KnobPictureLookAndFeel
{
public:
    SliderBiWithModLookAndFeel();
    ~SliderBiWithModLookAndFeel() override;

    // Give it ParameterSliders only: the modulation arc reads their modulation.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};
