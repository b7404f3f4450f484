// The one-line text display.

#include "GuiTestSupport.h"

#include "AnveloraLookAndFeel.h"
#include "CVNDisplay.h"
#include "Constants.h"

namespace
{
int countNear (const juce::Image& image, juce::Colour colour, int tolerance)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (guitest::colourDistance (image.getPixelAt (x, y), colour) <= tolerance)
                ++n;
    return n;
}

// The editor installs its main look-and-feel as JUCE's default while it lives.
// JUCE caches typefaces by name across look-and-feels: start each test afresh.
struct DefaultLookAndFeel
{
    DefaultLookAndFeel()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        juce::Typeface::clearTypefaceCache();
    }

    ~DefaultLookAndFeel()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    AnveloraLookAndFeel lookAndFeel;
};
} // namespace

TEST (GuiDisplay, TheTextEditorAlwaysCoversTheDisplay)
{
    const DefaultLookAndFeel installed;
    CVNDisplay display;
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 0, 0), display.getBounds());
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 0, 0), display.getTextEditor().getBounds());

    display.setBounds (5, 415, 142, 30);
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 142, 30), display.getTextEditor().getBounds());

    display.setSize (531, 30);
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 531, 30), display.getTextEditor().getBounds());
}

TEST (GuiDisplay, ShowsReplacesAndClearsItsText)
{
    const DefaultLookAndFeel installed;
    CVNDisplay display;
    display.setSize (142, 30);
    auto& editor = display.getTextEditor();

    display.showText ("GAIN: 0.1 %");
    EXPECT_EQ (juce::String ("GAIN: 0.1 %"), editor.getText());

    display.showText ("MODEL : TUBE");
    EXPECT_EQ (juce::String ("MODEL : TUBE"), editor.getText());

    display.clearText();
    EXPECT_TRUE (editor.isEmpty());

    display.showText ("x2 drive plus filter");
    display.showText ({});
    EXPECT_TRUE (editor.isEmpty());

    EXPECT_TRUE (editor.isReadOnly());
    EXPECT_FALSE (editor.isMultiLine());
}

TEST (GuiDisplay, DrawsWhiteTextOnADarkPanelWithoutOutline)
{
    const DefaultLookAndFeel installed;
    CVNDisplay display;
    display.setSize (200, 30);

    const auto empty = guitest::snapshot (display);
    EXPECT_EQ (colourDarkTeal, empty.getPixelAt (100, 15));
    EXPECT_EQ (colourDarkTeal, empty.getPixelAt (0, 15));   // no outline at the edge
    EXPECT_EQ (colourDarkTeal, empty.getPixelAt (100, 0));
    EXPECT_EQ (0, countNear (empty, juce::Colours::whitesmoke, 40));

    display.showText ("MODEL : TRANSISTOR");
    const auto shown = guitest::snapshot (display);
    EXPECT_GT (countNear (shown, juce::Colours::whitesmoke, 40), 20);

    // left-aligned after the 7-pixel indent
    bool inkLeftOfIndent = false;
    for (int y = 3; y < 27; ++y) // the rounded corners aside
        for (int x = 0; x < 6; ++x)
            inkLeftOfIndent = inkLeftOfIndent || guitest::colourDistance (shown.getPixelAt (x, y), colourDarkTeal) > 40;
    EXPECT_FALSE (inkLeftOfIndent);

    display.clearText();
    EXPECT_LT (guitest::meanDifference (guitest::snapshot (display), empty), 0.01);
}

TEST (GuiDisplay, AsksForTheEmbeddedFamilyAt19Points)
{
    const DefaultLookAndFeel installed;
    CVNDisplay display;
    const auto font = display.getTextEditor().getFont();

    EXPECT_EQ (juce::String ("Avenir Next Condensed"), font.getTypefaceName());
    EXPECT_FLOAT_EQ (19.0f, font.getHeight());
    EXPECT_FLOAT_EQ (0.03f, font.getExtraKerningFactor());
    EXPECT_EQ (juce::String ("Roboto Condensed"), font.getTypefacePtr()->getName());
}

TEST (GuiDisplay, TextTooWideForTheDisplayShowsItsBeginningOnOneLine)
{
    const DefaultLookAndFeel installed;
    CVNDisplay display;
    display.setSize (80, 30);

    display.showText ("MODEL");
    const auto start = guitest::snapshot (display).getClippedImage ({ 0, 0, 50, 30 }).createCopy();

    display.showText ("MODEL : TRANSISTOR");
    const auto wide = guitest::snapshot (display);
    EXPECT_LT (guitest::meanDifference (wide.getClippedImage ({ 0, 0, 50, 30 }).createCopy(), start), 0.5);
    EXPECT_EQ (1, display.getTextEditor().getTextHeight() / juce::roundToInt (display.getTextEditor().getFont().getHeight()));
}
