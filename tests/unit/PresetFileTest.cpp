// Saving and loading preset files, and the reset to defaults.

#include "Constants.h"
#include "CraftedLoads.h"
#include "HostileXml.h"
#include "ParameterLayout.h"
#include "PluginProcessor.h"
#include "PluginSettings.h"
#include "PresetXml.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Fixture for the preset tests. Each test gets an emptied user preset folder and freshly written
// default settings. It also gets one processor, which is built as a member before SetUp runs.
class PresetFiles : public ::testing::Test
{
protected:
    // The settings file is deleted first, so the PluginSettings constructed at the end writes
    // defaults and not a folder left over from an earlier test. The user folder is emptied and
    // recreated so that files such as Saved.xml or crafted.xml from another test cannot be found.
    void SetUp() override
    {
        juce::File (settingsFilePath).deleteFile();
        userFolder.deleteRecursively();
        userFolder.createDirectory();
        PluginSettings(); // writes the default settings, naming the user folder
    }

    // Removes the settings file so that a PresetPathUser value changed by a test does not reach
    // the next one.
    void TearDown() override { juce::File (settingsFilePath).deleteFile(); }

    // Builds the URL of a name without its extension. The tests then look for folder/name.xml, so
    // savePreset adds ".xml" itself.
    static juce::URL target (const juce::File& folder, const juce::String& name)
    {
        return juce::URL (folder.getChildFile (name));
    }

    // Snapshot of every parameter's normalised value as one string. Two snapshots compare as text,
    // so a change to any single parameter shows as a mismatch.
    juce::String allValues()
    {
        juce::String text;
        for (auto* param : processor.getParameters())
            text << param->getValue() << " ";
        return text;
    }

