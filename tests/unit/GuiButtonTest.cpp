// The parameter buttons, pressed with real mouse input, and their drawing.

#include "GuiTestSupport.h"

#include "Constants.h"
#include "ParameterButtons.h"

using guitest::ChangeCounter;
using guitest::HostRecorder;
using guitest::looksLike;
using guitest::MouseRig;
using guitest::pixelAt;

namespace
{
// Counts JUCE's own clicked callbacks, so a test can show they never fire.
struct ClickListener : public juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};
} // namespace

// A typed fixture, so each test runs once for CVNButton and once for CVNSVGButton.
template <typename ButtonType>
class GuiParameterButton : public ::testing::Test
{
protected:
    GuiParameterButton()
    {
        button.setSize (22, 22);
        button.addListener (&clicks);
        button.onClick = [this] { ++onClicks; };
    }

    ~GuiParameterButton() override { button.removeListener (&clicks); }

    guitest::ParameterHost host;
    // Members are built in the order they are declared. The host comes first because the button,
    // the recorder and the counter all use it.
    ButtonType button { host.alt, juce::String(), 50.0f, 30.0f, false };
    HostRecorder recorder { *host.alt };
    ChangeCounter changes { button };
    ClickListener clicks;
    int onClicks = 0;
    // The centre of the 22 by 22 button.
    const juce::Point<float> centre { 11.0f, 11.0f };
};

using ButtonTypes = ::testing::Types<CVNButton, CVNSVGButton>;
TYPED_TEST_SUITE (GuiParameterButton, ButtonTypes);

TYPED_TEST (GuiParameterButton, TakesItsNameAndStateFromTheParameter)
{
    // The name comes from the parameter, not from the empty string passed in.
    EXPECT_EQ (juce::String ("Alt."), this->button.getName());
    EXPECT_FALSE (this->button.getParameterState());

    // The side-chain parameter is switched on before the button is built, so the button must take
    // its first state from the parameter.
    this->host.sideChain->setValueNotifyingHost (1.0f);
    TypeParam onAtStart (this->host.sideChain, juce::String(), 50.0f, 30.0f, false);
    EXPECT_EQ (juce::String ("Ext. Sidechain"), onAtStart.getName());
    EXPECT_TRUE (onAtStart.getParameterState());
}

TYPED_TEST (GuiParameterButton, PressFlipsAndTellsTheHostReleaseReportsTheClick)
{
    MouseRig mouse (this->button);
    ASSERT_TRUE (mouse.ready());

    // Pressing flips the parameter at once and tells the host with no gesture begin. The change
    // message waits for the release.
    mouse.press (this->centre);
    EXPECT_TRUE (this->button.getParameterState());
    EXPECT_EQ (1.0f, this->host.alt->getValue());
    EXPECT_EQ (1, this->recorder.notifications);
    EXPECT_EQ (0, this->recorder.gestureBegins);
    EXPECT_EQ (0, this->changes.deliver());

    mouse.dragTo ({ 15.0f, 30.0f }); // a drag does nothing more
    EXPECT_TRUE (this->button.getParameterState());
    EXPECT_EQ (1, this->recorder.notifications);

    mouse.release();
    EXPECT_EQ (1, this->changes.deliver());

    // A second full click flips the parameter back. The counter total of 2 means one more message.
    mouse.click (this->centre);
    EXPECT_FALSE (this->button.getParameterState());
    EXPECT_EQ (0.0f, this->host.alt->getValue());
    EXPECT_EQ (2, this->changes.deliver());

    // JUCE's own click handling never runs
    EXPECT_EQ (0, this->clicks.clicks);
    EXPECT_EQ (0, this->onClicks);
}

// followParameter pulls in the host's value at once. After that, a host change reaches the button
// by itself through the message loop.
TYPED_TEST (GuiParameterButton, FollowsTheHostWithoutAChangeMessage)
{
    this->host.alt->setValueNotifyingHost (1.0f);
    this->button.followParameter();
    EXPECT_TRUE (this->button.getParameterState());

    this->host.alt->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (guitest::runUntil ([this] { return ! this->button.getParameterState(); }));

    // Both notifications come from the host's own calls, so the button added none.
    EXPECT_EQ (2, this->recorder.notifications); // only the host's own
    EXPECT_EQ (0, this->changes.deliver());
}

