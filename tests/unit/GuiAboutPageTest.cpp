// The about page: the user preset folder and its reason-7 broadcast, the
// quality switches, the manual and the support link, and its button looks.

#include "GuiTestSupport.h"

#include "AboutPage.h"
#include "Constants.h"
#include "PluginProcessor.h"
#include "PluginSettings.h"

#include <vector>

using guitest::ChangeCounter;
using guitest::HostRecorder;
using guitest::MouseRig;

namespace
{
// The exact text of a settings file that holds only the default user preset folder, with CRLF line
// breaks and a two-space indent. Tests compare the whole file against it to show that a step wrote
// nothing.
const juce::String defaultSettingsText =
    "{\r\n  \"PresetPathUser\": " + juce::JSON::toString (userPresetsPath) + "\r\n}";

// Each test starts with no settings file and no manual on disk. Any file a test writes is deleted
// again afterwards, so one test cannot leak into the next.
class GuiAboutPage : public ::testing::Test
{
protected:
    GuiAboutPage()
    {
        // The settings file is deleted before the page is built. The first test shows that
        // building the page writes the default file, and an old file would break that comparison.
        juce::File (settingsFilePath).deleteFile();
        juce::File (manualPath).deleteFile();
        // The chosen folder must exist before any browse, because a folder that is gone is one of
        // the answers a browse rejects.
        chosenFolder.createDirectory();
        page = std::make_unique<AboutScene> (processor);
        page->setSize (836, 450);

        // Nothing may reach the desktop: every outlet records instead.
        page->chooseFolder = [this] (const juce::String& title, const juce::File& initial)
        {
            chooserTitles.add (title);
            chooserStarts.push_back (initial);
            return chooserAnswer;
        };
        page->openDocument = [this] (const juce::File& f) { openedDocuments.push_back (f); };
        page->openWebPage = [this] (const juce::URL& u) { openedPages.push_back (u); };
        page->showWarning = [this] (const juce::String& title, const juce::String& message)
        { warnings.add (title + "|" + message); };

        // The counter's deliver() gives a running total of change messages. For example, the reset
        // test expects 1 and then 2 from its two calls.
        changes = std::make_unique<ChangeCounter> (*page);
        // The reason reader registers after the counter, so both see every broadcast.
        page->addChangeListener (&reasonReader);
    }

    ~GuiAboutPage() override
    {
        // Tear-down runs in reverse order: both listeners let go of the page before it is
        // destroyed, and the files are deleted only after the page is gone.
        page->removeChangeListener (&reasonReader);
        changes.reset();
        page.reset();
        chosenFolder.deleteRecursively();
        juce::File (settingsFilePath).deleteFile();
        juce::File (manualPath).deleteFile();
    }

    static juce::String settingsText() { return juce::File (settingsFilePath).loadFileAsString(); }

    // Reads the page's changeReason at delivery time rather than at broadcast time. Broadcasts
    // that merge into one message therefore record one reason.
    struct ReasonReader : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster* source) override
        {
            // The cast relies on this reader being registered only on an AboutScene.
            reasons.push_back (static_cast<AboutScene*> (source)->changeReason);
        }
        std::vector<int> reasons;
    };

    AnveloraAudioProcessor processor;
    std::unique_ptr<AboutScene> page;
    std::unique_ptr<ChangeCounter> changes;
    ReasonReader reasonReader;

    // An absolute folder under the home directory. Its long name makes the folder box shorten the
    // text, which the display test relies on.
    const juce::File chosenFolder { juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                        .getChildFile ("a rather long folder name for the user presets") };
    juce::URL chooserAnswer;
    juce::StringArray chooserTitles;
    std::vector<juce::File> chooserStarts;
    std::vector<juce::File> openedDocuments;
    std::vector<juce::URL> openedPages;
    juce::StringArray warnings;
};
} // namespace

