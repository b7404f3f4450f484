// The embedded resource set: names, order, bytes, lookup, and the form and
// colours of the artwork.

#include "GuiTestSupport.h"

#include <BinaryData.h>

#include <cstring>

namespace
{
// Checks that the embedded resource set matches the files in the Resources folder, and that each
// picture, icon and font has the expected form. One static table lists every resource in the order
// the generated name lists must follow: its generated name, original filename, data pointer, size
// and expected pixel side. Most tests walk that table; the rest name resources directly. Helpers
// decode images through JUCE, split a PNG into its chunks for header checks, and reproduce the
// 31-based string hash so that a test can build two names that collide.
struct ResourceRow
{
    const char* name;
    // Filename inside the Resources folder; the content test loads this file, and the name-table
    // test compares it with originalFilenames.
    const char* file;
    // Points at the generated array; the content test reads one byte past size there, and that
    // byte must be zero.
    const char* data;
    // Byte count of the source file, not counting the trailing zero byte.
    int size;
    // The PNG test checks the IHDR width and height against this, and the double-resolution test
    // requires each @2x row to hold exactly twice its 1x row's value, e.g. 240 and 480.
    int pixels; // PNG: width and height; SVG: view box side (width for the arrows); 0 otherwise
};

// Built once on first call and returned by reference, so all tests share one vector. Row i must
// describe namedResourceList[i], so a new resource needs a row at the position the generated lists
// give it.
const std::vector<ResourceRow>& resourceTable()
{
    using namespace BinaryData;
    static const std::vector<ResourceRow> rows {
        { "Layout_xml", "Layout.xml", Layout_xml, Layout_xmlSize, 0 },
        { "switchHandle_png", "switchHandle.png", switchHandle_png, switchHandle_pngSize, 25 },
        { "switchHandle2x_png", "switchHandle@2x.png", switchHandle2x_png, switchHandle2x_pngSize, 50 },
        { "transistorActive_png", "transistorActive.png", transistorActive_png, transistorActive_pngSize, 25 },
        { "transistorActive2x_png", "transistorActive@2x.png", transistorActive2x_png, transistorActive2x_pngSize, 50 },
        { "transistorInactive_png", "transistorInactive.png", transistorInactive_png, transistorInactive_pngSize, 25 },
        { "transistorInactive2x_png", "transistorInactive@2x.png", transistorInactive2x_png,
          transistorInactive2x_pngSize, 50 },
        { "tubeActive_png", "tubeActive.png", tubeActive_png, tubeActive_pngSize, 26 },
        { "tubeActive2x_png", "tubeActive@2x.png", tubeActive2x_png, tubeActive2x_pngSize, 52 },
        { "tubeInactive_png", "tubeInactive.png", tubeInactive_png, tubeInactive_pngSize, 26 },
        { "tubeInactive2x_png", "tubeInactive@2x.png", tubeInactive2x_png, tubeInactive2x_pngSize, 52 },
        { "sidechainIcon_svg", "sidechainIcon.svg", sidechainIcon_svg, sidechainIcon_svgSize, 20 },
        { "mainKnob_png", "mainKnob.png", mainKnob_png, mainKnob_pngSize, 240 },
        { "mainKnob2x_png", "mainKnob@2x.png", mainKnob2x_png, mainKnob2x_pngSize, 480 },
        { "mainKnobX2_png", "mainKnobX2.png", mainKnobX2_png, mainKnobX2_pngSize, 240 },
        { "mainKnobX22x_png", "mainKnobX2@2x.png", mainKnobX22x_png, mainKnobX22x_pngSize, 480 },
        { "mainKnobDriveBypass_png", "mainKnobDriveBypass.png", mainKnobDriveBypass_png, mainKnobDriveBypass_pngSize,
          240 },
        { "mainKnobDriveBypass2x_png", "mainKnobDriveBypass@2x.png", mainKnobDriveBypass2x_png,
          mainKnobDriveBypass2x_pngSize, 480 },
        { "knobBackgroundSmall_png", "knobBackgroundSmall.png", knobBackgroundSmall_png, knobBackgroundSmall_pngSize,
          44 },
        { "knobBackgroundSmall2x_png", "knobBackgroundSmall@2x.png", knobBackgroundSmall2x_png,
          knobBackgroundSmall2x_pngSize, 88 },
        { "knobBackground_png", "knobBackground.png", knobBackground_png, knobBackground_pngSize, 60 },
        { "knobBackground2x_png", "knobBackground@2x.png", knobBackground2x_png, knobBackground2x_pngSize, 120 },
        { "settingsIcon_svg", "settingsIcon.svg", settingsIcon_svg, settingsIcon_svgSize, 22 },
        { "prevArrow_svg", "prevArrow.svg", prevArrow_svg, prevArrow_svgSize, 8 },
        { "nextArrow_svg", "nextArrow.svg", nextArrow_svg, nextArrow_svgSize, 8 },
        { "AvenirNextCondensedRegular_ttf", "AvenirNextCondensed-Regular.ttf", AvenirNextCondensedRegular_ttf,
          AvenirNextCondensedRegular_ttfSize, 0 },
    };
    return rows;
}

// Source folder the resources are embedded from, found through the ANVELORA_SOURCE_DIR macro
// defined when compiling.
juce::File resourceFolder()
{
    return juce::File (ANVELORA_SOURCE_DIR).getChildFile ("Resources");
}

// JUCE picks the image format from the bytes themselves, not from a filename.
juce::Image decode (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// Decides by filename only and is case-sensitive, so a file ending in .PNG would be skipped by the
// PNG tests.
bool isPng (const juce::String& file)
{
    return file.endsWith (".png");
}

// One PNG chunk: its four-letter type and its data, without the length field or the CRC.
struct PngChunk
{
    juce::String type;
    juce::MemoryBlock payload;
};

// Walks the chunk list from offset 8, just past the PNG signature. Each chunk is a 4-byte
// big-endian length, a 4-byte type, the payload and a 4-byte CRC, hence the step of 12 plus
// length; IHDR carries 13 bytes, so the chunk after it starts at 8 + 25 = 33. The loop stops once
// fewer than 12 bytes remain, and CRCs are not checked.
std::vector<PngChunk> readChunks (const char* data, int size)
{
    std::vector<PngChunk> chunks;
    const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
    int pos = 8;

    while (pos + 12 <= size)
    {
        const auto length = (int) juce::ByteOrder::bigEndianInt (bytes + pos);
        PngChunk chunk;
        // The type is four ASCII letters, and the case of the first one marks the chunk as
        // ancillary, which the PNG test relies on.
        chunk.type = juce::String (juce::CharPointer_ASCII (reinterpret_cast<const char*> (bytes + pos + 4)), 4);
        chunk.payload.append (bytes + pos + 8, (size_t) length);
        chunks.push_back (chunk);
        pos += 12 + length;
    }

    return chunks;
}

// Computes h = 31 * h + c in unsigned 32-bit arithmetic, so overflow wraps instead of being
// undefined, and casts back to int at the end. Each char goes through signed char first, so bytes
// above 127 count as negative values. Example: "ab" gives 31 * 97 + 98 = 3105.
int javaStyleHash (const char* text)
{
    juce::uint32 h = 0;

    for (auto* c = text; *c != 0; ++c)
        h = 31u * h + (juce::uint32) (juce::int32) (signed char) *c;

    return (int) h;
}
} // namespace

// The generated namedResourceList and originalFilenames arrays must list resources in exactly the
// table's order. The count check is fatal, so the loop never indexes past either array.
TEST (GuiResources, NameTablesFollowTheResourceOrder)
{
    const auto& rows = resourceTable();
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) rows.size());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE (rows[i].file);
        EXPECT_STREQ (BinaryData::namedResourceList[i], rows[i].name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], rows[i].file);
    }
}

