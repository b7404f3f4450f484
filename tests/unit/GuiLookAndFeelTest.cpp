// The knob, switch and button drawings, probed pixel by pixel: arc and dot
// colours and angles, the modulation arcs, the main knob's faces, and the
// choice of the @2x pictures on scaled displays.

#include "GuiTestSupport.h"

#include "AnveloraLookAndFeel.h"
#include "Constants.h"
#include "KnobLookAndFeels.h"
#include "MainKnobLookAndFeel.h"
#include "ParameterSliders.h"

#include <BinaryData.h>

using guitest::looksLike;
using guitest::pixelAt;
using guitest::polar;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// Knob angles in radians: the range runs from 1.2 pi to 2.8 pi. top, 2 pi, is its exact midpoint,
// and bipolar arcs grow from there.
constexpr float startAngle = 1.2f * pi;
constexpr float endAngle = 2.8f * pi;
constexpr float top = 2.0f * pi;

juce::Image decode (const char* data, int size)
{
    // Decodes embedded picture bytes. The result is invalid if decoding fails, which the tests
    // check with isValid.
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// A plain function template, so that a KnobCase can hold a pointer to it and every Knob builds its
// own look-and-feel.
template <typename LookAndFeelType>
std::unique_ptr<juce::LookAndFeel> makeLookAndFeel()
{
    return std::make_unique<LookAndFeelType>();
}

struct KnobCase
{
    const char* name;
    std::unique_ptr<juce::LookAndFeel> (*make)();
    int size;
    // Used only by arcRadius to place the probe points on the arc.
    float inset;
    bool bipolar;
    juce::Colour fillColourSet;  // set on the look-and-feel, as the editor does
    juce::Colour expectedColour; // what the arc and the dot must show
    // True when a disabled knob still draws its value dot.
    bool dotWhenDisabled;
    // image and image2x are the expected 1x and @2x background pictures.
    const char* image;
    int imageSize;
    const char* image2x;
    int image2xSize;
    float maskRadius; // drawing that a disabled knob still shows lies within this radius
};

// Lets gtest print a case by its name in failure messages.
void PrintTo (const KnobCase& c, std::ostream* os)
{
    *os << c.name;
}

// In the SmallKnob, SliderWithMod and SliderBiWithMod cases the expected colour differs from the
// one set. Those drawings must show orange whatever fill colour the look-and-feel holds.
std::vector<KnobCase> knobCases()
{
    using namespace BinaryData;
    return {
        { "AnveloraOrange", &makeLookAndFeel<AnveloraLookAndFeel>, 60, 1.0f, false, colourOrange, colourOrange, true,
          knobBackground_png, knobBackground_pngSize, knobBackground2x_png, knobBackground2x_pngSize, 0.0f },
        { "AnveloraRed", &makeLookAndFeel<AnveloraLookAndFeel>, 60, 1.0f, false, colourRed, colourRed, true,
          knobBackground_png, knobBackground_pngSize, knobBackground2x_png, knobBackground2x_pngSize, 0.0f },
        { "Bipolar", &makeLookAndFeel<BipolarLookAndFeel>, 60, 1.0f, true, colourCyan, colourCyan, false,
          knobBackground_png, knobBackground_pngSize, knobBackground2x_png, knobBackground2x_pngSize, 0.0f },
        { "BipolarSmall", &makeLookAndFeel<BipolarSmallKnobLookAndFeel>, 44, 2.0f, true, colourRed, colourRed, false,
          knobBackgroundSmall_png, knobBackgroundSmall_pngSize, knobBackgroundSmall2x_png,
          knobBackgroundSmall2x_pngSize, 0.0f },
        { "SmallKnob", &makeLookAndFeel<SmallKnobLookAndFeel>, 44, 1.0f, false, colourRed, colourOrange, false,
          knobBackgroundSmall_png, knobBackgroundSmall_pngSize, knobBackgroundSmall2x_png,
          knobBackgroundSmall2x_pngSize, 0.0f },
        { "SliderWithMod", &makeLookAndFeel<SliderWithModLookAndFeel>, 60, 2.0f, false, colourCyan, colourOrange, false,
          knobBackground_png, knobBackground_pngSize, knobBackground2x_png, knobBackground2x_pngSize, 0.0f },
        { "SliderBiWithMod", &makeLookAndFeel<SliderBiWithModLookAndFeel>, 60, 2.0f, true, colourCyan, colourOrange,
          false, knobBackground_png, knobBackground_pngSize, knobBackground2x_png, knobBackground2x_pngSize, 12.0f },
    };
}

// A knob as the editor sets it up: a ParameterSlider with the look-and-feel.
struct Knob
{
    // The fill colour is set before the look-and-feel is attached, the order the comment on
    // fillColourSet describes.
    explicit Knob (const KnobCase& c)
        : lookAndFeel (c.make())
    {
        lookAndFeel->setColour (juce::Slider::rotarySliderFillColourId, c.fillColourSet);
        slider.setSize (c.size, c.size);
        slider.setLookAndFeel (lookAndFeel.get());
    }

    // Detaches the look-and-feel from the slider before either member is destroyed.
    ~Knob() { slider.setLookAndFeel (nullptr); }

    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    ParameterSlider slider;
};

float valueAngle (const KnobCase& c, float position)
{
    // Both branches give the same angle because top is the middle of the range. For example,
    // position 0.2 gives 1.2 pi + 0.32 pi = 1.52 pi, and 2 pi - 0.48 pi = 1.52 pi. bipolar only
    // changes where the arc starts.
    return c.bipolar ? top + 2.0f * (position - 0.5f) * (endAngle - top)
                     : startAngle + position * (endAngle - startAngle);
}

float arcRadius (const KnobCase& c)
{
    // For example, size 60 with inset 1 gives 58 / 2.4 - 2 ≈ 22.17, and size 44 with inset 2 gives
    // 40 / 2.4 - 2 ≈ 14.67 logical pixels.
    return ((float) c.size - 2.0f * c.inset) / 2.4f - 2.0f;
}

// Mean difference with the pixels within radius (logical pixels, images
// drawn at the given scale) of the centre left out.
double meanDifferenceOutside (const juce::Image& a, const juce::Image& b, float radius, float scale)
{
    // A non-positive radius means there is nothing to mask.
    if (radius <= 0.0f)
        return guitest::meanDifference (a, b);

    // Copies, so the caller's images stay untouched by the mask.
    auto maskedA = a.createCopy();
    auto maskedB = b.createCopy();

    for (auto* image : { &maskedA, &maskedB })
    {
        juce::Graphics g (*image);
        // The centre uses the width for both axes, so the images are taken to be square.
        const auto c = (float) image->getWidth() / 2.0f;
        // The radius is in logical pixels and scale turns it into image pixels: 12 at scale 2
        // masks a 24-pixel radius.
        const auto r = radius * scale;
        g.setColour (juce::Colours::black);
        // Both copies get the same black disc, so the masked area adds nothing to the difference.
        g.fillEllipse (c - r, c - r, 2.0f * r, 2.0f * r);
    }

    return guitest::meanDifference (maskedA, maskedB);
}
} // namespace

