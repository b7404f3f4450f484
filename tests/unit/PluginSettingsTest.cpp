// The per-user settings file.

#include "Constants.h"
#include "PluginSettings.h"

#include <gtest/gtest.h>

namespace
{
class SettingsFile : public ::testing::Test
{
protected:
    void SetUp() override { folder.deleteRecursively(); }
    void TearDown() override { folder.deleteRecursively(); }

    void write (const char* bytes) { file.getParentDirectory().createDirectory(); file.replaceWithText (bytes); }
    juce::String read() const { return file.loadFileAsString(); }

    const juce::File file { settingsFilePath };
    const juce::File folder { appDataPath };
};
} // namespace

TEST_F (SettingsFile, MissingFileIsCreatedWithTheDefaultByteForByte)
{
    PluginSettings settings;
    EXPECT_EQ (settings.get ("PresetPathUser"), userPresetsPath);
    ASSERT_TRUE (file.existsAsFile());

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto expected = "{\r\n  \"PresetPathUser\": \"" + userPresetsPath + "\"\r\n}";
    EXPECT_EQ (bytes.toString(), expected);
    EXPECT_EQ (bytes.getSize(), (size_t) expected.getNumBytesAsUTF8());
}

TEST_F (SettingsFile, ConstructionOnlyReadsAnExistingFile)
{
    const char* contents[] = { "", "not json", "null", "[1, 2]", "{\"PresetPathUser\": \"/x\"}", "{ broken" };
    for (const auto* text : contents)
    {
        SCOPED_TRACE (text);
        write (text);
        const auto modified = file.getLastModificationTime();
        PluginSettings settings;
        EXPECT_EQ (read(), text);
        EXPECT_EQ (file.getLastModificationTime(), modified);
        EXPECT_EQ (settings.get ("PresetPathUser"), juce::String (text).contains ("/x") ? "/x" : "");
    }
}

TEST_F (SettingsFile, GetOfAMissingKeyIsEmpty)
{
    write ("{\"PresetPathUser\": \"/x\", \"count\": 3}");
    PluginSettings settings;
    EXPECT_EQ (settings.get ("nothing"), "");
    EXPECT_EQ (settings.get ("count"), "3");
}

TEST_F (SettingsFile, SetKeepsOtherKeysInTheirOrder)
{
    write ("{\"Other\": \"keep me\", \"PresetPathUser\": \"/old\"}");
    PluginSettings().set ("PresetPathUser", "/new");
    EXPECT_EQ (read(), "{\r\n  \"Other\": \"keep me\",\r\n  \"PresetPathUser\": \"/new\"\r\n}");

    PluginSettings().set ("Added", "last");
    EXPECT_EQ (read(), "{\r\n  \"Other\": \"keep me\",\r\n  \"PresetPathUser\": \"/new\",\r\n  \"Added\": \"last\"\r\n}");
}

TEST_F (SettingsFile, SetOnAFileThatHoldsNoObjectStartsANewObject)
{
    for (const char* text : { "", "garbage", "null", "[1]", "\"text\"" })
    {
        SCOPED_TRACE (text);
        write (text);
        PluginSettings settings;
        settings.set ("PresetPathUser", "/chosen");
        EXPECT_EQ (settings.get ("PresetPathUser"), "/chosen");
        EXPECT_EQ (read(), "{\r\n  \"PresetPathUser\": \"/chosen\"\r\n}");
        EXPECT_EQ (PluginSettings().get ("PresetPathUser"), "/chosen");
    }
}

TEST_F (SettingsFile, AwkwardPathsAreEscapedAndReadBack)
{
    const juce::String paths[] = { "/home/u/My \"quoted\" presets", "/back\\slash", "/tab\there",
                                   juce::String::fromUTF8 ("/pr\xc3\xa9sets/\xe2\x82\xac") };
    for (const auto& path : paths)
    {
        PluginSettings().set ("PresetPathUser", path);
        const auto text = read();
        EXPECT_TRUE (text.containsOnly (juce::String::charToString (0x7f) + " !\"#$%&'()*+,-./0123456789:;<=>?@"
                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\r\n"))
            << text;
        EXPECT_EQ (PluginSettings().get ("PresetPathUser"), path);
    }
    EXPECT_TRUE (read().contains ("\\u20ac") || read().contains ("\\u20AC"));
}

TEST_F (SettingsFile, LongLivedInstancesWriteTheirOwnCopy)
{
    PluginSettings first;
    PluginSettings second;
    first.set ("PresetPathUser", "/first");
    EXPECT_EQ (second.get ("PresetPathUser"), userPresetsPath);
    second.set ("PresetPathUser", "/second");
    EXPECT_EQ (PluginSettings().get ("PresetPathUser"), "/second");
}
