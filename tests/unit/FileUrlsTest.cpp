// File URLs turned into paths and back, as JUCE does it but byte for byte
// and in linear time.

#include "CraftedLoads.h"
#include "FileUrls.h"
#include "OutsideNames.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <cctype>

// Every shape of URL a project state may name: each must give exactly what
// JUCE's own conversions give, for the preset menu to find the same preset.
TEST (FileUrls, GiveWhatJuceGives)
{
    const juce::String nonAscii (juce::CharPointer_UTF8 ("/tmp/caf\xc3\xa9/\xf0\x9f\x8e\xb8 n\xc2\xba 1.xml"));
    const juce::String urls[] = {
        "file:///",
        "file:///a",
        "file:///tmp/presets/Tube%20Warmth_2.xml",
        "file:///tmp/a%2Fb/c.xml",
        "file:///tmp/a+b/c%2Bd/e%20f.xml",
        "file:///+x%2B/y",
        "file:///tmp//a///b.xml",
        "file:///tmp/a/",
        "file:///tmp/a//",
        "file:////a",
        "file://///",
        "file:///tmp/./a/../b/.../c.xml",
        "file:///../../etc/x.xml",
        "file:///tmp/%ZZ%2/%41%e9%C3%A9.xml",
        "file:///tmp/%00a/b.xml",
        "file:///tmp/~/a.xml",
        "file:///~/a.xml",
        "file:///tmp/caf\xc3\xa9.xml",
        "file:///tmp/back\\slash.xml",
        "file:///tmp/a.xml?x=1&y=2#z",
        "file:///tmp/a.xml#anchor",
        "file://host/share/a.xml",
        "file://host",
        juce::URL (juce::File (nonAscii)).toString (false),
        juce::URL (juce::File ("/tmp/some folder/\"odd\" & <name> #1 100%.xml")).toString (false),
        "file:///" + juce::String::repeatedString ("a/", 300) + "b.xml",
        anvelora::test::crafted::presetUrl (200, 3000, "/"),
        anvelora::test::crafted::presetUrl (200, 3000, "a%2F"),
        anvelora::test::crafted::presetUrl (200, 3000, "/.."),
    };

    for (const auto& text : urls)
    {
        SCOPED_TRACE (text.substring (0, 200).toStdString());
        const juce::URL url (text);
        ASSERT_TRUE (url.isLocalFile());
        const auto file = url.getLocalFile();
        const auto path = FileUrls::pathOf (url.toString (false));
        EXPECT_EQ (path, file.getFullPathName().toStdString());
        EXPECT_EQ (FileUrls::textOf (path), juce::URL (file).toString (false));
    }

    EXPECT_EQ (FileUrls::textOf (""), juce::URL (juce::File()).toString (false));
    EXPECT_EQ (FileUrls::pathOf ("http://example.com/a.xml"), "");
}

// URLs made of the pieces on which JUCE's parsing of paths turns: empty,
// "." and ".." levels, escaped slashes and zeros, '+', '~', a host. Escapes
// that decode to no UTF-8 are left out: on some of those JUCE's own parsing
// never ends (see the preset menu's tests).
TEST (FileUrls, GiveWhatJuceGivesForRandomPieces)
{
    const char* const pieces[] = { "/", "//", "a",   "b.xml",    ".", "..", "./", "%2F", "%2e", "%00", "+",   "%2B",
                                   "~", " ",  "%41", "\xc3\xa9", "?", "#",  "%",  "%2",  "\\",  ":",   "host" };
    juce::Random random (2026);

    for (int round = 0; round < 20000; ++round)
    {
        juce::String text = "file://";
        for (int n = random.nextInt (16); n >= 0; --n)
            text << juce::String (juce::CharPointer_UTF8 (pieces[random.nextInt ((int) std::size (pieces))]));

        SCOPED_TRACE (text.toStdString());
        const juce::URL url (text);
        const auto path = FileUrls::pathOf (url.toString (false));

        // Pieces may join into escapes of bytes that are no text ("%" "a"
        // "b.xml"), which JUCE misreads: the URL of those bytes is only
        // checked to be what it gives again, as the menu's matching needs.
        if (! Utf8Text::isText (path))
        {
            const auto normalised = FileUrls::textOf (path);
            ASSERT_EQ (FileUrls::textOf (FileUrls::pathOf (normalised)), normalised);
            continue;
        }

        const auto file = url.getLocalFile();
        ASSERT_EQ (path, file.getFullPathName().toStdString());
        ASSERT_EQ (FileUrls::textOf (path), juce::URL (file).toString (false));
    }
}

namespace
{
juce::String withLowerCaseEscapes (const juce::String& text)
{
    auto bytes = text.toStdString();

    for (auto at = bytes.find ('%'); at != std::string::npos && at + 2 < bytes.size(); at = bytes.find ('%', at + 1))
        for (auto i = at + 1; i <= at + 2; ++i)
            bytes[i] = (char) std::tolower ((unsigned char) bytes[i]);

    return bytes;
}
} // namespace

// A path's bytes that are not text pass through as they are: escaped byte
// for byte into a URL's text, decoded back into the same bytes, and never
// split or joined where JUCE would read a '/' or a '.'. Where JUCE reads the
// bytes back as they are, its URL's text is the same.
TEST (FileUrls, PathsOfAnyBytesStayTheirBytes)
{
    const std::string folder = "/tmp/presets";

    for (const auto& name : anvelora::test::outside::names())
    {
        SCOPED_TRACE (name.description);
        const auto path = folder + "/" + name.relativePath;
        const auto text = FileUrls::textOf (path);
        EXPECT_EQ (text.toStdString(), "file://" + folder + name.urlTail);
        EXPECT_EQ (FileUrls::pathOf (text), path);
        EXPECT_EQ (FileUrls::pathOf (withLowerCaseEscapes (text)), path);

        if (name.juceReadsBack)
        {
            EXPECT_EQ (juce::URL (juce::File (juce::String::fromUTF8 (path.c_str()))).toString (false), text);
        }
    }

    struct Row
    {
        const char* url;
        std::string path;
    };

    const Row rows[] = {
        // JUCE reads the first as /tmp/a/../Tube.xml, that is /tmp/Tube.xml.
        { "file:///tmp/a/%AE%AE%AFTube.xml", "/tmp/a/\xae\xae\xafTube.xml" },
        { "file:///tmp/%C0%AF%C0%AF/x.xml", "/tmp/\xc0\xaf\xc0\xaf/x.xml" },
        // Real '/', '.' and ".." levels are what they are, bytes or not.
        { "file:///tmp/%E9/../%F8%2Fx/./y.xml", "/tmp/\xf8/x/y.xml" },
        { "file:///tmp//%E9///", "/tmp/\xe9" },
        // A zero ends a level, as it ends JUCE's String of it.
        { "file:///tmp/%E9%00%E9/y.xml", "/tmp/\xe9/y.xml" },
        // Bytes that are not text never reach JUCE's parsing of a relative
        // or "~" path: they name nothing.
        { "file:///../%E9.xml", "" },
        { "file:///../~%E9/a.xml", "" },
        { "file:///../~/a.xml", juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                    .getChildFile ("a.xml")
                                    .getFullPathName()
                                    .toStdString() },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.url);
        EXPECT_EQ (FileUrls::pathOf (row.url), row.path);
    }
}
