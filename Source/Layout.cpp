/*
 * Loads one XML scene, the embedded one unless text is given, and answers lookups on its top-level
 * children by their "name" attribute: bounds, tooltip and caption. A scene that fails to parse
 * leaves scene null. Then the size reads -1 by -1, the captions come back empty and every named
 * lookup throws.
 */
#include "Layout.h"

#include <BinaryData.h>

#include <stdexcept>

Layout::Layout()
    : Layout (juce::String (BinaryData::Layout_xml))
{
}

Layout::Layout (const juce::String& sceneText)
    : scene (juce::parseXML (sceneText))
{
}

juce::String Layout::getTooltip (const juce::String& name) const
{
    // An unknown name throws from findElement, and a known element without a tooltip attribute
    // gives an empty string.
    return findElement (name)->getStringAttribute ("tooltip");
}

juce::Rectangle<int> Layout::getSceneSize() const
{
    if (scene != nullptr)
    {
        const auto width = scene->getIntAttribute ("width", -1);
        const auto height = scene->getIntAttribute ("height", -1);

        // A missing or negative width or height gives -1 by -1 for the whole size, never a partial
        // one.
        if (width >= 0 && height >= 0)
            return { 0, 0, width, height };
    }

    return { 0, 0, -1, -1 };
}

juce::XmlElement* Layout::findElement (const juce::String& name) const
{
    auto* element = scene != nullptr ? scene->getChildByAttribute ("name", name) : nullptr;

    if (element == nullptr)
        throw std::runtime_error ("Element not found");

    return element;
}

juce::Rectangle<int> Layout::readElementBounds (const juce::XmlElement& element)
{
    // Missing attributes read as 0, so an element with no position gives an empty rectangle at the
    // origin instead of an error.
    return { element.getIntAttribute ("x", 0), element.getIntAttribute ("y", 0), element.getIntAttribute ("width", 0),
             element.getIntAttribute ("height", 0) };
}

juce::Rectangle<int> Layout::getElementBounds (const juce::String& name) const
{
    return readElementBounds (*findElement (name));
}

TextElement Layout::readTextElement (const juce::XmlElement& element)
{
    const auto* text = element.getChildByName ("Text");

    if (text == nullptr)
        throw std::runtime_error ("Text element not found");

    TextElement result;
    result.text = text->getAllSubText();
    result.x = text->getIntAttribute ("x", 0);
    result.y = text->getIntAttribute ("y", 0);
    result.width = text->getIntAttribute ("width", 0);
    result.height = text->getIntAttribute ("height", 0);
    // Always centred, whatever the XML holds.
    result.justification = juce::Justification::centred;
    return result;
}

std::vector<TextElement> Layout::getTextElements() const
{
    std::vector<TextElement> captions;

    if (scene == nullptr)
        return captions;

    // Only direct children are visited, in document order, and the captions keep that order.
    for (auto* child : scene->getChildIterator())
    {
        try
        {
            captions.push_back (readTextElement (*child));
        }
        catch (const std::runtime_error&)
        {
            // an element without a caption contributes nothing
        }
    }

    return captions;
}
