// The per-user settings file.

#include "Constants.h"
#include "PluginSettings.h"

#include <gtest/gtest.h>

namespace
{
// SetUp and TearDown delete the app-data folder recursively.
// MissingFileIsCreatedWithTheDefaultByteForByte relies on this to start with no settings file.
class SettingsFile : public ::testing::Test
{
protected:
    void SetUp() override { folder.deleteRecursively(); }
    void TearDown() override { folder.deleteRecursively(); }

    // The parent directory is created first, because SetUp removed the folder.
    void write (const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }
    juce::String read() const { return file.loadFileAsString(); }

    const juce::File file { settingsFilePath };
    const juce::File folder { appDataPath };
};
} // namespace

// The default file uses CRLF line ends, a two-space indent and no trailing newline. Comparing the
// byte count as well as the text shows that nothing else is in the file.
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

// Construction must neither rewrite nor touch the file, not even for empty, invalid or non-object
// JSON. Both its text and its modification time stay the same.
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
        // Only the one valid object in the list holds the key, and it is the only text that
        // contains "/x".
        EXPECT_EQ (settings.get ("PresetPathUser"), juce::String (text).contains ("/x") ? "/x" : "");
    }
}

TEST_F (SettingsFile, GetOfAMissingKeyIsEmpty)
{
    write ("{\"PresetPathUser\": \"/x\", \"count\": 3}");
    PluginSettings settings;
    EXPECT_EQ (settings.get ("nothing"), "");
    // A number value is returned as its text.
    EXPECT_EQ (settings.get ("count"), "3");
}

// Each temporary PluginSettings reads the file when constructed and rewrites it whole on set. A
// replaced key keeps its place, and a new key goes last.
TEST_F (SettingsFile, SetKeepsOtherKeysInTheirOrder)
{
    write ("{\"Other\": \"keep me\", \"PresetPathUser\": \"/old\"}");
    PluginSettings().set ("PresetPathUser", "/new");
    EXPECT_EQ (read(), "{\r\n  \"Other\": \"keep me\",\r\n  \"PresetPathUser\": \"/new\"\r\n}");

    PluginSettings().set ("Added", "last");
    EXPECT_EQ (read(),
               "{\r\n  \"Other\": \"keep me\",\r\n  \"PresetPathUser\": \"/new\",\r\n  \"Added\": \"last\"\r\n}");
}

// Any file without an object (empty, garbage, null, an array or a bare string) is replaced on set
// by a one-key object. A fresh instance then reads that key back.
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
        // The allowed characters are 0x7f, space through tilde, CR and LF. Tabs and any byte above
        // 0x7f in a path must therefore be written as escapes.
        EXPECT_TRUE (text.containsOnly (juce::String::charToString (0x7f)
                                        + " !\"#$%&'()*+,-./0123456789:;<=>?@"
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\r\n"))
            << text;
        EXPECT_EQ (PluginSettings().get ("PresetPathUser"), path);
    }
    EXPECT_TRUE (read().contains ("\\u20ac") || read().contains ("\\u20AC"));
}