// Every embedded resource must equal its source file byte for byte and carry a zero after its last
// byte. That zero lets text resources be read as C strings, as the SVG test does with juce::String
// (c.data).
TEST (GuiResources, EachResourceIsItsFileUnchangedFollowedByAZeroByte)
{
    for (const auto& row : resourceTable())
    {
        SCOPED_TRACE (row.file);
        juce::MemoryBlock file;
        ASSERT_TRUE (resourceFolder().getChildFile (row.file).loadFileAsData (file));
        // Fatal, so that memcmp never reads past the shorter buffer.
        ASSERT_EQ ((size_t) row.size, file.getSize());
        EXPECT_EQ (0, std::memcmp (file.getData(), row.data, file.getSize()));
        EXPECT_EQ (0, row.data[row.size]);

        // Starting at -1 shows that the lookup writes the size rather than leaving it untouched.
        int size = -1;
        EXPECT_EQ (row.data, BinaryData::getNamedResource (row.name, size));
        EXPECT_EQ (row.size, size);
    }
}

// Lookup by name matches on the hash alone. A different string with the same hash returns the same
// resource, while names with other hashes, including null and empty, return nullptr and set size
// to 0.
TEST (GuiResources, LookupHashesTheNameAndNeverComparesIt)
{
    EXPECT_EQ (-1959513694, javaStyleHash ("Layout_xml"));

    int size = -1;
    EXPECT_EQ (BinaryData::Layout_xml, BinaryData::getNamedResource ("Layout_xml", size));
    EXPECT_EQ (BinaryData::Layout_xmlSize, size);

    // 'x','m' -> 'y','N' keeps 31 * a + b, so the hash is the same
    ASSERT_EQ (javaStyleHash ("Layout_xml"), javaStyleHash ("Layout_yNl"));
    size = -1;
    // Worked out: 31 * 'x' + 'm' = 31 * 120 + 109 = 3829, and 31 * 'y' + 'N' = 31 * 121 + 78 =
    // 3829.
    EXPECT_EQ (BinaryData::Layout_xml, BinaryData::getNamedResource ("Layout_yNl", size));

    // Size is reset to -1 before each miss, so the 0 seen afterwards must come from the lookup.
    // 'Layout.xml' is the original filename and 'layout_xml' differs only in case; neither is
    // accepted.
    for (const char* miss : { (const char*) nullptr, "", "Layout.xml", "layout_xml" })
    {
        size = -1;
        EXPECT_EQ (nullptr, BinaryData::getNamedResource (miss, size));
        EXPECT_EQ (0, size);
    }
}

