#include "Utf8Text.h"

#include <algorithm>

namespace
{
bool isContinuation (unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// Windows-1252's characters for 0x80 to 0x9f; its undefined bytes give U+FFFD.
constexpr juce::juce_wchar windows1252High[32] = {
    0x20ac, 0xfffd, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xfffd, 0x017d, 0xfffd, 0xfffd, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0xfffd, 0x017e, 0x0178,
};

// characterLength of the character at p in bytes that end at end and need
// no terminator: one that would run past them is none.
int characterLengthBefore (const char* p, const char* end) noexcept
{
    char character[5] {};
    std::copy_n (p, std::min<std::ptrdiff_t> (4, end - p), character);
    return Utf8Text::characterLength (character);
}

} // namespace

namespace Utf8Text
{
int characterLength (const char* p) noexcept
{
    const auto lead = (unsigned char) *p;

    if (lead == 0)
        return 0;

    if (lead < 0x80)
        return 1;

    int extra = 0;
    unsigned char low = 0x80, high = 0xbf; // bounds of the second byte

    if (lead >= 0xc2 && lead <= 0xdf)
        extra = 1;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        extra = 2;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        extra = 3;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    }
    else
        return 0;

    // Stops at the terminator, which is no continuation byte.
    for (int i = 1; i <= extra; ++i)
    {
        const auto byte = (unsigned char) p[i];

        if (i == 1 ? (byte < low || byte > high) : ! isContinuation (byte))
            return 0;
    }

    return 1 + extra;
}

bool isText (const char* bytes, std::size_t size) noexcept
{
    const auto* p = bytes;
    const auto* const end = bytes + size;

    while (p < end)
    {
        // ASCII, nearly every name, without the call.
        if ((unsigned char) (*p - 1) < 0x7f)
        {
            ++p;
            continue;
        }

        const auto length = characterLengthBefore (p, end);

        if (length == 0)
            return false;

        p += length;
    }

    return true;
}

juce::String readable (std::string_view bytes)
{
    if (isText (bytes))
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

    juce::String text;
    text.preallocateBytes (bytes.size() * 3);
    std::size_t i = 0;

    while (i < bytes.size())
    {
        const auto length = (std::size_t) characterLengthBefore (bytes.data() + i, bytes.data() + bytes.size());

        if (length > 0)
        {
            text += juce::String::fromUTF8 (bytes.data() + i, (int) length);
            i += length;
            continue;
        }

        const auto byte = (unsigned char) bytes[i++];

        if (byte >= 0x80)
            text += juce::String::charToString (byte < 0xa0 ? windows1252High[byte - 0x80] : (juce::juce_wchar) byte);
    }

    return text;
}
} // namespace Utf8Text
