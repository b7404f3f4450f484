#pragma once

#include <string>
#include <string_view>
#include <vector>

// The preset folders hold whatever the user, a shared archive or another
// program put there, and a name may be any bytes. JUCE's directory iterator
// makes a String of every name it reads, so these list a folder as
// juce::RangedDirectoryIterator does (not recursive, one wildcard matched as
// fnmatch does without case, names of dots alone left out, in the file
// system's own order) but give each entry's path as its bytes.
namespace FolderListing
{
// The paths of the folders in folder, symbolic links to folders included.
std::vector<std::string> folders (const std::string& folder);

// The paths of everything in folder that is no folder and whose name matches
// wildcard.
std::vector<std::string> nonFolders (const std::string& folder, const char* wildcard);

// The last level of a path.
std::string_view nameOf (const std::string& path);

// A name without its extension, as juce::File::getFileNameWithoutExtension
// gives it: up to its last '.', unless that is its first byte.
std::string_view withoutExtension (std::string_view name);
} // namespace FolderListing
