#include "FolderListing.h"

#include "Utf8Text.h"

#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace
{
std::vector<juce::File> list (const juce::File& folder, bool wantFolders, const char* wildcard)
{
    std::vector<juce::File> found;
    const auto path = juce::File::addTrailingSeparator (folder.getFullPathName());
    auto* dir = ::opendir (path.toRawUTF8());

    if (dir == nullptr)
        return found;

    while (const auto* entry = ::readdir (dir))
    {
        const auto* name = entry->d_name;
        const auto length = std::strlen (name);

        if (std::strspn (name, ".") == length || ::fnmatch (wildcard, name, FNM_CASEFOLD) != 0
            || ! Utf8Text::juceReadsSafely (name, length))
            continue;

        const auto file =
            juce::File::createFileWithoutCheckingPath (path + juce::String::fromUTF8 (name, (int) length));
        struct stat info
        {
        };
        const bool isFolder = ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);

        if (isFolder == wantFolders)
            found.push_back (file);
    }

    ::closedir (dir);
    return found;
}
} // namespace

namespace FolderListing
{
std::vector<juce::File> folders (const juce::File& folder)
{
    return list (folder, true, "*");
}

std::vector<juce::File> nonFolders (const juce::File& folder, const char* wildcard)
{
    return list (folder, false, wildcard);
}
} // namespace FolderListing
