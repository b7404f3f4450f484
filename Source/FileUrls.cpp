#include "FileUrls.h"

#include "Utf8Text.h"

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
    std::string level;
    const auto levelReadsSafely = [&level] { return Utf8Text::juceReadsSafely (level.data(), level.size()); };

    // Decoded as URL::removeEscapeChars does: '%' and two hex digits, any case.
    for (const auto* p = urlText.toRawUTF8(); *p != 0; ++p)
    {
        auto byte = *p;

        if (byte == '%')
        {
            const auto high = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) p[1]);
            const auto low =
                high < 0 ? -1 : juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) p[2]);

            if (low >= 0)
            {
                byte = (char) ((high << 4) + low);
                p += 2;
            }
        }

        if (byte != '/')
        {
            level += byte;
            continue;
        }

        if (! levelReadsSafely())
            return false;

        level.clear();
    }

    return levelReadsSafely();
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

    const auto domainEnd = std::min (text.find ('/', start), text.size());
    juce::MemoryOutputStream path;
    path << "/" << juce::URL::removeEscapeChars (piece (start, domainEnd)).replace ("+", "%2B");

    // JUCE makes no level of an empty rest.
    for (auto from = domainEnd + 1; from < text.size();)
    {
        const auto to = std::min (text.find ('/', from), text.size());
        path << "/" << juce::URL::removeEscapeChars (piece (from, to).replace ("+", "%2B"));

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
