// The preset menu: what it lists and in which order, the user-folder fallback,
// stepping with the arrows, and what it asks the editor to do.

#include "GuiTestSupport.h"
#include "TestEnvironment.h"

#include "AboutPage.h"
#include "Constants.h"
#include "CraftedLoads.h"
#include "HostileXml.h"
#include "OutsideNames.h"
#include "PluginSettings.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "PresetBrowser.h"
#include "PresetXml.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

using guitest::MouseRig;

namespace
{
const juce::String validPreset { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<ANVELORAV1SETTINGS PluginVersion=\"1.1.1\" driveParam=\"0.5\"/>\n" };

juce::File writeFile (const juce::File& file, const juce::String& text = validPreset)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

juce::String urlText (const juce::File& file)
{
    return juce::URL (file).toString (false);
}

// One line per menu: [heading], -- for a separator, name#id for an item,
// name{...} for a sub-menu (marked (off) when JUCE shows it disabled).
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray parts;

    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            parts.add ("--");
        else if (item.isSectionHeader)
            parts.add ("[" + item.text + "]");
        else if (item.subMenu != nullptr)
            parts.add (item.text + (item.isEnabled ? "" : "(off)") + "{" + describe (*item.subMenu) + "}");
        else
            parts.add (item.text + "#" + juce::String (item.itemID));
    }

    return parts.joinIntoString (" ");
}

template <typename Type>
Type* child (juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            return dynamic_cast<Type*> (c);

    return nullptr;
}

// Runs the message loop long enough to deliver every pending asynchronous
// notification of the box and of the browser.
void settle()
{
    for (int i = 0; i < 3; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

struct Request
{
    int reason;
    juce::String url;
    int id;
};

// Reads the browser the way the editor does, inside the change callback.
struct EditorStandIn : public juce::ChangeListener
{
    explicit EditorStandIn (PresetBrowser& b)
        : browser (b)
    {
        browser.addChangeListener (this);
    }
    ~EditorStandIn() override { browser.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        requests.push_back ({ browser.changeReason, browser.getCurrentPresetURL(), browser.getCurrentId() });
    }

    PresetBrowser& browser;
    std::vector<Request> requests;
};

class GuiPresetBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        factory.deleteRecursively();
        factory.createDirectory();
        user.deleteRecursively();
        user.createDirectory();
        defaultUser.deleteRecursively();
        juce::File (settingsFilePath).deleteFile();
        PluginSettings().set ("PresetPathUser", user.getFullPathName());
    }

    void TearDown() override
    {
        anvelora::test::installFactoryPresets();
        user.deleteRecursively();
        defaultUser.deleteRecursively();
        juce::File (settingsFilePath).deleteFile();
    }

    // Factory: A.xml and Tube/B.xml; user: C.xml. Ids B 3, A 4, C 5.
    void writeSmallTree()
    {
        a = writeFile (factory.getChildFile ("A.xml"));
        b = writeFile (factory.getChildFile ("Tube/B.xml"));
        c = writeFile (user.getChildFile ("C.xml"));
    }

    static juce::ComboBox& box (PresetBrowser& browser)
    {
        auto* found = child<juce::ComboBox> (browser, "New Preset");
        EXPECT_NE (nullptr, found);
        return *found;
    }

    static std::string menuOf (PresetBrowser& browser) { return describe (*box (browser).getRootMenu()).toStdString(); }

    const juce::File factory { factoryPresetsPath };
    const juce::File user {
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("my presets")
    };
    const juce::File defaultUser { userPresetsPath };
    juce::File a, b, c;
    const juce::Point<float> prevArrow { 171.0f, 12.0f };
    const juce::Point<float> nextArrow { 171.0f, 23.0f };
};
} // namespace

// A user choice notifies later; the editor may show another preset meanwhile
// (a host's program change). The choice is what loads.
TEST_F (GuiPresetBrowser, AUserChoiceLoadsWhatWasChosenEvenIfAnotherIsShownBeforeItArrives)
{
    writeSmallTree();
    PresetBrowser browser ({});
    EditorStandIn editor (browser);

    browser.setSelectedId (3, true);
    browser.showPreset (juce::URL (a));
    settle();

    ASSERT_EQ (1u, editor.requests.size());
    EXPECT_EQ (0, editor.requests.back().reason);
    EXPECT_EQ (3, editor.requests.back().id);
    EXPECT_EQ (urlText (b), editor.requests.back().url);
}

