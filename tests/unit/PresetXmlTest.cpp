// The guarded XML reader for presets and project states.

#include "CraftedLoads.h"
#include "HostileXml.h"
#include "PresetXml.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

TEST (PresetXml, AcceptsPlainDocumentsAndRefusesDangerousOnes)
{
    const juce::String nested30 = juce::String::repeatedString ("<a>", 30) + juce::String::repeatedString ("</a>", 30);
    struct Row
    {
        const char* name;
        juce::String text;
        bool accepted;
    };
    const Row rows[] = {
        { "flat element", "<ANVELORAV1SETTINGS driveParam=\"0.5\"/>", true },
        { "with declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<R x=\"1\"/>\r\n", true },
        { "quoted angle brackets", "<R x=\"a>b\" y='<c'/>", true },
        { "spaces around =, no space between attributes", "<R x = '1'y=\"2\"\n/>", true },
        { "references JUCE writes", "<R x=\"&amp;&lt;&gt;&quot;&apos;&#10;&#233;&#x1F3B8;\">&amp;&#60;a&#62;</R>",
          true },
        { "line ends after the root", "<R/>\r\n\r\n", true },
        // JUCE stops reading at the end of the root; ours hold nothing more.
        { "root closed early, attributes after it", "<R x=\"1\"/> y=\"2\"/>", false },
        { "comment after the root", "<R/><!-- -->", false },
        // Ours never hold these, and JUCE reads them its own way: refused.
        { "comment", "<?xml version=\"1.0\"?><!-- <a><a><a> --><R x=\"1\"/>", false },
        { "comment in the content", "<R><!-- --></R>", false },
        { "processing instruction", "<R><?pi ?></R>", false },
        { "second declaration", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><R/>", false },
        { "CDATA holding tags", "<R><![CDATA[" + juce::String::repeatedString ("<a>", 100) + "]]></R>", false },
        { "space after <", "< R/>", false },
        { "entity JUCE looks up in a DTD", "<R x=\"&e;\"/>", false },
        { "upper-case entity name", "<R x=\"&AMP;\"/>", false },
        { "reference beyond Unicode", "<R x=\"&#x110000;\"/>", false },
        { "reference to a surrogate", "<R x=\"&#55296;\"/>", false },
        { "reference with more digits than JUCE reads", "<R x=\"&#0000000000065;\"/>", false },
        { "bare & in the content", "<R>a & b</R>", false },
        { "moderate nesting", "<R>" + nested30 + "</R>", true },
        { "nesting at the limit", "<R><a>" + nested30 + "</a></R>", true },
        { "nesting beyond the limit", "<R><a><a>" + nested30 + "</a></a></R>", false },
        { "doctype", "<!DOCTYPE R [<!ENTITY e \"x\">]><R x=\"&e;\"/>", false },
        { "lower-case doctype", "<!doctype R><R/>", false },
        { "deep nesting", "<R>" + juce::String::repeatedString ("<a>", 100000), false },
        { "self-closed siblings are flat", "<R>" + juce::String::repeatedString ("<a/>", 200) + "</R>", true },
        { "root closed by its end tag", "<R x=\"1\">text<a/></R>", true },
        { "start tag cut after an attribute", "<R x=\"1\"", false },
        { "start tag cut inside a value", "<R x=\"1", false },
        { "start tag cut before its >", "<R x=\"1\"/", false },
        { "end tag missing", "<R x=\"1\">", false },
        { "end tag cut", "<R x=\"1\"></R", false },
        { "child closed, root not", "<R><a/>", false },
        { "only a declaration", "<?xml version=\"1.0\"?>", false },
        // Nothing after a text's end is text: the guard stops there.
        { "only spaces", "   ", false },
        { "only a declaration and spaces", "<?xml version=\"1.0\"?>  ", false },
        { "only a comment holding a root", "<!-- <R/> -->", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (PresetXml::parseText (row.text) != nullptr, row.accepted) << row.name;
}

TEST (PresetXml, BinaryFormNeedsItsHeader)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (5);
        out << "<R/>";
        out.writeByte (0);
    }
    EXPECT_NE (PresetXml::parseBinary (block.getData(), (int) block.getSize()), nullptr);
    EXPECT_EQ (PresetXml::parseBinary (block.getData(), 8), nullptr);
    EXPECT_EQ (PresetXml::parseBinary (block.getData(), (int) block.getSize() - 1), nullptr)
        << "shorter than its length";

    juce::MemoryBlock padded (block);
    padded.append ("junk", 4);
    EXPECT_NE (PresetXml::parseBinary (padded.getData(), (int) padded.getSize()), nullptr) << "bytes after the text";
    EXPECT_EQ (PresetXml::parseBinary (nullptr, 100), nullptr);

    block[0] = 0;
    EXPECT_EQ (PresetXml::parseBinary (block.getData(), (int) block.getSize()), nullptr);
}

// A host blob may end inside a multi-byte UTF-8 sequence; the reader must stop
// at the end of the text (run under AddressSanitizer to see an over-read).
TEST (PresetXml, BrokenUtf8AtTheEndIsReadNoFurther)
{
    struct Row
    {
        const char* name;
        const char* bytes;
        const char* after; // past the length the blob gives
        bool accepted;
    };
    const Row rows[] = {
        { "after the element", "<R/>\xe0", "", false }, { "in the content", "<R>\xf0", "", false },
        { "in a tag name", "<R\xe0", "", false },       { "in a quoted value", "<R x=\"\xf0", "", false },
        { "in a comment", "<!-- \xe0", "", false },     { "no zero after the text", "<R/>", "", true },
        { "a byte after the text", "<R/>", "<", true },
    };
    for (const auto& row : rows)
    {
        const auto length = (int) std::strlen (row.bytes);
        juce::MemoryBlock block;
        {
            juce::MemoryOutputStream out (block, false);
            out.writeInt (0x21324356);
            out.writeInt (length);
            out.write (row.bytes, (size_t) length);
            out.write (row.after, std::strlen (row.after));
        }
        EXPECT_EQ (PresetXml::parseBinary (block.getData(), (int) block.getSize()) != nullptr, row.accepted)
            << row.name;
    }
}

// JUCE's readers are quadratic in some counts (see CraftedLoads.h): a document
// is refused past the bounds on its bytes, its names and its references, and
// read at them.
TEST (PresetXml, ReadsUpToTheBoundsAndRefusesPastThem)
{
    using namespace anvelora::test::crafted;
    constexpr int bytes = PresetXml::maxXmlBytes, names = PresetXml::maxNames, refs = PresetXml::maxReferences;
    const auto children = [] (int count, const char* element)
    { return "<R>" + juce::String::repeatedString (element, count) + "</R>"; };
    const auto referencesSplit = [] (int inValue, int inContent)
    { return "<R x=\"" + run (inValue, "&amp;") + "\">" + run (inContent, "&#233;") + "</R>"; };

    auto rows = documentsAroundTheBounds();
    rows.insert (rows.end(), {
                                 { "a byte past in a character of two bytes",
                                   ofSize (bytes).replace ("xx\"", juce::CharPointer_UTF8 ("x\xc3\xa9\"")), false },
                                 { "child elements' names at the bound", children (names - 1, "<a/>"), true },
                                 { "a child element past", children (names, "<a/>"), false },
                                 { "end tags name nothing JUCE keeps", children (names - 1, "<a></a>"), true },
                                 { "references in values and content count together",
                                   referencesSplit (refs / 2, refs - refs / 2), true },
                                 { "a reference past, split", referencesSplit (refs / 2, refs - refs / 2 + 1), false },
                             });

    for (const auto& row : rows)
    {
        EXPECT_EQ (PresetXml::parseText (row.text) != nullptr, row.accepted) << row.name;

        // The same text as a state's binary form.
        const auto blob = stateBlob (row.text);
        EXPECT_EQ (PresetXml::parseBinary (blob.getData(), (int) blob.getSize()) != nullptr, row.accepted)
            << row.name << ", as a state";
    }

    // The text of a state ends at a zero byte, whatever its length field covers.
    juce::MemoryBlock blob;
    {
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt (2 * bytes);
        out << ofSize (bytes);
        out.writeByte (0);
        out << run (bytes - 1);
    }
    EXPECT_NE (PresetXml::parseBinary (blob.getData(), (int) blob.getSize()), nullptr);
}

// Each shape hides its levels from a depth count that reads comments,
// processing instructions or quoted values otherwise than JUCE does; JUCE
// would nest to the full depth and overflow its stack.
TEST (PresetXml, RefusesCraftedNestingAtAnyDepth)
{
    for (const auto& shape : anvelora::test::hostile::nestingShapes())
        for (const auto levels : anvelora::test::hostile::nestingLevels)
            EXPECT_EQ (PresetXml::parseText (shape.make (levels)), nullptr)
                << shape.name << ", " << levels << " levels";
}

// JUCE's parser stops reading attributes without an error at some damage and
// keeps the element; such a document must not pass as whole.
TEST (PresetXml, RefusesAnElementWhoseAttributesDoNotAllParse)
{
    const juce::String text { "<R a=\"1\" b=\"2\" c=\"3\"/>" };
    ASSERT_NE (PresetXml::parseText (text), nullptr);

    for (const auto& damage : anvelora::test::hostile::attributeDamages())
    {
        EXPECT_EQ (PresetXml::parseText (damage.apply (text, "b")), nullptr) << damage.name;
        EXPECT_EQ (PresetXml::parseText ("<R><a/>" + damage.apply (text, "b") + "</R>"), nullptr)
            << damage.name << ", in a child";
    }
}

// What our own writers produce is read, and read exactly: JUCE's state form
// and preset form with every character its writer escapes, and the factory
// presets.
TEST (PresetXml, ReadsWhatJuceWritesForUs)
{
    juce::String odd;
    for (juce::juce_wchar c = 1; c < 0x300; ++c)
        odd << juce::String::charToString (c);
    odd << juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac \xf0\x9f\x8e\xb8 \xef\xbf\xbd"));

    // A slice at a time: JUCE writes most of these as references, and a
    // document holds a limited number.
    for (int start = 0; start < odd.length(); start += PresetXml::maxReferences)
    {
        SCOPED_TRACE ("characters from " + juce::String (start));
        juce::XmlElement element (PresetXml::rootTag);
        element.setAttribute ("PluginVersion", "1.1.1");
        element.setAttribute ("presetURL",
                              juce::URL (juce::File ("/tmp/a folder/\"odd\" & <name>.xml")).toString (false));
        element.setAttribute ("odd", odd.substring (start, start + PresetXml::maxReferences));
        element.setAttribute ("driveParam", 0.699368178844452);

        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (element, state);
        const auto fromState = PresetXml::parseBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (fromState, nullptr);
        EXPECT_TRUE (fromState->isEquivalentTo (&element, false));

        juce::XmlElement::TextFormat format;
        format.customEncoding = "UTF-8";
        format.lineWrapLength = 60;
        const auto fromPreset = PresetXml::parseText (element.toString (format));
        ASSERT_NE (fromPreset, nullptr);
        EXPECT_TRUE (fromPreset->isEquivalentTo (&element, false));
    }

    int factoryPresets = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (anvelora::test::sourceFactoryPresets(), true, "*.xml"))
    {
        ++factoryPresets;
        EXPECT_NE (PresetXml::parseFile (entry.getFile().getFullPathName().toStdString()), nullptr)
            << entry.getFile().getFullPathName();
    }
    EXPECT_GT (factoryPresets, 0);
}
