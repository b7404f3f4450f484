#include "PresetXml.h"

#include "RegularFile.h"

#include <cstring>

namespace
{
// JUCE's parser recurses once per nesting level, so deeply nested input
// would overflow the stack. Ours is one flat element; allow some slack.
constexpr int maxElementDepth = 32;

struct Shape
{
    bool nestedTooDeeply = false;
    // JUCE's parser takes a document that stops inside the root element (even
    // inside its start tag) and keeps the attributes read so far; a state or
    // preset cut short must be refused instead of applied in part.
    bool rootClosed = false;
};

Shape shapeOf (const juce::String& text)
{
    // Steps with getAndAdvance, not ++: the text may hold broken UTF-8, and ++
    // would skip a lead byte's continuation bytes even past the terminator.
    // Returns whether the terminator was found.
    auto skipPast = [] (juce::String::CharPointerType& p, const char* end)
    {
        const auto length = (int) std::strlen (end);
        while (! p.isEmpty() && juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (end), length) != 0)
            p.getAndAdvance();

        if (p.isEmpty())
            return false;

        p += length;
        return true;
    };

    Shape shape;
    int depth = 0;
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            p.getAndAdvance();
            continue;
        }

        if (juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("<!--"), 4) == 0)
            skipPast (p, "-->");
        else if (juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)
            skipPast (p, "]]>");
        else if (p[1] == '?' || p[1] == '!')
            skipPast (p, ">");
        else if (p[1] == '/')
        {
            const bool closedAtRoot = --depth == 0;

            if (skipPast (p, ">") && closedAtRoot)
                shape.rootClosed = true;
        }
        else
        {
            // An opening tag: find its end outside quoted attribute values.
            juce::juce_wchar quote = 0, previous = 0;
            ++p;

            while (! p.isEmpty() && (quote != 0 || *p != '>'))
            {
                if (quote == 0 && (*p == '"' || *p == '\''))
                    quote = *p;
                else if (*p == quote)
                    quote = 0;

                previous = p.getAndAdvance();
            }

            if (p.isEmpty())
                break; // the tag never ends

            ++p;

            if (previous == '/')
            {
                if (depth == 0)
                    shape.rootClosed = true;
            }
            else if (++depth > maxElementDepth)
            {
                shape.nestedTooDeeply = true;
                break;
            }
        }
    }

    return shape;
}
} // namespace

namespace PresetXml
{
std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE"))
        return nullptr;

    const auto shape = shapeOf (text);

    if (shape.nestedTooDeeply || ! shape.rootClosed)
        return nullptr;

    return juce::XmlDocument::parse (text);
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    const auto bytes = RegularFile::read (file, maxPresetFileBytes);

    if (! bytes.has_value())
        return nullptr;

    return parseText (bytes->toString());
}

std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes)
{
    // The layout of AudioProcessor::copyXmlToBinary: magic, length, UTF-8 text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return nullptr;

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    // A blob shorter than its own header says was cut short: refuse it rather
    // than apply the part that survived.
    if (stringLength <= 0 || stringLength > sizeInBytes - 8)
        return nullptr;

    return parseText (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, stringLength));
}
} // namespace PresetXml