TEST_F (GuiAboutPage, BrowseStoresTheChosenFolderAndAnnouncesIt)
{
    // No browse has happened yet, so this file can only have come from the page's constructor.
    ASSERT_EQ (defaultSettingsText, settingsText()); // the page made the default file

    chooserAnswer = juce::URL (chosenFolder);
    page->browseUserPresetFolder();

    ASSERT_EQ (1, chooserTitles.size());
    EXPECT_EQ (juce::String ("Choose a directory for your User Presets"), chooserTitles[0]);
    // The first browse opens on the default user preset folder.
    EXPECT_EQ (juce::File (userPresetsPath), chooserStarts[0]);
    // A fresh PluginSettings reads the file from disk, so this shows the choice was written there
    // and not only held by the page.
    EXPECT_EQ (chosenFolder.getFullPathName(), PluginSettings().get ("PresetPathUser"));
    EXPECT_EQ (1, changes->deliver());
    EXPECT_EQ (std::vector<int> { 7 }, reasonReader.reasons);

    // The next browse starts where the last one ended.
    chooserAnswer = {};
    // A cancelled browse still opens the chooser, and it starts at the folder chosen last time.
    page->browseUserPresetFolder();
    EXPECT_EQ (chosenFolder, chooserStarts.back());
}

// Each rejected answer must leave the file byte for byte as it was and send no broadcast.
// changeReason stays -1 because nothing was ever announced.
TEST_F (GuiAboutPage, BrowseThatYieldsNoFolderChangesNothing)
{
    // An existing file inside an existing folder, so it is refused for not being a folder, not for
    // being missing.
    const auto aFile = chosenFolder.getChildFile ("preset.xml");
    aFile.replaceWithText ("<x/>");

    struct Case
    {
        const char* what;
        juce::URL answer;
    };

    const std::vector<Case> cases {
        { "cancelled", {} },
        { "a file", juce::URL (aFile) },
        { "a folder that is gone", juce::URL (chosenFolder.getChildFile ("gone")) },
        { "not a local file", juce::URL ("https://www.corvane.example/") },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        chooserAnswer = testCase.answer;
        page->browseUserPresetFolder();
        EXPECT_EQ (defaultSettingsText, settingsText());
        EXPECT_EQ (0, changes->deliver());
        EXPECT_EQ (-1, page->changeReason);
    }
}

TEST_F (GuiAboutPage, BrowseStartsFromTheDefaultFolderWhenTheStoredOneIsNoAbsolutePath)
{
    // An empty path and a relative path both fall back to the default folder as the start.
    for (const auto& stored : { juce::String(), juce::String ("relative/presets") })
    {
        PluginSettings().set ("PresetPathUser", stored);
        // A new page is built after the setting is written, because a page reads the folder once
        // and does not see later writes; the display test shows this.
        AboutScene fresh (processor);
        // Uses the fixture's recording chooser, so the start folder lands in chooserStarts.
        fresh.chooseFolder = page->chooseFolder;

        fresh.browseUserPresetFolder();
        ASSERT_FALSE (chooserStarts.empty());
        EXPECT_EQ (juce::File (userPresetsPath), chooserStarts.back()) << stored;
    }
}

TEST_F (GuiAboutPage, BrowseOnANewMachineStartsInsideTheUserFolderItCreates)
{
    // A chooser started in a missing folder opens one level up with the
    // folder's name typed as the choice.
    const juce::File userFolder (userPresetsPath);
    // Deletes the default user folder, as on a machine that has never run the plugin.
    ASSERT_TRUE (userFolder.deleteRecursively());

    bool startExisted = false;
    page->chooseFolder = [&] (const juce::String&, const juce::File& initial)
    {
        chooserStarts.push_back (initial);
        // Records whether the start folder exists at the moment the chooser opens, so the page
        // must create it before asking.
        startExisted = initial.isDirectory();
        return juce::URL();
    };

    page->browseUserPresetFolder();
    ASSERT_EQ (1u, chooserStarts.size());
    EXPECT_EQ (userFolder, chooserStarts[0]);
    EXPECT_TRUE (startExisted);
    // Creating the folder is not a choice: after a cancel the settings are unchanged and nothing
    // is announced.
    EXPECT_EQ (defaultSettingsText, settingsText());
    EXPECT_EQ (0, changes->deliver());
}