// Characters outside the Basic Multilingual Plane are written as the escapes of
// their UTF-16 halves, and must read back as themselves, in BMP company too.
TEST_F (SettingsFile, PathsOutsideTheBasicPlaneRoundTripAndKeepTheOtherKeys)
{
    struct Row
    {
        const char* name;
        const char* utf8;
        const char* escaped;
    };
    const Row rows[] = {
        { "emoji", "/home/u/\xf0\x9f\x8e\x9b presets", "/home/u/\\ud83c\\udf9b presets" },
        { "musical symbol", "/m/\xf0\x9d\x84\x9e", "/m/\\ud834\\udd1e" },
        { "CJK extension B next to BMP text", "/\xe6\x96\x87/\xf0\xa0\x80\x80\xc3\xa9",
          "/\\u6587/\\ud840\\udc00\\u00e9" },
        { "last code point", "/\xf4\x8f\xbf\xbf", "/\\udbff\\udfff" },
        { "two in a row", "/\xf0\x9f\x98\x80\xf0\x9f\x98\x81", "/\\ud83d\\ude00\\ud83d\\ude01" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The file is rewritten for each row, so every row starts from the same two keys.
        write ("{\"Other\": \"keep me\", \"PresetPathUser\": \"/old\"}");
        const auto path = juce::String::fromUTF8 (row.utf8);

        PluginSettings().set ("PresetPathUser", path);
        EXPECT_EQ (read(), "{\r\n  \"Other\": \"keep me\",\r\n  \"PresetPathUser\": \"" + juce::String (row.escaped)
                               + "\"\r\n}");

        PluginSettings settings;
        EXPECT_EQ (settings.get ("PresetPathUser"), path);
        EXPECT_EQ (settings.get ("Other"), "keep me");

        // The next set keeps both keys.
        settings.set ("Added", "x");
        EXPECT_EQ (PluginSettings().get ("PresetPathUser"), path);
        EXPECT_EQ (PluginSettings().get ("Other"), "keep me");
    }
}

// Upper-case hex digits are accepted. An escaped backslash keeps the following u as plain text. A
// lone or unpaired surrogate half reads as U+FFFD.
TEST_F (SettingsFile, EscapesAreReadAsJsonMeansThem)
{
    struct Row
    {
        const char* name;
        const char* value;
        const char* expected;
    };
    const Row rows[] = {
        { "upper-case pair", "/\\uD83D\\uDE00", "/\xf0\x9f\x98\x80" },
        { "escaped backslash before u", "/a\\\\ud83d\\\\ude00", "/a\\ud83d\\ude00" },
        { "escaped quote before a pair", "/\\\"\\ud83d\\ude00", "/\"\xf0\x9f\x98\x80" },
        { "lone high half", "/\\ud83d/x", "/\xef\xbf\xbd/x" },
        { "lone low half", "/\\ude00/x", "/\xef\xbf\xbd/x" },
        { "high half before another escape", "/\\ud83d\\u00e9", "/\xef\xbf\xbd\xc3\xa9" },
        { "raw character", "/\xf0\x9f\x98\x80", "/\xf0\x9f\x98\x80" },
        { "brackets inside the text", "/[[[{{{", "/[[[{{{" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The Other value is single-quoted, which strict JSON does not allow, yet it must still
        // read as "single".
        write ("{\"PresetPathUser\": \"" + juce::String::fromUTF8 (row.value) + "\", \"Other\": 'single'}");
        PluginSettings settings;
        EXPECT_EQ (settings.get ("PresetPathUser"), juce::String::fromUTF8 (row.expected));
        EXPECT_EQ (settings.get ("Other"), "single");
    }
}

// Deep nesting overflowed JUCE's recursive parser (a crash when the editor
// opened); such a file, or one far larger than any settings file, reads as
// unreadable: left untouched, every key empty.
TEST_F (SettingsFile, DeeplyNestedOrHugeFileReadsAsUnreadable)
{
    // There are 100000 unclosed levels, and the text must reach the file and stay there unchanged.
    const auto deepArray = juce::String::repeatedString ("[", 100000);
    const auto deepObject = "{\"PresetPathUser\": \"/x\", \"a\": " + juce::String::repeatedString ("{\"a\": ", 100000);
    // Over 1 MiB of padding, at most a few bytes of which count as nesting.
    const auto huge =
        "{\"PresetPathUser\": \"/x\", \"pad\": \"" + juce::String::repeatedString ("x", 1024 * 1024) + "\"}";
    for (const auto& text : { deepArray, deepObject, huge })
    {
        write (text);
        PluginSettings settings;
        EXPECT_EQ (settings.get ("PresetPathUser"), "");
        EXPECT_EQ (read(), text);
    }

    // Brackets inside strings, escaped quotation marks included, are no nesting.
    const auto brackets = juce::String::repeatedString ("[{", 50000);
    // The first text nests only five levels. The other two put 100000 bracket characters inside
    // strings. The third uses single quotes with escaped quotes inside, so string ends must be
    // found past the escapes.
    for (const auto& text : { juce::String ("{\"PresetPathUser\": \"/x\", \"nested\": [[[[{\"a\": [1]}]]]]}"),
                              "{\"PresetPathUser\": \"/x\", \"text\": \"" + brackets + "\"}",
                              "{\"PresetPathUser\": \"/x\", \"text\": '\\'\\\"" + brackets + "'}" })
    {
        write (text);
        EXPECT_EQ (PluginSettings().get ("PresetPathUser"), "/x");
    }
}

// Each instance keeps the copy it read at construction. The second does not see the first's set,
// and its own set overwrites "/first".
TEST_F (SettingsFile, LongLivedInstancesWriteTheirOwnCopy)
{
    PluginSettings first;
    PluginSettings second;
    first.set ("PresetPathUser", "/first");
    EXPECT_EQ (second.get ("PresetPathUser"), userPresetsPath);
    second.set ("PresetPathUser", "/second");
    EXPECT_EQ (PluginSettings().get ("PresetPathUser"), "/second");
}

// JSON is text, and the user folder's path is the setting that matters: a
// file holding bytes that are not text (an overlong '/' or a lone 0xAF would
// silently name another folder, as JUCE reads them) reads as unreadable and is
// left as it is.
TEST_F (SettingsFile, BytesThatAreNotTextReadAsUnreadable)
{
    for (const std::string text :
         { "{\"PresetPathUser\": \"/x\xc0\xaf..\xc0\xafy\"}", "{\"PresetPathUser\": \"/x\", \"a\": \"\x80\"}",
           "{\"PresetPathUser\": \"/x\xae\xae\xafy\"}", "{\"PresetPathUser\": \"/Caf\xe9\"}" })
    {
        file.getParentDirectory().createDirectory();
        // Raw bytes are written, so the invalid sequences reach the file exactly as listed.
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        EXPECT_EQ (PluginSettings().get ("PresetPathUser"), "");

        juce::MemoryBlock stored;
        ASSERT_TRUE (file.loadFileAsData (stored));
        // Bytes are compared, not strings, so any re-encoding of the file would be caught.
        EXPECT_TRUE (stored == juce::MemoryBlock (text.data(), text.size()));
    }
}
