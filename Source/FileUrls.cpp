#include "FileUrls.h"

#include "Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <string>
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
// text for every run; done here first, File finds nothing left to do.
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
} // namespace

namespace FileUrls
{
bool levelsReadSafely (const juce::String& urlText)
{
    const auto* text = urlText.toRawUTF8();

    // CharacterFunctions::getHexDigitValue's digits, without a call per byte.
    const auto hexValue = [] (char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';

        const auto lower = (char) (c | 0x20);
        return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
    };

    // Escapes as URL::removeEscapeChars decodes them: '%' and two hex digits, any case.
    const auto escapeAt = [&hexValue] (const char* p)
    { return *p == '%' && hexValue (p[1]) >= 0 && hexValue (p[2]) >= 0; };

    // The URL of a path in ASCII, as juce::URL writes it: nothing decodes to more than ASCII.
    const auto* p = text;

    for (; (unsigned char) *p < 0x80; ++p)
    {
        if (*p == 0)
            return true;

        if (escapeAt (p) && hexValue (p[1]) >= 8)
            break;
    }

    std::string decoded;
    decoded.reserve (std::strlen (text));

    for (p = text; *p != 0;)
    {
        decoded += escapeAt (p) ? (char) ((hexValue (p[1]) << 4) + hexValue (p[2])) : *p;
        p += escapeAt (p) ? 3 : 1;
    }

    for (size_t from = 0;;)
    {
        const auto to = std::min (decoded.find ('/', from), decoded.size());

        if (! Utf8Text::juceReadsSafely (decoded.data() + from, to - from))
            return false;

        if (to == decoded.size())
            return true;

        from = to + 1;
    }
}

juce::File localFileOf (const juce::URL& url)
{
    const auto urlText = url.toString (false);

    if (! levelsReadSafely (urlText))
        return {};

    // Bytes, not a juce::String: indexing a String's characters walks from its start.
    const std::string text = urlText.toStdString();

    // As URL::fileFromFileSchemeURL: the "domain" runs from after the scheme's
    // "://" and any more slashes to the next '/', and is decoded otherwise than
    // the levels after it; each '/' after it starts a level, empty ones too.
    size_t schemeEnd = 0;

    while (schemeEnd < text.size()
           && (juce::CharacterFunctions::isLetterOrDigit (text[schemeEnd]) || text[schemeEnd] == '+'
               || text[schemeEnd] == '-' || text[schemeEnd] == '.'))
        ++schemeEnd;

    auto start = text.compare (schemeEnd, 3, "://") == 0 ? schemeEnd + 1 : 0;

    while (start < text.size() && text[start] == '/')
        ++start;

    const auto piece = [&text] (size_t from, size_t to)
    { return juce::String::fromUTF8 (text.data() + from, (int) (to - from)); };

    // Most levels hold neither: JUCE's decoding leaves them as they are.
    const auto plain = [&text] (size_t from, size_t to)
    {
        return std::none_of (text.begin() + (std::ptrdiff_t) from, text.begin() + (std::ptrdiff_t) to,
                             [] (char c) { return c == '%' || c == '+'; });
    };

    const auto domainEnd = std::min (text.find ('/', start), text.size());
    juce::MemoryOutputStream path;
    path << "/";

    if (plain (start, domainEnd))
        path.write (text.data() + start, domainEnd - start);
    else
        path << juce::URL::removeEscapeChars (piece (start, domainEnd)).replace ("+", "%2B");

    // JUCE makes no level of an empty rest.
    for (auto from = domainEnd + 1; from < text.size();)
    {
        const auto to = std::min (text.find ('/', from), text.size());
        path << "/";

        if (plain (from, to))
            path.write (text.data() + from, to - from);
        else
            path << juce::URL::removeEscapeChars (piece (from, to).replace ("+", "%2B"));

        if (to == text.size())
            break;

        from = to + 1;

        if (from == text.size())
            path << "/"; // the empty level after a final '/'
    }

    // Joined as JUCE joins Strings: bytes as they are.
    const auto parsed = parsedAsJuceDoes ({ static_cast<const char*> (path.getData()), path.getDataSize() });

    // JUCE takes a path that its "." and ".." levels emptied as a relative one.
    if (parsed.empty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String());

    return juce::File (juce::String::fromUTF8 (parsed.data(), (int) parsed.size()));
}

juce::String textOf (const juce::File& file)
{
    if (file == juce::File())
        return {};

    // JUCE goes from the last level to the root, each parent parsed again, so
    // the leading "//" a UNC path keeps makes no empty level; nor does anything
    // else in a parsed path.
    const std::string path = file.getFullPathName().toStdString();
    juce::MemoryOutputStream text;
    text << "file://";

    for (size_t from = 0; from < path.size();)
    {
        const auto to = std::min (path.find ('/', from), path.size());

        if (to > from)
            text << "/"
                 << juce::URL::addEscapeChars (juce::String::fromUTF8 (path.data() + from, (int) (to - from)), false);

        from = to + 1;
    }

    if (text.getDataSize() == 7)
        text << "/"; // the root

    return text.toUTF8();
}
} // namespace FileUrls
