/*
 * Draws the drive knob from six embedded bitmaps: three face looks, each in a normal and a
 * double-resolution copy. A value arc, a dot at the value angle and, when enabled, a thinner
 * modulation arc go over the face. The face and modulation come from ToggleParameterSlider. Any
 * other slider gets the plain face, a cyan arc and no modulation offset.
 */
#include "MainKnobLookAndFeel.h"

#include "Constants.h"
#include "HiDpiDisplay.h"
#include "KnobDrawing.h"
#include "ParameterSliders.h"

#include <BinaryData.h>

namespace
{
juce::Image load (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}
} // namespace

MainKnobLookAndFeel::MainKnobLookAndFeel()
{
    mainKnobImage = load (BinaryData::mainKnob_png, BinaryData::mainKnob_pngSize);
    mainKnobImage2x = load (BinaryData::mainKnob2x_png, BinaryData::mainKnob2x_pngSize);
    mainKnobX2Image = load (BinaryData::mainKnobX2_png, BinaryData::mainKnobX2_pngSize);
    mainKnobX2Image2x = load (BinaryData::mainKnobX22x_png, BinaryData::mainKnobX22x_pngSize);
    mainKnobDriveBypassImage = load (BinaryData::mainKnobDriveBypass_png, BinaryData::mainKnobDriveBypass_pngSize);
    mainKnobDriveBypassImage2x =
        load (BinaryData::mainKnobDriveBypass2x_png, BinaryData::mainKnobDriveBypass2x_pngSize);
}

MainKnobLookAndFeel::~MainKnobLookAndFeel() = default;

void MainKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                            juce::Slider& slider)
{
    auto* knobSlider = dynamic_cast<ToggleParameterSlider*> (&slider);

    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat();
    const auto bounds = area.reduced (18.0f);
    // For a 100 by 100 area, bounds is 64 by 64 and radius is 64 / 2.4 ≈ 26.7.
    const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.4f;
    const auto valueAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const auto arcRadius = radius - knob::lineWidth * 0.5f;

    // Model 1 never shows the bypass face, even with the bypass switch on.
    const auto tube = knobSlider != nullptr && knobSlider->getDriveModel() == 1;
    const auto bypassed = ! tube && knobSlider != nullptr && knobSlider->isBypassDriveOn();
    const auto hiDpi = isHiDpiDisplay (g);
    const auto x2 = knobSlider != nullptr && knobSlider->isX2On();

    // In the transistor model a bypassed drive circuit overrides "x2".
    const juce::Image* face = nullptr;
    auto colour = colourCyan;

    if (bypassed)
    {
        face = hiDpi ? &mainKnobDriveBypassImage2x : &mainKnobDriveBypassImage;
    }
    else if (x2)
    {
        face = hiDpi ? &mainKnobX2Image2x : &mainKnobX2Image;
        colour = colourRed;
    }
    else
    {
        face = hiDpi ? &mainKnobImage2x : &mainKnobImage;
    }

    // A double-resolution face is drawn at half scale, so both copies cover the same logical size.
    // Both are placed at the component's origin, not at x, y.
    if (hiDpi)
        g.drawImageTransformed (*face, juce::AffineTransform::scale (0.5f, 0.5f));
    else
        g.drawImageAt (*face, 0, 0);

    if (slider.isEnabled())
        knob::strokeArc (g, bounds.getCentre(), arcRadius, rotaryStartAngle, valueAngle, colour, knob::lineWidth,
                         juce::PathStrokeType::rounded);

    // The dot is drawn even when the slider is disabled, so a disabled knob still shows its value.
    knob::fillDot (g, bounds.getCentre(), arcRadius, valueAngle, colour);

    if (! slider.isEnabled())
        return;

    const auto ring = area.reduced (10.0f);
    // For the same 100 by 100 area the ring is 80 wide and its radius is 80 / 4.4 − 1 ≈ 17.2.
    const auto ringRadius = juce::jmin (ring.getWidth(), ring.getHeight()) / 4.4f - 1.0f;
    const auto modulation = knobSlider != nullptr ? knobSlider->getModulation() : 0.0f;
    // Modulation is a fraction of the full sweep, and a negative one runs back toward the start.
    // Either way the end is clamped to the knob's travel.
    const auto toAngle =
        juce::jlimit (rotaryStartAngle, rotaryEndAngle, valueAngle + modulation * (rotaryEndAngle - rotaryStartAngle));

    knob::strokeArc (g, ring.getCentre(), ringRadius, valueAngle, toAngle, colour, 2.0f, juce::PathStrokeType::butt);
}

bool MainKnobLookAndFeel::isHiDpiDisplay (juce::Graphics& g)
{
    // The global qualifier is needed: unqualified, the name would find this member and call
    // itself.
    return ::isHiDpiDisplay (g);
}
