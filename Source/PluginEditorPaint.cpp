// The editor's own drawing: background, title, section rings and captions,
// the drive-model pictures, and the enabled state of the model-dependent
// controls, which follows the switches at every repaint.

#include "PluginEditor.h"

#include "Constants.h"
#include "HiDpiDisplay.h"

#include <cmath>

namespace
{
// The text boxes were sized for a narrower typeface than the embedded one. A
// text that does not fit widens its box (around its centre, or to the right
// when left-aligned) rather than lose its end to an ellipsis.
juce::Rectangle<int> fitted (const juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                             juce::Justification justification)
{
    // Measures the text in the font currently set on g, rounded up, plus two pixels of margin: a
    // text 53.2 pixels wide needs 56, so a 55-wide box grows to 56 while a 56-wide box is kept as
    // it is.
    const auto needed = (int) std::ceil (g.getCurrentFont().getStringWidthFloat (text)) + 2;

    if (needed <= box.getWidth())
        return box;

    // Left-aligned text keeps its left edge and grows only to the right, so where it starts stays
    // where the layout put it; any other justification grows the box evenly on both sides.
    if (justification.testFlags (juce::Justification::left))
        return box.withWidth (needed);

    return box.withSizeKeepingCentre (needed, box.getHeight());
}

void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box,
                 juce::Justification justification)
{
    // The last argument still allows an ellipsis, but the widened box leaves drawText no reason to
    // use one.
    g.drawText (text, fitted (g, text, box, justification), justification, true);
}
} // namespace

void AnveloraAudioProcessorEditor::paint (juce::Graphics& g)
{
    const bool x2 = isOn (audioProcessor.x2Param);
    const bool bypassed = isOn (audioProcessor.bypassDriveParam);
    // The model counts as tube from a normalised value of 0.5 upwards, the same threshold
    // sliderValueChanged applies to the switch.
    const bool tube = audioProcessor.driveModelParam->getValue() >= 0.5f;
    // The drive filter is live with x2 on, or with the transistor model and its drive circuit
    // bypassed; tube with x2 off leaves it dead whatever the bypass.
    const bool driveFilterLive = x2 || (! tube && bypassed);
    // The morph section is live in every case except the transistor model running with its drive
    // circuit bypassed.
    const bool shaperLive = tube || ! bypassed;

    const auto sceneWidth = sceneBounds.getWidth();
    const auto sceneHeight = sceneBounds.getHeight();

    g.fillAll (colourDeepTeal);

    auto font = g.getCurrentFont();
    font.setExtraKerningFactor (0.05f);
    g.setFont (font.withPointHeight (14.0f));
    g.setColour (colourSteel);
    drawFitted (g, "ANVELORA", { 68, 11, 55, 19 }, juce::Justification::centredLeft);
    g.setFont (font.withPointHeight (12.0f));

    g.setColour (colourNightTeal);
    g.fillRect (0, sceneHeight - 40, sceneWidth, 40);

    // Each ring is placed by the top-left corner of its bounding square; the first and last start
    // outside the scene, so only part of them shows.
    drawDashedRing (-70, 67, 285.0f, g, true);
    drawDashedRing (213, 23, 180.0f, g, x2 || bypassed);
    drawDashedRing (445, 23, 180.0f, g, shaperLive);
    drawDashedRing (213, 216, 180.0f, g, true);
    drawDashedRing (445, 216, 180.0f, g, true);
    drawDashedRing (640, -31, 305.0f, g, true);

    g.setColour (colourDeepTeal);
    // Each box sits on a ring where its caption goes, cutting a gap in the dashes. The first ring
    // is centred at (72, 209) with radius 142.5, and the point (150, 90) inside the first box lies
    // on it.
    for (const auto& corner :
         { juce::Point<int> { 121, 81 }, { 215, 43 }, { 577, 43 }, { 215, 357 }, { 577, 357 }, { 673, 223 } })
        g.fillRect (corner.x, corner.y, 56, 20);

    auto caption = [&g] (const juce::String& text, int x, int y) {
        drawFitted (g, text, { x, y, 56, 18 }, juce::Justification::centred);
    };

    g.setColour (colourSteel);
    caption ("SCULPT", 122, 84);
    caption ("BOOST", 210, 359);
    caption (tube ? "BIAS" : "ASYM", 573, 359);
    caption ("PF", 661, 225);

    // These enabled states are set again at every repaint, so they follow the switches whenever
    // the window is redrawn.
    for (auto* knob : { driveFilterCutSlider.get(), driveFilterResSlider.get(), driveFilterMixSlider.get() })
        knob->setEnabled (driveFilterLive);

    g.setColour (driveFilterLive ? colourSteel : colourSlate);
    caption ("FILTER", 210, 43);
    g.setColour (driveFilterLive ? colourLightBlue : colourSlate);
    caption ("FREQ", 238, 108);
    caption ("Q", 312, 103);
    caption ("MIX", 263, 173);

    morphSlider->setEnabled (shaperLive);
    morphModAmountSlider->setEnabled (shaperLive);
    // Alt can only be used with the transistor model and the drive circuit running.
    enablePuncher2Button->setEnabled (! tube && ! bypassed);

    g.setColour (shaperLive ? colourSteel : colourSlate);
    caption ("MORPH", 573, 43);
    g.setColour (shaperLive ? colourLightBlue : colourSlate);
    caption ("MOD", 472, 103);
    caption ("AMOUNT", 539, 158);
    g.setFont (font.withPointHeight (10.0f));
    g.setColour (! tube && ! bypassed ? colourLightBlue : colourSlate);
    caption ("ALT", 523, 38);

    // The font goes back to 12 pt after the smaller ALT caption, so the layout's texts do not
    // inherit 10 pt.
    g.setFont (font.withPointHeight (12.0f));
    g.setColour (colourLightBlue);
    for (const auto& element : layout.getTextElements())
        drawTextElement (g, element);

    constexpr int pictureY = 375;
    constexpr int transistorX = 371;
    constexpr int tubeX = 443;

    struct Picture
    {
        const juce::Image& normal;
        const juce::Image& doubled;
        int x;
    };

    const Picture transistorUnlit { transistorInactiveImage, transistorInactiveImage2x, transistorX };
    const Picture transistorLit { transistorActiveImage, transistorActiveImage2x, transistorX };
    const Picture tubeUnlit { tubeInactiveImage, tubeInactiveImage2x, tubeX };
    const Picture tubeLit { tubeActiveImage, tubeActiveImage2x, tubeX };

    // Three pictures are drawn in order: the unlit transistor, then either the lit transistor over
    // it or the unlit tube, then the unlit or the lit tube. Only the chosen model ends up lit.
    const Picture order[3] { transistorUnlit, tube ? tubeUnlit : transistorLit, tube ? tubeLit : tubeUnlit };

    if (isHiDpiDisplay (g))
    {
        // Both models' pictures share the transistor picture's box.
        const auto w = transistorActiveImage.getWidth();
        const auto h = transistorActiveImage.getHeight();

        for (const auto& picture : order)
            g.drawImageWithin (picture.doubled, picture.x, pictureY, w, h, juce::RectanglePlacement::stretchToFit,
                               false);
    }
    else
    {
        for (const auto& picture : order)
            g.drawImageAt (picture.normal, picture.x, pictureY, false);
    }
}