class GuiKnobLookAndFeel : public ::testing::TestWithParam<KnobCase>
{
};

TEST_P (GuiKnobLookAndFeel, ArcAndDotShowTheValueInTheirColour)
{
    const auto& c = GetParam();
    Knob knob (c);
    const juce::Point<float> centre ((float) c.size / 2.0f, (float) c.size / 2.0f);
    const auto radius = arcRadius (c);
    const auto arcStart = c.bipolar ? top : startAngle;

    for (const auto position : { 0.0f, 0.2f, 0.5f, 0.8f, 1.0f })
    {
        SCOPED_TRACE (position);
        // The value is set without notification. Positions 0 to 1 are used directly as slider
        // values.
        knob.slider.setValue (position, juce::dontSendNotification);
        // Drawn at 4 times size. pixelAt is given the same scale to map logical points onto it.
        const auto image = guitest::snapshot (knob.slider, 4.0f);
        const auto to = valueAngle (c, position);

        EXPECT_TRUE (looksLike (pixelAt (image, polar (centre, radius, to), 4.0f), c.expectedColour));

        // The midpoint is checked only when the arc is longer than 0.3 rad, so it is not under the
        // dot. At position 0.5 a bipolar knob has no arc, and the check is skipped.
        if (std::abs (to - arcStart) > 0.3f)
        {
            EXPECT_TRUE (
                looksLike (pixelAt (image, polar (centre, radius, (to + arcStart) / 2.0f), 4.0f), c.expectedColour));
        }

        // past the value, in the direction the arc grows, nothing is lit
        const auto direction = to >= arcStart ? 1.0f : -1.0f;
        // Skipped when it falls outside the range. For example, unipolar position 1.0 would probe
        // past 2.8 pi. Unipolar position 0 probes 1.2 pi + 0.35, which must be dark.
        const auto beyond = to + direction * 0.35f;

        if (beyond > startAngle && beyond < endAngle)
        {
            EXPECT_GT (
                guitest::colourDistance (pixelAt (image, polar (centre, radius, beyond), 4.0f), c.expectedColour), 60);
        }

        // a bipolar arc never reaches the other side of the top
        if (c.bipolar && std::abs (to - top) > 0.3f)
        {
            // The point mirrored across the top at half the distance. For example, bipolar 0.8
            // gives to = 2.48 pi and probes 1.76 pi.
            EXPECT_GT (guitest::colourDistance (pixelAt (image, polar (centre, radius, top - (to - top) / 2.0f), 4.0f),
                                                c.expectedColour),
                       60);
        }
    }
}

