// Renders every control kind with its look-and-feel at several values into
// PNG files under the build folder (test-output/review/), at 1x and at 2x,
// so that the look can be reviewed by eye.

#include "GuiTestSupport.h"

#include "AnveloraLookAndFeel.h"
#include "CVNDisplay.h"
#include "Constants.h"
#include "KnobLookAndFeels.h"
#include "MainKnobLookAndFeel.h"
#include "ParameterButtons.h"
#include "ParameterSliders.h"
#include "TestEnvironment.h"

#include <BinaryData.h>

namespace
{
// A second set of parameters for the main knobs, one per state shown.
struct MainKnobParameters
{
    // Builds one large component that shows each control kind under its look-and-feel in several
    // states, then snapshots it to PNG at 1x and 2x. ControlSheet's constructor installs its main
    // look-and-feel as the default and adds, in turn: the main drive knob in four parameter
    // states, six rows of large knobs and three of small ones at five values plus a disabled copy,
    // the drive model switches with their pictures, buttons, icons and text displays. Each state
    // gets its own guitest::ParameterHost, held by unique_ptr so that it keeps one address as the
    // vectors grow. The test builds the sheet inside a ScopedDisplayScale, because picture
    // resolution is chosen at construction.
    guitest::ParameterHost host;
};

class ControlSheet : public juce::Component
{
public:
    // The default look-and-feel is set before any child exists, and the typeface cache is cleared
    // so that fonts are looked up again through it.
    ControlSheet()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&mainLookAndFeel);
        juce::Typeface::clearTypefaceCache();

        mainLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourOrange);
        boostLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourRed);
        bipolarLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourOrange);
        driveModLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourCyan);
        bipolarSmallLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourOrange);
        boostAmountLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourRed);
        mainKnobLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourCyan);

        // Must match the size the test expects, 1000 by 960 times the scale.
        setSize (1000, 960);
        addMainKnobs();

        const float values[] { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
        // The left column starts at y = 360, below the main knobs. Each 60-pixel row adds 94,
        // ending at 360 + 6 * 94 = 924.
        int y = 360;
        addKnobRow ("ROTARY  (VOLUME)", mainLookAndFeel, 60, values, y, 0.0f);
        addKnobRow ("ROTARY RED  (BOOST FREQ)", boostLookAndFeel, 60, values, y, 0.0f);
        addKnobRow ("BIPOLAR  (PUNCH, BODY)", bipolarLookAndFeel, 60, values, y, 0.0f);
        addKnobRow ("BIPOLAR CYAN  (GAIN MOD)", driveModLookAndFeel, 60, values, y, 0.0f);
        addKnobRow ("WITH MODULATION  (MORPH, BIAS, PF FREQ)", withModLookAndFeel, 60, values, y, 0.3f);
        addKnobRow ("BIPOLAR WITH MODULATION", biWithModLookAndFeel, 60, values, y, -0.3f);

        // The small rows restart at 360 in the right column at x = 520. Three rows of 44 + 34 = 78
        // leave y at 594, so switches and buttons start at 604.
        y = 360;
        addKnobRow ("SMALL  (SPEED, FILTER, FEED, MIX)", smallLookAndFeel, 44, values, y, 0.0f, 520);
        addKnobRow ("BIPOLAR SMALL  (MOD)", bipolarSmallLookAndFeel, 44, values, y, 0.0f, 520);
        addKnobRow ("BIPOLAR SMALL RED  (BOOST GAIN)", boostAmountLookAndFeel, 44, values, y, 0.0f, 520);

        addSwitchesAndButtons (y + 10);
    }

    // Children drop their look-and-feel and the global default is cleared while the look-and-feel
    // members still exist. The controls are declared after those members, so they are destroyed
    // first, and also before the parameter hosts they were built from.
    ~ControlSheet() override
    {
        for (auto* c : getChildren())
            c->setLookAndFeel (nullptr);

        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    // Draws the background, title, footer band, captions and pictures in that order; child
    // controls paint over all of it.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (colourDeepTeal);

        // Starts from the current font so that every caption uses the default typeface, changing
        // only kerning and height.
        auto font = g.getCurrentFont();
        font.setExtraKerningFactor (0.05f);

        g.setColour (colourSteel);
        g.setFont (font.withPointHeight (20.0f));
        g.drawText ("ANVELORA", 30, 14, 300, 28, juce::Justification::centredLeft);
        g.setFont (font.withPointHeight (12.0f));
        g.drawText ("CONTROL SHEET", 30, 40, 300, 18, juce::Justification::centredLeft);

        g.setColour (colourNightTeal);
        g.fillRect (0, getHeight() - 24, getWidth(), 24);
        g.setColour (colourSlate);
        g.drawText ("values left to right: 0  0.25  0.5  0.75  1  (last: disabled)", 30, getHeight() - 22, 600, 20,
                    juce::Justification::centredLeft);

        for (const auto& caption : captions)
        {
            g.setColour (caption.colour);
            g.setFont (font.withPointHeight (caption.height));
            g.drawText (caption.text, caption.area, caption.justification, true);
        }

        // Each picture is stretched into its 1x rectangle, so a 2x picture chosen under a 2x
        // display fills the same area with twice the pixels.
        for (const auto& [picture, at] : pictures)
            g.drawImageWithin (picture, at.getX(), at.getY(), at.getWidth(), at.getHeight(),
                               juce::RectanglePlacement::stretchToFit);
    }

    std::function<void()> beforeSnapshot;

