// File URLs turned into files and back, as JUCE does it but in linear time.

#include "CraftedLoads.h"
#include "FileUrls.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ (FileUrls::localFileOf (url).getFullPathName(), file.getFullPathName());
        EXPECT_EQ (FileUrls::textOf (file), juce::URL (file).toString (false));
    }

    EXPECT_EQ (FileUrls::textOf (juce::File()), juce::URL (juce::File()).toString (false));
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
        const auto file = url.getLocalFile();
        ASSERT_EQ (FileUrls::localFileOf (url).getFullPathName(), file.getFullPathName());
        ASSERT_EQ (FileUrls::textOf (file), juce::URL (file).toString (false));
    }
}

// A URL whose escapes decode to bytes that JUCE misreads names no file (JUCE
// itself would write past its strings); one that JUCE reads back gives what
// JUCE gives.
TEST (FileUrls, NoFileOfBytesJuceMisreads)
{
    for (const auto& row : anvelora::test::crafted::presetUrlsOfOutsideBytes())
    {
        SCOPED_TRACE (row.name);
        const juce::URL url (row.url);
        EXPECT_EQ (FileUrls::levelsReadSafely (row.url), row.accepted);

        if (row.accepted)
            EXPECT_EQ (FileUrls::localFileOf (url).getFullPathName(), url.getLocalFile().getFullPathName());
        else
            EXPECT_EQ (FileUrls::localFileOf (url), juce::File());
    }

    // Each level on its own: the bytes of two levels never make one character.
    EXPECT_FALSE (FileUrls::levelsReadSafely ("file:///a%C3/%A9.xml"));
    EXPECT_FALSE (FileUrls::levelsReadSafely ("file:///a%C3%2F%A9.xml"));
    EXPECT_TRUE (FileUrls::levelsReadSafely ("file:///a%C3%A9/b.xml"));
}
