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

    // Replaces the whole text (nothing happens, and nothing repaints, when it
    // is the text shown). A text wider than the display is first narrowed,
    // down to minimumHorizontalScale, so that all of it shows.
    void showText (const juce::String& text);
    void clearText();

    void resized() override;

    juce::TextEditor& getTextEditor() noexcept { return *textEditor; }

    // Narrower than this the condensed face stops being comfortable to read.
    static constexpr float minimumHorizontalScale = 0.7f;

private:
    juce::Font fontFor (const juce::String& text) const;

    DisplayLookAndFeel lookAndFeel;
    float width = 0.0f;
    float height = 0.0f;
    std::unique_ptr<juce::TextEditor> textEditor;

    JUCE_LEAK_DETECTOR (CVNDisplay)
};
