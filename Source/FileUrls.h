#pragma once

#include <juce_core/juce_core.h>

#include <string>

// A preset is named by the bytes of its path. A name in a preset folder may be
// any bytes (Latin-1 from an older system, say), and those that are not text
// never become a juce::String or juce::File (see Utf8Text). A file URL escapes
// every byte but ASCII letters, digits and a few marks, so its text carries any
// path. These turn the one into the other as juce::URL::getLocalFile and
// juce::URL (juce::File) do, byte for byte, and in linear time: JUCE's own
// copy the whole text once per path level, and a crafted project's preset URL
// may have thousands.
namespace FileUrls
{
// The path that juce::URL (urlText).getLocalFile() names, as bytes, for the
// text of a URL without its query. Empty for a URL of another scheme, and for
// a path that JUCE would take relative to the working directory or a home
// folder ("~" left after its ".." levels) when its bytes are not text.
std::string pathOf (const juce::String& urlText);

// What juce::URL (juce::File (path)).toString (false) gives: each byte of each
// level escaped as it is. Empty for an empty path.
juce::String textOf (const std::string& path);
} // namespace FileUrls