// Maps a generated resource name to its original filename. Passing a filename instead of a
// resource name yields nullptr.
TEST (GuiResources, OriginalFilenameLookup)
{
    EXPECT_STREQ ("Layout.xml", BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[0]));
    EXPECT_STREQ ("mainKnobX2@2x.png", BinaryData::getNamedResourceOriginalFilename ("mainKnobX22x_png"));
    EXPECT_EQ (nullptr, BinaryData::getNamedResourceOriginalFilename ("Layout.xml"));

    // JUCE's generator compares the text, not the address: a copy is found too.
    const std::string copy = "Layout_xml";
    EXPECT_STREQ ("Layout.xml", BinaryData::getNamedResourceOriginalFilename (copy.c_str()));
}

// For each PNG the test checks the signature, then IHDR first and IEND last. It requires at least
// four chunks, which leaves room for one more beside IHDR, sRGB and IEND. Finally the picture must
// decode at the expected square size.
TEST (GuiResources, PngFilesAreEightBitRgbaWithOnlyAnSrgbChunk)
{
    for (const auto& row : resourceTable())
    {
        if (! isPng (row.file))
            continue;

        SCOPED_TRACE (row.file);
        // The fixed eight-byte PNG signature; readChunks depends on it to start at offset 8.
        ASSERT_EQ (0, std::memcmp (row.data, "\x89PNG\r\n\x1a\n", 8));

        const auto chunks = readChunks (row.data, row.size);
        ASSERT_GE (chunks.size(), 4u);
        ASSERT_EQ (juce::String ("IHDR"), chunks.front().type);
        EXPECT_EQ (juce::String ("IEND"), chunks.back().type);

        // IHDR payload: width in bytes 0-3 and height in bytes 4-7, both big-endian, then bit
        // depth, colour type, compression, filter and interlace method in bytes 8 to 12.
        const auto* ihdr = static_cast<const juce::uint8*> (chunks.front().payload.getData());
        EXPECT_EQ ((juce::uint32) row.pixels, juce::ByteOrder::bigEndianInt (ihdr));
        EXPECT_EQ ((juce::uint32) row.pixels, juce::ByteOrder::bigEndianInt (ihdr + 4));
        EXPECT_EQ (8, ihdr[8]);  // bit depth
        EXPECT_EQ (6, ihdr[9]);  // RGBA
        EXPECT_EQ (0, ihdr[12]); // not interlaced

        int srgb = 0;

        // PNG marks a chunk ancillary with a lowercase first letter. sRGB is ancillary too, so it
        // is counted apart, and any other ancillary chunk fails the test.
        for (const auto& chunk : chunks)
        {
            const auto ancillary = juce::CharacterFunctions::isLowerCase (chunk.type[0]);

            if (chunk.type == "sRGB")
                ++srgb;
            else
                EXPECT_FALSE (ancillary) << "ancillary chunk " << chunk.type;
        }

        EXPECT_EQ (1, srgb);

        // Decoding confirms that JUCE reads the same dimensions the header states.
        const auto image = decode (row.data, row.size);
        EXPECT_EQ (row.pixels, image.getWidth());
        EXPECT_EQ (row.pixels, image.getHeight());
    }
}

