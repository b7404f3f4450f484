// Which bytes from outside are text, and how any bytes are shown.

#include "Utf8Text.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <memory>
#include <random>
#include <string>

namespace
{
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

// glibc's own decoder, which takes UTF-8 in its shortest forms only: an
// opinion of its own on the bytes.
bool glibcDecodes (const std::string& bytes)
{
    const auto converter = ::iconv_open ("UTF-32LE", "UTF-8");
    auto* in = const_cast<char*> (bytes.data());
    auto inLeft = bytes.size();
    std::string out (4 * bytes.size() + 4, '\0');
    auto* outPosition = out.data();
    auto outLeft = out.size();
    const auto result = ::iconv (converter, &in, &inLeft, &outPosition, &outLeft);
    ::iconv_close (converter);
    return result != (size_t) -1 && inLeft == 0;
}

// The bytes in a block of exactly their size, so that a sanitized run sees a
// read past them.
bool isText (const std::string& bytes)
{
    const auto block = std::make_unique<char[]> (bytes.size());
    std::copy (bytes.begin(), bytes.end(), block.get());
    return Utf8Text::isText (block.get(), bytes.size());
}
} // namespace

TEST (Utf8Text, TextIsWellFormedUtf8InItsShortestForms)
{
    struct Row
    {
        const char* name;
        std::string bytes;
        bool text;
    };

    const Row rows[] = {
        { "ASCII", "Tube Warmth_2.xml", true },
        { "nothing", "", true },
        { "two-, three- and four-byte characters", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8", true },
        { "the last code point", "\xf4\x8f\xbf\xbf", true },
        { "the last before the surrogates, the first after", "\xed\x9f\xbf\xee\x80\x80", true },

        { "Latin-1", "Bj\xf8rn.xml", false },
        { "Latin-1 read by JUCE as one character", "\xe9\xa9.xml", false },
        { "Windows-1252", "Caf\xe9\x92s.xml", false },
        { "lone continuation bytes",
          "a\xae\xae\xaf"
          "b",
          false },
        { "overlong '/' in two bytes", "a\xc0\xaf b", false },
        { "overlong '/' in three bytes", "a\xe0\x80\xaf b", false },
        { "overlong '/' in four bytes", "a\xf0\x80\x80\xaf b", false },
        { "overlong zero", "a\xc0\x80 b", false },
        { "a zero byte", std::string ("a\0b", 3), false },
        { "a character cut short at the end", "caf\xc3", false },
        { "a four-byte character cut short at the end", "\xf0\x9f\x8e", false },
        { "a sequence cut short before ASCII", "\xe2\x82x", false },
        { "a surrogate", "\xed\xa0\x80.xml", false },
        { "past the last code point", "\xf4\x90\x80\x80.xml", false },
        { "a five-byte lead", "\xf8\x88\x80\x80\x80.xml", false },
        { "0xff", "\xff.xml", false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (isText (row.bytes), row.text);
    }
}

// Seeded random bytes, drawn mostly from the ones on which decoders turn:
// the rule agrees with glibc's decoder (which also takes a zero, a String's
// end), and JUCE reads back whatever passes as the bytes it holds.
TEST (Utf8Text, TextIsWhatGlibcDecodesAndJuceReadsBack)
{
    const unsigned char alphabet[] = { 'a',  '/',  '.',  0x00, 0x7f, 0x80, 0x81, 0x8f, 0x90, 0x9f, 0xa0,
                                       0xa9, 0xbf, 0xc0, 0xc1, 0xc2, 0xc3, 0xdf, 0xe0, 0xe1, 0xe9, 0xed,
                                       0xee, 0xef, 0xf0, 0xf1, 0xf4, 0xf5, 0xf8, 0xfe, 0xff };
    std::mt19937 random (26);
    std::uniform_int_distribution<std::size_t> symbol (0, sizeof (alphabet) - 1), length (1, 10);
    int passed = 0;

    for (int i = 0; i < 200000; ++i)
    {
        std::string bytes;

        for (auto n = length (random); n > 0; --n)
            bytes += (char) alphabet[symbol (random)];

        const auto hex = juce::String::toHexString (bytes.data(), (int) bytes.size());
        const bool text = isText (bytes);
        ASSERT_EQ (text, glibcDecodes (bytes) && bytes.find ('\0') == std::string::npos) << hex;

        if (text)
        {
            ++passed;
            ASSERT_FALSE (juceMisreads (bytes)) << hex;
        }
    }

    // The draw must reach both sides for the check to mean anything.
    EXPECT_GT (passed, 1000);
    EXPECT_LT (passed, 190000);
}

TEST (Utf8Text, AnyBytesReadAsTextWithWindows1252ForTheRest)
{
    struct Row
    {
        const char* name;
        std::string bytes;
        const char* shown; // UTF-8
    };

    const Row rows[] = {
        { "text as it is", "Caf\xc3\xa9 \xf0\x9f\x8e\xb8", "Caf\xc3\xa9 \xf0\x9f\x8e\xb8" },
        { "Latin-1", "Bj\xf8rn \xb0", "Bj\xc3\xb8rn \xc2\xb0" },
        { "Latin-1 that looks like a lead and a continuation", "\xe9\xa9", "\xc3\xa9\xc2\xa9" },
        { "Windows-1252's marks", "Rock\x92n\x92Roll \x80\x85\x99",
          "Rock\xe2\x80\x99n\xe2\x80\x99Roll \xe2\x82\xac\xe2\x80\xa6\xe2\x84\xa2" },
        { "its five undefined bytes", "\x81\x8d\x8f\x90\x9d",
          "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "an overlong '/'",
          "a\xc0\xaf"
          "b",
          "a\xc3\x80\xc2\xaf"
          "b" },
        { "text beside other bytes", "\xc3\xa9\xe9\xc3\xa9", "\xc3\xa9\xc3\xa9\xc3\xa9" },
        { "a character cut short at the end", "caf\xc3", "caf\xc3\x83" },
        { "a surrogate's bytes", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (Utf8Text::readable (row.bytes).toStdString(), std::string (row.shown));
    }

    // Whatever the bytes, what is shown is text.
    std::mt19937 random (1252);
    std::uniform_int_distribution<int> byte (1, 255), length (0, 12);

    for (int i = 0; i < 20000; ++i)
    {
        std::string bytes;

        for (auto n = length (random); n > 0; --n)
            bytes += (char) byte (random);

        ASSERT_TRUE (Utf8Text::isText (Utf8Text::readable (bytes).toStdString()))
            << juce::String::toHexString (bytes.data(), (int) bytes.size());
    }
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