TEST_F (GuiAboutPage, ResetRewritesTheDefaultFolderAndAlwaysAnnouncesIt)
{
    // Even with the default already in force the file is rewritten in full.
    juce::File (settingsFilePath)
        .replaceWithText ("{\"PresetPathUser\": " + juce::JSON::toString (userPresetsPath) + ", \"Other\": \"kept\"}");
    changes.reset(); // it unregisters from the page, so it goes first
    page.reset();
    // The page is rebuilt so it loads the hand-written file and not the default one.
    page = std::make_unique<AboutScene> (processor);
    changes = std::make_unique<ChangeCounter> (*page);
    page->addChangeListener (&reasonReader);

    page->resetUserPresetFolder();
    EXPECT_EQ ("{\r\n  \"PresetPathUser\": " + juce::JSON::toString (userPresetsPath)
                   + ",\r\n  \"Other\": \"kept\"\r\n}",
               settingsText());
    // The first reset is announced even though the stored folder did not change.
    EXPECT_EQ (1, changes->deliver());

    chooserAnswer = juce::URL (chosenFolder);
    page->chooseFolder = [this] (const juce::String&, const juce::File&) { return chooserAnswer; };
    page->browseUserPresetFolder();
    page->resetUserPresetFolder();
    EXPECT_EQ (userPresetsPath, PluginSettings().get ("PresetPathUser"));
    EXPECT_EQ (2, changes->deliver()); // the last two arrive as one
    // One reason comes from the first reset and one from the merged browse and reset.
    EXPECT_EQ ((std::vector<int> { 7, 7 }), reasonReader.reasons);
}

TEST_F (GuiAboutPage, ButtonsReachTheirActionsWithRealClicks)
{
    MouseRig mouse (*page);
    ASSERT_TRUE (mouse.ready());
    chooserAnswer = juce::URL (chosenFolder);

    // Coordinates are in the 836 by 450 page set in the fixture. MouseRig sends real mouse events,
    // so these points must land on the drawn buttons.
    mouse.click ({ 372.0f, 369.0f }); // BROWSE
    EXPECT_EQ (chosenFolder.getFullPathName(), PluginSettings().get ("PresetPathUser"));

    mouse.click ({ 416.0f, 369.0f }); // RESET
    EXPECT_EQ (userPresetsPath, PluginSettings().get ("PresetPathUser"));

    // The manual was deleted in the fixture, so this click can only produce a warning.
    mouse.click ({ 605.0f, 377.0f }); // VIEW THE MANUAL
    EXPECT_EQ (1, warnings.size());

    mouse.click ({ 736.0f, 377.0f }); // GET SUPPORT
    EXPECT_EQ (1u, openedPages.size());
}

TEST_F (GuiAboutPage, MissingManualIsNamedInAWarningAnExistingOneIsOpened)
{
    page->openManual();
    ASSERT_EQ (1, warnings.size());
    // The fixture joins title and message with '|'. The message names the missing manual in
    // quotes.
    EXPECT_EQ (juce::String ("Warning|\"Corvane Anvelora User Manual.pdf\" does not exist!"), warnings[0]);
    EXPECT_TRUE (openedDocuments.empty());

    const juce::File manual (manualPath);
    manual.create();
    page->openManual();
    ASSERT_EQ (1u, openedDocuments.size());
    EXPECT_EQ (manual, openedDocuments[0]);
    // Once the manual exists it is opened, and no second warning is added.
    EXPECT_EQ (1, warnings.size());
}