TEST_P (GuiKnobLookAndFeel, DisabledKnobShowsNoArc)
{
    const auto& c = GetParam();
    Knob knob (c);
    const juce::Point<float> centre ((float) c.size / 2.0f, (float) c.size / 2.0f);
    const auto radius = arcRadius (c);

    knob.slider.setValue (0.9, juce::dontSendNotification);
    knob.slider.setEnabled (false);
    const auto image = guitest::snapshot (knob.slider, 4.0f);
    const auto to = valueAngle (c, 0.9f);
    // For example, unipolar 0.9 gives to = 2.64 pi, so the midpoint probed is 1.92 pi.
    const auto middle = ((c.bipolar ? top : startAngle) + to) / 2.0f;

    // Wherever the arc would run, a disabled knob must not show its colour.
    EXPECT_GT (guitest::colourDistance (pixelAt (image, polar (centre, radius, middle), 4.0f), c.expectedColour), 60);

    const auto dot = pixelAt (image, polar (centre, radius, to), 4.0f);

    if (c.dotWhenDisabled)
    {
        EXPECT_TRUE (looksLike (dot, c.expectedColour));
    }
    else
        EXPECT_GT (guitest::colourDistance (dot, c.expectedColour), 60);
}

namespace
{
// The 1x picture as a context painting at this scale shows it: enlarged.
juce::Image enlarged (const juce::Image& picture, float scale)
{
    // The size is rounded to whole pixels and the image starts cleared. The scale transform makes
    // the 1x picture fill it by resampling, which gives the blurry baseline the sharpness checks
    // compare against.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) picture.getWidth() * scale),
                       juce::roundToInt ((float) picture.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.drawImageAt (picture, 0, 0);
    return image;
}
} // namespace

TEST_P (GuiKnobLookAndFeel, ContextsPaintingAboveOneGetTheDoubleResolutionPicture)
{
    const auto& c = GetParam();
    Knob knob (c);
    knob.slider.setEnabled (false); // the picture alone, apart from what maskRadius covers
    // Value 0, so the unipolar dot sits at the range start.
    knob.slider.setValue (0.0, juce::dontSendNotification);

    const auto picture = decode (c.image, c.imageSize);
    const auto picture2x = decode (c.image2x, c.image2xSize);
    ASSERT_TRUE (picture.isValid() && picture2x.isValid());

    // Painted at 1: the 1x picture, whatever the display says.
    for (const auto display : { 1.0f, 2.0f })
    {
        const guitest::ScopedDisplayScale scaled (display);
        // The default snapshot scale is compared with the 1x picture. The display scale set here
        // must not change the result.
        EXPECT_LT (meanDifferenceOutside (guitest::snapshot (knob.slider), picture, c.maskRadius, 1.0f), 1.0);
    }

    // Painted at 1.25 or 2 (a host's content scale, a scaled display, a
    // scaled snapshot): the @2x picture at half scale, sharper than the 1x one enlarged.
    const auto upscaled = enlarged (picture, 2.0f);

    for (const auto scale : { 1.25f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const auto image = guitest::snapshot (knob.slider, scale);
        // At scale 2 the @2x picture matches pixel for pixel. At 1.25 it is resized to the
        // snapshot, for example 75 by 75 for a 60 knob, and the tolerance is looser because of
        // resampling.
        const auto reference = scale == 2.0f ? picture2x : picture2x.rescaled (image.getWidth(), image.getHeight());
        EXPECT_LT (meanDifferenceOutside (image, reference, c.maskRadius, scale), scale == 2.0f ? 1.0 : 4.0);
    }

    const auto sharp = guitest::snapshot (knob.slider, 2.0f);
    // The snapshot at 2 must be closer to the @2x picture than the enlarged 1x picture is.
    EXPECT_LT (meanDifferenceOutside (sharp, picture2x, c.maskRadius, 2.0f),
               meanDifferenceOutside (upscaled, picture2x, c.maskRadius, 2.0f));
}

// Each test is named after its case, so the case names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P (Family, GuiKnobLookAndFeel, ::testing::ValuesIn (knobCases()),
                          [] (const ::testing::TestParamInfo<KnobCase>& i) { return std::string (i.param.name); });

//==============================================================================
TEST (GuiModulationArc, StartsAtTheValueAndStopsAtTheRangeEnds)
{
    struct Case
    {
        float position;
        // The fed value is a fraction of full modulation, and it may be negative.
        float modulationInput; // fed until the smoothed value settles
        // A negative litAngle turns the lit check off; see the no-modulation case.
        float litAngle;        // on the arc
        float darkAngle;       // off the arc
    };

    // value 0.5 sits at the top (2 pi); full modulation spans the whole range
    const Case cases[] {
        { 0.5f, 0.25f, top + 0.2f * pi, top - 0.2f * pi },
        { 0.5f, -0.25f, top - 0.2f * pi, top + 0.2f * pi },
        { 0.9f, 1.0f, 2.72f * pi, 2.9f * pi },  // clamped at 2.8 pi
        { 0.9f, -1.0f, 1.3f * pi, 1.1f * pi },  // runs back to 1.2 pi and stops
        { 0.5f, 0.0f, -1.0f, top + 0.1f * pi }, // no modulation, no arc
    };

    // The clamped case: value 0.9 sits at 2.64 pi, and full modulation would run far past 2.8 pi.
    // 2.72 pi must be lit and 2.9 pi dark.
    SliderWithModLookAndFeel lookAndFeel;
    ParameterSlider slider;
    slider.setSize (60, 60);
    slider.setLookAndFeel (&lookAndFeel);
    const juce::Point<float> centre (30.0f, 30.0f);
    // About 8.09 logical pixels, the radius at which the modulation ring is probed.
    const auto ringRadius = 40.0f / 4.4f - 1.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.modulationInput);
        slider.setValue (c.position, juce::dontSendNotification);

