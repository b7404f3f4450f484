// Shared paths, texts and path helpers.

#include "Constants.h"

#include <gtest/gtest.h>

// Paths of up to 45 characters come back unchanged; longer ones keep the first 21 characters, then
// "...", then the last 22, which makes 46.
TEST (PathHelpers, AbbreviatePath)
{
    const juce::String hundred = juce::String::repeatedString ("abcdefghij", 10);
    const juce::String fortyFive = hundred.substring (0, 45);
    const juce::String fortySix = hundred.substring (0, 46);

    EXPECT_EQ (abbreviatePath (""), "");
    EXPECT_EQ (abbreviatePath (fortyFive), fortyFive);
    // At 46 characters the path is already one over the limit, so the result has the same length:
    // 21 + 3 + 22 characters, with three middle characters replaced by the dots.
    EXPECT_EQ (abbreviatePath (fortySix), fortySix.substring (0, 21) + "..." + fortySix.substring (24));
    EXPECT_EQ (abbreviatePath (hundred), hundred.substring (0, 21) + "..." + hundred.substring (78));
    EXPECT_EQ (abbreviatePath (hundred).length(), 46);

    // Counted in characters, not bytes.
    const auto accented = juce::String::fromUTF8 ("\xc3\xa9") + hundred;
    // The accented string is 101 characters but more bytes, and it still shrinks to 46 with the
    // accent kept whole at the front.
    EXPECT_EQ (abbreviatePath (accented).length(), 46);
    EXPECT_EQ (abbreviatePath (accented).substring (0, 1), juce::String::fromUTF8 ("\xc3\xa9"));
}

TEST (PathHelpers, JoinPathKeepsPartsAsTheyAre)
{
    // One slash goes between each pair of parts, with nothing trimmed or skipped: an empty part or
    // a trailing slash leaves a double slash.
    EXPECT_EQ (joinPath ("a", "", "c"), "a//c");
    EXPECT_EQ (joinPath ("a/", "b"), "a//b");
    EXPECT_EQ (joinPath ("a", juce::String ("b")), "a/b");
    EXPECT_EQ (joinPath ("/root", "Presets", "User"), "/root/Presets/User");
}

TEST (SharedConstants, FoldersLieBelowTheUsersFolders)
{
    const auto config = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName();
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
    // The expected paths below are built on the application-data folder being $HOME/.config.
    EXPECT_EQ (config, juce::String (std::getenv ("HOME")) + "/.config");

    EXPECT_EQ (factoryPresetsPath, config + "/Corvane/Plugin Presets/Anvelora/Presets/Factory");
    EXPECT_EQ (userPresetsPath, config + "/Corvane/Plugin Presets/Anvelora/Presets/User");
    EXPECT_EQ (settingsFilePath, config + "/Corvane/Anvelora/settings.json");
    EXPECT_EQ (manualPath, documents + "/Corvane/Manuals/Anvelora/Corvane Anvelora User Manual.pdf");
    EXPECT_FALSE (websiteURL.endsWith ("/"));
    EXPECT_TRUE (websiteURL.startsWith ("https://"));
}

TEST (SharedConstants, Colours)
{
    struct Row
    {
        juce::Colour colour;
        juce::uint32 argb;
    };
    // Each named colour against its exact ARGB value; colourSteel and colourSteel2 share one.
    const Row rows[] = {
        { colourDarkTeal, 0xFF1E3C43 },  { colourLightBlue, 0xFF7FB9D0 }, { colourOrange, 0xFFFFAA31 },
        { colourRed, 0xFFFF314E },       { colourCyan, 0xFF80D3E8 },      { colourSlate, 0xFF224858 },
        { colourSteel, 0xFF406676 },     { colourSteel2, 0xFF406676 },    { colourDeepTeal, 0xFF0C353E },
        { colourNightTeal, 0xFF092A31 }, { colourInk, 0xFF071D22 },       { colourGreyBlue, 0xFF5A8993 },
    };
    // A failing row prints the colour's own text form.
    for (const auto& row : rows)
        EXPECT_EQ (row.colour.getARGB(), row.argb) << row.colour.toString();
}
