// The guarded XML reader for presets and project states.

#include "PresetXml.h"

#include <gtest/gtest.h>

TEST (PresetXml, AcceptsPlainDocumentsAndRefusesDangerousOnes)
{
    const juce::String nested30 = juce::String::repeatedString ("<a>", 30) + juce::String::repeatedString ("</a>", 30);
    struct Row { const char* name; juce::String text; bool accepted; };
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
    EXPECT_EQ (PresetXml::parseBinary (nullptr, 100), nullptr);

    block[0] = 0;
    EXPECT_EQ (PresetXml::parseBinary (block.getData(), (int) block.getSize()), nullptr);
}
