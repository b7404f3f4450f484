#include "Utf8Text.h"

namespace
{
bool isContinuation (unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// How many bytes JUCE's reader takes a lead byte to announce after it.
int announcedAfter (unsigned char lead)
{
    if (lead < 0xc0)
        return 0;

    return lead < 0xe0 ? 1 : (lead < 0xf0 ? 2 : 3);
}

// What CharPointer_UTF8 decodes from a lead byte that no continuation byte
// follows: the bits its mask keeps. Zero ends JUCE's count of the text there.
bool decodesAloneToNonZero (unsigned char byte)
{
    const unsigned char mask = byte < 0xc0 ? 0x7f : (byte < 0xe0 ? 0x1f : (byte < 0xf0 ? 0x0f : 0x07));
    return (byte & mask) != 0;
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

bool juceReadsSafely (const char* bytes, std::size_t size) noexcept
{
    // The bytes need no terminator: a character is read only once every byte
    // its lead announces is known to lie inside them.
    const auto* p = bytes;
    const auto* const end = bytes + size;

    while (p < end)
    {
        const auto byte = (unsigned char) *p;

        if (byte < 0x80)
        {
            ++p;
            continue;
        }

        const auto announced = announcedAfter (byte);

        if (end - p <= announced)
            return false; // JUCE would step over the end

        const auto length = characterLength (p);

        if (length > 0)
        {
            p += length;
            continue;
        }

        // A lone byte: JUCE reads it as one character when no continuation
        // byte follows; any that does would be read as part of it.
        if ((announced > 0 && isContinuation ((unsigned char) p[1])) || ! decodesAloneToNonZero (byte))
            return false;

        for (int i = 1; i <= announced; ++i)
            if (p[i] == 0)
                return false;

        ++p;
    }

    return true;
}
} // namespace Utf8Text
