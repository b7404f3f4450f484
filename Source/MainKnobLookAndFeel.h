#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The main drive knob: one of three faces after "x2", the drive-circuit
// bypass and the model, with value and modulation arcs in red or cyan.
class MainKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MainKnobLookAndFeel();
    ~MainKnobLookAndFeel() override;

    // Give it the ToggleParameterSlider only: the face follows its switches.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    bool isHiDpiDisplay (juce::Graphics& g);

private:
    juce::Image mainKnobImage;
    juce::Image mainKnobX2Image;
    juce::Image mainKnobImage2x;
    juce::Image mainKnobX2Image2x;
    juce::Image mainKnobDriveBypassImage;
    juce::Image mainKnobDriveBypassImage2x;
};
