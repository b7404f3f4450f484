/*
 * Draws the about page and its two button looks, and handles the page's actions. AboutScene builds
 * its buttons in the constructor and routes each click through a std::function hook that reaches
 * the desktop. It keeps the user preset folder in pluginSettings under "PresetPathUser": a folder
 * change stores the path, sets changeReason, broadcasts, then repaints only folderTextArea(),
 * where paint() reads the path back. Both looks share drawDisabledPlate and drawPageButtonText, so
 * a disabled button looks the same under either, and enabled ones differ only in plate and text
 * colour. All placement uses fixed pixel coordinates.
 */
#include "AboutPage.h"

#include "Constants.h"
#include "PluginProcessor.h"

namespace
{
const juce::String productVersion { "1.1.1" };
const juce::Colour disabledPlate { (juce::uint8) 59, (juce::uint8) 59, (juce::uint8) 59 };
const juce::Colour disabledOutline { (juce::uint8) 79, (juce::uint8) 79, (juce::uint8) 79 };
const juce::Colour disabledText { (juce::uint8) 101, (juce::uint8) 101, (juce::uint8) 101 };
const juce::Colour captionColour { (juce::uint8) 90, (juce::uint8) 137, (juce::uint8) 147 };

// The fill is inset by one pixel and the two-pixel stroke straddles the full bounds, so the
// stroke's inner pixel covers the gap the inset fill leaves.
void drawDisabledPlate (juce::Graphics& g, const juce::Button& button)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    g.setColour (disabledPlate);
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 2.0f);
    g.setColour (disabledOutline);
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 2.0f);
}

// Both looks lay out the text alike and differ only in its colour.
void drawPageButtonText (juce::LookAndFeel_V4& lf, juce::Graphics& g, juce::TextButton& button,
                         juce::Colour enabledColour)
{
    const auto h = button.getHeight();
    const auto w = button.getWidth();

    auto font = lf.getTextButtonFont (button, h);
    // Buttons at least 22 pixels high get an 18-pixel font; shorter ones, such as the 15-pixel
    // browse and reset buttons, get four pixels more than the look-and-feel's own font for that
    // height.
    font.setHeight ((float) h >= 22.0f ? 18.0f : font.getHeight() + 4.0f);
    g.setFont (font);

    // Worked through for the 100 by 30 support button: yIndent is min(4, 9) = 4, cornerSize 15,
    // fontHeight round(18 * 0.6) = 11, and each side indent is min(11, 2 + 15 / 2) = 9, so the
    // text gets an 82 by 22 area, centred, at most two lines.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (h, w) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = w - leftIndent - rightIndent;

    // A button too narrow for both indents draws no text at all.
    if (textWidth <= 0)
        return;

    // Disabled text takes one fixed grey in both looks, whatever colour the caller passes.
    g.setColour (button.isEnabled() ? enabledColour : disabledText);
    g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, h - 2 * yIndent,
                      juce::Justification::centred, 2, 0.0f);
}
} // namespace

//==============================================================================
AboutLookAndFeel::AboutLookAndFeel()
{
    setColour (juce::TextEditor::backgroundColourId,
               juce::Colour ((juce::uint8) 29, (juce::uint8) 29, (juce::uint8) 29));
    setColour (juce::TextEditor::outlineColourId, juce::Colour ((juce::uint8) 53, (juce::uint8) 53, (juce::uint8) 53));
    setColour (juce::TextButton::buttonColourId,
               juce::Colour ((juce::uint8) 109, (juce::uint8) 109, (juce::uint8) 109));
}

// The passed colour and the hover and press flags are ignored. The fill comes from
// buttonOnColourId, which findColour reads from the button or else from this look-and-feel, where
// AboutScene sets it.
void AboutLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    if (! button.isEnabled())
    {
        drawDisabledPlate (g, button);
        return;
    }

    g.setColour (button.findColour (juce::TextButton::buttonOnColourId, false));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 2.0f);
}

void AboutLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawPageButtonText (*this, g, button, button.findColour (juce::TextButton::textColourOnId, false));
}

