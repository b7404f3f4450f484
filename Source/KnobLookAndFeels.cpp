/*
 * Draws a family of rotary knobs over a fixed knob picture. Each drawRotarySlider paints the
 * picture through drawKnobPicture, then passes an angle pair to drawValue, which strokes the value
 * arc and puts a dot at its end. Unipolar knobs map the position linearly from the start angle.
 * Bipolar ones sweep out from 12 o'clock (twoPi) towards either end. The two modulation variants
 * then draw an inner arc whose length comes from the slider's modulation, read through a
 * ParameterSlider cast.
 */
#include "KnobLookAndFeels.h"

#include "Constants.h"
#include "KnobDrawing.h"
#include "ParameterSliders.h"

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

float plainAngle (float position, float startAngle, float endAngle)
{
    return startAngle + position * (endAngle - startAngle);
}

// Middle position at 12 o'clock; below it the arc grows to the left, above it to the right.
float bipolarAngle (float position, float endAngle)
{
    // Position 0.5 gives p = 0 and so twoPi, straight up. Position 0.75 gives p = 0.5, half-way
    // from twoPi to endAngle. Position 0 gives 2 * twoPi - endAngle, the mirror of the end about
    // 12 o'clock, so no start angle enters the result.
    const auto p = (float) (2.0 * ((double) position - 0.5));
    return twoPi + p * (endAngle - twoPi);
}

float modulationOf (juce::Slider& slider)
{
    // Sliders that are not ParameterSliders give 0, so the arc's end angle works out equal to its
    // start.
    if (auto* parameterSlider = dynamic_cast<ParameterSlider*> (&slider))
        return parameterSlider->getModulation();

    return 0.0f;
}

// Value arc and dot of the whole family; nothing of it shows on a disabled knob.
void drawValue (juce::Graphics& g, juce::Slider& slider, juce::Rectangle<float> bounds, float fromAngle, float toAngle,
                juce::Colour colour)
{
    if (! slider.isEnabled())
        return;

    // The knob radius is the shorter side over 2.4, so a 60 by 60 area gives 25. The arc's centre
    // line sits half a line width inside that, keeping the stroke's outer edge at the radius.
    const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.4f;
    const auto arcRadius = radius - knob::lineWidth * 0.5f;

    knob::strokeArc (g, bounds.getCentre(), arcRadius, fromAngle, toAngle, colour, knob::lineWidth,
                     juce::PathStrokeType::rounded);
    // The dot lies on the arc's centre line at the end angle, marking the current value.
    knob::fillDot (g, bounds.getCentre(), arcRadius, toAngle, colour);
}
} // namespace

//==============================================================================
BipolarLookAndFeel::BipolarLookAndFeel()
    : KnobPictureLookAndFeel (Picture::large)
{
}

BipolarLookAndFeel::~BipolarLookAndFeel() = default;

void BipolarLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPosProportional, float, float rotaryEndAngle,
                                           juce::Slider& slider)
{
    // The colour comes from the slider's fill colour id, whereas the unipolar and modulated knobs
    // always use colourOrange.
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId, false);
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (1.0f);

    drawKnobPicture (g, slider);
    // The arc runs from 12 o'clock to the value's angle, so on a centred knob it starts and ends
    // at twoPi.
    drawValue (g, slider, bounds, twoPi, bipolarAngle (sliderPosProportional, rotaryEndAngle), fill);
}

//==============================================================================
BipolarSmallKnobLookAndFeel::BipolarSmallKnobLookAndFeel()
    : KnobPictureLookAndFeel (Picture::small)
{
}

BipolarSmallKnobLookAndFeel::~BipolarSmallKnobLookAndFeel() = default;

void BipolarSmallKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                    float sliderPosProportional, float, float rotaryEndAngle,
                                                    juce::Slider& slider)
{
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId, false);
    // Inset by 2 pixels rather than the 1 of BipolarLookAndFeel, so the arc sits slightly further
    // in.
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (2.0f);

    drawKnobPicture (g, slider);
    drawValue (g, slider, bounds, twoPi, bipolarAngle (sliderPosProportional, rotaryEndAngle), fill);
}

//==============================================================================
SmallKnobLookAndFeel::SmallKnobLookAndFeel()
    : KnobPictureLookAndFeel (Picture::small)
{
}

SmallKnobLookAndFeel::~SmallKnobLookAndFeel() = default;

void SmallKnobLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                 bool)
{
    const auto bounds = button.getLocalBounds();
    // The colour and both state flags are ignored. Every button gets the same dark grey rounded
    // rectangle, with corner radius 2, drawn from the origin of its local bounds.
    g.setColour (juce::Colour ((juce::uint8) 52, (juce::uint8) 52, (juce::uint8) 52));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) bounds.getWidth(), (float) bounds.getHeight(), 2.0f);
}

void SmallKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                             juce::Slider& slider)
{
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (1.0f);

    drawKnobPicture (g, slider);
    // The arc starts at the range's start angle, in fixed orange rather than the slider's fill
    // colour.
    drawValue (g, slider, bounds, rotaryStartAngle,
               plainAngle (sliderPosProportional, rotaryStartAngle, rotaryEndAngle), colourOrange);
}

//==============================================================================
SliderWithModLookAndFeel::SliderWithModLookAndFeel()
    : KnobPictureLookAndFeel (Picture::large)
{
}

SliderWithModLookAndFeel::~SliderWithModLookAndFeel() = default;

void SliderWithModLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPosProportional, float rotaryStartAngle,
                                                 float rotaryEndAngle, juce::Slider& slider)
{
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat();
    const auto valueAngle = plainAngle (sliderPosProportional, rotaryStartAngle, rotaryEndAngle);

    drawKnobPicture (g, slider);
    drawValue (g, slider, area.reduced (2.0f), rotaryStartAngle, valueAngle, colourOrange);

    if (! slider.isEnabled())
        return;

    // The detector's current modulation, as a thin arc inside the knob that
    // starts at the value and spans the whole range at +-1.
    const auto ring = area.reduced (10.0f);
    // The inner ring takes 10 pixels off each side, then the shorter side over 4.4. A 60 by 60
    // area gives 40 / 4.4, about 9.1, less 1 for half the 2-pixel stroke. The jmin keeps the
    // radius from dropping below 0 on tiny areas.
    const auto r = juce::jmin (ring.getWidth(), ring.getHeight()) / 4.4f;
    const auto ringRadius = r - juce::jmin (r, 1.0f);
    // The far end is the value angle plus modulation times the range's span, clamped to the range.
    // With range -2.5 to 2.5, value angle 1 and modulation 0.5, it would reach 3.5 and stops at
    // 2.5. A negative modulation runs the arc backwards.
    const auto toAngle = juce::jlimit (rotaryStartAngle, rotaryEndAngle,
                                       valueAngle + modulationOf (slider) * (rotaryEndAngle - rotaryStartAngle));

    knob::strokeArc (g, ring.getCentre(), ringRadius, valueAngle, toAngle, colourOrange, 2.0f,
                     juce::PathStrokeType::butt);
}

//==============================================================================
SliderBiWithModLookAndFeel::SliderBiWithModLookAndFeel()
    : KnobPictureLookAndFeel (Picture::large)
{
}

SliderBiWithModLookAndFeel::~SliderBiWithModLookAndFeel() = default;

void SliderBiWithModLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                   float sliderPosProportional, float rotaryStartAngle,
                                                   float rotaryEndAngle, juce::Slider& slider)
{
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat();
    const auto bounds = area.reduced (2.0f);

    drawKnobPicture (g, slider);
    drawValue (g, slider, bounds, twoPi, bipolarAngle (sliderPosProportional, rotaryEndAngle), colourOrange);

    const auto ring = area.reduced (10.0f);
    const auto r = juce::jmin (ring.getWidth(), ring.getHeight()) / 4.4f;
    // The track is at most 3 pixels wide and never more than half the ring radius. Its centre line
    // sits half a width in, so the outer edge stays at r.
    const auto w = juce::jmin (3.0f, r / 2.0f);
    const auto ringRadius = r - w / 2.0f;

    // The full track is drawn even on a disabled knob; only the modulation arc below is skipped.
    knob::strokeArc (g, ring.getCentre(), ringRadius, rotaryStartAngle, rotaryEndAngle, colourOrange, w,
                     juce::PathStrokeType::rounded);

    if (! slider.isEnabled())
        return;

    // The modulation arc starts at the linear angle of the position over the whole range, not at
    // the bipolar value arc's end. Its far end is clamped to the range as in
    // SliderWithModLookAndFeel.
    const auto from = plainAngle (sliderPosProportional, rotaryStartAngle, rotaryEndAngle);
    const auto to = juce::jlimit (rotaryStartAngle, rotaryEndAngle,
                                  from + modulationOf (slider) * (rotaryEndAngle - rotaryStartAngle));

    knob::strokeArc (g, ring.getCentre(), ringRadius, from, to, colourOrange, w, juce::PathStrokeType::rounded);
}