        // The same input is fed repeatedly; one call would leave the smoothed value only part of
        // the way there.
        for (int i = 0; i < 80; ++i)
            slider.setModulation (c.modulationInput);

        const auto image = guitest::snapshot (slider, 4.0f);

        if (c.litAngle > 0.0f)
        {
            const auto lit = pixelAt (image, polar (centre, ringRadius, c.litAngle), 4.0f);
            EXPECT_GT (lit.getAlpha(), 200);
            // The alpha is checked on its own line above. Alpha is forced to 255 here so only the
            // colour itself is compared.
            EXPECT_TRUE (looksLike (lit.withAlpha ((juce::uint8) 255), colourOrange));
        }

        // Off the arc the ring is expected to be nearly transparent, not just a different colour.
        EXPECT_LT (pixelAt (image, polar (centre, ringRadius, c.darkAngle), 4.0f).getAlpha(), 30);
    }

    // a disabled knob shows no modulation
    slider.setValue (0.5, juce::dontSendNotification);
    slider.setEnabled (false);
    EXPECT_LT (pixelAt (guitest::snapshot (slider, 4.0f), polar (centre, ringRadius, top + 0.2f * pi), 4.0f).getAlpha(),
               30);
    // Detaches the look-and-feel before the locals are destroyed.
    slider.setLookAndFeel (nullptr);
}

