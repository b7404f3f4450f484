#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "HiDpiDisplay.h"

#include <BinaryData.h>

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

// A knob look-and-feel that draws its fixed ring picture (or the @2x one on a
// high-density display) under whatever it draws on top.
class KnobPictureLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum class Picture
    {
        large,
        small
    };

    explicit KnobPictureLookAndFeel (Picture picture)
        : backgroundImage (picture == Picture::large
                               ? load (BinaryData::knobBackground_png, BinaryData::knobBackground_pngSize)
                               : load (BinaryData::knobBackgroundSmall_png, BinaryData::knobBackgroundSmall_pngSize)),
          backgroundImage2x (
              picture == Picture::large
                  ? load (BinaryData::knobBackground2x_png, BinaryData::knobBackground2x_pngSize)
                  : load (BinaryData::knobBackgroundSmall2x_png, BinaryData::knobBackgroundSmall2x_pngSize))
    {
    }

    bool isHiDpiDisplay (juce::Graphics& g) { return ::isHiDpiDisplay (g); }

protected:
    void drawKnobPicture (juce::Graphics& g, juce::Component&)
    {
        knob::drawBackground (g, isHiDpiDisplay (g), backgroundImage, backgroundImage2x);
    }

private:
    static juce::Image load (const char* data, int size)
    {
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }

    juce::Image backgroundImage;
    juce::Image backgroundImage2x;
};
