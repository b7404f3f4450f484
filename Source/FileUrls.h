#pragma once

#include <juce_core/juce_core.h>

// juce::URL::getLocalFile and juce::URL (juce::File), with the same results on
// Linux, in linear time. JUCE's copy the whole text once per path level, so a
// preset URL of thousands of levels (a crafted project state's) would hold the
// preset menu for a second each time it looks the URL up. These split and join
// the text themselves and leave each level to JUCE's own escaping.
namespace FileUrls
{
// What url.getLocalFile() returns, for a URL whose scheme is "file".
juce::File localFileOf (const juce::URL& url);

// What juce::URL (file).toString (false) returns.
juce::String textOf (const juce::File& file);
} // namespace FileUrls