// Each 1x PNG must look like its @2x partner scaled down by half. The partner's filename is the 1x
// name with .png replaced by @2x.png. mainKnobX2.png is not taken for a 2x file, because it lacks
// '@2x'.
TEST (GuiResources, DoubleResolutionPicturesAreTheSameDrawings)
{
    const auto& rows = resourceTable();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (! isPng (rows[i].file) || juce::String (rows[i].file).contains ("@2x"))
            continue;

        const auto& big =
            *std::find_if (rows.begin(), rows.end(),
                           [&] (const ResourceRow& r) {
                               return juce::String (r.file) == juce::String (rows[i].file).replace (".png", "@2x.png");
                           });
        SCOPED_TRACE (rows[i].file);
        // Fatal, since the 2x2 sampling below reads large at 2 * x + 1, which needs exactly double
        // the size.
        ASSERT_EQ (rows[i].pixels * 2, big.pixels);

        // Box-filter the @2x picture down and compare it with the 1x one.
        const auto small = decode (rows[i].data, rows[i].size);
        const auto large = decode (big.data, big.size);
        juce::Image reduced (juce::Image::ARGB, small.getWidth(), small.getHeight(), true);

        for (int y = 0; y < small.getHeight(); ++y)
            for (int x = 0; x < small.getWidth(); ++x)
            {
                // Colours are summed weighted by alpha and then divided by the alpha total, so
                // fully transparent pixels add no colour to edges. Alpha itself is the plain mean
                // of the four pixels.
                float r = 0, g = 0, b = 0, a = 0;

                for (int k = 0; k < 4; ++k)
                {
                    // k runs over the 2x2 block: its low bit picks the column and its high bit the
                    // row, so k = 0..3 gives (0,0), (1,0), (0,1), (1,1).
                    const auto p = large.getPixelAt (2 * x + (k & 1), 2 * y + (k >> 1));
                    a += p.getFloatAlpha();
                    r += p.getFloatRed() * p.getFloatAlpha();
                    g += p.getFloatGreen() * p.getFloatAlpha();
                    b += p.getFloatBlue() * p.getFloatAlpha();
                }

                // A block with no alpha at all stays as the cleared, transparent pixel the image
                // was created with, which also avoids dividing by zero.
                if (a > 0)
                    reduced.setPixelAt (x, y, juce::Colour::fromFloatRGBA (r / a, g / a, b / a, a / 4));
            }

        // The difference is averaged over the whole picture, so a few edge pixels may differ more
        // as long as the mean stays under 4.
        EXPECT_LT (guitest::meanDifference (small, reduced), 4.0);
    }
}

