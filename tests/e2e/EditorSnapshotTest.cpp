// Opens the bundle's editor in the test host, as a DAW opens it in a window of
// its own, and checks what the X server shows.

#include "HostRunner.h"
#include "TestEnvironment.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

using anvelora::e2e::PrivateDisplay;
using anvelora::e2e::runHost;
using anvelora::e2e::workPath;

namespace
{
// Width and height from a PNG file's header chunk; 0, 0 when it is no PNG.
std::pair<int, int> pngSize (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const unsigned char signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    if (bytes.size() < 24 || ! std::equal (std::begin (signature), std::end (signature), bytes.begin())
        || std::string (bytes.begin() + 12, bytes.begin() + 16) != "IHDR")
        return { 0, 0 };

    auto be32 = [&] (size_t at)
    { return (int) ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]); };
    return { be32 (16), be32 (20) };
}
} // namespace

TEST (EditorInHost, OpensAtItsSizeAndShowsTheFinishedWindow)
{
    const PrivateDisplay display;
    if (! display.started())
        GTEST_SKIP() << "needs Xvfb";

    const auto png = workPath ("editor-snapshot.png");
    std::remove (png.c_str());

    const auto result = runHost ({ "--editor-snapshot", png }, display.displayName());
    ASSERT_EQ (0, result.exitCode) << result.output;

    const auto lines = result.linesStartingWith ("editor: ");
    ASSERT_EQ (1u, lines.size()) << result.output;

    int width = 0, height = 0, colours = 0;
    double dominant = 1.0;
    ASSERT_EQ (4, std::sscanf (lines[0].c_str(), "editor: %dx%d colours %d dominant %lf", &width, &height, &colours,
                               &dominant))
        << lines[0];

    EXPECT_EQ (836, width);
    EXPECT_EQ (450, height);
    EXPECT_EQ (std::make_pair (836, 450), pngSize (png));

    // Not blank: artwork, arcs and text give thousands of colours, and no
    // single colour covers nearly everything.
    EXPECT_GT (colours, 500);
    EXPECT_LT (dominant, 0.9);
}

namespace
{
// Mean difference (0..255 per channel) between the grabbed pixels and the
// opaque pixels of a picture placed at `origin` in the grab.
double differenceOverOpaquePixels (const juce::Image& grab, const juce::Image& picture, juce::Point<int> origin)
{
    double sum = 0.0;
    int count = 0;

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto p = picture.getPixelAt (x, y);

            if (p.getAlpha() != 255)
                continue;

            const auto g = grab.getPixelAt (origin.x + x, origin.y + y);
            sum += std::abs ((int) p.getRed() - (int) g.getRed()) + std::abs ((int) p.getGreen() - (int) g.getGreen())
                   + std::abs ((int) p.getBlue() - (int) g.getBlue());
            ++count;
        }

    return count > 0 ? sum / (3.0 * count) : 255.0;
}
} // namespace

// A HiDPI host asks the view for content scale 2 (VST3's content scale
// support). Inside the plug-in every display still reports scale 1, so only
// the scale the editor actually paints at can pick the @2x pictures.
TEST (EditorInHost, AtContentScale2DrawsTheDoubleResolutionPictures)
{
    const PrivateDisplay display;
    if (! display.started())
        GTEST_SKIP() << "needs Xvfb";

    const auto png = workPath ("editor-snapshot@2x.png");
    std::remove (png.c_str());

    // Transistor model, drive circuit in use, "x2" off: the drive-filter
    // knobs are disabled and show their face picture alone.
    const auto result = runHost ({ "--set", "Drive Model=0", "--set", "Bypass Drive Circuit=0", "--set", "x2=0",
                                   "--editor-snapshot", png, "--editor-scale", "2" },
                                 display.displayName());
    ASSERT_EQ (0, result.exitCode) << result.output;

    const auto lines = result.linesStartingWith ("editor: ");
    ASSERT_EQ (1u, lines.size()) << result.output;
    int width = 0, height = 0;
    ASSERT_EQ (2, std::sscanf (lines[0].c_str(), "editor: %dx%d", &width, &height)) << lines[0];
    EXPECT_EQ (1672, width);
    EXPECT_EQ (900, height);

    const auto grab = juce::ImageFileFormat::loadFrom (juce::File (png));
    ASSERT_TRUE (grab.isValid());

    // For review by eye.
    const auto review = anvelora::test::testOutputFolder ("review").getChildFile ("editor@2x.png");
    juce::File (png).copyFileTo (review);

    const auto resources = juce::File (ANVELORA_SOURCE_DIR).getChildFile ("Resources");
    const auto face = juce::ImageFileFormat::loadFrom (resources.getChildFile ("knobBackgroundSmall.png"));
    const auto face2x = juce::ImageFileFormat::loadFrom (resources.getChildFile ("knobBackgroundSmall@2x.png"));
    ASSERT_TRUE (face.isValid() && face2x.isValid());

    // What the 1x picture looks like painted at scale 2: enlarged.
    juce::Image enlarged (juce::Image::ARGB, face2x.getWidth(), face2x.getHeight(), true);
    {
        juce::Graphics g (enlarged);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.drawImageAt (face, 0, 0);
    }

    // The drive filter's cutoff, resonance and mix knobs at (244, 58), (318, 53), (270, 123).
    for (const auto knob : { juce::Point<int> { 244, 58 }, { 318, 53 }, { 270, 123 } })
    {
        const auto at = knob * 2;
        ASSERT_LE (at.x + face2x.getWidth(), grab.getWidth());
        const auto sharp = differenceOverOpaquePixels (grab, face2x, at);
        const auto soft = differenceOverOpaquePixels (enlarged, face2x, {});
        EXPECT_LT (sharp, 0.5) << knob.toString();
        EXPECT_LT (sharp, soft / 2.0) << knob.toString();
    }
}