TEST_F (GuiPresetBrowser, ListsActionsThenFactoryThenUserWithSubFoldersBeforeOwnPresets)
{
    writeSmallTree();
    PresetBrowser browser ({});

    EXPECT_EQ ("[Actions] Save Preset As#1 Init#2 -- [Factory] Tube{B#3} A#4 [User] C#5", menuOf (browser));
    EXPECT_EQ (juce::String ("Presets"), box (browser).getTextWhenNothingSelected());
    EXPECT_EQ (0, box (browser).getSelectedId());
    EXPECT_EQ (0, browser.getCurrentId());

    // Each id hands over its own file's URL.
    EditorStandIn editor (browser);
    const std::vector<std::pair<int, juce::File>> entries { { 3, b }, { 4, a }, { 5, c } };

    for (const auto& [id, file] : entries)
    {
        browser.setSelectedId (id, true);
        settle();
        ASSERT_FALSE (editor.requests.empty());
        EXPECT_EQ (0, editor.requests.back().reason);
        EXPECT_EQ (urlText (file), editor.requests.back().url);
        EXPECT_EQ (id, editor.requests.back().id);
    }

    EXPECT_EQ (3u, editor.requests.size());
}

TEST_F (GuiPresetBrowser, ListsOnlyReadablePresetFilesOneSubFolderDeep)
{
    writeFile (factory.getChildFile ("x.XML"));
    writeFile (factory.getChildFile (".y.xml"));
    writeFile (factory.getChildFile ("z.xml"), "this is not xml");
    writeFile (factory.getChildFile ("empty.xml"), {});
    writeFile (factory.getChildFile ("notes.txt"));
    writeFile (factory.getChildFile ("entity.xml"),
               "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/passwd\">]><a>&e;</a>");
    writeFile (factory.getChildFile ("Deep/Deeper/w.xml"));
    writeFile (factory.getChildFile (".Hidden/h.xml"));
    writeFile (user.getChildFile ("other root.xml"), "<SOMETHING/>");

    // Nesting that JUCE's parser would follow until its stack overflows, and
    // attributes it would read only in part.
    int crafted = 0;
    for (const auto& shape : anvelora::test::hostile::nestingShapes())
        writeFile (user.getChildFile ("crafted " + juce::String (++crafted) + ".xml"),
                   anvelora::test::hostile::withinBytes (shape, 100000, PresetXml::maxPresetFileBytes));
    writeFile (user.getChildFile ("crafted attributes.xml"),
               anvelora::test::hostile::replaceAttribute (validPreset, "driveParam", "=0.5"));

    PresetBrowser browser ({});
    const auto menu = describe (*box (browser).getRootMenu());

    // Sub-folder order follows the directory listing, so look at each part.
    EXPECT_TRUE (menu.contains ("Deep(off){}")) << menu;
    EXPECT_TRUE (menu.contains (".Hidden{h#")) << menu;
    EXPECT_TRUE (menu.contains ("} x#")) << menu;
    EXPECT_TRUE (menu.contains ("[User] other root#5")) << menu;

    for (const auto* absent : { ".y", "z#", "empty", "notes", "entity", "w#", "crafted" })
        EXPECT_FALSE (menu.contains (absent)) << absent << " in " << menu;
}

