#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Drawing steps shared by every knob look-and-feel. Angles are JUCE's:
// radians clockwise from 12 o'clock.
namespace knob
{
constexpr float lineWidth = 4.0f;
constexpr float halfPi = 1.5707964f;

// The fixed knob picture at the component's origin; the @2x one is drawn at
// half scale so that it covers the same logical pixels.
inline void drawBackground (juce::Graphics& g, bool hiDpi, const juce::Image& image, const juce::Image& image2x)
{
    if (hiDpi)
        g.drawImageTransformed (image2x, juce::AffineTransform::scale (0.5f, 0.5f));
    else
        g.drawImageAt (image, 0, 0);
}

inline void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromAngle, float toAngle,
                       juce::Colour colour, float width, juce::PathStrokeType::EndCapStyle endCaps)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, endCaps));
}

inline void fillDot (juce::Graphics& g, juce::Point<float> centre, float radius, float angle, juce::Colour colour)
{
    const juce::Point<float> dot { centre.x + radius * std::cos (angle - halfPi),
                                   centre.y + radius * std::sin (angle - halfPi) };
    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (lineWidth, lineWidth).withCentre (dot));
}
} // namespace knob