//==============================================================================
HollowButtonLookAndFeel::HollowButtonLookAndFeel()
{
    setColour (juce::TextEditor::backgroundColourId, colourInk);
    setColour (juce::TextEditor::outlineColourId, colourGreyBlue);
    setColour (juce::TextButton::buttonColourId,
               juce::Colour ((juce::uint8) 109, (juce::uint8) 109, (juce::uint8) 109));
}

// Only a one-pixel outline, inset by a pixel, is drawn, so the scene's background shows through
// the plate.
void HollowButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                    bool)
{
    if (! button.isEnabled())
    {
        drawDisabledPlate (g, button);
        return;
    }

    g.setColour (juce::Colour::fromString ("FF656685"));
    g.drawRoundedRectangle (1.0f, 1.0f, (float) button.getWidth() - 2.0f, (float) button.getHeight() - 2.0f, 2.0f,
                            1.0f);
}

// The text colour is fixed here rather than read from a colour id, so colour ids set on the button
// do not change it.
void HollowButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawPageButtonText (*this, g, button, colourGreyBlue);
}

//==============================================================================
AboutScene::AboutScene (AnveloraAudioProcessor& processor)
    : supportURL (websiteURL + "/support/" + productSlug + "/"),
      audioProcessor (&processor)
{
    // These default hooks reach the desktop. The folder chooser runs synchronously, since
    // browseForDirectory blocks until the dialog closes, and it yields an empty URL on cancel.
    // Because the constructor assigns these hooks, a replacement must be assigned after
    // construction.
    chooseFolder = [] (const juce::String& title, const juce::File& initialFolder)
    {
        juce::FileChooser chooser (title, initialFolder, {}, true, false, nullptr);
        chooser.browseForDirectory();
        return chooser.getURLResult();
    };
    openDocument = [] (const juce::File& document) { juce::Process::openDocument (document.getFullPathName(), {}); };
    openWebPage = [] (const juce::URL& page) { page.launchInDefaultBrowser(); };
    showWarning = [] (const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {}, nullptr); };

    // Children without a look-and-feel of their own inherit this one. The two colours set next are
    // the ones its button background and text read.
    setLookAndFeel (&aboutLookAndFeel);
    aboutLookAndFeel.setColour (juce::TextButton::buttonOnColourId, colourGreyBlue);
    aboutLookAndFeel.setColour (juce::TextButton::textColourOnId, colourInk);

    addAndMakeVisible (browseButton);
    browseButton.onClick = [this] { browseUserPresetFolder(); };
    addAndMakeVisible (resetButton);
    // Only the reset button takes the outlined look.
    resetButton.setLookAndFeel (&hollowButtonLookAndFeel);
    resetButton.onClick = [this] { resetUserPresetFolder(); };

    // Each quality switch is bound to one of the processor's quality parameters and shows no label
    // text; paint() draws the captions instead.
    playbackQualityButton =
        std::make_unique<CVNButton> (audioProcessor->playbackQParam, juce::String(), 50.0f, 30.0f, false);
    addAndMakeVisible (*playbackQualityButton);
    renderQualityButton =
        std::make_unique<CVNButton> (audioProcessor->renderQParam, juce::String(), 50.0f, 30.0f, false);
    addAndMakeVisible (*renderQualityButton);

    addAndMakeVisible (viewManualButton);
    viewManualButton.onClick = [this] { openManual(); };
    addAndMakeVisible (getSupportButton);
    getSupportButton.onClick = [this] { openSupportPage(); };
}

// The look-and-feel members are destroyed before the Component base, so the scene and its buttons
// drop their pointers to them first.
AboutScene::~AboutScene()
{
    setLookAndFeel (nullptr);
    resetButton.setLookAndFeel (nullptr);
    browseButton.setLookAndFeel (nullptr);
}

