// The guarded XML reader for presets and project states.

#include "PresetXml.h"

#include <gtest/gtest.h>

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
        { "with declaration and comment", "<?xml version=\"1.0\"?><!-- <a><a><a> --><R x=\"1\"/>", true },
        { "quoted angle brackets", "<R x=\"a>b\" y='<c'/>", true },
        { "CDATA holding tags", "<R><![CDATA[" + juce::String::repeatedString ("<a>", 100) + "]]></R>", true },
        { "moderate nesting", "<R>" + nested30 + "</R>", true },
        { "doctype", "<!DOCTYPE R [<!ENTITY e \"x\">]><R x=\"&e;\"/>", false },
        { "lower-case doctype", "<!doctype R><R/>", false },
        { "deep nesting", "<R>" + juce::String::repeatedString ("<a>", 100000), false },
        { "deep self-closed siblings are flat", "<R>" + juce::String::repeatedString ("<a/>", 100000) + "</R>", true },
        { "root closed by its end tag", "<R x=\"1\">text<a/></R>", true },
        { "start tag cut after an attribute", "<R x=\"1\"", false },
        { "start tag cut inside a value", "<R x=\"1", false },
        { "start tag cut before its >", "<R x=\"1\"/", false },
        { "end tag missing", "<R x=\"1\">", false },
        { "end tag cut", "<R x=\"1\"></R", false },
        { "child closed, root not", "<R><a/>", false },
        { "only a declaration", "<?xml version=\"1.0\"?>", false },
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
        bool accepted;
    };
    const Row rows[] = {
        { "after the element", "<R/>\xe0", true }, { "in the content", "<R>\xf0", false },
        { "in a tag name", "<R\xe0", false },      { "in a quoted value", "<R x=\"\xf0", false },
        { "in a comment", "<!-- \xe0", false },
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
        }
        EXPECT_EQ (PresetXml::parseBinary (block.getData(), (int) block.getSize()) != nullptr, row.accepted)
            << row.name;
    }
}
