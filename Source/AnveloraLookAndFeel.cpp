/*
 * Draws the editor's controls. Every font request gets the one embedded typeface, and buttons get
 * a flat dark plate. Two-position linear switches get a track and a thumb at one of two places.
 * Rotary knobs draw their picture through the base class, then a value arc and a dot from the knob
 * helpers.
 */
#include "AnveloraLookAndFeel.h"

#include "Constants.h"
#include "KnobDrawing.h"

#include <BinaryData.h>

// The large knob picture is passed to the base, which draws it in drawRotarySlider.
AnveloraLookAndFeel::AnveloraLookAndFeel()
    : KnobPictureLookAndFeel (Picture::large)
{
}

AnveloraLookAndFeel::~AnveloraLookAndFeel() = default;

// The static is built on the first call, once per process, and every instance shares it.
juce::Typeface::Ptr AnveloraLookAndFeel::getTypefaceForFont (const juce::Font&)
{
    // One face for every request, whatever its name or style.
    static const juce::Typeface::Ptr embeddedTypeface = juce::Typeface::createSystemTypefaceFor (
        BinaryData::AvenirNextCondensedRegular_ttf, (size_t) BinaryData::AvenirNextCondensedRegular_ttfSize);
    return embeddedTypeface;
}

// Hover, press and the passed colour are ignored, so every button gets the same dark fill.
void AnveloraLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                bool)
{
    const auto bounds = button.getLocalBounds();
    g.setColour (juce::Colour ((juce::uint8) 52, (juce::uint8) 52, (juce::uint8) 52));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) bounds.getWidth(), (float) bounds.getHeight(), 2.0f);
}

void AnveloraLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto fx = (float) x;
    const auto fy = (float) y;
    const auto fw = (float) width;
    const auto fh = (float) height;

    g.setColour (juce::Colour ((juce::uint8) 34, (juce::uint8) 67, (juce::uint8) 74));
    g.drawRoundedRectangle (fx + 5.0f, fy + fh * 0.5f - 3.0f, fw - 10.0f, 7.0f, 2.5f, 1.0f);

    g.setColour (juce::Colour ((juce::uint8) 9, (juce::uint8) 42, (juce::uint8) 49));
    g.fillRoundedRectangle (fx + 6.0f, fy + fh * 0.5f - 2.0f, fw - 12.0f, 5.0f, 2.5f);

    // The switch only ever holds 0 or 1; its thumb sits at one of two fixed places.
    auto thumbX = sliderPos;
    // Truncating the value makes anything from 0 up to, but not including, 1 count as 0. For a 40
    // by 20 slider, 0 puts the thumb's centre at x 20 and 1 puts it at x 40; any other position
    // keeps sliderPos.
    const auto position = (int) slider.getValue();

    if (position == 1)
        thumbX = fw;
    else if (position == 0)
        thumbX = fh;

    const auto thumbY = fy + fh * 0.5f;
    const auto thumbSize = 1.5f * (float) getSliderThumbRadius (slider);

    g.setColour (colourCyan);
    g.fillEllipse (juce::Rectangle<float> (thumbSize, thumbSize).withCentre ({ thumbX, thumbY }));
}

void AnveloraLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                            juce::Slider& slider)
{
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId, false);
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (1.0f);
    // For a 60 by 60 knob, the bounds shrink to 58, so the radius is 58 / 2.4, about 24.2. The arc
    // runs half a line width inside that, which keeps its stroke within the radius.
    const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.4f;
    const auto toAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const auto arcRadius = radius - knob::lineWidth * 0.5f;

    drawKnobPicture (g, slider);

    // A disabled knob loses its value arc but keeps the dot at the current angle.
    if (slider.isEnabled())
        knob::strokeArc (g, bounds.getCentre(), arcRadius, rotaryStartAngle, toAngle, fill, knob::lineWidth,
                         juce::PathStrokeType::rounded);

    knob::fillDot (g, bounds.getCentre(), arcRadius, toAngle, fill);
}
