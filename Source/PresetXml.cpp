#include "PresetXml.h"

#include <cstring>

namespace
{
// JUCE's parser recurses once per nesting level, so deeply nested input
// would overflow the stack. Ours is one flat element; allow some slack.
constexpr int maxElementDepth = 32;

bool isNestedTooDeeply (const juce::String& text)
{
    // Steps with getAndAdvance, not ++: the text may hold broken UTF-8, and ++
    // would skip a lead byte's continuation bytes even past the terminator.
    auto skipPast = [] (juce::String::CharPointerType p, const char* end)
    {
        const auto length = (int) std::strlen (end);
        while (! p.isEmpty() && juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (end), length) != 0)
            p.getAndAdvance();
        return p.isEmpty() ? p : p + length;
    };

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
            p = skipPast (p, "-->");
        else if (juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)
            p = skipPast (p, "]]>");
        else if (p[1] == '?' || p[1] == '!')
            p = skipPast (p, ">");
        else if (p[1] == '/')
        {
            --depth;
            p = skipPast (p, ">");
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

            if (previous != '/' && ++depth > maxElementDepth)
                return true;
        }
    }

    return false;
}
} // namespace

namespace PresetXml
{
std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || isNestedTooDeeply (text))
        return nullptr;

    return juce::XmlDocument::parse (text);
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maxPresetFileBytes)
        return nullptr;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return nullptr;

    // Read at most the cap even if the file grew since the size check.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (juce::pointer_sized_int) maxPresetFileBytes + 1);

    if ((juce::int64) bytes.getSize() > maxPresetFileBytes)
        return nullptr;

    return parseText (bytes.toString());
}

std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes)
{
    // The layout of AudioProcessor::copyXmlToBinary: magic, length, UTF-8 text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return nullptr;

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return nullptr;

    return parseText (juce::String::fromUTF8 (static_cast<const char*> (data) + 8,
                                              juce::jmin (sizeInBytes - 8, stringLength)));
}
} // namespace PresetXml