//==============================================================================
namespace
{
// model, bypass and x2 are parameter values of 0 or 1. colour and face are what the main knob must
// show for them. In the table a bypassed transistor stays cyan with the bypass face even with x2
// on, while a tube ignores bypass.
struct MainKnobState
{
    const char* name;
    float model;
    float bypass;
    float x2;
    juce::Colour colour;
    const char* face;
    int faceSize;
};

void PrintTo (const MainKnobState& s, std::ostream* os)
{
    *os << s.name;
}

std::vector<MainKnobState> mainKnobStates()
{
    using namespace BinaryData;
    return {
        { "TransistorPlain", 0, 0, 0, colourCyan, mainKnob_png, mainKnob_pngSize },
        { "TransistorX2", 0, 0, 1, colourRed, mainKnobX2_png, mainKnobX2_pngSize },
        { "TransistorBypassed", 0, 1, 0, colourCyan, mainKnobDriveBypass_png, mainKnobDriveBypass_pngSize },
        { "TransistorBypassedX2", 0, 1, 1, colourCyan, mainKnobDriveBypass_png, mainKnobDriveBypass_pngSize },
        { "TubePlain", 1, 0, 0, colourCyan, mainKnob_png, mainKnob_pngSize },
        { "TubeX2", 1, 0, 1, colourRed, mainKnobX2_png, mainKnobX2_pngSize },
        { "TubeBypassed", 1, 1, 0, colourCyan, mainKnob_png, mainKnob_pngSize },
        { "TubeBypassedX2", 1, 1, 1, colourRed, mainKnobX2_png, mainKnobX2_pngSize },
    };
}

struct MainKnob
{
    // The slider is built from the host's parameters, so host must stay declared before slider to
    // exist when slider is constructed.
    MainKnob()
        : slider (host.drive, host.x2, host.bypassDrive, host.driveModel)
    {
        slider.setSize (240, 240);
        slider.setLookAndFeel (&lookAndFeel);
    }

    ~MainKnob() { slider.setLookAndFeel (nullptr); }

    // Sets the three switches and the drive through the host, then calls followParameter so the
    // slider is up to date before a snapshot.
    void set (const MainKnobState& s, float drive)
    {
        host.driveModel->setValueNotifyingHost (s.model);
        host.bypassDrive->setValueNotifyingHost (s.bypass);
        host.x2->setValueNotifyingHost (s.x2);
        host.drive->setValueNotifyingHost (drive);
        slider.followParameter();
    }

    guitest::ParameterHost host;
    MainKnobLookAndFeel lookAndFeel;
    ToggleParameterSlider slider;
};

// The middle third of the 240-pixel knob (80 to 160), scaled for larger snapshots: 160 to 320 at
// scale 2. Only the face picture shows there.
juce::Image centreOf (const juce::Image& image, float scale = 1.0f)
{
    const auto side = juce::roundToInt (80 * scale);
    const auto origin = juce::roundToInt (80 * scale);
    return image.getClippedImage ({ origin, origin, side, side }).createCopy();
}

// The centre of the 240 by 240 knob.
const juce::Point<float> knobCentre { 120.0f, 120.0f };
} // namespace

class GuiMainKnobLookAndFeel : public ::testing::TestWithParam<MainKnobState>
{
};

TEST_P (GuiMainKnobLookAndFeel, FaceAndColourFollowTheSwitches)
{
    const auto& s = GetParam();
    MainKnob knob;
    knob.set (s, 0.5f);

    for (int i = 0; i < 80; ++i)
        knob.slider.setModulation (0.25f);

    const auto image = guitest::snapshot (knob.slider);
    // A drive of 0.5 puts the value at the top, 2 pi.
    const auto value = top;

    // value arc (radius 83) from 1.2 pi to the value, dot at the value
    EXPECT_TRUE (looksLike (pixelAt (image, polar (knobCentre, 83.0f, 1.6f * pi)), s.colour));
    EXPECT_TRUE (looksLike (pixelAt (image, polar (knobCentre, 83.0f, value)), s.colour));
    EXPECT_GT (guitest::colourDistance (pixelAt (image, polar (knobCentre, 83.0f, value + 0.3f)), s.colour), 60);

    // modulation arc (radius 49) from the value on
    EXPECT_TRUE (looksLike (pixelAt (image, polar (knobCentre, 49.0f, value + 0.2f * pi)), s.colour));
    EXPECT_GT (guitest::colourDistance (pixelAt (image, polar (knobCentre, 49.0f, value - 0.2f * pi)), s.colour), 60);

    // the face: the centre of the picture shows untouched
    const auto expected = centreOf (decode (s.face, s.faceSize));
    EXPECT_LT (guitest::meanDifference (centreOf (image), expected), 1.0);

    using namespace BinaryData;
    // Every other face must differ clearly, so a wrong face choice cannot pass the check above.
    for (const auto& [data, size] :
         { std::pair { mainKnob_png, mainKnob_pngSize }, std::pair { mainKnobX2_png, mainKnobX2_pngSize },
           std::pair { mainKnobDriveBypass_png, mainKnobDriveBypass_pngSize } })
        if (data != s.face)
        {
            EXPECT_GT (guitest::meanDifference (centreOf (image), centreOf (decode (data, size))), 1.0);
        }
}

