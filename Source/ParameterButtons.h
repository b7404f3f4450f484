#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// On/off switch bound to a two-state parameter: a press flips it and tells the
// host, the release reports the click with a change message, and a 10 Hz timer
// follows the parameter except while the button is held.
// JUCE's own click handling never runs: listen for change messages instead.
class CVNButton : public juce::ToggleButton,
                  public juce::ChangeBroadcaster,
                  private juce::Timer
{
public:
    CVNButton (juce::RangedAudioParameter* parameter, juce::String text, float width, float height, bool imageMode);
    ~CVNButton() override;

    void setParameterState (float value);
    bool getParameterState() const noexcept { return isOn; }

    // One polling step: take over the parameter's state unless pressed.
    void followParameter();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    juce::RangedAudioParameter* parameter;
    float width;
    float height;
    bool isOn = false;
    bool imageMode;
    juce::String text;
    juce::Image image;

    JUCE_LEAK_DETECTOR (CVNButton)
};

// The side-chain switch: the embedded icon, drawn over by an orange copy when on.
class CVNSVGButton : public juce::ToggleButton,
                     public juce::ChangeBroadcaster,
                     private juce::Timer
{
public:
    CVNSVGButton (juce::RangedAudioParameter* parameter, juce::String text, float width, float height, bool imageMode);
    ~CVNSVGButton() override;

    void setParameterState (float value);
    bool getParameterState() const noexcept { return isOn; }

    // One polling step: take over the parameter's state unless pressed.
    void followParameter();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    juce::RangedAudioParameter* parameter;
    float width;
    float height;
    bool isOn = false;
    bool imageMode;
    juce::String text;
    std::unique_ptr<juce::Drawable> offIcon;
    std::unique_ptr<juce::Drawable> onIcon;

    JUCE_LEAK_DETECTOR (CVNSVGButton)
};