TEST_F (GuiPresetBrowser, UnusableUserFolderSettingFallsBackToTheDefaultFolder)
{
    writeFile (defaultUser.getChildFile ("D.xml"));
    writeFile (user.getChildFile ("C.xml"));
    const auto aFile = writeFile (user.getChildFile ("plain file"));
    const auto deleted = user.getChildFile ("gone");

    struct Case
    {
        const char* what;
        juce::String settingsText; // the whole settings file
    };

    auto settingsWith = [] (const juce::String& path)
    { return "{\n  \"PresetPathUser\": " + juce::JSON::toString (path) + "\n}"; };

    const std::vector<Case> cases {
        { "deleted folder", settingsWith (deleted.getFullPathName()) },
        { "a file", settingsWith (aFile.getFullPathName()) },
        { "empty value", settingsWith ({}) },
        { "relative path to a folder",
          settingsWith (user.getRelativePathFrom (juce::File::getCurrentWorkingDirectory())) },
        { "no key", "{\n  \"Other\": \"x\"\n}" },
        { "not an object", "null" },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        juce::File (settingsFilePath).replaceWithText (testCase.settingsText);

        PresetBrowser browser ({});

        EXPECT_EQ ("[Actions] Save Preset As#1 Init#2 -- [Factory] [User] D#3", menuOf (browser));
        EXPECT_EQ (userPresetsPath, PluginSettings().get ("PresetPathUser"));
    }

    // A usable folder is listed and left in the settings.
    PluginSettings().set ("PresetPathUser", user.getFullPathName());
    PresetBrowser browser ({});
    EXPECT_EQ ("[Actions] Save Preset As#1 Init#2 -- [Factory] [User] C#3", menuOf (browser));
    EXPECT_EQ (user.getFullPathName(), PluginSettings().get ("PresetPathUser"));
}

TEST_F (GuiPresetBrowser, SelectsTheCurrentPresetByItsFileThenByItsName)
{
    writeSmallTree();
    const auto spaced = writeFile (factory.getChildFile ("Tube/Warm Tube_2.xml"));
    writeFile (user.getChildFile ("Init.xml"));

    struct Case
    {
        const char* what;
        juce::URL current;
        juce::String shownText;
    };

    const auto elsewhere = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("A.xml");

    const std::vector<Case> cases {
        { "listed file", juce::URL (a), "A" },
        { "unescaped file URL with spaces", juce::URL ("file://" + spaced.getFullPathName()), "Warm Tube_2" },
        { "other file of a listed name", juce::URL (elsewhere), "A" },
        { "name of an action and a preset", juce::URL (elsewhere.getSiblingFile ("Init.xml")), "Init" },
        { "nothing matches", juce::URL (elsewhere.getSiblingFile ("Q.xml")), {} },
        { "not a file URL", juce::URL ("https://www.corvane.example/A.xml"), {} },
        { "file URL with a host", juce::URL ("file://somehost/A.xml"), {} },
        { "no URL", juce::URL(), {} },
        // From a crafted project state. JUCE's own getLocalFile never returns
        // on the first, and takes about a second on the second. The first
        // names an A.xml elsewhere, by bytes that are not text.
        { "escapes that decode to no text, then an empty level", juce::URL ("file:///%C3//A.xml"), "A" },
        { "thousands of levels",
          juce::URL (anvelora::test::crafted::presetUrl (PresetXml::maxPresetUrlLevels, PresetXml::maxPresetUrlBytes)),
          {} },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        PresetBrowser browser (testCase.current);
        EditorStandIn editor (browser);
        settle();

        auto& comboBox = box (browser);
        EXPECT_EQ (testCase.shownText, comboBox.getText());
        EXPECT_EQ (comboBox.getSelectedId(), browser.getCurrentId());

        if (testCase.shownText.isEmpty())
            EXPECT_EQ (0, browser.getCurrentId());
        else
            EXPECT_GE (browser.getCurrentId(), PresetBrowser::firstPresetId); // a preset, never an action

        EXPECT_TRUE (editor.requests.empty()); // selecting is not loading
    }
}

TEST_F (GuiPresetBrowser, ArrowsStepThroughAllPresetsAndWrapAround)
{
    writeSmallTree();
    PresetBrowser browser ({});
    browser.setSize (200, 30);
    EditorStandIn editor (browser);
    MouseRig mouse (browser);
    ASSERT_TRUE (mouse.ready());

    struct Step
    {
        juce::Point<float> arrow;
        int expectedId;
        juce::File expectedFile;
    };

    // From nothing selected "next" starts at the first preset; both ends wrap.
    const std::vector<Step> steps {
        { nextArrow, 3, b }, { nextArrow, 4, a }, { nextArrow, 5, c },
        { nextArrow, 3, b }, { prevArrow, 5, c }, { prevArrow, 4, a },
    };

    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE ("step " + std::to_string (i));
        mouse.click (steps[i].arrow);
        settle();

        ASSERT_EQ (i + 1, editor.requests.size()); // one request per click
        EXPECT_EQ (0, editor.requests.back().reason);
        EXPECT_EQ (steps[i].expectedId, editor.requests.back().id);
        EXPECT_EQ (urlText (steps[i].expectedFile), editor.requests.back().url);
        EXPECT_EQ (steps[i].expectedId, box (browser).getSelectedId());
    }
}

