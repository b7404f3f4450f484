#include "PresetXml.h"

namespace PresetXml
{
std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE"))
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
