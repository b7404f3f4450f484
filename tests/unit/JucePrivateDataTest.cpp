// The VST3 wrapper's own part of a project state, read through our guard.

#include "CraftedLoads.h"
#include "JucePrivateData.h"

#include <gtest/gtest.h>

#include <optional>

// ValueTree::readFromData is quadratic in a tree's properties and names: data
// past the bounds on its bytes or its names is not read, data at them is.
TEST (JucePrivateData, ReadsUpToTheBoundsAndNothingPastThem)
{
    using namespace anvelora::test::crafted;
    constexpr auto bytes = JucePrivateData::maxBytes;
    constexpr int properties = JucePrivateData::maxNames - 1; // and the tree's type
    const auto bypassOn = name ("Bypass") + count (1) + '\x02';

    // The reader recurses once per level of trees and of arrays: within the
    // bytes, the nesting is bounded too.
    const auto nestedTrees = [&] (int levels)
    {
        std::string data = name ("JUCEPrivateData") + count (1) + bypassOn + count (1);
        for (int i = 1; i < levels; ++i)
            data += name ("c") + count (0) + count (1);
        return data + name ("c") + count (0) + count (0);
    };
    const auto nestedArrays = [&] (int levels)
    {
        std::string data = name ("JUCEPrivateData") + count (2) + bypassOn + name ("x");
        for (int i = 0; i < levels; ++i)
            data += count (1) + '\x07' + count (1);
        return data + count (0) + count (0);
    };
    // Each child's type is a name as well.
    const auto children = [&] (int number)
    {
        std::string data = name ("JUCEPrivateData") + count (1) + bypassOn + count (number);
        for (int i = 0; i < number; ++i)
            data += name ("c" + std::to_string (i)) + count (0) + count (0);
        return data;
    };

    struct Row
    {
        const char* name;
        std::string data;
        std::optional<bool> bypass;
    };
    const Row rows[] = {
        { "what JUCE writes, Bypass on", privateDataAsJuceWrites (true), true },
        { "what JUCE writes, Bypass off", privateDataAsJuceWrites (false), false },
        { "no Bypass", privateData (0), false },
        { "names at the bound", privateData (properties), true },
        { "a name past", privateData (properties + 1), std::nullopt },
        { "bytes at the bound", privateData (2, bytes), true },
        { "a byte past", privateData (2, bytes + 1), std::nullopt },
        { "names and bytes at the bounds", privateData (properties, bytes), true },
        { "1,000,000 properties (10 MB)", privateData (1000000), std::nullopt },
        { "trees nested at the bound", nestedTrees (32), true },
        { "a tree level past", nestedTrees (33), std::nullopt },
        { "arrays nested at the bound", nestedArrays (31), true },
        { "an array level past", nestedArrays (32), std::nullopt },
        { "children's names at the bound", children (properties - 1), true },
        { "a child past", children (properties), std::nullopt },
        { "cut short", privateDataAsJuceWrites (true).substr (0, 20), std::nullopt },
        { "a byte after the tree", privateDataAsJuceWrites (true) + '\0', std::nullopt },
    };

    for (const auto& row : rows)
        EXPECT_EQ (JucePrivateData::readBypass (row.data.data(), row.data.size()), row.bypass) << row.name;

    EXPECT_EQ (privateData (2, bytes).size(), bytes) << "fixture";
    EXPECT_EQ (privateData (properties, bytes).size(), bytes) << "fixture";
    EXPECT_EQ (JucePrivateData::readBypass (nullptr, 0), std::nullopt);
}

// The reader makes a String of each name and string value: bytes that are not
// text refuse the data. JUCE writes only text there.
TEST (JucePrivateData, NamesAndTextsThatAreNotTextAreNotRead)
{
    using namespace anvelora::test::crafted;
    const auto bypassOn = name ("Bypass") + count (1) + '\x02';
    const auto withName = [&] (const std::string& text)
    { return name ("JUCEPrivateData") + count (2) + bypassOn + name (text) + count (0) + count (0); };
    const auto withText = [&] (const std::string& text)
    {
        return name ("JUCEPrivateData") + count (2) + bypassOn + name ("s") + count ((std::int64_t) text.size() + 2)
               + '\x05' + text + '\0' + count (0);
    };

    struct Row
    {
        const char* name;
        std::string data;
        std::optional<bool> bypass;
    };
    const Row rows[] = {
        { "a tree's type", name ("JUCEPrivate\xc0\xae") + count (1) + bypassOn + count (0), std::nullopt },
        { "a property's name", withName ("a\xc0\xaf"), std::nullopt },
        { "a string value", withText ("a\xe0\x80\xaf"), std::nullopt },
        { "a string value read as a zero", withText ("a\x80"), std::nullopt },
        { "a Latin-1 name", withName ("\xc9t\xe9 2"), std::nullopt },
        { "a Latin-1 string value", withText ("\xc9t\xe9 2"), std::nullopt },
        { "lone continuation bytes", withText ("a\xae\xaf"), std::nullopt },
        { "a UTF-8 name", withName ("\xc3\x89t\xc3\xa9 2"), true },
        { "a UTF-8 string value", withText ("\xc3\x89t\xc3\xa9 2"), true },
    };

    for (const auto& row : rows)
        EXPECT_EQ (JucePrivateData::readBypass (row.data.data(), row.data.size()), row.bypass) << row.name;
}