TEST_F (GuiPresetBrowser, StepAfterAnActionStartsAtTheFirstPreset)
{
    writeSmallTree();
    PresetBrowser browser (juce::URL { c });
    browser.setSize (200, 30);
    EditorStandIn editor (browser);
    MouseRig mouse (browser);
    ASSERT_TRUE (mouse.ready());
    settle();

    for (int action : { PresetBrowser::initId, PresetBrowser::saveAsId })
    {
        SCOPED_TRACE (action);
        browser.setSelectedId (action, true);
        settle();
        ASSERT_FALSE (editor.requests.empty());
        EXPECT_EQ (action, editor.requests.back().reason); // the action ids equal their reasons
        EXPECT_TRUE (editor.requests.back().url.isEmpty());

        // What the editor does next: shows no preset / the previous one.
        browser.setSelectedId (action == PresetBrowser::initId ? 0 : 5, false);
        settle();

        const auto before = editor.requests.size();
        mouse.click (nextArrow);
        settle();
        ASSERT_EQ (before + 1, editor.requests.size());
        EXPECT_EQ (3, editor.requests.back().id);
        EXPECT_EQ (urlText (b), editor.requests.back().url);
    }
}

TEST_F (GuiPresetBrowser, PopupChoicesReachTheEditorOnce)
{
    writeSmallTree();
    PresetBrowser browser (juce::URL { a });
    browser.setSize (200, 30);
    EditorStandIn editor (browser);
    MouseRig mouse (browser);
    ASSERT_TRUE (mouse.ready());
    settle();
    auto& comboBox = box (browser);

    // The mouse opens the popup; the choice arrives as JUCE's popup delivers it.
    auto choose = [&] (int id)
    {
        mouse.click ({ 40.0f, 15.0f });
        settle();
        juce::PopupMenu::dismissAllActiveMenus();
        settle();

        if (id != 0)
            comboBox.setSelectedId (id);

        settle();
    };

    choose (PresetBrowser::initId);
    ASSERT_EQ (1u, editor.requests.size());
    EXPECT_EQ (2, editor.requests.back().reason);

    choose (PresetBrowser::saveAsId);
    ASSERT_EQ (2u, editor.requests.size());
    EXPECT_EQ (1, editor.requests.back().reason);

    choose (5);
    ASSERT_EQ (3u, editor.requests.size());
    EXPECT_EQ (0, editor.requests.back().reason);
    EXPECT_EQ (urlText (c), editor.requests.back().url);
    EXPECT_EQ (5, browser.getCurrentId());

    choose (5); // the entry already shown
    EXPECT_EQ (3u, editor.requests.size());

    choose (0); // dismissed without a choice
    EXPECT_EQ (3u, editor.requests.size());

    // Program selections after a dismissed popup load nothing.
    browser.refreshPresetList (true);
    settle();
    EXPECT_EQ (3u, editor.requests.size());
    EXPECT_EQ (4, comboBox.getSelectedId()); // the browser's own preset, A

    choose (0);
    browser.setSelectedId (3, false);
    settle();
    EXPECT_EQ (3u, editor.requests.size());
    EXPECT_EQ (3, comboBox.getSelectedId());
}

TEST_F (GuiPresetBrowser, ProgramSelectionShowsAnIdWithoutChangingTheCurrentOne)
{
    writeSmallTree();
    PresetBrowser browser (juce::URL { a });
    EditorStandIn editor (browser);
    settle();
    ASSERT_EQ (4, browser.getCurrentId());

    browser.setSelectedId (0, false);
    settle();

    EXPECT_EQ (0, box (browser).getSelectedId());
    EXPECT_EQ (4, browser.getCurrentId());
    EXPECT_TRUE (editor.requests.empty());
}