// Each knob background must be clear at its centre and at three corners, and must show the ring
// colour at four points around the ring. Points are given in 1x coordinates along with the
// picture's scale.
TEST (GuiResources, KnobBackgroundsAreRingsWithTransparentCentreAndCorners)
{
    struct Case
    {
        const char* data;
        int size;
        float ringRadius; // where the value arcs run, in 1x pixels
    };

    using namespace BinaryData;
    const Case cases[] { { knobBackground_png, knobBackground_pngSize, 21.5f },
                         { knobBackground2x_png, knobBackground2x_pngSize, 21.5f },
                         { knobBackgroundSmall_png, knobBackgroundSmall_pngSize, 15.0f },
                         { knobBackgroundSmall2x_png, knobBackgroundSmall2x_pngSize, 15.0f } };

    for (const auto& c : cases)
    {
        const auto image = decode (c.data, c.size);
        const auto w = image.getWidth();
        // The @2x backgrounds are recognised by width: 120 and 88 are twice the 60 and 44 listed
        // in the table.
        const auto scale = (w == 120 || w == 88) ? 2.0f : 1.0f;
        // Centre in 1x units: for the 120-pixel picture, 120 / (2 * 2) = 30, the same point as 60
        // / 2 in the 1x picture.
        const juce::Point<float> centre { (float) w / (2 * scale), (float) w / (2 * scale) };
        SCOPED_TRACE (w);

        EXPECT_EQ (0, guitest::pixelAt (image, centre, scale).getAlpha());
        EXPECT_EQ (0, image.getPixelAt (0, 0).getAlpha());
        EXPECT_EQ (0, image.getPixelAt (w - 1, w - 1).getAlpha());
        EXPECT_EQ (0, image.getPixelAt (w - 1, 0).getAlpha());

        // Angles in radians close to 0, a quarter, a half and three quarters of a turn, so the
        // ring is checked on four sides.
        for (const auto angle : { 0.0f, 1.6f, 3.2f, 4.7f })
            EXPECT_TRUE (
                guitest::looksLike (guitest::pixelAt (image, guitest::polar (centre, c.ringRadius, angle), scale),
                                    juce::Colour (0xff164550), 12));
    }
}

// Lit model pictures need more than 20 opaque pixels near the light blue. Unlit ones need none of
// it, and more than 20 near the other given colour.
TEST (GuiResources, DriveModelSymbolsAreLitInLightBlueAndDarkWhenUnlit)
{
    using namespace BinaryData;
    const juce::Colour lightBlue (0xff7fb9d0);

    const std::pair<const char*, int> lit[] { { transistorActive_png, transistorActive_pngSize },
                                              { transistorActive2x_png, transistorActive2x_pngSize },
                                              { tubeActive_png, tubeActive_pngSize },
                                              { tubeActive2x_png, tubeActive2x_pngSize } };
    const std::pair<const char*, int> unlit[] { { transistorInactive_png, transistorInactive_pngSize },
                                                { transistorInactive2x_png, transistorInactive2x_pngSize },
                                                { tubeInactive_png, tubeInactive_pngSize },
                                                { tubeInactive2x_png, tubeInactive2x_pngSize } };

    // Counts pixels that are nearly opaque (alpha above 240) and within colour distance 20 of the
    // target, so soft antialiased edges are not counted.
    auto countNear = [] (const juce::Image& image, juce::Colour colour)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 240
                    && guitest::colourDistance (image.getPixelAt (x, y), colour) < 20)
                    ++n;
        return n;
    };

    for (const auto& [data, size] : lit)
        EXPECT_GT (countNear (decode (data, size), lightBlue), 20);

    for (const auto& [data, size] : unlit)
    {
        const auto image = decode (data, size);
        EXPECT_EQ (0, countNear (image, lightBlue));
        EXPECT_GT (countNear (image, juce::Colour (0xff23505e)), 20);
    }
}

