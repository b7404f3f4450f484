#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The preset folders hold whatever the user, a shared archive or another
// program put there. JUCE's directory iterator makes a String of every name it
// reads, before anyone can look at it, and a name JUCE misreads (an overlong
// UTF-8 form) makes that String write past its end. These list a folder as
// juce::RangedDirectoryIterator does (not recursive, one wildcard matched as
// fnmatch does without case, "." and ".." left out, in the file system's own
// order), but leave out the names that Utf8Text::juceReadsSafely refuses.
namespace FolderListing
{
// The folders in folder, symbolic links to folders included.
std::vector<juce::File> folders (const juce::File& folder);

// Everything in folder that is no folder and whose name matches wildcard.
std::vector<juce::File> nonFolders (const juce::File& folder, const char* wildcard);
} // namespace FolderListing