TEST_F (GuiPresetBrowser, SavedPresetIsListedAndSelectedWithoutLoading)
{
    writeSmallTree();
    PresetBrowser browser (juce::URL { a });
    EditorStandIn editor (browser);
    settle();

    const auto saved = writeFile (user.getChildFile ("Drums/Fresh.xml"));
    browser.selectPresetURL (juce::URL (saved), juce::URL (saved));
    settle();

    EXPECT_EQ ("[Actions] Save Preset As#1 Init#2 -- [Factory] Tube{B#3} A#4 [User] Drums{Fresh#5} C#6",
               menuOf (browser));
    EXPECT_EQ (5, browser.getCurrentId());
    EXPECT_EQ (5, box (browser).getSelectedId());
    EXPECT_TRUE (editor.requests.empty());

    // A refused save hands back the preset in force: it stays selected.
    browser.selectPresetURL (juce::URL (user.getChildFile ("elsewhere/Name.xml")), juce::URL (a));
    settle();
    EXPECT_EQ (4, browser.getCurrentId());
}

TEST_F (GuiPresetBrowser, RebuildForAnotherUserFolderKeepsTheCurrentFactoryPreset)
{
    writeSmallTree();
    PresetBrowser browser (juce::URL { a });
    EditorStandIn editor (browser);
    settle();

    const auto other = user.getSiblingFile ("other presets");
    other.deleteRecursively();
    writeFile (other.getChildFile ("E.xml"));
    writeFile (other.getChildFile ("F/G.xml"));
    PluginSettings().set ("PresetPathUser", other.getFullPathName());

    browser.refreshPresetList (true);
    settle();

    EXPECT_EQ ("[Actions] Save Preset As#1 Init#2 -- [Factory] Tube{B#3} A#4 [User] F{G#5} E#6", menuOf (browser));
    EXPECT_EQ (4, browser.getCurrentId());
    EXPECT_TRUE (editor.requests.empty());

    // The current preset was in the old user folder: nothing stale is shown.
    PresetBrowser fromUser (juce::URL { c });
    settle();
    ASSERT_EQ (0, fromUser.getCurrentId()); // C is not in the folder now in force
    PluginSettings().set ("PresetPathUser", user.getFullPathName());
    fromUser.refreshPresetList (true);
    settle();
    EXPECT_EQ (5, fromUser.getCurrentId());
    PluginSettings().set ("PresetPathUser", other.getFullPathName());
    fromUser.refreshPresetList (true);
    settle();
    EXPECT_EQ (0, fromUser.getCurrentId());
    EXPECT_EQ (0, box (fromUser).getSelectedId());

    other.deleteRecursively();
}

TEST_F (GuiPresetBrowser, ArrowsAreDimAndIdleWithoutPresetsAndReturnWithThem)
{
    PresetBrowser browser ({});
    browser.setSize (200, 30);
    EditorStandIn editor (browser);
    MouseRig mouse (browser);
    ASSERT_TRUE (mouse.ready());

    auto* next = child<juce::DrawableButton> (browser, "next");
    auto* prev = child<juce::DrawableButton> (browser, "prev");
    ASSERT_NE (nullptr, next);
    ASSERT_NE (nullptr, prev);

    EXPECT_EQ ("[Actions] Save Preset As#1 Init#2 -- [Factory] [User]", menuOf (browser));

    for (auto* arrow : { next, prev })
    {
        EXPECT_FALSE (arrow->isEnabled());
        EXPECT_NEAR (0.3f, arrow->getAlpha(), 0.01f); // kept as 8 bits
    }

    mouse.click (nextArrow);
    mouse.click (prevArrow);
    browser.buttonClicked (next); // even a click that gets through does nothing
    settle();
    EXPECT_TRUE (editor.requests.empty());

    writeFile (user.getChildFile ("C.xml"));
    browser.refreshPresetList (true);

    for (auto* arrow : { next, prev })
    {
        EXPECT_TRUE (arrow->isEnabled());
        EXPECT_FLOAT_EQ (1.0f, arrow->getAlpha());
    }

    mouse.click (prevArrow);
    settle();
    ASSERT_EQ (1u, editor.requests.size());
    EXPECT_EQ (3, editor.requests.back().id);
}

