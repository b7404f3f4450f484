#pragma once

#include <cstddef>

// juce::String keeps the UTF-8 bytes it is given as they are, but measures and
// walks them as the characters its CharPointer_UTF8 decodes. An overlong form
// ("\xC0\xAF" for '/') decodes to a character shorter than its bytes, and a few
// bytes (0x80, or 0xC0 alone) decode to a zero: stock JUCE then writes past a
// String's block (our build allocates for the bytes), and its path functions
// read the overlong '/' inside a name as a separator. Bytes from outside (a project's preset URL,
// the names in the preset folders, the settings file) become a String only
// once they pass here.
namespace Utf8Text
{
// The length (1 to 4) of the well-formed character at p in its shortest form,
// ASCII included; 0 for anything else, the terminator included. Surrogates and
// code points past U+10FFFF are not well formed.
int characterLength (const char* p) noexcept;

// True when JUCE reads these bytes back as exactly as many bytes: each is part
// of a well-formed character, or a lone byte above 0x7f that JUCE reads as one
// character of its own (a Latin-1 letter written by a program that does not
// use UTF-8, followed by no byte of 0x80 to 0xbf), never as a zero. JUCE steps
// over a lead byte and as many bytes as it announces without looking at them,
// so those bytes must be there, none of them a zero (a String's end). A zero
// byte itself is read as the end by every part of JUCE alike.
bool juceReadsSafely (const char* bytes, std::size_t size) noexcept;
} // namespace Utf8Text
