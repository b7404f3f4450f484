#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ParameterButtons.h"
#include "PluginSettings.h"

#include <functional>

class AnveloraAudioProcessor;

// Filled grey-blue plate with dark text; the same look whether hovered,
// pressed or not.
class AboutLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AboutLookAndFeel();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown) override;
};

// Outlined plate with grey-blue text.
class HollowButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    HollowButtonLookAndFeel();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown) override;
};

// The page shown over the whole editor by the about button: the quality
// switches, the user preset folder, the manual and the support link.
// A change of the user preset folder is broadcast with changeReason 7.
class AboutScene : public juce::Component,
                   public juce::ChangeBroadcaster
{
public:
    static constexpr int reasonUserFolderChanged = 7;

    explicit AboutScene (AnveloraAudioProcessor& processor);
    ~AboutScene() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void browseUserPresetFolder();
    void resetUserPresetFolder();
    void openManual();
    void openSupportPage();

    int changeReason = -1;

    // What reaches the desktop, replaceable so that tests launch nothing and
    // need no dialog. chooseFolder returns the chosen folder's URL, empty when
    // cancelled.
    std::function<juce::URL (const juce::String& title, const juce::File& initialFolder)> chooseFolder;
    std::function<void (const juce::File& document)> openDocument;
    std::function<void (const juce::URL& page)> openWebPage;
    std::function<void (const juce::String& title, const juce::String& message)> showWarning;

    // Where the page shows the user preset folder.
    static juce::Rectangle<int> folderTextArea() { return { 207, 376, 235, 19 }; }

private:
    AboutLookAndFeel aboutLookAndFeel;
    HollowButtonLookAndFeel hollowButtonLookAndFeel;
    juce::TextButton viewManualButton { "VIEW THE MANUAL" };
    juce::TextButton getSupportButton { "GET SUPPORT" };
    juce::TextButton browseButton { "BROWSE" };
    juce::TextButton resetButton { "RESET" };
    juce::URL supportURL;
    std::unique_ptr<CVNButton> playbackQualityButton;
    std::unique_ptr<CVNButton> renderQualityButton;
    AnveloraAudioProcessor* audioProcessor;
    PluginSettings pluginSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutScene)
};
