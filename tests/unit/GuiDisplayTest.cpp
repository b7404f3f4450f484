// The one-line text display.

#include "GuiTestSupport.h"

#include "AnveloraLookAndFeel.h"
#include "CVNDisplay.h"
#include "Constants.h"

namespace
{
// Counts the pixels within the given tolerance of a colour, using the support library's
// colourDistance over every row and column. An empty image gives 0. With a tolerance of 40, this
// tells text ink near whitesmoke apart from the dark panel.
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
    // The look-and-feel is installed before the cache is cleared. Otherwise a face cached by name
    // under another look-and-feel would be returned, and the font checks below would see that face
    // instead of the one this look-and-feel supplies.
    DefaultLookAndFeel()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        juce::Typeface::clearTypefaceCache();
    }

    // Gives the default back to JUCE with nullptr and drops the faces cached meanwhile, so the
    // next test resolves its fonts afresh.
    ~DefaultLookAndFeel()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    // This member is constructed before the constructor body runs, so the pointer installed as the
    // default stays valid until the destructor removes it.
    AnveloraLookAndFeel lookAndFeel;
};
} // namespace

// The inner text editor lies over the whole display at (0, 0), whatever the display's own
// position. Bounds (5, 415, 142, 30) give (0, 0, 142, 30), and a later setSize is followed too.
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

    // An empty string clears the text just as clearText does, so a previous long text leaves
    // nothing behind.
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

    // The empty panel is sampled at its centre, left edge and top edge. All three must equal
    // colourDarkTeal exactly, and no pixel may lie near whitesmoke.
    const auto empty = guitest::snapshot (display);
    EXPECT_EQ (colourDarkTeal, empty.getPixelAt (100, 15));
    EXPECT_EQ (colourDarkTeal, empty.getPixelAt (0, 15)); // no outline at the edge
    EXPECT_EQ (colourDarkTeal, empty.getPixelAt (100, 0));
    EXPECT_EQ (0, countNear (empty, juce::Colours::whitesmoke, 40));

    display.showText ("MODEL : TRANSISTOR");
    const auto shown = guitest::snapshot (display);
    // More than 20 near-whitesmoke pixels count as drawn text.
    EXPECT_GT (countNear (shown, juce::Colours::whitesmoke, 40), 20);

    // left-aligned after the 7-pixel indent
    bool inkLeftOfIndent = false;
    // Rows 3 to 26 of 30 skip the rounded corners, and columns 0 to 5 lie left of the indent. Any
    // pixel farther than 40 from the panel colour there is ink drawn too far left.
    for (int y = 3; y < 27; ++y) // the rounded corners aside
        for (int x = 0; x < 6; ++x)
            inkLeftOfIndent = inkLeftOfIndent || guitest::colourDistance (shown.getPixelAt (x, y), colourDarkTeal) > 40;
    EXPECT_FALSE (inkLeftOfIndent);

    display.clearText();
    // A mean difference below 0.01 from the empty snapshot means clearing leaves no ink behind.
    EXPECT_LT (guitest::meanDifference (guitest::snapshot (display), empty), 0.01);
}

TEST (GuiDisplay, AsksForTheEmbeddedFamilyAt19Points)
{
    const DefaultLookAndFeel installed;
    CVNDisplay display;
    const auto font = display.getTextEditor().getFont();

    // The font asks for one family name, but the face it resolves to carries another. Because the
    // lookup goes through the installed look-and-feel, each test starts with a cleared cache.
    // Height 19 and a kerning factor of 0.03 are expected as set.
    EXPECT_EQ (juce::String ("Avenir Next Condensed"), font.getTypefaceName());
    EXPECT_FLOAT_EQ (19.0f, font.getHeight());
    EXPECT_FLOAT_EQ (0.03f, font.getExtraKerningFactor());
    EXPECT_EQ (juce::String ("Roboto Condensed"), font.getTypefacePtr()->getName());
}

TEST (GuiDisplay, TextTooWideForTheDisplayIsNarrowedThenShowsItsBeginningOnOneLine)
{
    const DefaultLookAndFeel installed;
    CVNDisplay display;
    // At 80 pixels wide, "MODEL" fits at scale 1, and the x of its first caret is kept as the
    // text's starting point.
    display.setSize (80, 30);
    auto& field = display.getTextEditor();

    display.showText ("MODEL");
    EXPECT_EQ (1.0f, field.getFont().getHorizontalScale());
    const auto start = field.getCaretRectangleForCharIndex (0).getX();

    // Too wide even at the narrowest legible scale: its start stays in view.
    display.showText ("MODEL : TRANSISTOR");
    // The longer text is narrowed only down to minimumHorizontalScale. Its first character keeps
    // the same x, and the text height divided by the rounded font height is 1, so the text stays
    // on one line instead of wrapping.
    EXPECT_EQ (CVNDisplay::minimumHorizontalScale, field.getFont().getHorizontalScale());
    EXPECT_EQ (start, field.getCaretRectangleForCharIndex (0).getX());
    EXPECT_EQ (1, field.getTextHeight() / juce::roundToInt (field.getFont().getHeight()));

    // Given room, the same text is narrowed less, or not at all.
    display.setSize (400, 30);
    // The scale is recomputed on resize: at 400 pixels wide, the same text fits without narrowing.
    EXPECT_EQ (1.0f, field.getFont().getHorizontalScale());
}
