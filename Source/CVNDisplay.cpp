#include "CVNDisplay.h"

#include "Constants.h"

void DisplayLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (colourDarkTeal);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 2.0f);
}

void DisplayLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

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

    const juce::Font font ("Avenir Next Condensed", 19.0f, juce::Font::plain);
    textEditor->setFont (font.withExtraKerningFactor (0.03f));
}

CVNDisplay::~CVNDisplay()
{
    juce::Component::setLookAndFeel (nullptr);
}

void CVNDisplay::showText (const juce::String& text)
{
    textEditor->setText (text, true);

    // A text wider than the display shows its beginning, not its end.
    textEditor->setCaretPosition (0);
}

void CVNDisplay::clearText()
{
    textEditor->clear();
}

void CVNDisplay::resized()
{
    textEditor->setBounds (getLocalBounds());
}