TEST_P (GuiMainKnobLookAndFeel, ContextsPaintingAboveOneGetTheDoubleResolutionFace)
{
    using namespace BinaryData;
    const auto& s = GetParam();
    // Maps the 1x face to its @2x counterpart by comparing pointers into BinaryData, not by
    // comparing contents.
    const char* face2x = s.face == mainKnob_png     ? mainKnob2x_png
                         : s.face == mainKnobX2_png ? mainKnobX22x_png
                                                    : mainKnobDriveBypass2x_png;
    const int face2xSize = s.face == mainKnob_png     ? mainKnob2x_pngSize
                           : s.face == mainKnobX2_png ? mainKnobX22x_pngSize
                                                      : mainKnobDriveBypass2x_pngSize;
    MainKnob knob;
    knob.set (s, 0.5f);
    const auto expected = centreOf (decode (face2x, face2xSize), 2.0f);
    const auto upscaled = centreOf (enlarged (decode (s.face, s.faceSize), 2.0f), 2.0f);

    // The display's scale plays no part: a context painting at 2 gets the @2x face.
    const auto sharp = centreOf (guitest::snapshot (knob.slider, 2.0f), 2.0f);
    EXPECT_LT (guitest::meanDifference (sharp, expected), 1.0);
    EXPECT_LT (guitest::meanDifference (sharp, expected), guitest::meanDifference (upscaled, expected));
}

INSTANTIATE_TEST_SUITE_P (States, GuiMainKnobLookAndFeel, ::testing::ValuesIn (mainKnobStates()),
                          [] (const ::testing::TestParamInfo<MainKnobState>& i) { return std::string (i.param.name); });

TEST (GuiMainKnob, DisabledKnobShowsTheDotOnly)
{
    MainKnob knob;
    // Entry 1 is TransistorX2, whose colour is red.
    knob.set (mainKnobStates()[1], 0.5f); // x2: red
    for (int i = 0; i < 80; ++i)
        knob.slider.setModulation (0.25f);
    knob.slider.setEnabled (false);

    const auto image = guitest::snapshot (knob.slider);
    EXPECT_TRUE (looksLike (pixelAt (image, polar (knobCentre, 83.0f, top)), colourRed));
    // The value arc and the modulation arc must both be gone; only the dot at the top stays.
    EXPECT_GT (guitest::colourDistance (pixelAt (image, polar (knobCentre, 83.0f, 1.6f * pi)), colourRed), 60);
    EXPECT_GT (guitest::colourDistance (pixelAt (image, polar (knobCentre, 49.0f, top + 0.2f * pi)), colourRed), 60);
}

TEST (GuiMainKnob, MinimumDriveShowsTheDotAtTheStartAndTheFillColourIsIgnored)
{
    MainKnob knob;
    // Lime is set as the fill colour, yet the dot must be cyan.
    knob.lookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::lime);
    knob.set (mainKnobStates()[0], 0.0f);
    for (int i = 0; i < 80; ++i)
        knob.slider.setModulation (-0.5f);

    const auto image = guitest::snapshot (knob.slider);
    EXPECT_TRUE (looksLike (pixelAt (image, polar (knobCentre, 83.0f, startAngle)), colourCyan));
    EXPECT_GT (guitest::colourDistance (pixelAt (image, polar (knobCentre, 83.0f, startAngle + 0.3f)), colourCyan), 60);
    // negative modulation at the minimum has nowhere to go
    EXPECT_GT (guitest::colourDistance (pixelAt (image, polar (knobCentre, 49.0f, startAngle - 0.2f)), colourCyan), 60);
}

