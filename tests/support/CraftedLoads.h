#pragma once

#include "PresetXml.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <string>
#include <vector>

// Crafted states, presets and JUCE private data of a chosen size or count, in
// the shapes that make JUCE's readers slow: references in a value (each
// re-measures and copies the value so far; in a URL, each '&' rescans the
// text), distinct names (each is inserted into a global sorted pool, greatest
// first so that every insertion moves the whole pool) and many properties in
// a tree (each is looked up among those read). The tests build them at the
// bounds and past them, the benchmarks time the slowest within the bounds.
namespace anvelora::test::crafted
{
// Our root with two attributes: a document that sets drive to 0.75.
inline const juce::String rootStart { "<ANVELORAV1SETTINGS PluginVersion=\"1.1.1\" driveParam=\"0.75\"" };
inline const juce::String rootEnd { "/>" };
inline constexpr int namesInRoot = 3;

inline juce::String run (int length, const char* unit = "x")
{
    return juce::String::repeatedString (unit, juce::jmax (0, length));
}

inline int bytesOf (const juce::String& text)
{
    return (int) text.getNumBytesAsUTF8();
}

// The document padded to `bytes` by an unknown attribute (one more name).
inline juce::String ofSize (int bytes)
{
    const auto bare = rootStart + " pad=\"\"" + rootEnd;
    return rootStart + " pad=\"" + run (bytes - bytesOf (bare)) + "\"" + rootEnd;
}

// The document of `bytes` with `references` "&amp;" in an unknown attribute,
// after a long run, so that each one copies the run.
inline juce::String withReferences (int references, int bytes)
{
    const auto before = rootStart + " note=\"";
    const auto after = run (references, "&amp;y") + "\"" + rootEnd;
    return before + run (bytes - bytesOf (before + after)) + after;
}

// `names` names in all (the root's included), the extra ones attributes with
// empty values, each name as long as fits in `bytes`, greatest first. A
// greater `salt` makes names that no document of a smaller one had and that
// sort before all of its names.
inline juce::String withNames (int names, int bytes, int salt = 0)
{
    const int extra = names - namesInRoot;
    // Each attribute: a space, the prefix and nine digits, ="".
    const auto each = (bytes - bytesOf (rootStart + rootEnd)) / juce::jmax (1, extra);
    const auto prefix = "n" + juce::String (999999 - salt).paddedLeft ('0', 6) + "_" + run (each - 21, "n");
    juce::MemoryOutputStream text; // appending to a String would be quadratic itself
    text << rootStart;

    for (int i = extra; i > 0; --i)
        text << " " << prefix << juce::String (i).paddedLeft ('0', 9) << "=\"\"";

    text << rootEnd;
    return text.toString();
}

struct Document
{
    const char* name;
    juce::String text;
    bool accepted;
};

// Each shape at its bound (read) and just past it (refused), then the issue's
// far larger ones; as a state's text or a preset file.
inline std::vector<Document> documentsAroundTheBounds()
{
    constexpr int bytes = PresetXml::maxXmlBytes, names = PresetXml::maxNames, refs = PresetXml::maxReferences;
    return {
        { "bytes at the bound", ofSize (bytes), true },
        { "a byte past", ofSize (bytes + 1), false },
        { "names at the bound", withNames (names, bytes), true },
        { "a name past", withNames (names + 1, bytes), false },
        { "references at the bound", withReferences (refs, bytes), true },
        { "a reference past", withReferences (refs + 1, bytes), false },
        { "2,000,000 references (10 MB)", withReferences (2000000, 10 * 1000 * 1000), false },
        { "200,000 references (1 MB)", withReferences (200000, 1024 * 1024), false },
        { "650,000 distinct names (7.8 MB)", withNames (650000, 7800 * 1000), false },
    };
}

// A state holding the text, laid out as AudioProcessor::copyXmlToBinary does.
inline juce::MemoryBlock stateBlob (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return block;
}

// A state's preset URL of `bytes` with `levels` path levels in all (each '/'
// or "%2F", the three of "file:///" included): a long first level, then
// `unit`s of one level each, so that every level copies the long one.
inline juce::String presetUrl (int levels, int bytes, const char* unit = "/a")
{
    const auto tail = run (levels - 3, unit);
    return "file:///" + run (bytes - 8 - bytesOf (tail)) + tail;
}

// A preset URL of `bytes` (as read) whose query holds `references` '&' after a
// long run: juce::URL rescans its text for each. As XML attribute text.
inline juce::String presetUrlWithQuery (int references, int bytes)
{
    const juce::String before = "file:///x.xml?";
    return before + run (bytes - bytesOf (before) - 2 * references) + run (references, "&amp;y");
}

struct PresetUrl
{
    const char* name;
    juce::String url; // as XML attribute text
};

// Preset URLs whose escapes decode to bytes that are not text, which JUCE
// misreads: juce::URL escapes every byte of a real path, UTF-8 or not.
inline std::vector<PresetUrl> presetUrlsOfOutsideBytes()
{
    // "file:///", `count` escaped forms, ".xml"; count 0: as many as fit the bound.
    const auto of = [] (const char* escaped, int count)
    {
        const juce::String unit (escaped);
        if (count == 0)
            count = (PresetXml::maxPresetUrlBytes - 12) / unit.length();
        return "file:///" + juce::String::repeatedString (unit, count) + ".xml";
    };

    return {
        { "overlong '/' in two bytes", of ("%C0%AF", 24) },
        { "overlong '/' in two bytes, at the bound", of ("%C0%AF", 0) },
        { "overlong '/' in three bytes", of ("%E0%80%AF", 24) },
        { "overlong '/' in three bytes, at the bound", of ("%E0%80%AF", 0) },
        { "overlong '/' in four bytes", of ("%F0%80%80%AF", 24) },
        { "overlong '/' in four bytes, at the bound", of ("%F0%80%80%AF", 0) },
        { "overlong '\\'", of ("%C1%9C", 200) },
        { "overlong 'A'", of ("%C1%81", 100) },
        { "lone continuation bytes JUCE reads as \"../\"", "file:///tmp/a/%AE%AE%AFTube.xml" },
        { "a byte JUCE reads as a zero", "file:///tmp/a%80b.xml" },
        { "a lead byte at a level's end", "file:///tmp/Caf%E9/a.xml" },
        { "Latin-1, as juce::URL writes a real file's name", "file:///tmp/Caf%E9%20cr%E8me.xml" },
        { "200 Latin-1 letters", of ("%E9", 200) },
        { "0xff", "file:///tmp/%FF.xml" },
    };
}

// The document that names this preset URL, given as XML attribute text.
inline juce::String withPresetUrl (const juce::String& url)
{
    return rootStart + " presetURL=\"" + url + "\"" + rootEnd;
}

// ValueTree::writeToStream's layout, written out so that counts can be chosen.
inline std::string count (std::int64_t value) // OutputStream::writeCompressedInt
{
    auto magnitude = (std::uint64_t) (value < 0 ? -value : value);
    std::string bytes;
    for (; magnitude > 0; magnitude >>= 8)
        bytes += (char) (magnitude & 0xff);
    return (char) (bytes.size() | (value < 0 ? 0x80 : 0)) + bytes;
}

inline std::string name (const std::string& text)
{
    return text + '\0';
}

// The wrapper's private data as JUCE writes it.
inline std::string privateDataAsJuceWrites (bool bypass)
{
    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Bypass", bypass, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return { static_cast<const char*> (out.getData()), out.getDataSize() };
}

// The wrapper's private data with `properties` in all: Bypass on, the others
// have distinct names, greatest first, and no value but the last, a string
// that pads the data to `bytes` when that is more. `salt` as above.
inline std::string privateData (int properties, std::size_t bytes = 0, int salt = 0)
{
    std::string data = name ("JUCEPrivateData") + count (properties);
    if (properties > 0)
        data += name ("Bypass") + count (1) + '\x02';
    const auto prefix = "p" + std::to_string (1999999 - salt).substr (1) + "_";

    for (int i = properties - 1; i > 0; --i)
    {
        const auto digits = std::to_string (i);
        data += name (prefix + std::string (9 - std::min<std::size_t> (9, digits.size()), '0') + digits);

        if (i > 1)
            data += count (0);
    }

    const auto tail = count (0); // no children

    if (properties < 2)
        return data + tail;

    // A string value counts its marker byte and its terminating zero.
    const auto room = bytes > data.size() + tail.size() ? bytes - data.size() - tail.size() : 0;
    std::string value = count (0);

    for (std::size_t length = room > 8 ? room - 8 : 0; room > 8; ++length)
    {
        auto padded = count ((std::int64_t) length + 2) + '\x05' + std::string (length, 's') + '\0';

        if (padded.size() > room)
            break;

        value = std::move (padded);
    }

    return data + value + tail;
}
} // namespace anvelora::test::crafted
