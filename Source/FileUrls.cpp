#include "FileUrls.h"

#include "Utf8Text.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace
{
std::vector<std::string> levelsOf (const std::string& path)
{
    std::vector<std::string> levels;

    for (size_t from = 0;;)
    {
        const auto to = std::min (path.find ('/', from), path.size());
        levels.push_back (path.substr (from, to - from));

        if (to == path.size())
            return levels;

        from = to + 1;
    }
}

// A file path as juce::File parses it before anything else: it drops "." and
// ".." levels (only when the path holds "./"; its removeEllipsis), then
// collapses runs of '/' but a leading "//" of a UNC path (its
// normaliseSeparators). JUCE collapses with String::replace, which copies the
// text for every run.
std::string parsedAsJuceDoes (std::string path)
{
    if (path.find ("./") != std::string::npos)
    {
        auto levels = levelsOf (path);
        bool changed = false;

        for (size_t i = 1; i < levels.size(); ++i)
        {
            if (levels[i] == ".." && levels[i - 1] != "..")
            {
                changed = true;
                levels.erase (levels.begin() + (std::ptrdiff_t) i - 1, levels.begin() + (std::ptrdiff_t) i + 1);
                i = i >= 2 ? i - 2 : 0;
            }
            else if (levels[i] == ".")
            {
                changed = true;
                levels.erase (levels.begin() + (std::ptrdiff_t) i--);
            }
        }

        if (changed)
        {
            path.clear();

            for (size_t i = 0; i < levels.size(); ++i)
                path += (i > 0 ? "/" : "") + levels[i];
        }
    }

    const bool unc = path.rfind ("//", 0) == 0 && (path.size() == 2 || path[2] != '/');
    std::string collapsed;

    for (const auto c : unc ? path.substr (2) : path)
        if (c != '/' || collapsed.empty() || collapsed.back() != '/')
            collapsed += c;

    return unc ? "//" + collapsed : collapsed;
}

int hexValue (char c)
{
    return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) c);
}

// URL::removeEscapeChars of one piece of a URL: '%' and two hex digits of the
// piece (any case) give a byte. getLocalFile escapes a level's '+' first, so
// it stays; the host part's '+' reads as a space, and a '+' decoded there is
// escaped again. JUCE's String of the result ends at a decoded zero.
void appendDecoded (std::string& path, std::string_view piece, bool isHost)
{
    for (size_t i = 0; i < piece.size(); ++i)
    {
        auto c = piece[i];

        if (c == '%' && i + 2 < piece.size() && hexValue (piece[i + 1]) >= 0 && hexValue (piece[i + 2]) >= 0)
        {
            c = (char) ((hexValue (piece[i + 1]) << 4) + hexValue (piece[i + 2]));
            i += 2;

            if (c == 0)
                return;

            if (isHost && c == '+')
            {
                path += "%2B";
                continue;
            }
        }
        else if (isHost && c == '+')
        {
            c = ' ';
        }

        path += c;
    }
}

// URL::addEscapeChars of a path level: every byte but ASCII letters, digits
// and the marks it leaves as they are.
void appendEscaped (std::string& text, std::string_view level)
{
    constexpr std::string_view legal = ",$_-.*!'()";
    constexpr const char* hex = "0123456789ABCDEF";

    for (const auto c : level)
    {
        const auto byte = (unsigned char) c;

        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || legal.find (c) != std::string_view::npos)
        {
            text += c;
        }
        else
        {
            text += '%';
            text += hex[byte >> 4];
            text += hex[byte & 15];
        }
    }
}
} // namespace

namespace FileUrls
{
std::string pathOf (const juce::String& urlText)
{
    const std::string_view text (urlText.toRawUTF8());
    constexpr std::string_view scheme = "file://";

    // What juce::URL::isLocalFile says.
    if (text.substr (0, scheme.size()) != scheme)
        return {};

    // As URL::fileFromFileSchemeURL: the host part runs from after the scheme
    // and any more slashes to the next '/'; each '/' after it starts a level,
    // empty ones too, and JUCE makes no level of an empty rest.
    auto start = scheme.size();

    while (start < text.size() && text[start] == '/')
        ++start;

    const auto hostEnd = std::min (text.find ('/', start), text.size());
    std::string path = "/";
    appendDecoded (path, text.substr (start, hostEnd - start), true);

    for (auto from = hostEnd + 1; from < text.size();)
    {
        const auto to = std::min (text.find ('/', from), text.size());
        path += '/';
        appendDecoded (path, text.substr (from, to - from), false);

        if (to == text.size())
            break;

        from = to + 1;

        if (from == text.size())
            path += '/'; // the empty level after a final '/'
    }

    auto parsed = parsedAsJuceDoes (std::move (path));

    // JUCE takes a path that its "." and ".." levels emptied, or turned into a
    // relative or "~" one, against the working or home folder. Those need
    // JUCE's own parsing, which only text may reach.
    if (parsed.empty())
        return juce::File::getCurrentWorkingDirectory().getFullPathName().toStdString();

    if (parsed[0] != '/')
        return Utf8Text::isText (parsed) ? juce::File (juce::String::fromUTF8 (parsed.data(), (int) parsed.size()))
                                               .getFullPathName()
                                               .toStdString()
                                         : std::string();

    while (parsed.size() > 1 && parsed.back() == '/')
        parsed.pop_back();

    return parsed;
}

juce::String textOf (const std::string& path)
{
    if (path.empty())
        return {};

    // JUCE goes from the last level to the root, each parent parsed again, so
    // the leading "//" a UNC path keeps makes no empty level; nor does anything
    // else in a parsed path.
    std::string text = "file://";

    for (size_t from = 0; from < path.size();)
    {
        const auto to = std::min (path.find ('/', from), path.size());

        if (to > from)
        {
            text += '/';
            appendEscaped (text, std::string_view (path).substr (from, to - from));
        }

        from = to + 1;
    }

    if (text.size() == 7)
        text += '/'; // the root

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
} // namespace FileUrls