private:
    // Captions are collected during construction and drawn by paint; they are not child
    // components.
    struct Caption
    {
        juce::String text;
        juce::Rectangle<int> area;
        juce::Colour colour;
        float height;
        juce::Justification justification;
    };

    void caption (const juce::String& text, juce::Rectangle<int> area, juce::Colour colour = colourLightBlue,
                  float height = 12.0f, juce::Justification justification = juce::Justification::centred)
    {
        captions.push_back ({ text, area, colour, height, justification });
    }

    void sectionTitle (const juce::String& text, int x, int y, int width)
    {
        caption (text, { x, y, width, 18 }, colourSteel, 12.0f, juce::Justification::centredLeft);
    }

    // Four knobs side by side, 245 pixels apart. Each reads its own set of parameters, so the
    // model, bypass and X2 values of one state do not leak into another.
    void addMainKnobs()
    {
        struct State
        {
            const char* name;
            float model, bypass, x2, drive, modulation;
            bool enabled;
        };

        const State states[] { { "TRANSISTOR", 0, 0, 0, 0.35f, 0.25f, true },
                               { "X2 ON", 0, 0, 1, 0.6f, -0.2f, true },
                               { "DRIVE CIRCUIT BYPASSED", 0, 1, 1, 0.8f, 0.1f, true },
                               { "DISABLED", 1, 0, 0, 0.5f, 0.0f, false } };

        sectionTitle ("MAIN DRIVE KNOB", 30, 68, 400);

        for (int i = 0; i < 4; ++i)
        {
            const auto& s = states[i];
            // emplace_back returns the new unique_ptr; the host it owns keeps its address when the
            // vector grows.
            auto& p = mainKnobParameters.emplace_back (std::make_unique<MainKnobParameters>())->host;
            p.driveModel->setValueNotifyingHost (s.model);
            p.bypassDrive->setValueNotifyingHost (s.bypass);
            p.x2->setValueNotifyingHost (s.x2);
            p.drive->setValueNotifyingHost (s.drive);

            auto knob = std::make_unique<ToggleParameterSlider> (p.drive, p.x2, p.bypassDrive, p.driveModel);
            knob->setLookAndFeel (&mainKnobLookAndFeel);
            knob->setBounds (10 + i * 245, 90, 240, 240);
            knob->setEnabled (s.enabled);
            for (int n = 0; n < 60; ++n)
                knob->setModulation (s.modulation);
            addAndMakeVisible (*knob);
            caption (s.name, { 10 + i * 245, 326, 240, 18 });
            controls.push_back (std::move (knob));
        }
    }

    // Adds six knobs: values 0 to 1 in quarter steps, then a sixth that repeats values[4] = 1 but
    // is disabled. The pitch is size + 16, e.g. 76 for 60-pixel knobs, so the sixth sits at x0 +
    // 380. y then advances by size + 34, so the next row clears this one and its title.
    void addKnobRow (const juce::String& title, juce::LookAndFeel& knobLookAndFeel, int size, const float (&values)[5],
                     int& y, float modulation, int x0 = 30)
    {
        sectionTitle (title, x0, y, 460);
        const auto pitch = size + 16;

        for (int i = 0; i < 6; ++i)
        {
            auto knob = std::make_unique<ParameterSlider>();
            knob->setLookAndFeel (&knobLookAndFeel);
            knob->setBounds (x0 + i * pitch, y + 20, size, size);
            knob->setValue (values[juce::jmin (i, 4)], juce::dontSendNotification);
            knob->setEnabled (i < 5);
            for (int n = 0; n < 60; ++n)
                knob->setModulation (modulation);
            addAndMakeVisible (*knob);
            controls.push_back (std::move (knob));
        }

        y += size + 34;
    }

    // Lays out four sections stacked from y, all at x = 520: switches, buttons 120 below them,
    // icons 84 below that, and displays 64 further down.
    void addSwitchesAndButtons (int y)
    {
        const int x0 = 520;
        sectionTitle ("DRIVE MODEL SWITCH", x0, y, 300);

        // One switch per model value, 0 and 1, each on its own parameters so that both positions
        // show at once.
        for (int i = 0; i < 2; ++i)
        {
            auto& p = switchParameters.emplace_back (std::make_unique<MainKnobParameters>())->host;
            p.driveModel->setValueNotifyingHost ((float) i);
            auto modelSwitch = std::make_unique<HorizontalParameterSlider> (p.driveModel);
            modelSwitch->setLookAndFeel (&mainLookAndFeel);
            const auto x = x0 + i * 180;
            modelSwitch->setBounds (x + 50, y + 48, 60, 20);
            addAndMakeVisible (*modelSwitch);
            controls.push_back (std::move (modelSwitch));

            // the model pictures as the editor places them around the switch
            using namespace BinaryData;
            addPicture (transistorInactive_png, transistorInactive_pngSize, transistorInactive2x_png,
                        transistorInactive2x_pngSize, { x + 33, y + 75, 25, 25 });
            addPicture (tubeInactive_png, tubeInactive_pngSize, tubeInactive2x_png, tubeInactive2x_pngSize,
                        { x + 105, y + 75, 26, 26 });

            // Both unlit pictures are added first and the lit one for the selected model after it.
            // Because paint draws pictures in order, the lit picture covers its unlit twin.
            if (i == 0)
                addPicture (transistorActive_png, transistorActive_pngSize, transistorActive2x_png,
                            transistorActive2x_pngSize, { x + 33, y + 75, 25, 25 });
            else
                addPicture (tubeActive_png, tubeActive_pngSize, tubeActive2x_png, tubeActive2x_pngSize,
                            { x + 105, y + 75, 26, 26 });

            caption (i == 0 ? "TRANSISTOR" : "TUBE", { x + 20, y + 22, 120, 18 });
        }

        y += 120;
        sectionTitle ("BUTTONS", x0, y, 300);
        const char* names[] { "OFF", "ON", "DISABLED", "SIDECHAIN", "SIDECHAIN ON" };

        // Buttons i = 1 and 4 are on, i = 2 is disabled, and the last two use the SVG button
        // class. Each caption starts at x0 + i * 90 - 8 and is 78 wide, which centres it under its
        // 22-pixel button at x0 + 20 + i * 90: both centres are x0 + 31 + i * 90.
        for (int i = 0; i < 5; ++i)
        {
            auto& p = buttonParameters.emplace_back (std::make_unique<MainKnobParameters>())->host;
            const auto on = i == 1 || i == 4;
            p.alt->setValueNotifyingHost (on ? 1.0f : 0.0f);
            std::unique_ptr<juce::Component> button;

            if (i < 3)
                button = std::make_unique<CVNButton> (p.alt, juce::String(), 50.0f, 30.0f, false);
            else
                button = std::make_unique<CVNSVGButton> (p.alt, juce::String(), 50.0f, 30.0f, false);

            button->setLookAndFeel (&mainLookAndFeel);
            button->setBounds (x0 + 20 + i * 90, y + 28, 22, 22);
            button->setEnabled (i != 2);
            addAndMakeVisible (*button);
            caption (names[i], { x0 + i * 90 - 8, y + 54, 78, 16 }, colourSteel, 10.0f);
            controls.push_back (std::move (button));
        }

        y += 84;
        sectionTitle ("ICONS", x0, y, 300);
        addIcon (BinaryData::settingsIcon_svg, BinaryData::settingsIcon_svgSize, { x0 + 20, y + 26, 22, 22 });
        addIcon (BinaryData::prevArrow_svg, BinaryData::prevArrow_svgSize, { x0 + 110, y + 30, 8, 5 });
        addIcon (BinaryData::nextArrow_svg, BinaryData::nextArrow_svgSize, { x0 + 110, y + 40, 8, 5 });

        y += 64;
        sectionTitle ("DISPLAYS", x0, y, 300);
        // The second display is wider to hold the longer text, and each display starts 5 pixels
        // after the one before.
        const char* texts[] { "MODEL : TRANSISTOR", "Sets the gain when tweaked, 2x drive plus filtering" };
        const int widths[] { 142, 320 };
        auto x = x0;

        for (int i = 0; i < 2; ++i)
        {
            auto display = std::make_unique<CVNDisplay>();
            display->setBounds (x, y + 24, widths[i], 30);
            display->showText (texts[i]);
            addAndMakeVisible (*display);
            x += widths[i] + 5;
            controls.push_back (std::move (display));
        }
    }

    // Resolution is chosen from the primary display's scale at construction, so the sheet must be
    // built while the wanted scale is in force.
    void addPicture (const char* data, int size, const char* data2x, int size2x, juce::Rectangle<int> at)
    {
        const auto hiDpi = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->scale > 1.0;
        pictures.emplace_back (hiDpi ? juce::ImageFileFormat::loadFrom (data2x, (size_t) size2x)
                                     : juce::ImageFileFormat::loadFrom (data, (size_t) size),
                               at);
    }

    // The drawable becomes a child and is owned through controls.
    void addIcon (const char* data, int size, juce::Rectangle<int> at)
    {
        auto icon = juce::Drawable::createFromImageData (data, (size_t) size);
        icon->setBounds (at);
        addAndMakeVisible (*icon);
        controls.push_back (std::move (icon));
    }

    AnveloraLookAndFeel mainLookAndFeel;
    AnveloraLookAndFeel boostLookAndFeel;
    BipolarLookAndFeel bipolarLookAndFeel;
    BipolarLookAndFeel driveModLookAndFeel;
    BipolarSmallKnobLookAndFeel bipolarSmallLookAndFeel;
    BipolarSmallKnobLookAndFeel boostAmountLookAndFeel;
    SmallKnobLookAndFeel smallLookAndFeel;
    SliderWithModLookAndFeel withModLookAndFeel;
    SliderBiWithModLookAndFeel biWithModLookAndFeel;
    MainKnobLookAndFeel mainKnobLookAndFeel;

    std::vector<std::unique_ptr<MainKnobParameters>> mainKnobParameters, switchParameters, buttonParameters;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::vector<Caption> captions;
    std::vector<std::pair<juce::Image, juce::Rectangle<int>>> pictures;
};

juce::File reviewFolder()
{
    return anvelora::test::testOutputFolder ("review");
}

// Deletes the file first because FileOutputStream writes at the end of an existing file.
void writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.writeImageToStream (image, out));
}
} // namespace

// For each scale, the display scale is overridden for the sheet's whole life. The sheet is
// declared after it, so the sheet is destroyed before the scale is restored.
TEST (GuiReviewSheet, WritesTheControlSheetAt1xAnd2x)
{
    ASSERT_TRUE (reviewFolder().isDirectory());

    for (const auto scale : { 1.0f, 2.0f })
    {
        const guitest::ScopedDisplayScale display (scale);
        ControlSheet sheet; // built under the scale, so that its pictures match it
        // The snapshot is taken at the given scale, so the 1000 by 960 component yields 2000 by
        // 1920 pixels at 2x. The file is reloaded to check that size.
        const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, scale);
        const auto file = reviewFolder().getChildFile (scale > 1.0f ? "controls@2x.png" : "controls.png");
        writePng (image, file);

        const auto written = juce::ImageFileFormat::loadFrom (file);
        EXPECT_EQ (juce::roundToInt (1000 * scale), written.getWidth());
        EXPECT_EQ (juce::roundToInt (960 * scale), written.getHeight());
    }
}
