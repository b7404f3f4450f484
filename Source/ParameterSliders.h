#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// An ordinary knob: bound to its parameter by a slider attachment, it adds a
// smoothed modulation value that the modulation-arc look-and-feels draw.
class ParameterSlider : public juce::Slider
{
public:
    ParameterSlider();
    ~ParameterSlider() override;

    // One-pole smoothing: a quarter of the way towards x per call; repaints
    // only when the value moved.
    void setModulation (float x);
    float getModulation() const noexcept { return modulation; }

private:
    float modulation = 0.0f;
    float previousModulation = 0.0f;
    float modulationSmoothing = 0.25f;

    JUCE_LEAK_DETECTOR (ParameterSlider)
};

// A knob's binding to its parameter that also ends the change gesture of a
// drag still under way when it goes (the host closed the editor mid-drag), so
// the host never keeps the parameter "touched".
class ClosingSliderAttachment : private juce::Slider::Listener
{
public:
    ClosingSliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                             juce::Slider& slider);
    ~ClosingSliderAttachment() override;

private:
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override { dragging = true; }
    void sliderDragEnded (juce::Slider*) override { dragging = false; }

    juce::Slider& slider;
    juce::RangedAudioParameter* parameter;
    juce::AudioProcessorValueTreeState::SliderAttachment attachment;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE (ClosingSliderAttachment)
};

// The two-position drive-model switch: a press anywhere flips it and tells the
// host; it follows the parameter by polling, never while pressed.
class HorizontalParameterSlider : public juce::Slider,
                                  private juce::Timer,
                                  public juce::ChangeBroadcaster,
                                  public juce::LookAndFeel_V4
{
public:
    explicit HorizontalParameterSlider (juce::RangedAudioParameter* parameter);
    ~HorizontalParameterSlider() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;

    // One polling step: take over the parameter's value unless pressed.
    void followParameter();

private:
    void timerCallback() override;

    juce::RangedAudioParameter* parameter;

    JUCE_LEAK_DETECTOR (HorizontalParameterSlider)
};

// The main drive knob. Turning it sets the drive inside a change gesture; a
// Ctrl-click that leaves the drive where it was toggles "x2", except in the
// transistor model with the drive circuit bypassed (then a change message).
class ToggleParameterSlider : public juce::Slider,
                              public juce::Timer,
                              public juce::ChangeBroadcaster,
                              public juce::LookAndFeel_V4
{
public:
    ToggleParameterSlider (juce::RangedAudioParameter* driveParam, juce::RangedAudioParameter* x2Param,
                           juce::RangedAudioParameter* bypassDriveParam, juce::RangedAudioParameter* driveModelParam);
    ~ToggleParameterSlider() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    void timerCallback() override;

    // One polling step: take over the drive parameter's value unless pressed.
    void followParameter();

    void setModulation (float x);
    float getModulation() const noexcept { return modulation; }

    bool isX2On() const;
    bool isBypassDriveOn() const;
    int getDriveModel() const;

private:
    float dragStartValue;
    juce::RangedAudioParameter* driveParam;
    juce::RangedAudioParameter* x2Param;
    juce::RangedAudioParameter* bypassDriveParam;
    juce::RangedAudioParameter* driveModelParam;
    float modulation = 0.0f;
    float previousModulation = 0.0f;
    float modulationSmoothing = 0.25f;
    bool ctrlDown = false;
    bool wheelMoved = false;
    bool gestureOpen = false;

    // Set while a value taken over from the parameter is being applied: only
    // that value is written back without telling the host.
    bool takingOverParameter = false;

    JUCE_LEAK_DETECTOR (ToggleParameterSlider)
};