void AnveloraAudioProcessorEditor::drawDashedRing (int x, int y, float diameter, juce::Graphics& g, bool active)
{
    const float radius = diameter / 2.0f;
    g.setColour (active ? colourSteel : colourSlate);

    // The centre is truncated to whole pixels: x = -70 with diameter 285 gives 72.5, drawn at 72.
    const auto cx = (int) ((float) x + radius);
    const auto cy = (int) ((float) y + radius);

    // Stops just short of a full turn, leaving a small gap left of the top.
    juce::Path arc;
    // 6.24 rad falls about 0.043 rad short of a full turn, which on the first ring's 142.5 radius
    // is a gap of roughly 6 pixels.
    arc.addCentredArc ((float) cx, (float) cy, radius, radius, 0.0f, 0.0f, 6.24f, true);

    const juce::PathStrokeType stroke (0.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const float dashes[] { 4.0f, 4.0f };
    juce::Path dashed;
    // The dashes run 4 units on and 4 off; the 3.0 is the extra accuracy used to flatten the
    // curved arc into segments.
    stroke.createDashedStroke (dashed, arc, dashes, 2, juce::AffineTransform(), 3.0f);

    g.strokePath (dashed, stroke, juce::AffineTransform());
}

void AnveloraAudioProcessorEditor::drawTextElement (juce::Graphics& g, const TextElement& element)
{
    drawFitted (g, element.text, { element.x, element.y, element.width, element.height }, element.justification);
}

bool AnveloraAudioProcessorEditor::isHiDpiDisplay (juce::Graphics& g) const
{
    // The :: prefix calls the free function of the same name rather than this member, which would
    // otherwise call itself.
    return ::isHiDpiDisplay (g);
}
