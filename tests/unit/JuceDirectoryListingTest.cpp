// What JUCE's own directory listing, and so its file dialog, shows of a folder
// whose names are not all UTF-8: only the names that are. CharPointer_UTF8
// misreads the others ("\xC0\xAF" and a lone 0xAF as '/', 0xAE as '.'), and
// File's path functions then go wrong; a sanitized run sees any stray access.

#include "TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
struct Entry
{
    const char* what;
    std::string name; // bytes, as the file system holds them
    bool isFolder;
    bool listed;
};

std::string repeated (const std::string& bytes, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += bytes;
    return result;
}

// Seeded, and the same with every standard library: bytes straight from the
// engine, none of them a zero or a '/'.
std::string randomBytes()
{
    std::mt19937 random (7);
    std::string bytes;
    while (bytes.size() < 24)
        if (const auto byte = (char) (random() & 0xff); byte != 0 && byte != '/')
            bytes += byte;
    return bytes;
}

const std::vector<Entry>& entries()
{
    static const std::vector<Entry> table {
        { "ASCII", "Tube Warmth_2.xml", false, true },
        { "two-byte UTF-8", "caf\xc3\xa9.xml", false, true },
        { "an emoji", "\xf0\x9f\x8e\xb8 riff.xml", false, true },
        { "the last code point", "\xf4\x8f\xbf\xbf.xml", false, true },
        { "the code points around the surrogates", "\xed\x9f\xbf\xee\x80\x80.xml", false, true },
        { "a UTF-8 folder",
          "\xc3\x9c"
          "berordner",
          true, true },

        { "Latin-1", "Bj\xf8rn.xml", false, false },
        { "Latin-1 letters in a row", "\xe9\xa9.xml", false, false },
        { "a Latin-1 degree sign", "\xb0.xml", false, false },
        { "Windows-1252", "Caf\xe9\x92s.xml", false, false },
        { "Windows-1252 quotes", "Rock\x92n\x92Roll.xml", false, false },
        { "an overlong '/'",
          "a\xc0\xaf"
          "b.xml",
          false, false },
        { "40 overlong '/'", repeated ("\xc0\xaf", 40) + ".xml", false, false },
        { "an overlong '/' in three bytes",
          "a\xe0\x80\xaf"
          "b.xml",
          false, false },
        { "lone continuation bytes",
          "a\xae\xae\xaf"
          "b.xml",
          false, false },
        { "a folder read as \"../\"", "\xae\xae\xaf", true, false },
        { "a sequence cut short", "caf\xc3.xml", false, false },
        { "a surrogate", "\xed\xa0\x80.xml", false, false },
        { "past the last code point", "\xf4\x90\x80\x80.xml", false, false },
        { "a five-byte lead", "\xf8\x88\x80\x80\x80.xml", false, false },
        { "random bytes", randomBytes(), false, false },
    };
    return table;
}

// Each folder above holds one file, for the recursive listing.
const std::string inside = "inside.xml";

class JuceDirectoryListing : public ::testing::Test
{
protected:
    // Made byte for byte with std::filesystem: a juce::File of such a name is
    // the very thing that goes wrong.
    void SetUp() override
    {
        root = anvelora::test::freshTestFolder ("juce-directory-listing").getFullPathName().toStdString();

        for (const auto& entry : entries())
        {
            const auto path = root + "/" + entry.name;

            if (entry.isFolder)
            {
                ASSERT_TRUE (std::filesystem::create_directory (path)) << entry.what;
                std::ofstream (path + "/" + inside) << "x";
            }
            else
            {
                std::ofstream (path) << "x";
            }

            ASSERT_TRUE (std::filesystem::exists (path)) << entry.what;
        }
    }

    void TearDown() override { std::filesystem::remove_all (root); }

    juce::File folder() const { return juce::File (juce::String::fromUTF8 (root.c_str())); }

    // The full paths a listing should give, sorted.
    std::vector<std::string> expected (int types, bool xmlOnly, bool recursive) const
    {
        std::vector<std::string> paths;

        for (const auto& entry : entries())
        {
            if (! entry.listed)
                continue;

            const auto wanted =
                entry.isFolder ? (types & juce::File::findDirectories) != 0 : (types & juce::File::findFiles) != 0;
            const auto isXml = entry.name.size() > 4 && entry.name.compare (entry.name.size() - 4, 4, ".xml") == 0;

            if (wanted && (isXml || ! xmlOnly))
                paths.push_back (root + "/" + entry.name);

            if (entry.isFolder && recursive && (types & juce::File::findFiles) != 0)
                paths.push_back (root + "/" + entry.name + "/" + inside);
        }

        std::sort (paths.begin(), paths.end());
        return paths;
    }

    std::string root;
};

std::vector<std::string> sorted (std::vector<std::string> paths)
{
    std::sort (paths.begin(), paths.end());
    return paths;
}
} // namespace

TEST_F (JuceDirectoryListing, IteratorLeavesOutNamesThatAreNotUtf8)
{
    struct Query
    {
        const char* what;
        int types;
        const char* wildcard;
        bool recursive;
    };

    const Query queries[] = {
        { "files", juce::File::findFiles, "*", false },
        { "files, *.xml", juce::File::findFiles, "*.xml", false },
        { "folders", juce::File::findDirectories, "*", false },
        { "files and folders", juce::File::findFilesAndDirectories, "*", false },
        { "files and folders, *.xml", juce::File::findFilesAndDirectories, "*.xml", false },
        { "files, recursive", juce::File::findFiles, "*", true },
    };

    for (const auto& query : queries)
    {
        SCOPED_TRACE (query.what);
        std::vector<std::string> listed;

        for (const auto& entry : juce::RangedDirectoryIterator (folder(), query.recursive, query.wildcard, query.types))
            listed.push_back (entry.getFile().getFullPathName().toStdString());

        EXPECT_EQ (sorted (listed), expected (query.types, juce::String (query.wildcard) == "*.xml", query.recursive));
    }

    // The same through File, which JUCE's other listings use.
    std::vector<std::string> children;
    for (const auto& child : folder().findChildFiles (juce::File::findFilesAndDirectories, false))
        children.push_back (child.getFullPathName().toStdString());

    EXPECT_EQ (sorted (children), expected (juce::File::findFilesAndDirectories, false, false));
}

// The list behind JUCE's file dialog ("Save Preset As", and BROWSE where no
// native dialog exists) loads the folder on a thread of its own.
TEST_F (JuceDirectoryListing, FileDialogListShowsTheUtf8NamesOnly)
{
    juce::TimeSliceThread thread ("directory listing");
    thread.startThread();
    std::vector<std::string> listed;

    {
        juce::DirectoryContentsList list (nullptr, thread);
        list.setDirectory (folder(), true, true);

        // Only a failing run waits this long.
        const auto end = juce::Time::getMillisecondCounter() + 120000;
        while (list.isStillLoading() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        ASSERT_FALSE (list.isStillLoading());

        for (int i = 0; i < list.getNumFiles(); ++i)
            listed.push_back (list.getFile (i).getFullPathName().toStdString());
    }

    thread.stopThread (10000);
    EXPECT_EQ (sorted (listed), expected (juce::File::findFilesAndDirectories, false, false));
}