// While the mouse is down, followParameter keeps the pressed state. After the release it takes the
// host's value.
TYPED_TEST (GuiParameterButton, HeldButtonIgnoresTheHostUntilReleased)
{
    MouseRig mouse (this->button);
    ASSERT_TRUE (mouse.ready());

    mouse.press (this->centre);
    this->host.alt->setValueNotifyingHost (0.0f);
    this->button.followParameter();
    EXPECT_TRUE (this->button.getParameterState());

    mouse.release();
    this->button.followParameter();
    EXPECT_FALSE (this->button.getParameterState());
}

//==============================================================================
TEST (GuiCVNButton, DisabledButtonIgnoresClicksButFollowsTheHost)
{
    // A disabled button ignores the mouse completely but still follows the host.
    guitest::ParameterHost host;
    CVNButton button (host.bypassDrive, "Bypass Drive", 50.0f, 30.0f, false);
    button.setSize (22, 22);
    button.setEnabled (false);
    HostRecorder recorder (*host.bypassDrive);
    ChangeCounter changes (button);
    MouseRig mouse (button);
    ASSERT_TRUE (mouse.ready());

    mouse.click ({ 11.0f, 11.0f });
    EXPECT_FALSE (button.getParameterState());
    EXPECT_EQ (0, recorder.notifications);
    EXPECT_EQ (0, changes.deliver());

    host.bypassDrive->setValueNotifyingHost (1.0f);
    button.followParameter();
    EXPECT_TRUE (button.getParameterState());
}

TEST (GuiCVNButton, DrawsARingAndAnInnerDiscWhenOn)
{
    struct Case
    {
        bool enabled;
        bool on;
        juce::Colour ring;
        juce::Colour middle;
    };

    // Each case gives enabled, on, the ring colour and the centre colour. The ring is steel when
    // enabled and slate when disabled. The centre shows the dark face when off and the ring colour
    // when on.
    const Case cases[] { { true, false, colourSteel2, colourDeepTeal },
                         { true, true, colourSteel2, colourSteel2 },
                         { false, false, colourSlate, colourDeepTeal },
                         { false, true, colourSlate, colourSlate } };

    guitest::ParameterHost host;
    CVNButton button (host.alt, {}, 50.0f, 30.0f, false);
    button.setSize (22, 22);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.enabled) + juce::String ((int) c.on));
        button.setEnabled (c.enabled);
        button.setParameterState (c.on ? 1.0f : 0.0f);
        // Snapshots are taken at scale 4, and pixelAt maps component points to the image with that
        // same scale.
        const auto image = guitest::snapshot (button, 4.0f);

        // These points lie 1.1 pixels inside the top and left edges, on the ring.
        EXPECT_TRUE (looksLike (pixelAt (image, { 11.0f, 1.1f }, 4.0f), c.ring));
        EXPECT_TRUE (looksLike (pixelAt (image, { 1.1f, 11.0f }, 4.0f), c.ring));
        EXPECT_TRUE (looksLike (pixelAt (image, { 11.0f, 11.0f }, 4.0f), c.middle));
        // between the ring and the inner disc the dark face shows
        EXPECT_TRUE (looksLike (pixelAt (image, { 11.0f, 2.5f }, 4.0f), colourDeepTeal));
    }
}

TEST (GuiCVNSVGButton, IconTurnsOrangeWhenOnAndVanishesWhenDisabled)
{
    guitest::ParameterHost host;
    CVNSVGButton button (host.sideChain, {}, 50.0f, 30.0f, false);
    button.setSize (22, 22);

    // the top of the icon's ring (radius 9.5 around 10, 10), away from the band
    const juce::Point<float> ring { 10.0f, 0.5f };

    EXPECT_TRUE (looksLike (pixelAt (guitest::snapshot (button, 4.0f), ring, 4.0f), colourSteel));

    button.setParameterState (1.0f);
    EXPECT_TRUE (looksLike (pixelAt (guitest::snapshot (button, 4.0f), ring, 4.0f), colourOrange));

    button.setEnabled (false);
    const auto disabled = guitest::snapshot (button, 4.0f);
    // When disabled, the icon is not drawn at all: both the ring and the centre are fully
    // transparent.
    EXPECT_EQ (0, pixelAt (disabled, ring, 4.0f).getAlpha());
    EXPECT_EQ (0, pixelAt (disabled, { 10.0f, 10.0f }, 4.0f).getAlpha());
}
