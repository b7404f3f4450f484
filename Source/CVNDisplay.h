#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws the display's panel: a dark rounded rectangle and no outline.
class DisplayLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
};

// A one-line, read-only text read-out on a dark panel.
class CVNDisplay : public juce::Component,
                   public DisplayLookAndFeel
{
public:
    CVNDisplay();
    ~CVNDisplay() override;

    // Replaces the whole text.
    void showText (const juce::String& text);
    void clearText();

    void resized() override;

    juce::TextEditor& getTextEditor() noexcept { return *textEditor; }

private:
    DisplayLookAndFeel lookAndFeel;
    float width = 0.0f;
    float height = 0.0f;
    std::unique_ptr<juce::TextEditor> textEditor;

    JUCE_LEAK_DETECTOR (CVNDisplay)
};