    // Writes a preset file into the user folder and returns it, so the tests can load text they
    // built by hand.
    juce::File writePresetText (const juce::String& name, const juce::String& text)
    {
        auto file = userFolder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    // The text's bytes as they are (replaceWithText would re-encode them).
    juce::File writePresetBytes (const juce::String& name, const juce::String& text)
    {
        auto file = userFolder.getChildFile (name);
        // The length is taken up to the first zero byte of the UTF-8 text, and those bytes are
        // written unchanged.
        file.replaceWithData (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
        return file;
    }

    // The text of a preset saved with every parameter at 0.37.
    juce::String savedPreset()
    {
        // Gives every parameter the same normalised value before saving. Crafted-file tests later
        // compare against this state, or reload it.
        for (auto* param : processor.getParameters())
            param->setValueNotifyingHost (0.37f);
        EXPECT_TRUE (processor.savePreset (target (userFolder, "Saved")));
        // savePreset appends ".xml" to the target. If the save failed, the returned text is
        // whatever loadFileAsString gives for a missing file, and the EXPECT above reports it.
        return userFolder.getChildFile ("Saved.xml").loadFileAsString();
    }

    const juce::File userFolder { userPresetsPath };
    // Built with the fixture object, before SetUp. The user-folder test changes the setting after
    // this point and sees saves follow it, so savePreset reads the folder setting at the time of
    // each call.
    AnveloraAudioProcessor processor;
};
} // namespace

// A save creates the missing "Drums" sub-folder, points presetURL at the new file and writes the
// declaration. The root then holds 31 attributes: PluginVersion first, then the 30 parameter IDs
// in parameterTable order. presetIndex and presetURL are never written.
TEST_F (PresetFiles, SaveWritesVersionAndThirtyParametersIntoASubFolder)
{
    processor.driveParam->setValueNotifyingHost (0.625f);
    ASSERT_TRUE (processor.savePreset (target (userFolder.getChildFile ("Drums"), "Name")));

    const auto file = userFolder.getChildFile ("Drums/Name.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (processor.presetURL.getLocalFile(), file);
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ANVELORAV1SETTINGS");
    ASSERT_EQ (xml->getNumAttributes(), 31);
    EXPECT_EQ (xml->getAttributeName (0), "PluginVersion");
    EXPECT_EQ (xml->getAttributeValue (0), "1.1.1");
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (xml->getAttributeName (i + 1), parameterTable[i].id);
    EXPECT_FALSE (xml->hasAttribute ("presetIndex"));
    EXPECT_FALSE (xml->hasAttribute ("presetURL"));
    // 0.625 is 5/8 and exact in binary, so the double read back can be compared with EXPECT_EQ.
    EXPECT_EQ (xml->getDoubleAttribute (ParameterIDs::drive), 0.625);
}

// Each refused target lies outside the user folder: the factory folder, a sibling folder, the
// parent, a path that climbs back out with "..", and an absolute path elsewhere.
TEST_F (PresetFiles, SaveIsRefusedOutsideTheUserFolder)
{
    const auto sibling = userFolder.getSiblingFile ("User2");
    sibling.createDirectory();
    const juce::URL refused[] = {
        target (juce::File (factoryPresetsPath), "Mine"),
        target (sibling, "Mine"),
        target (userFolder.getParentDirectory(), "Mine"),
        juce::URL (juce::File (userFolder.getFullPathName() + "/../Factory/Mine")),
        juce::URL (juce::File ("/tmp/Mine")),
    };

    const auto urlBefore = processor.presetURL.toString (false);
    for (const auto& url : refused)
    {
        EXPECT_FALSE (processor.savePreset (url)) << url.toString (false);
        // Checks that no .xml file appeared at the refused path, not even an empty one.
        EXPECT_FALSE (juce::File (url.getLocalFile().getFullPathName() + ".xml").exists()) << url.toString (false);
        EXPECT_EQ (processor.presetURL.toString (false), urlBefore);
    }
    // The sibling lies outside the user folder, so SetUp would not remove it; it is deleted here.
    sibling.deleteRecursively();
}

// An empty, relative or missing-folder setting falls back to the default user folder and refuses
// the custom one. An existing absolute folder becomes the only place saves are allowed, so the
// default folder is refused in that row.
TEST_F (PresetFiles, UserFolderSettingIsResolvedToAnExistingFolder)
{
    const auto custom = anvelora::test::freshTestFolder ("custom presets");

    struct Row
    {
        juce::String setting;
        juce::File allowed, refused;
    };
    const Row rows[] = {
        { "", userFolder, custom }, // empty: the default folder, not everything
        { "relative/path", userFolder, custom },
        { custom.getFullPathName() + "/missing", userFolder, custom },
        { custom.getFullPathName(), custom, userFolder },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE ("setting \"" + row.setting + "\"");
        // Written before each row's saves; the processor's existing instance picks it up.
        PluginSettings().set ("PresetPathUser", row.setting);
        EXPECT_TRUE (processor.savePreset (target (row.allowed, "Allowed")));
        EXPECT_TRUE (row.allowed.getChildFile ("Allowed.xml").existsAsFile());
        EXPECT_FALSE (processor.savePreset (target (row.refused, "Refused")));
        EXPECT_FALSE (row.refused.getChildFile ("Refused.xml").exists());
        // Removes the row's saved file so the folders hold nothing from this row.
        row.allowed.getChildFile ("Allowed.xml").deleteFile();
    }
    custom.deleteRecursively();
}

// Spaces, '#', '?', '%', '&' and '=' in folder and file names must survive the URL round trip.
// presetURL must resolve to the plain file path, and loading it must bring mix back from 0.9 to
// 0.25.
TEST_F (PresetFiles, NamesWithUrlSpecialCharactersSaveAndLoad)
{
    const auto folder = userFolder.getChildFile ("Odd #folder? 100%");
    for (const juce::String name : { "Name with spaces", "What?", "No #1", "100% wet", "a&b=c" })
    {
        SCOPED_TRACE (name);
        processor.mixParam->setValueNotifyingHost (0.25f);
        ASSERT_TRUE (processor.savePreset (target (folder, name)));
        const auto file = folder.getChildFile (name + ".xml");
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (processor.presetURL.getLocalFile(), file);

        processor.mixParam->setValueNotifyingHost (0.9f);
        EXPECT_TRUE (processor.loadPreset (processor.presetURL, false));
        EXPECT_FLOAT_EQ (processor.mixParam->getValue(), 0.25f);
    }
}

// A file stands where the sub-folder must go, so the save fails, returns false and leaves
// presetURL as it was.
TEST_F (PresetFiles, FailedSaveReportsItAndKeepsTheCurrentPreset)
{
    // A file where the sub-folder should be: the folder cannot be created.
    userFolder.getChildFile ("Blocked").replaceWithText ("not a folder");
    const auto urlBefore = processor.presetURL.toString (false);

    EXPECT_FALSE (processor.savePreset (target (userFolder.getChildFile ("Blocked"), "Name")));
    EXPECT_EQ (processor.presetURL.toString (false), urlBefore);
}

// The file names only driveParam. Morph at 0.9 and playback Q at 1.0 must return to their
// defaults, and drive takes 0.75. A presetIndex attribute in the file is ignored, and a load with
// false as its second argument leaves presetIndex and presetURL unchanged.
TEST_F (PresetFiles, LoadingSetsNamedParametersAndDefaultsTheRest)
{
    processor.morphParam->setValueNotifyingHost (0.9f);
    processor.playbackQParam->setValueNotifyingHost (1.0f);
    const auto file = writePresetText ("Only drive.xml", "<ANVELORAV1SETTINGS driveParam=\"0.75\" presetIndex=\"9\"/>");
    const auto indexBefore = processor.presetIndex;
    const auto urlBefore = processor.presetURL.toString (false);

    EXPECT_TRUE (processor.loadPreset (juce::URL (file), false));

    EXPECT_FLOAT_EQ (processor.driveParam->getValue(), 0.75f);
    for (auto* param : processor.getParameters())
    {
        if (param != processor.driveParam)
        {
            EXPECT_FLOAT_EQ (param->getValue(), param->getDefaultValue()) << param->getName (100);
        }
    }
    EXPECT_EQ (processor.presetIndex, indexBefore);
    EXPECT_EQ (processor.presetURL.toString (false), urlBefore);
}

TEST_F (PresetFiles, ForeignOrUnsafeFilesChangeNothing)
{
    processor.driveParam->setValueNotifyingHost (0.4f);
    const auto before = allValues();

    // A valid root followed by a comment of 1024 * 1024 'x' characters, so only the size can
    // refuse it.
    juce::String huge = "<ANVELORAV1SETTINGS driveParam=\"0.9\"/><!--";
    huge << juce::String::repeatedString ("x", 1024 * 1024) << "-->";
    juce::String deep = "<ANVELORAV1SETTINGS driveParam=\"0.9\">";
    deep << juce::String::repeatedString ("<a>", 200000);
    // Holds "0.9", so if the external DTD were followed and applied, drive would leave 0.4 and the
    // snapshot would differ.
    const auto secret = userFolder.getChildFile ("secret.txt");
    secret.replaceWithText ("0.9");

    const juce::URL urls[] = {
        juce::URL(),
        juce::URL (userFolder.getChildFile ("missing.xml")),
        juce::URL (userFolder),
        juce::URL (writePresetText ("empty.xml", "")),
        juce::URL (writePresetText ("text.xml", "just some text")),
        juce::URL (writePresetText ("other.xml", "<OTHERPLUGIN driveParam=\"0.9\"/>")),
        juce::URL (writePresetText ("huge.xml", huge)),
        juce::URL (writePresetText ("deep.xml", deep)),
        juce::URL (writePresetText ("cut.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                                               "<ANVELORAV1SETTINGS PluginVersion=\"1.1.1\" driveParam=\"0.9\"\n")),
        juce::URL (writePresetText ("entity.xml",
                                    "<!DOCTYPE a [<!ENTITY v \"0.9\">]><ANVELORAV1SETTINGS driveParam=\"&v;\"/>")),
        juce::URL (writePresetText ("external.xml",
                                    "<!DOCTYPE a SYSTEM \"secret.txt\"><ANVELORAV1SETTINGS driveParam=\"&x;\"/>")),
    };
    for (const auto& url : urls)
    {
        EXPECT_FALSE (processor.loadPreset (url, false)) << url.toString (false);
        EXPECT_EQ (allValues(), before) << url.toString (false);
    }
}

// Files JUCE's parser would nest in until its stack overflows, or read only in
// part: refused whole, nothing reset or applied.
TEST_F (PresetFiles, CraftedFilesChangeNothing)
{
    const auto saved = savedPreset();
    const auto before = allValues();

    std::vector<std::pair<juce::String, juce::String>> files;
    // Every nesting shape at every level count, fitted by withinBytes to maxPresetFileBytes so
    // that the size bound alone cannot be what refuses them.
    for (const auto& shape : anvelora::test::hostile::nestingShapes())
        for (const auto levels : anvelora::test::hostile::nestingLevels)
            files.emplace_back (juce::String (shape.name) + ", " + juce::String (levels) + " levels",
                                anvelora::test::hostile::withinBytes (shape, levels, PresetXml::maxPresetFileBytes));
    for (const auto& damage : anvelora::test::hostile::attributeDamages())
        files.emplace_back (damage.name, damage.apply (saved, ParameterIDs::drive));
    // Only overflows marked inParameter are placed as drive's attribute value.
    for (const auto& overflow : anvelora::test::hostile::numberOverflows())
        if (overflow.inParameter)
            files.emplace_back (overflow.name,
                                anvelora::test::hostile::replaceAttribute (
                                    saved, ParameterIDs::drive, "=\"" + juce::String (overflow.value) + "\""));

    for (const auto& [name, text] : files)
    {
        // Raw bytes, so broken UTF-8 or odd encodings in a crafted text reach the reader as built.
        const auto file = writePresetBytes ("crafted.xml", text);
        EXPECT_FALSE (processor.loadPreset (juce::URL (file), false)) << name;
        EXPECT_EQ (allValues(), before) << name;
        // Reloads the saved state after each file, so a file applied by mistake does not change
        // the baseline for later rows. The result is not checked here.
        processor.loadPreset (juce::URL (userFolder.getChildFile ("Saved.xml")), false);
    }
}

// JUCE's readers are quadratic in some counts (see CraftedLoads.h): a preset
// file past the bounds on its bytes, names or references changes nothing; one
// at the bounds loads.
TEST_F (PresetFiles, FilesPastTheReadersBoundsChangeNothing)
{
    // Baseline of defaults with drive at 0.4. An accepted row sets drive to 0.75, while a refused
    // row must leave this snapshot unchanged.
    processor.resetParametersToDefault();
    processor.driveParam->setValueNotifyingHost (0.4f);
    const auto before = allValues();

    for (const auto& row : anvelora::test::crafted::documentsAroundTheBounds())
    {
        SCOPED_TRACE (row.name);
        const auto file = writePresetBytes ("bounds.xml", row.text);
        EXPECT_EQ (processor.loadPreset (juce::URL (file), false), row.accepted);

        if (row.accepted)
            EXPECT_FLOAT_EQ (processor.driveParam->getValue(), 0.75f);
        else
            EXPECT_EQ (allValues(), before);

        // Restores the same baseline for the next row.
        processor.resetParametersToDefault();
        processor.driveParam->setValueNotifyingHost (0.4f);
    }
}

// Some editors begin a UTF-8 file with a byte-order mark; JUCE reads such a
// file as the same document, and so do we. Anything else before the root is
// still refused.
TEST_F (PresetFiles, AByteOrderMarkBeginsTheSamePreset)
{
    const auto saved = savedPreset();
    const auto savedValues = allValues();
    // The three-byte UTF-8 byte-order mark.
    const juce::String mark (juce::CharPointer_UTF8 ("\xef\xbb\xbf"));

    struct Row
    {
        const char* name;
        juce::String text;
        bool accepted;
    };
    // Only one mark at the very start is accepted. The saved text begins with its declaration, so
    // in the "inside" row the mark falls between the declaration and the root tag.
    const Row rows[] = {
        { "a mark", mark + saved, true },
        { "two marks", mark + mark + saved, false },
        { "a mark after a space", " " + mark + saved, false },
        { "a mark inside", saved.replace ("<ANVELORAV1SETTINGS", mark + "<ANVELORAV1SETTINGS"), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Resets before each row, so a refused file must leave exactly the defaults and not part
        // of the saved values.
        processor.resetParametersToDefault();
        const auto defaults = allValues();
        const auto file = writePresetBytes ("marked.xml", row.text);
        EXPECT_EQ (processor.loadPreset (juce::URL (file), false), row.accepted);
        EXPECT_EQ (allValues(), row.accepted ? savedValues : defaults);
    }
}

// The reset returns every parameter to its default, and both filter cutoffs read 20000 in plain
// units. The preset index (12) and presetURL stay as they were.
TEST_F (PresetFiles, InitResetsEveryParameterButNotThePreset)
{
    for (auto* param : processor.getParameters())
        param->setValueNotifyingHost (0.37f);
    processor.presetIndex = 12;
    const auto urlBefore = processor.presetURL.toString (false);

    processor.resetParametersToDefault();

    for (auto* param : processor.getParameters())
        EXPECT_FLOAT_EQ (param->getValue(), param->getDefaultValue()) << param->getName (100);
    EXPECT_FLOAT_EQ (dynamic_cast<juce::AudioParameterFloat*> (processor.driveFilterCutParam)->get(), 20000.0f);
    EXPECT_FLOAT_EQ (dynamic_cast<juce::AudioParameterFloat*> (processor.toneFilterCutParam)->get(), 20000.0f);
    EXPECT_EQ (processor.presetIndex, 12);
    EXPECT_EQ (processor.presetURL.toString (false), urlBefore);
}

// Moves the factory folder away so a new processor finds no initial preset. It keeps index 7, a
// presetURL equal to defaultPresetURL at Tube/Tube Warmth_2.xml, default parameters, and a drive
// filter cutoff of 22050.
TEST (InitialPreset, MissingFactoryFileLeavesConstructionValues)
{
    const juce::File factory (factoryPresetsPath);
    const auto moved = factory.getSiblingFile ("Factory-moved");
    ASSERT_TRUE (factory.moveFileTo (moved));

    AnveloraAudioProcessor p;
    EXPECT_EQ (p.presetIndex, 7);
    EXPECT_EQ (p.presetURL.getLocalFile(), factory.getChildFile ("Tube/Tube Warmth_2.xml"));
    EXPECT_EQ (p.presetURL.toString (false), p.defaultPresetURL.toString (false));
    EXPECT_FLOAT_EQ (dynamic_cast<juce::AudioParameterFloat*> (p.driveFilterCutParam)->get(), 22050.0f);
    for (auto* param : p.getParameters())
        EXPECT_FLOAT_EQ (param->getValue(), param->getDefaultValue()) << param->getName (100);

    // Puts the factory folder back for the other tests.
    ASSERT_TRUE (moved.moveFileTo (factory));
}

// The initial preset is read in every instance, a host's plug-in scan
// included: a crafted one must leave the construction values, not crash.
TEST (InitialPreset, CraftedFactoryFileLeavesConstructionValues)
{
    // The initial preset file is overwritten with each crafted text, and each new processor reads
    // it while being constructed.
    const auto file = juce::File (factoryPresetsPath).getChildFile ("Tube/Tube Warmth_2.xml");
    juce::MemoryBlock originalBytes;
    ASSERT_TRUE (file.loadFileAsData (originalBytes));
    const auto original = originalBytes.toString();

    std::vector<std::pair<juce::String, juce::String>> texts;
    for (const auto& shape : anvelora::test::hostile::nestingShapes())
        texts.emplace_back (shape.name,
                            anvelora::test::hostile::withinBytes (shape, anvelora::test::hostile::nestingLevels[1],
                                                                  PresetXml::maxPresetFileBytes));
    for (const auto& damage : anvelora::test::hostile::attributeDamages())
        texts.emplace_back (damage.name, damage.apply (original, ParameterIDs::drive));
    // 200,000 references in a document of 1024 * 1024 bytes.
    texts.emplace_back ("200,000 references (1 MB)", anvelora::test::crafted::withReferences (200000, 1024 * 1024));

    for (const auto& [name, text] : texts)
    {
        // Raw bytes, as in writePresetBytes, so the text reaches the constructor unchanged.
        ASSERT_TRUE (file.replaceWithData (text.toRawUTF8(), std::strlen (text.toRawUTF8())));
        AnveloraAudioProcessor p;
        for (auto* param : p.getParameters())
        {
            EXPECT_FLOAT_EQ (param->getValue(), param->getDefaultValue()) << name << ": " << param->getName (100);
        }
    }

    // Restores the original factory file from the bytes read at the start.
    ASSERT_TRUE (file.replaceWithData (originalBytes.getData(), originalBytes.getSize()));
}