// The three 240-pixel main knob faces are told apart by the colours in a 50-pixel square at their
// centre and by one pixel 77 above the centre. All three share transparent corners.
TEST (GuiResources, MainKnobFacesDifferByTheirEmblemAndGlow)
{
    using namespace BinaryData;
    const auto plain = decode (mainKnob_png, mainKnob_pngSize);
    const auto x2 = decode (mainKnobX2_png, mainKnobX2_pngSize);
    const auto bypass = decode (mainKnobDriveBypass_png, mainKnobDriveBypass_pngSize);

    // Returns the smallest colour distance to the target anywhere in the area, so a lower number
    // means a closer match. 255 is the starting value.
    auto strongest = [] (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int best = 255;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = juce::jmin (best, guitest::colourDistance (image.getPixelAt (x, y), colour));
        return best;
    };

    // Covers x and y from 95 to 144, a square centred on the picture's centre at 120.
    const auto emblem = juce::Rectangle<int> (95, 95, 50, 50);
    EXPECT_LT (strongest (plain, emblem, juce::Colour (0xff7fb9d0)), 16);
    EXPECT_LT (strongest (x2, emblem, juce::Colour (0xffff314e)), 16);
    EXPECT_GT (strongest (bypass, emblem, juce::Colour (0xff7fb9d0)), 40);

    // the red glow around the disc
    EXPECT_GT (x2.getPixelAt (120, 120 - 77).getRed(), 150);
    // Pixel (120, 43) lies straight above the centre; the X2 face must be strongly red there and
    // the plain face must not.
    EXPECT_LT (plain.getPixelAt (120, 120 - 77).getRed(), 80);

    // the knob is round: corners are transparent
    for (const auto* image : { &plain, &x2, &bypass })
        EXPECT_EQ (0, image->getPixelAt (2, 2).getAlpha());
}

// Each SVG must parse, have its exact viewBox string, contain each listed colour, and be turned
// into a Drawable by JUCE.
TEST (GuiResources, SvgIconsHaveTheirViewBoxesAndColours)
{
    struct Case
    {
        const char* data;
        int size;
        const char* viewBox;
        std::vector<const char*> colours;
    };

    using namespace BinaryData;
    const Case cases[] {
        { sidechainIcon_svg, sidechainIcon_svgSize, "0 0 20 20", { "#406676", "#0C353E" } },
        { settingsIcon_svg, settingsIcon_svgSize, "0 0 22 22", { "#406676" } },
        { prevArrow_svg, prevArrow_svgSize, "0 0 8 5", { "#FFFFFF" } },
        { nextArrow_svg, nextArrow_svgSize, "0 0 8 5", { "#FFFFFF" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.viewBox);
        // Parsed with an explicit byte count. The colour search below instead reads data as a C
        // string, relying on the trailing zero byte checked earlier.
        const auto xml = juce::parseXML (juce::String::fromUTF8 (c.data, c.size));
        ASSERT_NE (nullptr, xml);
        EXPECT_EQ (juce::String (c.viewBox), xml->getStringAttribute ("viewBox"));

        // The search ignores case, so the file may write these hex colours in either case.
        for (auto* colour : c.colours)
            EXPECT_TRUE (juce::String (c.data).containsIgnoreCase (colour)) << colour;

        EXPECT_NE (nullptr, juce::Drawable::createFromImageData (c.data, (size_t) c.size));
    }

    // the settings icon: three dots of radius 2, 8 pixels apart in a column
    const auto dots = juce::parseXML (juce::String::fromUTF8 (settingsIcon_svg, settingsIcon_svgSize));
    std::vector<double> ys;

    // Only circle elements directly under the root are visited, in document order. ys must
    // therefore come out in ascending order for the spacing checks below to pass.
    for (auto* circle : dots->getChildWithTagNameIterator ("circle"))
    {
        EXPECT_EQ (2.0, circle->getDoubleAttribute ("r"));
        EXPECT_EQ (11.0, circle->getDoubleAttribute ("cx"));
        ys.push_back (circle->getDoubleAttribute ("cy"));
    }

    // Fatal, so the indexed checks never read past the vector.
    ASSERT_EQ (3u, ys.size());
    EXPECT_EQ (8.0, ys[1] - ys[0]);
    EXPECT_EQ (8.0, ys[2] - ys[1]);
}

// The font is loaded from memory, and its embedded family and style names are checked; these need
// not match its filename. Its licence text must sit beside it in Resources.
TEST (GuiResources, FontIsACondensedRegularFace)
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::AvenirNextCondensedRegular_ttf,
                                                             (size_t) BinaryData::AvenirNextCondensedRegular_ttfSize);
    ASSERT_NE (nullptr, typeface);
    EXPECT_EQ (juce::String ("Roboto Condensed"), typeface->getName());
    EXPECT_EQ (juce::String ("Regular"), typeface->getStyle());

    // its licence travels with it
    EXPECT_TRUE (resourceFolder()
                     .getChildFile ("AvenirNextCondensed-Regular.LICENSE.txt")
                     .loadFileAsString()
                     .contains ("Apache License"));
}