void AboutScene::browseUserPresetFolder()
{
    // The dialog opens at the folder derived from the stored path.
    const auto initialFolder = createUserPresetFolder (pluginSettings.get ("PresetPathUser"));

    // The chooser runs a nested message loop in which the host may close the editor.
    juce::Component::SafePointer<AboutScene> self (this);
    const auto result = chooseFolder ("Choose a directory for your User Presets", initialFolder);

    // When the editor was closed while the dialog was open, this scene is gone and none of its
    // members may be touched.
    if (self == nullptr)
        return;

    // A cancel, a non-file URL or a path that is not a directory leaves the setting unchanged and
    // sends nothing.
    if (result.isEmpty() || ! result.isLocalFile())
        return;

    const auto folder = result.getLocalFile();

    if (! folder.isDirectory())
        return;

    // Listeners read changeReason when the change message arrives, so it is set before sending;
    // sendChangeMessage delivers later, on the message thread.
    pluginSettings.set ("PresetPathUser", folder.getFullPathName());
    changeReason = reasonUserFolderChanged;
    sendChangeMessage();
    // Only the path text changes, so only its rectangle repaints. paint() draws the path into the
    // same folderTextArea().
    repaint (folderTextArea());
}

void AboutScene::resetUserPresetFolder()
{
    // Restores the default user preset path without checking that the folder exists, and
    // broadcasts the same way as a browsed change.
    pluginSettings.set ("PresetPathUser", userPresetsPath);
    changeReason = reasonUserFolderChanged;
    sendChangeMessage();
    repaint (folderTextArea());
}

void AboutScene::openManual()
{
    const juce::File manual (manualPath);

    // The manual is looked for at a fixed path. When it is missing, a warning names the file and
    // nothing is opened.
    if (manual.exists())
        openDocument (manual);
    else
        showWarning ("Warning", "\"" + manualFileName + "\" does not exist!");
}

void AboutScene::openSupportPage()
{
    openWebPage (supportURL);
}

void AboutScene::paint (juce::Graphics& g)
{
    g.fillAll (colourInk);

    auto font = g.getCurrentFont().withHeight (12.0f).withExtraKerningFactor (0.04f);
    g.setFont (font);
    g.setColour (captionColour);
    // Captions sit at y 417 with height 16, centred at 425. That is the centre of the 22-pixel
    // quality switches placed at y 414 in resized(), and each HQ label starts just right of its
    // switch.
    g.drawText ("PLAYBACK QUALITY", 50, 417, 94, 16, juce::Justification::centredLeft, true);
    g.drawText ("RENDER QUALITY", 256, 417, 89, 16, juce::Justification::centredLeft, true);

    g.setColour (juce::Colours::white);
    g.drawText ("HQ", 168, 417, 32, 16, juce::Justification::centred, true);
    g.drawText ("HQ", 365, 417, 32, 16, juce::Justification::centred, true);

    g.setFont (font.withHeight (14.0f).withExtraKerningFactor (0.05f));
    g.setColour (colourGreyBlue);
    g.drawText ("ANVELORA" + productVersion, 68, 11, 144, 19, juce::Justification::centredLeft, true);

    const auto folderFont = font.withHeight (14.0f).withExtraKerningFactor (0.043f);
    g.setFont (folderFont);
    g.drawText ("Location of User Presets", 207, 360, 150, 19, juce::Justification::centredLeft, true);

    g.setFont (folderFont.withHeight (12.0f));
    // drawText shortens a path too long for the 235-pixel area with an ellipsis.
    g.drawText (abbreviatePath (pluginSettings.get ("PresetPathUser")), folderTextArea(),
                juce::Justification::centredLeft, true);
}

void AboutScene::resized()
{
    // These fixed positions are what the captions in paint() line up with. The quality buttons are
    // created in the constructor, so both pointers are set by the time this runs.
    playbackQualityButton->setBounds (147, 414, 22, 22);
    renderQualityButton->setBounds (343, 414, 22, 22);
    getSupportButton.setBounds (686, 362, 100, 30);
    viewManualButton.setBounds (538, 362, 134, 30);
    browseButton.setBounds (352, 362, 40, 15);
    resetButton.setBounds (396, 362, 40, 15);
}
