#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string_view>

// juce::String keeps the UTF-8 bytes it is given but walks them as the
// characters its CharPointer_UTF8 decodes, and it misreads bytes that are not
// UTF-8: an overlong "\xC0\xAF" and a lone 0xAF both read as '/', 0xAE as '.'.
// Its path functions then split names where no '/' is and write past their
// copies. So bytes from outside (file names, a project's preset URL decoded,
// the settings file, the wrapper's private data) become a String only when
// they are text; anything else stays bytes.
namespace Utf8Text
{
// The length (1 to 4) of the well-formed character at p in its shortest form,
// ASCII included; 0 for anything else, the terminator included. Surrogates and
// code points past U+10FFFF are not well formed.
int characterLength (const char* p) noexcept;

// True when the bytes are text: well-formed characters in their shortest form
// and no zero.
bool isText (const char* bytes, std::size_t size) noexcept;
inline bool isText (std::string_view bytes) noexcept
{
    return isText (bytes.data(), bytes.size());
}

// Any bytes as a text to show: its characters as they are, and every byte that
// is not part of one read as Windows-1252 (Latin-1 with printable characters
// in 0x80 to 0x9f), which is what names from older systems most often are.
// The five bytes that code page leaves undefined show as U+FFFD, a zero as
// nothing.
juce::String readable (std::string_view bytes);
} // namespace Utf8Text