TEST_F (GuiAboutPage, MissingManualWarningIsAnAsynchronousMessageBox)
{
    // No outlets are replaced on this page, so its own warning path runs.
    AboutScene plain (processor); // the real outlet
    plain.openManual();

    juce::AlertWindow* box = nullptr;
    // The box is found by polling the top-level windows while the message loop runs. It does not
    // exist yet when openManual returns.
    EXPECT_TRUE (guitest::runUntil (
        [&]
        {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    box = w;
            return box != nullptr;
        }));

    ASSERT_NE (nullptr, box);
    EXPECT_EQ (juce::String ("Warning"), box->getName());
    box->exitModalState (0);
    // Closing the box and then running the loop for 50 ms lets the window be removed before the
    // fixture is torn down.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST_F (GuiAboutPage, SupportOpensTheProductsSupportPage)
{
    page->openSupportPage();
    ASSERT_EQ (1u, openedPages.size());
    // The support address is the site's support path for this product, built from websiteURL.
    EXPECT_EQ (websiteURL + "/support/anvelora/", openedPages[0].toString (true));
}

TEST_F (GuiAboutPage, QualitySwitchesSetTheirParametersAndTheHostIsTold)
{
    MouseRig mouse (*page);
    ASSERT_TRUE (mouse.ready());

    struct Case
    {
        const char* what;
        juce::RangedAudioParameter* parameter;
        juce::Point<float> at;
    };

    // Points on the page for the playback and render quality switches.
    for (const auto& testCase : { Case { "playback", processor.playbackQParam, { 158.0f, 425.0f } },
                                  Case { "render", processor.renderQParam, { 354.0f, 425.0f } } })
    {
        SCOPED_TRACE (testCase.what);
        HostRecorder host (*testCase.parameter);
        const auto before = testCase.parameter->getValue();

        mouse.click (testCase.at);
        // A click toggles the switch: a value below 0.5 becomes 1 and any other value becomes 0.
        // For example, 0.0 becomes 1.0, and the second click returns it to 0.0.
        EXPECT_EQ (before < 0.5f ? 1.0f : 0.0f, testCase.parameter->getValue());
        // The host is told once per click, through the parameter.
        EXPECT_EQ (1, host.notifications);

        mouse.click (testCase.at);
        EXPECT_EQ (before, testCase.parameter->getValue());
    }

    EXPECT_EQ (0, changes->deliver()); // the page says nothing about quality
}

TEST_F (GuiAboutPage, ShowsTheFolderFromItsOwnCopyOfTheSettings)
{
    // A long folder is shown shortened in the folder box.
    auto folderBox = [this] { return page->createComponentSnapshot (AboutScene::folderTextArea(), false); };

    const auto withDefault = folderBox();
    chooserAnswer = juce::URL (chosenFolder);
    page->browseUserPresetFolder();
    const auto withChosen = folderBox();
    // Storing a new folder changes the folder box, on average by more than 0.5 per pixel.
    EXPECT_GT (guitest::meanDifference (withDefault, withChosen), 0.5);

    // Another writer of the file is not seen by the page.
    PluginSettings().set ("PresetPathUser", userPresetsPath);
    EXPECT_LT (guitest::meanDifference (withChosen, folderBox()), 0.01);
}

//==============================================================================
namespace
{
// Draws a button's background and text onto a transparent image of the button's size. Red is
// passed as the background colour, so any other colour that shows up was chosen by the look
// itself.
juce::Image drawButton (juce::LookAndFeel_V4& lf, juce::TextButton& button, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    lf.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
    lf.drawButtonText (g, button, highlighted, down);
    return image;
}
} // namespace

TEST (GuiAboutLookAndFeels, TextHeightFollowsTheButtonHeight)
{
    AboutLookAndFeel about;
    HollowButtonLookAndFeel hollow;

    // Pairs of button height and expected text height. At heights 30 and 22 the text is 18 high,
    // at 21 it is 16.6, and at 15 it is 13.
    const std::vector<std::pair<int, float>> cases { { 30, 18.0f }, { 22, 18.0f }, { 21, 16.6f }, { 15, 13.0f } };

    for (auto* lf : std::initializer_list<juce::LookAndFeel_V4*> { &about, &hollow })
        for (const auto& [height, textHeight] : cases)
        {
            juce::TextButton button ("X");
            button.setSize (100, height);
            juce::Image image (juce::Image::ARGB, 100, height, true);
            juce::Graphics g (image);
            lf->drawButtonText (g, button, false, false);
            // Reads back the font that drawButtonText left set on the Graphics context.
            EXPECT_NEAR (textHeight, g.getCurrentFont().getHeight(), 1.0e-4f) << height;
        }
}

TEST (GuiAboutLookAndFeels, EnabledLooksIgnoreHoverAndPressDisabledLooksAreGrey)
{
    AboutLookAndFeel about;
    about.setColour (juce::TextButton::buttonOnColourId, colourGreyBlue);
    about.setColour (juce::TextButton::textColourOnId, colourInk);
    HollowButtonLookAndFeel hollow;

    for (auto* lf : std::initializer_list<juce::LookAndFeel_V4*> { &about, &hollow })
    {
        juce::TextButton button ("VIEW THE MANUAL");
        button.setLookAndFeel (lf);
        button.setSize (134, 30);

        const auto plain = drawButton (*lf, button, false, false);
        // The highlighted and pressed images must match the plain one pixel for pixel.
        EXPECT_EQ (0.0, guitest::meanDifference (plain, drawButton (*lf, button, true, false)));
        EXPECT_EQ (0.0, guitest::meanDifference (plain, drawButton (*lf, button, true, true)));

        button.setEnabled (false);
        const auto disabled = drawButton (*lf, button, false, false);
        // After disabling, both looks draw grey. The second point, at the top centre, is allowed a
        // much wider colour tolerance.
        EXPECT_TRUE (guitest::looksLike (disabled.getPixelAt (4, 15), juce::Colour (59, 59, 59), 2));
        EXPECT_TRUE (guitest::looksLike (disabled.getPixelAt (67, 0), juce::Colour (79, 79, 79), 40));
        // Clears the look so the button holds no pointer to it.
        button.setLookAndFeel (nullptr);
    }

    // The filled plate and the outline.
    juce::TextButton button ("RESET");
    button.setSize (40, 15);
    button.setLookAndFeel (&about);
    // The plate takes the look's buttonOnColourId, grey-blue, and not the red passed in.
    EXPECT_TRUE (guitest::looksLike (drawButton (about, button, false, false).getPixelAt (3, 2), colourGreyBlue, 2));
    button.setLookAndFeel (&hollow);
    const auto hollowImage = drawButton (hollow, button, false, false);
    const auto outline = hollowImage.getPixelAt (20, 1);
    EXPECT_GT (outline.getAlpha(), 60);
    // The outline pixel's colour is compared at full alpha, because on its own it is only partly
    // opaque.
    EXPECT_TRUE (guitest::looksLike (outline.withAlpha (1.0f), juce::Colour::fromString ("FF656685"), 8));
    EXPECT_EQ (0, hollowImage.getPixelAt (3, 5).getAlpha()); // no fill
    button.setLookAndFeel (nullptr);
}

// A button 4 pixels wide is narrower than the text indents, so no text is drawn and every pixel
// stays transparent.
TEST (GuiAboutLookAndFeels, ButtonNarrowerThanItsIndentsShowsNoText)
{
    AboutLookAndFeel about;
    juce::TextButton button ("RESET");
    button.setSize (4, 15);

    juce::Image image (juce::Image::ARGB, 4, 15, true);
    juce::Graphics g (image);
    about.drawButtonText (g, button, false, false);

    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (0, image.getPixelAt (x, y).getAlpha());
}
