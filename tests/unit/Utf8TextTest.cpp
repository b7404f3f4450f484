// Which bytes from outside JUCE reads back as the bytes they are.

#include "Utf8Text.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace
{
bool accepts (const std::string& bytes)
{
    return Utf8Text::juceReadsSafely (bytes.data(), bytes.size());
}

// What makes a juce::String of these bytes write or read past its block: its
// decoded characters need fewer bytes than it holds (String copies allocate for
// the one and copy the other), or stepping through it passes its end.
bool juceMisreads (const std::string& bytes)
{
    const auto text = bytes + std::string (8, '\0'); // room to see a step past the end
    const juce::CharPointer_UTF8 start (text.data());
    const auto length = std::strlen (text.data());

    if (juce::CharPointer_UTF8::getBytesRequiredFor (start) != length)
        return true;

    // A step over the end lands in the zeros after it, not on it.
    auto p = start;
    while (! p.isEmpty())
        ++p;

    return p.getAddress() != text.data() + length;
}
} // namespace

TEST (Utf8Text, ReadsWhatJuceReadsBackAndRefusesWhatItMisreads)
{
    struct Row
    {
        const char* name;
        std::string bytes;
        bool accepted;
    };

    const Row rows[] = {
        { "ASCII", "Tube Warmth_2.xml", true },
        { "nothing", "", true },
        { "two-, three- and four-byte characters", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8", true },
        { "the last code point", "\xf4\x8f\xbf\xbf", true },
        { "Latin-1 letters before ASCII", "Caf\xe9 cr\xe8me.xml", true },
        { "Latin-1 letters in a row", "\xc9\xc8\xe9.xml", true },
        { "a lone byte before a character", "\xe9\xc3\xa9.", true },
        { "lone continuation bytes", "a\x81\xbf b", true },
        { "0xff", "\xff.xml", true },
        { "a zero byte", std::string ("a\0b", 3), true },

        { "overlong '/' in two bytes", "a\xc0\xaf b", false },
        { "overlong '/' in three bytes", "a\xe0\x80\xaf b", false },
        { "overlong '/' in four bytes", "a\xf0\x80\x80\xaf b", false },
        { "overlong '\\'", "\xc1\x9c.xml", false },
        { "overlong 'A'", "\xc1\x81.xml", false },
        { "overlong zero", "a\xc0\x80 b", false },
        { "a two-byte lead read alone as zero", "a\xc0 b", false },
        { "a three-byte lead read alone as zero", "a\xe0 bc", false },
        { "a four-byte lead read alone as zero", "a\xf0 bcd", false },
        { "a lone 0x80, read as zero", "a\x80 b", false },
        { "a lead byte at the end", "Caf\xe9", false },
        { "a lead byte whose announced bytes run past the end", "Caf\xe9x", false },
        { "a lead byte before a zero", std::string ("\xe9\0ab", 4), false },
        { "a sequence cut short after a continuation byte", "\xe9\xa9x.xml", false },
        { "a shortened form that JUCE reads as ASCII", "\xe1\x80x.xml", false },
        { "a surrogate", "\xed\xa0\x80.xml", false },
        { "past the last code point", "\xf4\x90\x80\x80.xml", false },
        { "a five-byte lead", "\xf8\x88\x80\x80\x80.xml", false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (accepts (row.bytes), row.accepted);

        if (row.accepted)
        {
            EXPECT_FALSE (juceMisreads (row.bytes));
        }
    }

    // Each overlong form above is what JUCE really misreads.
    for (const auto* overlong : { "\xc0\xaf", "\xe0\x80\xaf", "\xf0\x80\x80\xaf", "\xc1\x9c", "\x80", "\xc0 " })
        EXPECT_TRUE (juceMisreads (overlong)) << overlong;
}

// Whatever passes, JUCE reads back as the bytes it holds: seeded random bytes
// drawn mostly from the ones on which its reader turns.
TEST (Utf8Text, WhatPassesJuceReadsBack)
{
    const unsigned char alphabet[] = { 'a',  '/',  '.',  0x00, 0x80, 0x81, 0x9f, 0xa9, 0xbf, 0xc0, 0xc1, 0xc3,
                                       0xdf, 0xe0, 0xe1, 0xe9, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xf8, 0xff };
    std::mt19937 random (23);
    std::uniform_int_distribution<std::size_t> symbol (0, sizeof (alphabet) - 1), length (1, 10);
    int passed = 0;

    for (int i = 0; i < 200000; ++i)
    {
        std::string bytes;

        for (auto n = length (random); n > 0; --n)
            bytes += (char) alphabet[symbol (random)];

        if (! accepts (bytes))
            continue;

        ++passed;
        ASSERT_FALSE (juceMisreads (bytes)) << juce::String::toHexString (bytes.data(), (int) bytes.size());
    }

    // The draw must reach both sides for the check to mean anything.
    EXPECT_GT (passed, 10000);
    EXPECT_LT (passed, 190000);
}

// Whatever bytes a String is made of, it copies them within its own block
// (our build of JUCE allocates for the bytes, not for their decoded length),
// and our build of JUCE's directory iterator leaves such names out. A
// sanitized run sees any write past a block.
TEST (Utf8Text, JuceStringsHoldBytesItMisreadsWithinTheirBlock)
{
    const std::string misread[] = { "a\xc0\xaf\xc0\xaf\xc0\xaf"
                                    "b",
                                    "\xe0\x80\xaf\xe0\x80\xaf.xml",
                                    "a\x80\x80\x80"
                                    "bcd",
                                    "\xc0 \xc0 \xc0 " };

    for (const auto& bytes : misread)
    {
        const juce::String text (juce::CharPointer_UTF8 (bytes.c_str()));
        EXPECT_EQ (text.toStdString(), bytes);
        EXPECT_NE (bytes.find (text.substring (1).toStdString()), std::string::npos);
    }

    const auto folder = juce::File::createTempFile ("misread-names");
    ASSERT_TRUE (folder.createDirectory());
    std::string name;
    for (int i = 0; i < 40; ++i)
        name += "\xc0\xaf";
    name += ".xml";
    std::ofstream (folder.getFullPathName().toStdString() + "/" + name) << "x";

    // The folder holds nothing else: the listing is empty.
    EXPECT_TRUE (juce::RangedDirectoryIterator (folder, false, "*.xml") == juce::RangedDirectoryIterator());
    std::filesystem::remove_all (folder.getFullPathName().toStdString());
}