TEST_F (GuiPresetBrowser, ArrowsSitInsideTheRightEndOfTheBox)
{
    PresetBrowser browser ({});
    browser.setSize (200, 30);

    EXPECT_EQ (juce::Rectangle<int> (0, 0, 185, 30), box (browser).getBounds());
    EXPECT_EQ (juce::Rectangle<int> (166, 7, 10, 10), child<juce::Component> (browser, "prev")->getBounds());
    EXPECT_EQ (juce::Rectangle<int> (166, 18, 10, 10), child<juce::Component> (browser, "next")->getBounds());
}

//==============================================================================
TEST (GuiPresetBrowserLookAndFeel, TickIsACircleOfTheGivenHeight)
{
    PresetBrowserLookAndFeel lf;
    EXPECT_EQ (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f), lf.getTickShape (10.0f).getBounds());
}

TEST (GuiPresetBrowserLookAndFeel, ComboBoxIsAFlatTealPlateWithItsTextClearOfTheArrows)
{
    PresetBrowserLookAndFeel lf;
    juce::ComboBox comboBox;
    comboBox.setLookAndFeel (&lf);
    comboBox.setBounds (0, 0, 150, 30);
    comboBox.addItem ("Something long enough to reach the arrows", 1);
    comboBox.setSelectedId (1, juce::dontSendNotification);

    const juce::Label* label = nullptr;
    for (auto* c : comboBox.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (c))
            label = l;

    ASSERT_NE (nullptr, label);
    EXPECT_EQ (juce::Rectangle<int> (1, 1, 120, 28), label->getBounds());
    EXPECT_EQ (juce::Justification (juce::Justification::centredLeft), label->getJustificationType());

    juce::Image image (juce::Image::ARGB, 150, 30, true);
    {
        juce::Graphics g (image);
        lf.drawComboBox (g, 150, 30, false, 0, 0, 150, 30, comboBox);
    }

    // Nothing but the plate: no arrow at the right end, no outline.
    for (auto p : { juce::Point<int> (75, 15), juce::Point<int> (140, 15), juce::Point<int> (148, 15),
                    juce::Point<int> (75, 1) })
        EXPECT_EQ (colourDarkTeal, image.getPixelAt (p.x, p.y)) << p.toString();

    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 255); // rounded corner

    comboBox.setLookAndFeel (nullptr);
}

TEST (GuiPresetBrowserLookAndFeel, TickedItemShowsACentredDotAndInactiveItemsNoHighlight)
{
    PresetBrowserLookAndFeel lf;
    const juce::Rectangle<int> area (0, 0, 200, 28);
    const auto strip = [] // the icon strip: reduced by 1, then min(5, 200/20) from the sides
    {
        const float maxFontHeight = 26.0f / 1.3f;
        return juce::Rectangle<float> (6.0f, 1.0f, (float) juce::roundToInt (maxFontHeight), 26.0f);
    }();

    auto render = [&] (bool active, bool highlighted, bool ticked)
    {
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        lf.drawPopupMenuBackground (g, area.getWidth(), area.getHeight());
        lf.drawPopupMenuItem (g, area, false, active, highlighted, ticked, false, {}, {}, nullptr, nullptr);
        return image;
    };

    const auto ticked = render (true, false, true);
    const auto centre = strip.getCentre();
    const auto radius = strip.getWidth() / 6.0f;
    const auto text = lf.findColour (juce::PopupMenu::textColourId);

    EXPECT_TRUE (guitest::looksLike (ticked.getPixelAt ((int) centre.x, (int) centre.y), text));
    EXPECT_EQ (colourDarkTeal, ticked.getPixelAt ((int) (centre.x + radius + 2.0f), (int) centre.y));
    EXPECT_EQ (colourDarkTeal, ticked.getPixelAt ((int) centre.x, (int) (centre.y - radius - 2.0f)));
    EXPECT_EQ (colourDarkTeal, render (true, false, false).getPixelAt ((int) centre.x, (int) centre.y));

    // Highlight only for an active item.
    const auto highlight = lf.findColour (juce::PopupMenu::highlightedBackgroundColourId);
    EXPECT_TRUE (guitest::looksLike (render (true, true, false).getPixelAt (150, 14), highlight, 2));
    EXPECT_EQ (colourDarkTeal, render (false, true, false).getPixelAt (150, 14));
}

