#pragma once

#include <string>
#include <vector>

// Names of preset files and folders as other systems and programs leave them:
// Latin-1 and Windows-1252 from older systems, bytes JUCE misreads as '/' or
// '.', random bytes, and UTF-8. None may become a juce::String as it is.
namespace anvelora::test::outside
{
struct Name
{
    const char* description;
    std::string relativePath; // below the preset folder: "name.xml" or "folder/name.xml"
    const char* shown;        // the menu's text, "folder/name" for a sub-folder's preset (UTF-8)
    const char* urlTail;      // the preset URL's text after the folder's, as juce::URL escapes the bytes
    // JUCE's String functions read the path back as its bytes (its stepping
    // skips the bytes a lead byte announces: "\xE9" "e/" is one character).
    bool juceReadsBack;
};

inline std::vector<Name> names()
{
    return {
        { "Latin-1 \xc3\xb8", "Bj\xf8rn.xml", "Bj\xc3\xb8rn", "/Bj%F8rn.xml", true },
        { "Latin-1 \xc3\xa9\xc2\xa9", "\xe9\xa9.xml", "\xc3\xa9\xc2\xa9", "/%E9%A9.xml", true },
        { "Latin-1 \xc2\xb0", "90\xb0 Phase.xml", "90\xc2\xb0 Phase", "/90%B0%20Phase.xml", true },
        { "Windows-1252 \xc3\xa9\xe2\x80\x99s", "Caf\xe9\x92s.xml", "Caf\xc3\xa9\xe2\x80\x99s", "/Caf%E9%92s.xml",
          true },
        { "Windows-1252 quotes", "Rock\x92n\x92Roll.xml", "Rock\xe2\x80\x99n\xe2\x80\x99Roll", "/Rock%92n%92Roll.xml",
          true },
        { "a Latin-1 folder",
          "Cr\xe8me br\xfbl\xe9"
          "e/Sweet.xml",
          "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
          "e/Sweet",
          "/Cr%E8me%20br%FBl%E9e/Sweet.xml", false },
        { "another Latin-1 folder", "\xde\xf3r/Hammer.xml", "\xc3\x9e\xc3\xb3r/Hammer", "/%DE%F3r/Hammer.xml", false },
        { "an overlong '/'",
          "a\xc0\xaf"
          "b.xml",
          "a\xc3\x80\xc2\xaf"
          "b",
          "/a%C0%AFb.xml", false },
        { "lone continuation bytes JUCE reads as \"../\"",
          "a\xae\xae\xaf"
          "b.xml",
          "a\xc2\xae\xc2\xae\xc2\xaf"
          "b",
          "/a%AE%AE%AFb.xml", false },
        { "a folder of them", "\xae\xae\xaf/Dots.xml", "\xc2\xae\xc2\xae\xc2\xaf/Dots", "/%AE%AE%AF/Dots.xml", false },
        { "random bytes", "\xf5\x81~\xff\xc1\x8d.xml", "\xc3\xb5\xef\xbf\xbd~\xc3\xbf\xc3\x81\xef\xbf\xbd",
          "/%F5%81%7E%FF%C1%8D.xml", false },
        { "UTF-8", "Caf\xc3\xa9 cr\xc3\xa8me.xml", "Caf\xc3\xa9 cr\xc3\xa8me", "/Caf%C3%A9%20cr%C3%A8me.xml", true },
    };
}
} // namespace anvelora::test::outside
