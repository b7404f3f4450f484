#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <vector>

// Crafted states and presets for the guarded XML reader. JUCE's parser
// recurses once per level, and each nesting shape below hides its levels from
// a depth count that reads comments, processing instructions or quoted values
// differently from JUCE. Each is a whole document with our root element and
// two parameters, so a reader that takes it changes the state.
namespace anvelora::test::hostile
{
inline const juce::String rootStart {
    "<ANVELORAV1SETTINGS PluginVersion=\"1.1.1\" driveParam=\"0.9\" mixParam=\"0.1\">"
};

// JUCE reads the first end tag as closing the innermost level and a final "</"
// without '>' as closing every level left, so the document parses whole.
inline const juce::String rootEnd { "</ANVELORAV1SETTINGS></" };

struct NestingShape
{
    const char* name;
    juce::String (*make) (int levels);
};

inline juce::String repeated (const char* unit, int levels)
{
    return juce::String::repeatedString (unit, levels);
}

inline const std::vector<NestingShape>& nestingShapes()
{
    static const std::vector<NestingShape> shapes {
        // "<!-->" opens a comment that only a later "-->" closes.
        { "comment opened by <!--> hiding end tags",
          [] (int n) { return rootStart + repeated ("<a><!--></-->", n) + rootEnd; } },
        { "comment inside a start tag hiding its />",
          [] (int n) { return rootStart + repeated ("<a<!--/>-->>", n) + rootEnd; } },
        { "comment holding end tags", [] (int n) { return rootStart + repeated ("<a><!--</a>-->", n) + rootEnd; } },
        // A processing instruction runs to "?>", not to the first '>'.
        { "processing instruction with > before ?>",
          [] (int n) { return rootStart + repeated ("<a><?></?>", n) + rootEnd; } },
        { "processing instruction inside a start tag hiding its />",
          [] (int n) { return rootStart + repeated ("<a<?/>?>>", n) + rootEnd; } },
        { "CDATA holding end tags", [] (int n) { return rootStart + repeated ("<a><![CDATA[</a>]]>", n) + rootEnd; } },
        // JUCE parses an entity whose text starts with '<' as elements.
        { "DOCTYPE with an internal subset",
          [] (int n)
          {
              return "<!DOCTYPE ANVELORAV1SETTINGS [<!ENTITY e \"" + repeated ("<a>", n) + "\">]>" + rootStart
                     + "&e;</ANVELORAV1SETTINGS>";
          } },
        // "&#x" followed by a quote: JUCE takes the quote into the reference
        // and reads on in the value.
        { "quoted value holding > and an end tag",
          [] (int n) { return rootStart + repeated ("<a x=\"&#x\"></a>\">", n) + rootEnd; } },
        { "quoted value holding />", [] (int n) { return rootStart + repeated ("<a x=\"&#x\"/>\">", n) + rootEnd; } },
        { "quoted values holding < and end tags",
          [] (int n) { return rootStart + repeated ("<a x=\"<a/></a>\" y='</a>'>", n) + rootEnd; } },
        // JUCE ends an element at a value without quotes and reads on as
        // content; a depth count may see one long quoted start tag.
        { "value without quotes, then a quote hiding start tags",
          [] (int n) { return rootStart + "<a x=y '" + repeated ("<b>", n) + "'></a>" + rootEnd; } },
    };
    return shapes;
}

// 60 levels stay within the readers' bounds on size and names, so that the
// nesting itself is what must be refused; the deeper ones are past them.
inline const int nestingLevels[] = { 60, 10000, 100000 };

// The shape at `levels`, or as deep as fits in maxBytes where that is less: a
// preset file above its size cap is refused before any parser sees it.
inline juce::String withinBytes (const NestingShape& shape, int levels, juce::int64 maxBytes)
{
    const auto text = shape.make (levels);
    const auto size = (juce::int64) text.getNumBytesAsUTF8();
    return size <= maxBytes ? text : shape.make ((int) (levels * (maxBytes - 1000) / size));
}

// Damage to one attribute of a state or preset text in the middle of the
// root's attributes, after which JUCE's parser stops reading attributes, reads
// them differently or reads bytes that are no UTF-8. Each takes the text and
// the damaged attribute's name.
struct AttributeDamage
{
    const char* name;
    juce::String (*apply) (const juce::String& text, const juce::String& attribute);
};

// The text with `attribute="value"` replaced by `attribute` + replacement.
inline juce::String replaceAttribute (const juce::String& text, const juce::String& attribute,
                                      const juce::String& replacement)
{
    const auto start = text.indexOf (attribute + "=\"");
    jassert (start >= 0);
    const auto valueEnd = text.indexOfChar (start + attribute.length() + 2, '"');
    return text.substring (0, start) + attribute + replacement + text.substring (valueEnd + 1);
}

inline juce::String withBytes (const char* bytes)
{
    return juce::String::fromUTF8 (bytes, (int) std::strlen (bytes));
}

// "=" and 0.25 between two copies of the given bytes in place of quotes.
inline juce::String quotedBy (const char* bytes)
{
    return "=" + withBytes (bytes) + "0.25" + withBytes (bytes);
}

inline const std::vector<AttributeDamage>& attributeDamages()
{
    static const std::vector<AttributeDamage> damages {
        { "value without quotes", [] (auto& t, auto& a) { return replaceAttribute (t, a, "=0.25"); } },
        { "quotes replaced by an invalid byte",
          [] (auto& t, auto& a) { return replaceAttribute (t, a, quotedBy ("\xe9")); } },
        { "quotes replaced by a stray continuation byte that decodes to a quote",
          [] (auto& t, auto& a) { return replaceAttribute (t, a, quotedBy ("\xa2")); } },
        { "quotes replaced by an overlong form of a quote",
          [] (auto& t, auto& a) { return replaceAttribute (t, a, quotedBy ("\xc0\xa2")); } },
        { "lead byte eating the closing quote",
          [] (auto& t, auto& a) { return replaceAttribute (t, a, withBytes ("=\"0.25\xe2\" ")); } },
        { "bare & before a space", [] (auto& t, auto& a) { return replaceAttribute (t, a, "=\"0.25& \""); } },
        { "& running to a ; in the last value",
          [] (auto& t, auto& a)
          {
              const auto damaged = replaceAttribute (t, a, "=\"0.25&x\"");
              const auto end = damaged.lastIndexOf ("\"/>");
              return damaged.substring (0, end) + ";" + damaged.substring (end);
          } },
        { "unknown entity", [] (auto& t, auto& a) { return replaceAttribute (t, a, "=\"&x;0.25\""); } },
        { "hex reference eating the closing quote",
          [] (auto& t, auto& a) { return replaceAttribute (t, a, "=\"&#x\"\""); } },
        { "reference to character 0", [] (auto& t, auto& a) { return replaceAttribute (t, a, "=\"0.25&#0;\""); } },
        { "name without a value", [] (auto& t, auto& a) { return replaceAttribute (t, a, ""); } },
        { "comment between attributes",
          [] (auto& t, auto& a) { return replaceAttribute (t, a, "=\"0.25\" <!-- -->"); } },
    };
    return damages;
}
// Numbers that JUCE's readers would add up past an int: its double reader
// keeps the exponent in one, its int reader negates the value as one.
struct NumberOverflow
{
    const char* name;
    bool inParameter; // else in the state's preset index
    const char* value;
};

inline const std::vector<NumberOverflow>& numberOverflows()
{
    static const std::vector<NumberOverflow> overflows {
        { "exponent of ten digits", true, "0.25e1000000000" },
        { "negative exponent of ten digits after leading zeros", true, "2.5e-0001000000000" },
        { "exponent of twenty digits", true, "2.5E+12345678901234567890" },
        { "preset index below the smallest int", false, "-2147483648" },
        { "preset index of twelve digits", false, "100000000000" },
    };
    return overflows;
}
} // namespace anvelora::test::hostile
