/*
 * Lists one folder level with opendir and readdir, keeping each entry's name as raw bytes, and
 * sorts the entries into folders and non-folders by stat. stat follows symbolic links, so a link
 * to a folder counts as a folder and a link that stat cannot follow counts as a non-folder. Names
 * of dots alone, and names the wildcard does not match under case-folded fnmatch, are skipped.
 * nameOf and withoutExtension cut views out of the paths without copying them.
 */
#include "FolderListing.h"

#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace
{
std::vector<std::string> list (const std::string& folder, bool wantFolders, const char* wildcard)
{
    std::vector<std::string> found;

    if (folder.empty())
        return found;

    // A separator is added only when it is missing, so "/" stays "/" and "a" becomes "a/".
    const auto parent = folder.back() == '/' ? folder : folder + '/';
    auto* dir = ::opendir (parent.c_str());

    // A folder that cannot be opened gives the same empty list as an empty folder.
    if (dir == nullptr)
        return found;

    while (const auto* entry = ::readdir (dir))
    {
        const auto* name = entry->d_name;

        // strspn equal to strlen skips ".", ".." and any other name made of dots alone.
        if (std::strspn (name, ".") == std::strlen (name) || ::fnmatch (wildcard, name, FNM_CASEFOLD) != 0)
            continue;

        auto path = parent + name;
        struct stat info
        {
        };
        const bool isFolder = ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);

        if (isFolder == wantFolders)
            found.push_back (std::move (path));
    }

    ::closedir (dir);
    return found;
}
} // namespace

namespace FolderListing
{
std::vector<std::string> folders (const std::string& folder)
{
    return list (folder, true, "*");
}

std::vector<std::string> nonFolders (const std::string& folder, const char* wildcard)
{
    return list (folder, false, wildcard);
}

std::string_view nameOf (const std::string& path)
{
    const auto slash = path.rfind ('/');
    return std::string_view (path).substr (slash == std::string::npos ? 0 : slash + 1);
}

std::string_view withoutExtension (std::string_view name)
{
    const auto dot = name.rfind ('.');
    // ".profile" stays whole, and "a.b.c" gives "a.b".
    return dot != std::string_view::npos && dot > 0 ? name.substr (0, dot) : name;
}
} // namespace FolderListing
