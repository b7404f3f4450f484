// The VST3 wrapper's own part of a project state, read through our guard.

#include "CraftedLoads.h"
#include "JucePrivateData.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace
{
std::string writtenByJuce (bool bypass)
{
    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Bypass", bypass, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return { static_cast<const char*> (out.getData()), out.getDataSize() };
}
} // namespace

// ValueTree::readFromData is quadratic in a tree's properties and names: data
// past the bounds on its bytes or its names is not read, data at them is.
TEST (JucePrivateData, ReadsUpToTheBoundsAndNothingPastThem)
{
    using anvelora::test::crafted::privateData;
    constexpr auto bytes = JucePrivateData::maxBytes;
    constexpr int properties = JucePrivateData::maxNames - 1; // and the tree's type

    struct Row
    {
        const char* name;
        std::string data;
        std::optional<bool> bypass;
    };
    const Row rows[] = {
        { "what JUCE writes, Bypass on", writtenByJuce (true), true },
        { "what JUCE writes, Bypass off", writtenByJuce (false), false },
        { "no Bypass", privateData (0), false },
        { "names at the bound", privateData (properties), true },
        { "a name past", privateData (properties + 1), std::nullopt },
        { "bytes at the bound", privateData (2, bytes), true },
        { "a byte past", privateData (2, bytes + 1), std::nullopt },
        { "names and bytes at the bounds", privateData (properties, bytes), true },
        { "1,000,000 properties (10 MB)", privateData (1000000), std::nullopt },
        { "cut short", writtenByJuce (true).substr (0, 20), std::nullopt },
        { "a byte after the tree", writtenByJuce (true) + '\0', std::nullopt },
    };

    for (const auto& row : rows)
        EXPECT_EQ (JucePrivateData::readBypass (row.data.data(), row.data.size()), row.bypass) << row.name;

    EXPECT_EQ (privateData (2, bytes).size(), bytes) << "fixture";
    EXPECT_EQ (privateData (properties, bytes).size(), bytes) << "fixture";
    EXPECT_EQ (JucePrivateData::readBypass (nullptr, 0), std::nullopt);
}
