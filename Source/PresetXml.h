#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Preset files and project states come from outside: a downloaded preset or a
// shared project. JUCE's XML parser expands DTD entities, can pull in other
// files, recurses once per nesting level and quietly keeps what it read of a
// malformed element. So the text is first checked to be the plain XML that
// JUCE writes (no DOCTYPE, comment or CDATA, limited nesting, every attribute
// well formed, nothing after the root element) and refused whole otherwise;
// preset files are read with a size cap before that.
//
// Some of JUCE's readers are quadratic: each name goes into a global sorted
// string pool (an insertion moves the whole pool), each reference in a value
// re-measures and copies the value so far, and juce::URL rescans its text for
// every '&'. So a document is also refused when it is larger, or holds more
// names or references, than ours ever do, with a wide margin: our states are
// about 1 KB of one element with 34 names and no reference (the preset URL,
// the only text, is escaped by juce::URL and is at most 12.3 KB for a path of
// PATH_MAX bytes); our presets are about 1 KB with 32 names.
namespace PresetXml
{
inline constexpr const char* rootTag = "ANVELORAV1SETTINGS";

// Bytes of XML text (a state's text, a preset file as stored).
inline constexpr int maxXmlBytes = 64 * 1024;
inline constexpr juce::int64 maxPresetFileBytes = maxXmlBytes;
// Element and attribute names in a document.
inline constexpr int maxNames = 256;
// Character references ("&amp;", "&#233;") in a document.
inline constexpr int maxReferences = 64;

// JUCE keeps the names in its pool until it collects the pool's garbage,
// at most every 30 seconds, so a series of crafted loads would make each next
// one slower. A parsed document with more names than ours ever hold drops its
// names from the pool when deleted; ours come back at every load anyway.
inline constexpr int maxNamesKept = 64;

struct DropNames
{
    bool collect = true;
    void operator() (juce::XmlElement* element) const;
};
using Document = std::unique_ptr<juce::XmlElement, DropNames>;

// The parsed document element, or null for text that is not plain XML (see
// above) or whose root element is not closed (a document cut short).
Document parseText (const juce::String& text);

// The parsed document element of the preset file at this path (its bytes),
// or null when the file is missing, not a regular file, too large, unreadable
// or not plain XML. A UTF-8 byte-order mark before the text is skipped.
Document parseFile (const std::string& path);

// Unpacks JUCE's binary XML form (as written by copyXmlToBinary), or null;
// also null when the blob is shorter than its length field says.
Document parseBinary (const void* data, int sizeInBytes);

// True when JUCE's writer puts this text into an attribute value with at most
// maxReferences references: a value read from a document that stays within
// the bounds when written back (its length is bounded where it is read).
bool staysReadableWhenWritten (const juce::String& attributeValue);

// A state's preset URL is what juce::URL makes of a file's path: "file://",
// then at most three characters (an escape) for each byte of the longest path
// (PATH_MAX), with at most one '/' for every two bytes. JUCE turns the URL into
// a file and back one path level at a time, copying the text at each level,
// so the preset menu would take seconds over a longer text or more levels
// ('/', or an escaped "%2F" that becomes one).
inline constexpr int maxPresetUrlBytes = 7 + 3 * 4096;
inline constexpr int maxPresetUrlLevels = 2 + 4096 / 2;

// True for a URL text within those bounds, counted before JUCE reads it.
bool presetUrlWithinBounds (const juce::String& url);
} // namespace PresetXml
