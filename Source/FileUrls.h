#pragma once

#include <juce_core/juce_core.h>

// juce::URL::getLocalFile and juce::URL (juce::File), with the same results on
// Linux, in linear time. JUCE's copy the whole text once per path level, so a
// preset URL of thousands of levels (a crafted project state's) would hold the
// preset menu for a second each time it looks the URL up. These split and join
// the text themselves and leave each level to JUCE's own escaping.
namespace FileUrls
{
// True when each level of the path that the text's escapes decode to is a name
// JUCE reads safely (Utf8Text::juceReadsSafely). juce::URL escapes every byte
// of a file's path, and the preset folders list no name that fails, so a URL
// that fails this was made by hand; JUCE would write past its Strings' ends.
bool levelsReadSafely (const juce::String& urlText);

// What url.getLocalFile() returns, for a URL whose scheme is "file"; no file
// for a URL whose levels JUCE would misread.
juce::File localFileOf (const juce::URL& url);

// What juce::URL (file).toString (false) returns.
juce::String textOf (const juce::File& file);
} // namespace FileUrls