//==============================================================================
namespace
{
// The editor over a user preset folder that holds names made of any bytes.
// Such names are made and removed byte for byte: JUCE's own folder walks
// would misread them.
class GuiPresetMenuOfOutsideBytes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::remove_all (userPath);
        std::filesystem::create_directories (userPath);
        PluginSettings().set ("PresetPathUser", juce::String::fromUTF8 (userPath.c_str()));
    }

    void TearDown() override
    {
        editor.reset();
        std::filesystem::remove_all (userPath);
        juce::File (settingsFilePath).deleteFile();
    }

    void writePreset (const std::string& relativePath, float drive)
    {
        const auto path = userPath + "/" + relativePath;
        std::filesystem::create_directories (std::filesystem::path (path).parent_path());
        std::ofstream (path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ANVELORAV1SETTINGS PluginVersion=\"1.1.1\" driveParam=\""
            << drive << "\"/>\n";
    }

    AnveloraAudioProcessorEditor& open()
    {
        editor.reset();
        editor.reset (dynamic_cast<AnveloraAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        settle();
        return *editor;
    }

    juce::ComboBox& menu() { return *child<juce::ComboBox> (*editor->presetBrowser, "New Preset"); }

    // The user section's entries as shown: "name" for a preset, "folder/name"
    // for one in a sub-folder; each with its id.
    std::map<std::string, int> userEntries()
    {
        std::map<std::string, int> entries;
        bool inUser = false;

        for (juce::PopupMenu::MenuItemIterator it (*menu().getRootMenu(), false); it.next();)
        {
            const auto& item = it.getItem();
            inUser = item.isSectionHeader ? item.text == "User" : inUser;

            if (! inUser || item.isSectionHeader)
                continue;

            if (item.subMenu == nullptr)
            {
                entries[item.text.toStdString()] = item.itemID;
                continue;
            }

            for (juce::PopupMenu::MenuItemIterator inner (*item.subMenu, false); inner.next();)
                entries[item.text.toStdString() + "/" + inner.getItem().text.toStdString()] = inner.getItem().itemID;
        }

        return entries;
    }

    void restore (const juce::String& url)
    {
        const auto blob = anvelora::test::crafted::stateBlob (anvelora::test::crafted::withPresetUrl (url));
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    // The URL text a preset in the user folder has, its name escaped by juce::URL.
    juce::String urlOf (const char* tail) const
    {
        return juce::URL (juce::File (juce::String::fromUTF8 (userPath.c_str()))).toString (false) + tail;
    }

    const std::string userPath = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                     .getChildFile ("outside presets")
                                     .getFullPathName()
                                     .toStdString();
    AnveloraAudioProcessor processor;
    std::unique_ptr<AnveloraAudioProcessorEditor> editor;
};

float driveOf (size_t row)
{
    return 0.05f * (float) (row + 1);
}
} // namespace

// A project's preset URL whose escapes decode to bytes that are not text (an
// overlong form, lone continuation bytes JUCE reads as "../") loads its values
// and keeps its URL, whether the editor is open during the load or opens after
// it; no listed preset has such a name.
TEST_F (GuiPresetMenuOfOutsideBytes, RestoredPresetUrlsOfAnyBytesLoadAndTheEditorOpens)
{
    for (const auto& row : anvelora::test::crafted::presetUrlsOfOutsideBytes())
    {
        SCOPED_TRACE (row.name);

        for (const bool editorOpenDuringLoad : { true, false })
        {
            processor.driveParam->setValueNotifyingHost (0.4f);

            if (editorOpenDuringLoad)
            {
                open();
                restore (row.url);
                settle();
            }
            else
            {
                restore (row.url);
                open();
            }

            EXPECT_EQ (processor.presetURL.toString (false), row.url);
            EXPECT_FLOAT_EQ (processor.driveParam->getValue(), 0.75f);
            EXPECT_EQ (menu().getText(), juce::String());
            editor.reset();
        }
    }
}

// Names that are not text (Latin-1, Windows-1252, bytes JUCE misreads, random
// bytes) work like any other: each is listed under a readable name, loads by
// its bytes, is stepped through by the arrows and ticked while in force, and a
// state naming it by the URL text JUCE writes of it selects it. Save Preset As
// and the about page work beside them.
TEST_F (GuiPresetMenuOfOutsideBytes, NamesOfAnyBytesAreListedAndLoadByTheirBytes)
{
    const auto names = anvelora::test::outside::names();
    std::map<std::string, float> driveByUrl;
    std::map<std::string, int> expected;

    for (size_t i = 0; i < names.size(); ++i)
    {
        writePreset (names[i].relativePath, driveOf (i));
        driveByUrl[urlOf (names[i].urlTail).toStdString()] = driveOf (i);
        expected[names[i].shown] = 0;
    }

    open();
    auto listed = userEntries();
    ASSERT_EQ (listed.size(), expected.size());

    for (const auto& entry : expected)
        EXPECT_EQ (listed.count (entry.first), 1u) << entry.first;

    // States naming each file, as juce::URL writes its URL: their values load
    // and the entry is ticked, with the editor open and once it opens again.
    for (const auto& name : names)
    {
        SCOPED_TRACE (name.description);
        const auto url = urlOf (name.urlTail);
        restore (url);
        settle();
        EXPECT_EQ (processor.presetURL.toString (false), url);
        EXPECT_FLOAT_EQ (processor.driveParam->getValue(), 0.75f);
        EXPECT_EQ (menu().getSelectedId(), listed[name.shown]);

        open();
        EXPECT_EQ (menu().getSelectedId(), listed[name.shown]);
    }

    // The arrows step through every preset, each loading its own values by
    // its bytes and ticked while in force.
    auto* next = child<juce::DrawableButton> (*editor->presetBrowser, "next");
    ASSERT_NE (next, nullptr);
    std::set<std::string> loaded;
    const int presets = menu().getNumItems() - 2; // but the actions

    for (int step = 0; step < presets; ++step)
    {
        const auto before = processor.presetURL;
        next->triggerClick();
        ASSERT_TRUE (guitest::runUntil ([&] { return ! (processor.presetURL == before); })) << "step " << step;
        const auto url = processor.presetURL.toString (false).toStdString();
        loaded.insert (url);

        if (driveByUrl.count (url) > 0)
        {
            EXPECT_FLOAT_EQ (processor.driveParam->getValue(), driveByUrl[url]) << url;
            EXPECT_EQ (menu().getSelectedId(), editor->presetBrowser->getCurrentId()) << url;
        }
    }

    for (const auto& entry : driveByUrl)
        EXPECT_EQ (loaded.count (entry.first), 1u) << entry.first;

    // Save Preset As, the dialog answering with a name in the user folder:
    // listed among them, ticked, and there when the editor opens again.
    editor->chooseSaveTarget = [&] (const juce::File& folder) { return juce::URL (folder.getChildFile ("Saved")); };
    editor->presetBrowser->setSelectedId (PresetBrowser::saveAsId, true);
    ASSERT_TRUE (guitest::runUntil ([&] { return userEntries().count ("Saved") == 1; }));
    EXPECT_EQ (menu().getText(), juce::String ("Saved"));
    EXPECT_EQ (userEntries().size(), expected.size() + 1);

    open();
    EXPECT_EQ (userEntries().size(), expected.size() + 1);
    EXPECT_EQ (menu().getText(), juce::String ("Saved"));

    // The about page opens and draws.
    auto& e = *editor;
    e.buttonClicked (e.showAboutButton.get());
    EXPECT_TRUE (e.aboutScene->isVisible());
    EXPECT_TRUE (e.createComponentSnapshot (e.getLocalBounds()).isValid());
}
