#include "CVNDisplay.h"

#include "Constants.h"

void DisplayLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (colourDarkTeal);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 2.0f);
}

void DisplayLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

CVNDisplay::CVNDisplay()
{
    setSize ((int) width, (int) height);
    juce::Component::setLookAndFeel (&lookAndFeel);

    textEditor = std::make_unique<juce::TextEditor>();
    textEditor->setReadOnly (true);
    textEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::highlightColourId, juce::Colours::grey);
    textEditor->setColour (juce::TextEditor::textColourId, juce::Colours::whitesmoke);
    textEditor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::wheat);
    textEditor->setJustification (juce::Justification::centredLeft);
    textEditor->setIndents (7, 4);

    addAndMakeVisible (*textEditor);
    textEditor->setBounds (getLocalBounds());

    textEditor->setFont (fontFor ({}));
}

CVNDisplay::~CVNDisplay()
{
    juce::Component::setLookAndFeel (nullptr);
}

juce::Font CVNDisplay::fontFor (const juce::String& text) const
{
    auto font = juce::Font ("Avenir Next Condensed", 19.0f, juce::Font::plain).withExtraKerningFactor (0.03f);

    // The editor's text room: inside its border and indent, less the two
    // pixels it keeps at the right edge for the caret; and half a pixel to
    // spare, so that the narrowed text's rounding never tips it over.
    const auto available =
        (float) (textEditor->getWidth() - textEditor->getBorder().getLeftAndRight() - textEditor->getLeftIndent() - 2)
        - 0.5f;
    const auto needed = font.getStringWidthFloat (text);

    if (needed > available && needed > 0.0f)
        font.setHorizontalScale (juce::jmax (minimumHorizontalScale, available / needed));

    return font;
}

void CVNDisplay::showText (const juce::String& text)
{
    const auto font = fontFor (text);

    if (text != textEditor->getText())
    {
        textEditor->setFont (font);
        textEditor->setText (text, true);

        // A text wider than the display shows its beginning, not its end.
        textEditor->setCaretPosition (0);
    }
    else if (font != textEditor->getFont())
    {
        textEditor->setFont (font);
        textEditor->applyFontToAllText (font);
    }
}

void CVNDisplay::clearText()
{
    textEditor->clear();
}

void CVNDisplay::resized()
{
    textEditor->setBounds (getLocalBounds());

    // The room changed: narrow the text anew.
    showText (textEditor->getText());
}