//==============================================================================
TEST (GuiAnveloraLookAndFeel, ModelSwitchThumbSitsAtOneOfTwoPlaces)
{
    guitest::ParameterHost host;
    AnveloraLookAndFeel lookAndFeel;
    // The driveModel parameter drives a two-position switch, 60 by 20 logical pixels.
    HorizontalParameterSlider modelSwitch (host.driveModel);
    modelSwitch.setSize (60, 20);
    modelSwitch.setLookAndFeel (&lookAndFeel);
    // The expected track colour where the thumb is not.
    const juce::Colour trackFill (0xff092a31);

    for (const auto value : { 0.0, 1.0 })
    {
        SCOPED_TRACE (value);
        modelSwitch.setValue (value, juce::dontSendNotification);
        const auto image = guitest::snapshot (modelSwitch, 4.0f);
        // The thumb centre is at x 20 for value 0 and at x 40 for value 1. The opposite spot and
        // the middle at x 30 must show the track.
        const juce::Point<float> thumb { value == 0.0 ? 20.0f : 40.0f, 10.0f };
        const juce::Point<float> otherEnd { value == 0.0 ? 40.0f : 20.0f, 10.0f };

        EXPECT_TRUE (looksLike (pixelAt (image, thumb, 4.0f), colourCyan));
        // A looser tolerance of 60 for the thumb's outer part, 7 pixels to the right.
        EXPECT_TRUE (looksLike (pixelAt (image, thumb.translated (7.0f, 0.0f), 4.0f), colourCyan, 60));
        EXPECT_TRUE (looksLike (pixelAt (image, otherEnd, 4.0f), trackFill));
        EXPECT_TRUE (looksLike (pixelAt (image, { 30.0f, 10.0f }, 4.0f), trackFill));
    }

    modelSwitch.setLookAndFeel (nullptr);
}

TEST (GuiAnveloraLookAndFeel, ButtonBackgroundIsTheSameInEveryState)
{
    AnveloraLookAndFeel main;
    SmallKnobLookAndFeel small;
    juce::TextButton button;
    button.setSize (40, 20);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::yellow);

    // Both look-and-feels, in all four hover and pressed combinations.
    for (auto* lookAndFeel : std::initializer_list<juce::LookAndFeel*> { &main, &small })
        for (const auto over : { false, true })
            for (const auto down : { false, true })
            {
                juce::Image image (juce::Image::ARGB, 40, 20, true);
                juce::Graphics g (image);
                // The button's own yellow colour is passed in, and it must not show.
                lookAndFeel->drawButtonBackground (g, button, juce::Colours::yellow, over, down);
                EXPECT_EQ (juce::Colour (0xff343434), image.getPixelAt (20, 10));
                // A pixel near the left edge as well as the centre, so the fill reaches the sides.
                EXPECT_EQ (juce::Colour (0xff343434), image.getPixelAt (1, 10));
            }
}

TEST (GuiAnveloraLookAndFeel, EveryFontGetsTheEmbeddedFace)
{
    AnveloraLookAndFeel lookAndFeel;
    // Asking for a font named "Avenir Next Condensed" must give the typeface named Roboto
    // Condensed.
    const auto plain = lookAndFeel.getTypefaceForFont (juce::Font ("Avenir Next Condensed", 19.0f, juce::Font::plain));
    ASSERT_NE (nullptr, plain);
    EXPECT_EQ (juce::String ("Roboto Condensed"), plain->getName());

    // Bold, italic and the default font all get the same typeface object, compared by pointer.
    for (const auto& font : { juce::Font ("Sans", 12.0f, juce::Font::bold),
                              juce::Font ("Serif", 30.0f, juce::Font::italic), juce::Font (10.0f) })
        EXPECT_EQ (plain.get(), lookAndFeel.getTypefaceForFont (font).get());

    AnveloraLookAndFeel second;
    // A second instance returns the same object, so the typeface is shared across instances.
    EXPECT_EQ (plain.get(), second.getTypefaceForFont (juce::Font (14.0f)).get());
}
