#pragma once

#include <juce_core/juce_core.h>

// Preset files and project states come from outside: a downloaded preset or a
// shared project. JUCE's XML parser expands DTD entities, can pull in other
// files, recurses once per nesting level and quietly keeps what it read of a
// malformed element. So the text is first checked to be the plain XML that
// JUCE writes (no DOCTYPE, comment or CDATA, limited nesting, every attribute
// well formed, nothing after the root element) and refused whole otherwise;
// preset files are read with a size cap before that.
namespace PresetXml
{
inline constexpr const char* rootTag = "ANVELORAV1SETTINGS";
inline constexpr juce::int64 maxPresetFileBytes = 1024 * 1024;

// The parsed document element, or null for text that is not plain XML (see
// above) or whose root element is not closed (a document cut short).
std::unique_ptr<juce::XmlElement> parseText (const juce::String& text);

// The parsed document element of a preset file, or null when the file is
// missing, not a regular file, too large, unreadable or not plain XML.
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

// Unpacks JUCE's binary XML form (as written by copyXmlToBinary), or null;
// also null when the blob is shorter than its length field says.
std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes);
} // namespace PresetXml
