#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

// One caption of the scene, in window coordinates.
struct TextElement
{
    juce::String text;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    juce::Justification justification { juce::Justification::centred };
};

// Reads the embedded scene description: window size, control bounds,
// tooltips and captions, looked up by element name.
class Layout
{
public:
    Layout();

    // Parses the given scene text instead of the embedded one.
    explicit Layout (const juce::String& sceneText);

    juce::String getTooltip (const juce::String& name) const;
    juce::Rectangle<int> getSceneSize() const;

    // Throws std::runtime_error "Element not found" for an unknown name.
    juce::XmlElement* findElement (const juce::String& name) const;
    static juce::Rectangle<int> readElementBounds (const juce::XmlElement& element);
    juce::Rectangle<int> getElementBounds (const juce::String& name) const;

    // Throws std::runtime_error "Text element not found" when the element has no caption.
    static TextElement readTextElement (const juce::XmlElement& element);
    std::vector<TextElement> getTextElements() const;

private:
    std::unique_ptr<juce::XmlElement> scene;

    JUCE_LEAK_DETECTOR (Layout)
};
