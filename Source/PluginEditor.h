#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "AnveloraLookAndFeel.h"
#include "CVNDisplay.h"
#include "KnobLookAndFeels.h"
#include "Layout.h"
#include "MainKnobLookAndFeel.h"
#include "ParameterButtons.h"
#include "ParameterSliders.h"
#include "PluginProcessor.h"

#include <functional>
#include <memory>
#include <vector>

class PresetBrowser;
class AboutScene;

// The plug-in's window: the controls placed by the embedded scene, the value
// and hint displays, the preset menu and the about page.
class AnveloraAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Slider::Listener,
                                     public juce::Button::Listener,
                                     public juce::ChangeListener,
                                     private juce::Timer,
                                     public juce::ChangeBroadcaster
{
public:
    explicit AnveloraAudioProcessorEditor (AnveloraAudioProcessor& processor);
    ~AnveloraAudioProcessorEditor() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    AnveloraAudioProcessor& getProcessor() const noexcept { return audioProcessor; }

    void drawDashedRing (int x, int y, float diameter, juce::Graphics& g, bool active);
    void drawTextElement (juce::Graphics& g, const TextElement& element);
    bool isHiDpiDisplay (juce::Graphics& g) const;

    void createPresetFileChooser();

    // Where "Save Preset As" starts: the user preset folder, created when missing.
    static juce::File presetChooserFolder();

    // Runs the save dialog, starting in the given folder; returns the chosen
    // file's URL, empty when cancelled. Tests may swap it.
    std::function<juce::URL (const juce::File& startFolder)> chooseSaveTarget;

    // Puts the menu on the preset in force (or nothing), loading nothing.
    void showPresetInForce();

    // The second half of "Save Preset As", once the dialog has answered: saves
    // into the chosen file (".xml" added) and puts the menu on the result.
    // An empty URL means the dialog was cancelled. Returns true when saved.
    bool savePresetAs (const juce::URL& chosen);

    // The file that a name chosen in the save dialog is written to: a typed
    // ".xml" ending is dropped (savePreset adds it again); any other ending
    // is part of the name.
    static juce::File presetTargetFor (const juce::File& chosen);

    // Asked before an existing preset is replaced that the dialog's own
    // overwrite check did not cover (the name was typed without ".xml").
    // Returns true to replace. Tests may swap it.
    std::function<bool (const juce::File& existing)> confirmReplacePreset;

    // The value text of one of the editor's knobs or the model switch, as the
    // value display shows it.
    juce::String getValueText (juce::Slider* slider, float v) const;

    // One step of the modulation arcs towards the detector's last amounts (or
    // to rest with the transport stopped): what the editor's 40 Hz timer does.
    void stepModulationArcs();

    std::shared_ptr<CVNDisplay> valueDisplay;
    std::shared_ptr<CVNDisplay> hintDisplay;

private:
    void timerCallback() override;
    void showSavePresetDialog();
    void applyModelSwitchRule (bool tube);
    bool isOn (const juce::RangedAudioParameter* parameter) const;
    juce::String getCutoffText (float cutoff) const;
    void showPresetMessage();

    AnveloraLookAndFeel mainLookAndFeel;
    AnveloraLookAndFeel boostFreqLookAndFeel;
    BipolarLookAndFeel bipolarLookAndFeel;
    BipolarLookAndFeel driveModLookAndFeel;
    BipolarSmallKnobLookAndFeel bipolarSmallKnobLookAndFeel;
    BipolarSmallKnobLookAndFeel boostAmountLookAndFeel;
    SmallKnobLookAndFeel smallKnobLookAndFeel;
    SliderWithModLookAndFeel sliderWithModLookAndFeel;
    SliderBiWithModLookAndFeel sliderBiWithModLookAndFeel;
    MainKnobLookAndFeel mainKnobLookAndFeel;

    AnveloraAudioProcessor& audioProcessor;

public:
    // The controls, in the window's stacking order of creation. Public so
    // that tests and the hint display's users can reach them.
    std::unique_ptr<ParameterSlider> punchSlider;
    std::unique_ptr<ParameterSlider> bodySlider;
    std::unique_ptr<ParameterSlider> transientShaperSpeedSlider;
    std::unique_ptr<ParameterSlider> transientShaperCharacterSlider;
    std::unique_ptr<ToggleParameterSlider> driveSlider;
    std::unique_ptr<ParameterSlider> driveModAmountSlider;
    std::unique_ptr<HorizontalParameterSlider> driveModelSlider;
    std::unique_ptr<CVNSVGButton> sideChainExtButton;
    std::unique_ptr<CVNButton> bypassDriveButton;
    std::unique_ptr<ParameterSlider> morphSlider;
    std::unique_ptr<ParameterSlider> morphModAmountSlider;
    std::unique_ptr<CVNButton> enablePuncher2Button;
    std::unique_ptr<ParameterSlider> biasSlider;
    std::unique_ptr<ParameterSlider> biasModAmountSlider;
    std::unique_ptr<ParameterSlider> boostFreqSlider;
    std::unique_ptr<ParameterSlider> boostAmountSlider;
    std::unique_ptr<ParameterSlider> driveFilterCutSlider;
    std::unique_ptr<ParameterSlider> driveFilterResSlider;
    std::unique_ptr<ParameterSlider> driveFilterMixSlider;
    std::unique_ptr<ParameterSlider> toneFilterCutSlider;
    std::unique_ptr<ParameterSlider> toneFilterCutModSlider;
    std::unique_ptr<ParameterSlider> toneFilterResSlider;
    std::unique_ptr<ParameterSlider> toneFilterMixSlider;
    std::unique_ptr<CVNButton> toneFilterOnOffButton;
    std::unique_ptr<ParameterSlider> feedbackSlider;
    std::unique_ptr<ParameterSlider> mixSlider;
    std::unique_ptr<ParameterSlider> volumeSlider;

private:
    // One row per control: how it is made part of the window. The constructor
    // and resized() both walk it, in the order the controls are stacked.
    enum Listen
    {
        listenSlider = 1,
        listenButton = 2,
        listenChange = 4
    };

    struct ControlSetUp
    {
        juce::Component* control;
        const char* sceneName;   // its scene element (bounds, tooltip); null for the two fixed controls
        const char* parameterID; // bound by a slider attachment; null when the control binds itself
        juce::LookAndFeel* lookAndFeel;
        int listens;
        juce::String tooltip; // for the controls without a scene element
    };

    std::vector<ControlSetUp> controlTable();

    // Declared after the controls, so each control outlives its attachment.
    std::vector<std::unique_ptr<ClosingSliderAttachment>> attachments;

public:
    std::unique_ptr<PresetBrowser> presetBrowser;

private:
    std::unique_ptr<juce::FileChooser> fileChooser;

    float driveModulation = 0.0f;
    float biasModulation = 0.0f;
    float morphModulation = 0.0f;
    float toneFilterCutModulation = 0.0f;

public:
    std::unique_ptr<juce::DrawableButton> showAboutButton;
    std::unique_ptr<AboutScene> aboutScene;

private:
    std::unique_ptr<juce::Drawable> aboutIcon;

    juce::Image transistorInactiveImage;
    juce::Image transistorActiveImage;
    juce::Image tubeInactiveImage;
    juce::Image tubeActiveImage;
    juce::Image transistorInactiveImage2x;
    juce::Image transistorActiveImage2x;
    juce::Image tubeInactiveImage2x;
    juce::Image tubeActiveImage2x;

    Layout layout;
    juce::Rectangle<int> sceneBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnveloraAudioProcessorEditor)
};
