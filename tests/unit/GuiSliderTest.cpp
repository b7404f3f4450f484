// The parameter-bound sliders, driven with real mouse input: what they tell
// the host, when they follow it, and the main knob's Ctrl-click "x2" rules.

#include "GuiTestSupport.h"
#include "ParameterLayout.h"

#include "ParameterSliders.h"

using guitest::ChangeCounter;
using guitest::HostRecorder;
using guitest::MouseRig;

namespace
{
// MouseRig sets these keys as the current modifiers from press until release, so the knob sees
// Ctrl both when the button goes down and when it comes up.
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;

// Runs the smoothing on a fresh modulation value of either rotary class.
template <typename Slider>
void expectSmoothing (Slider& slider)
{
    // new = 0.25 * input + 0.75 * previous
    const std::pair<float, float> steps[] {
        { 1.0f, 0.25f }, { 1.0f, 0.4375f }, { 0.0f, 0.328125f }, { -1.0f, -0.00390625f }, { 0.5f, 0.1220703125f }
    };

    // The first expected value is 0.25, so the slider must start with a modulation of 0. Each
    // later row follows from the one before it: 0.25 * 1 + 0.75 * 0.25 = 0.4375, then 0.75 *
    // 0.4375 = 0.328125, then -0.25 + 0.75 * 0.328125 = -0.00390625.
    for (const auto& [input, expected] : steps)
    {
        slider.setModulation (input);
        // Every expected value is a short binary fraction, so float rounding stays within the few
        // ulps that EXPECT_FLOAT_EQ allows.
        EXPECT_FLOAT_EQ (expected, slider.getModulation()) << "input " << input;
    }
}
} // namespace

TEST (GuiParameterSlider, ModulationMovesAQuarterOfTheWayPerCall)
{
    ParameterSlider slider;
    // This checks that a new slider starts at 0, which the smoothing table depends on.
    EXPECT_EQ (0.0f, slider.getModulation());
    expectSmoothing (slider);

    ParameterSlider fresh;
    // With a constant input c and a start of 0, n calls leave c * (1 - 0.75^n). For n = 2 that is
    // 0.8 * 0.4375 = 0.35, which matches the steps 0.2 and then 0.2 + 0.15.
    for (int n = 1; n <= 12; ++n)
    {
        fresh.setModulation (0.8f);
        EXPECT_NEAR (0.8f * (1.0f - std::pow (0.75f, (float) n)), fresh.getModulation(), 1e-6f) << n;
    }
}

TEST (GuiParameterSlider, FullRangeTakes400PixelsOfVerticalDrag)
{
    ParameterSlider slider;
    MouseRig mouse (slider);
    ASSERT_TRUE (mouse.ready());
    // The slider starts a quarter of the way up, so a 100-pixel drag reaching 0.5 means 400 pixels
    // span the full range.
    slider.setValue (0.25, juce::dontSendNotification);

    mouse.press ({ 30, 30 });
    mouse.dragTo ({ 30, -70 });
    EXPECT_NEAR (0.5, slider.getValue(), 0.005);
    // The drag goes far past the top, and the value stops at 1.0 instead of overshooting.
    mouse.dragTo ({ 30, -1000 });
    EXPECT_EQ (1.0, slider.getValue());
    mouse.release();
}

//==============================================================================
class GuiModelSwitch : public ::testing::Test
{
protected:
    // The window MouseRig opens takes this size, and every point pressed below falls inside 60 by
    // 20.
    GuiModelSwitch() { modelSwitch.setSize (60, 20); }

    guitest::ParameterHost host;
    // Members are built in declaration order, so host has to come before the switch and the
    // recorder that use its parameter.
    HorizontalParameterSlider modelSwitch { host.driveModel };
    HostRecorder recorder { *host.driveModel };
};

TEST_F (GuiModelSwitch, PressFlipsTheModelAndTellsTheHost)
{
    EXPECT_EQ (juce::String ("Drive Model"), modelSwitch.getName());
    MouseRig mouse (modelSwitch);
    ASSERT_TRUE (mouse.ready());

    mouse.press ({ 10, 10 });
    // The flip happens on the press, before any release, and the host hears about it at once.
    EXPECT_EQ (1.0, modelSwitch.getValue());
    EXPECT_EQ (1.0f, host.driveModel->getValue());
    EXPECT_GE (recorder.notifications, 1);
    EXPECT_EQ (1.0f, recorder.lastValue);
    mouse.release();

    mouse.click ({ 50, 10 });
    EXPECT_EQ (0.0, modelSwitch.getValue());
    EXPECT_EQ (0.0f, recorder.lastValue);
    // Clicking the switch changes the parameter without ever opening a gesture.
    EXPECT_EQ (0, recorder.gestureBegins);
}

TEST_F (GuiModelSwitch, CannotBeDraggedOrTurned)
{
    MouseRig mouse (modelSwitch);
    ASSERT_TRUE (mouse.ready());

    // The press alone flips the switch from 0 to 1. The drags that follow, even far outside the
    // bounds, leave it at 1.
    mouse.press ({ 5, 10 });
    mouse.dragTo ({ 55, 10 });
    mouse.dragTo ({ -100, 10 });
    mouse.release();
    EXPECT_EQ (1.0, modelSwitch.getValue());

    // The recorder is cleared here so that it counts only what the wheel turns cause.
    recorder.reset();
    mouse.wheel ({ 30, 10 }, 1.0f);
    mouse.wheel ({ 30, 10 }, -1.0f);
    EXPECT_EQ (1.0, modelSwitch.getValue());
    EXPECT_EQ (0, recorder.notifications);
}

TEST_F (GuiModelSwitch, FollowsTheHostWithoutEchoingIt)
{
    host.driveModel->setValueNotifyingHost (1.0f);
    ASSERT_EQ (1, recorder.notifications);

    // followParameter copies the host value into the switch without setting the parameter again,
    // so the count stays at one.
    modelSwitch.followParameter();
    EXPECT_EQ (1.0, modelSwitch.getValue());
    EXPECT_EQ (1, recorder.notifications);

    // and by its own timer
    host.driveModel->setValueNotifyingHost (0.0f);
    // Nothing calls followParameter here, so runUntil pumps the message loop until the switch's
    // timer picks up the change.
    EXPECT_TRUE (guitest::runUntil ([&] { return modelSwitch.getValue() == 0.0; }));
    EXPECT_EQ (2, recorder.notifications);
}

TEST_F (GuiModelSwitch, HeldSwitchIgnoresTheHostUntilReleased)
{
    MouseRig mouse (modelSwitch);
    ASSERT_TRUE (mouse.ready());

    mouse.press ({ 30, 10 });
    ASSERT_EQ (1.0, modelSwitch.getValue());
    host.driveModel->setValueNotifyingHost (0.0f);
    modelSwitch.followParameter();
    // While the button is held, the switch keeps its own value and ignores the host.
    EXPECT_EQ (1.0, modelSwitch.getValue());

    mouse.release();
    modelSwitch.followParameter();
    EXPECT_EQ (0.0, modelSwitch.getValue());
}

//==============================================================================
class GuiDriveKnob : public ::testing::Test
{
protected:
    // This size puts the knob's centre at (120, 120), where the tests press.
    GuiDriveKnob() { knob.setSize (240, 240); }

    // setDrive brings the knob into line with the host and then clears the recorder, so each test
    // counts only what its own input causes.
    void setDrive (float value)
    {
        host.drive->setValueNotifyingHost (value);
        knob.followParameter();
        drive.reset();
    }

    guitest::ParameterHost host;
    ToggleParameterSlider knob { host.drive, host.x2, host.bypassDrive, host.driveModel };
    HostRecorder drive { *host.drive };
    HostRecorder x2 { *host.x2 };
    // The counter listens to the knob's change broadcasts, and deliver() flushes the ones still
    // pending.
    ChangeCounter changes { knob };
    const juce::Point<float> centre { 120.0f, 120.0f };
};

TEST_F (GuiDriveKnob, StartsAtTheParameterAndSmoothsModulation)
{
    EXPECT_EQ (juce::String ("Drive"), knob.getName());
    // A fresh knob shows the parameter's default without needing followParameter.
    EXPECT_EQ ((double) host.drive->getValue(), knob.getValue());
    expectSmoothing (knob);
}

TEST_F (GuiDriveKnob, FollowsTheHostWithoutEchoingIt)
{
    host.drive->setValueNotifyingHost (0.7f);
    ASSERT_EQ (1, drive.notifications);

    knob.followParameter();
    EXPECT_FLOAT_EQ (0.7f, (float) knob.getValue());
    EXPECT_EQ (1, drive.notifications);

    host.drive->setValueNotifyingHost (0.2f);
    EXPECT_TRUE (guitest::runUntil ([&] { return (float) knob.getValue() == host.drive->getValue(); }));
    EXPECT_EQ (2, drive.notifications);
}

TEST_F (GuiDriveKnob, DragIsOneGestureThatTellsTheHost)
{
    setDrive (0.2f);
    MouseRig mouse (knob);
    ASSERT_TRUE (mouse.ready());

    mouse.press (centre);
    mouse.dragTo (centre.translated (0, -50)); // 250 pixels for the full range
    mouse.release();

    // 50 of the 250 pixels adds 0.2 to the starting 0.2. The tolerance covers rounding to whole
    // pixels.
    EXPECT_NEAR (0.4f, host.drive->getValue(), 0.005f);
    EXPECT_EQ (1, drive.gestureBegins);
    EXPECT_EQ (1, drive.gestureEnds);
    EXPECT_GE (drive.notifications, 1);
    EXPECT_FALSE (drive.notifiedOutsideGesture);
    // A drag sends no change broadcast, because that broadcast marks an x2 toggle.
    EXPECT_EQ (0, changes.deliver());
}

TEST_F (GuiDriveKnob, HeldKnobIgnoresTheHostUntilReleased)
{
    setDrive (0.3f);
    MouseRig mouse (knob);
    ASSERT_TRUE (mouse.ready());

    mouse.press (centre);
    host.drive->setValueNotifyingHost (0.9f);
    knob.followParameter();
    EXPECT_FLOAT_EQ (0.3f, (float) knob.getValue());

    mouse.release();
    knob.followParameter();
    EXPECT_FLOAT_EQ (0.9f, (float) knob.getValue());
    // A press without Ctrl leaves x2 alone.
    EXPECT_EQ (0.0f, host.x2->getValue());
}

TEST_F (GuiDriveKnob, CtrlClickTogglesX2UnlessTheTransistorCircuitIsBypassed)
{
    struct Case
    {
        float model;
        float bypass;
        bool toggles;
    };

    // Of the four combinations, only model 0 with the circuit bypassed refuses the toggle. Model 1
    // toggles whether or not it is bypassed.
    const Case cases[] { { 0.0f, 0.0f, true }, { 0.0f, 1.0f, false }, { 1.0f, 0.0f, true }, { 1.0f, 1.0f, true } };
    MouseRig mouse (knob);
    ASSERT_TRUE (mouse.ready());
    setDrive (0.5f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.model) + " / " + juce::String (c.bypass));
        host.driveModel->setValueNotifyingHost (c.model);
        host.bypassDrive->setValueNotifyingHost (c.bypass);
        // Each case starts with x2 off and with fresh counts, so no case carries over into the
        // next.
        host.x2->setValueNotifyingHost (0.0f);
        x2.reset();
        drive.reset();
        changes.count = 0;

        mouse.click (centre, ctrl);
        EXPECT_EQ (c.toggles ? 1.0f : 0.0f, host.x2->getValue());
        EXPECT_EQ (c.toggles ? 1 : 0, x2.notifications);
        // x2 changes without a gesture of its own, while the drive parameter still gets a gesture
        // begun and ended.
        EXPECT_EQ (0, x2.gestureBegins);
        EXPECT_EQ (c.toggles ? 1 : 0, changes.deliver());
        EXPECT_EQ (c.toggles, knob.isX2On());
        // the drive gesture is begun and ended either way, and the drive stays put
        EXPECT_EQ (1, drive.gestureBegins);
        EXPECT_EQ (1, drive.gestureEnds);
        EXPECT_FLOAT_EQ (0.5f, host.drive->getValue());

        mouse.click (centre, ctrl);
        EXPECT_EQ (0.0f, host.x2->getValue());
        // The change count is not cleared between the two clicks, so a toggling case reaches 2
        // after the second one.
        EXPECT_EQ (c.toggles ? 2 : 0, changes.deliver());
    }
}

TEST_F (GuiDriveKnob, PlainClickAndCtrlDragLeaveX2Alone)
{
    MouseRig mouse (knob);
    ASSERT_TRUE (mouse.ready());
    setDrive (0.5f);

    mouse.click (centre);
    EXPECT_EQ (0.0f, host.x2->getValue());

    // With Ctrl held, a drag that actually moves the drive suppresses the toggle when the button
    // comes up.
    mouse.press (centre, ctrl);
    mouse.dragTo (centre.translated (0, -40));
    mouse.release();
    EXPECT_NE (0.5f, host.drive->getValue());
    EXPECT_EQ (0.0f, host.x2->getValue());
    EXPECT_EQ (0, changes.deliver());
}

TEST_F (GuiDriveKnob, WheelTellsTheHostInsideAGestureAndNeverTogglesX2)
{
    MouseRig mouse (knob);
    ASSERT_TRUE (mouse.ready());
    setDrive (0.5f);

    // The Ctrl held during the turn does not matter: a wheel turn only ever moves the drive.
    mouse.wheel (centre, 0.5f, ctrl);

    EXPECT_GT (host.drive->getValue(), 0.5f);
    EXPECT_FLOAT_EQ (host.drive->getValue(), (float) knob.getValue());
    EXPECT_GE (drive.notifications, 1);
    EXPECT_EQ (host.drive->getValue(), drive.lastValue);
    EXPECT_FALSE (drive.notifiedOutsideGesture);
    EXPECT_EQ (1, drive.gestureBegins);
    EXPECT_EQ (1, drive.gestureEnds);
    EXPECT_EQ (0.0f, host.x2->getValue());
    EXPECT_EQ (0, changes.deliver());

    // after a turn that ended a drag, a Ctrl-click toggles again
    mouse.click (centre, ctrl);
    EXPECT_EQ (1.0f, host.x2->getValue());
}

TEST_F (GuiDriveKnob, WheelThatMovesNothingSwallowsTheNextCtrlClick)
{
    MouseRig mouse (knob);
    ASSERT_TRUE (mouse.ready());
    // The drive starts at the top, so a turn upward has nowhere to go.
    setDrive (1.0f);

    mouse.wheel (centre, 0.5f); // already at the top: no change, no drag
    EXPECT_EQ (0, drive.notifications);

    mouse.click (centre, ctrl);
    // The Ctrl-click right after a turn that moved nothing is swallowed, and x2 stays off. Only
    // the click after it toggles.
    EXPECT_EQ (0.0f, host.x2->getValue());

    mouse.click (centre, ctrl);
    EXPECT_EQ (1.0f, host.x2->getValue());
}

TEST_F (GuiDriveKnob, DoubleClickAndAltClickReturnToTheDefaultAndTellTheHost)
{
    MouseRig mouse (knob);
    ASSERT_TRUE (mouse.ready());
    const auto defaultValue = host.drive->getDefaultValue();

    setDrive (0.8f);
    // The second press comes 50 ms after the first, close enough to count as a double-click. A
    // plain release instead moves time forward by 1000 ms.
    mouse.doubleClick (centre);
    EXPECT_FLOAT_EQ (defaultValue, host.drive->getValue());
    EXPECT_FLOAT_EQ (defaultValue, drive.lastValue);
    EXPECT_FALSE (drive.notifiedOutsideGesture);
    // Every gesture opened is closed again, although there may be more than one.
    EXPECT_EQ (drive.gestureBegins, drive.gestureEnds);

    setDrive (0.8f);
    // An Alt-click is a click too, yet it resets the drive and leaves x2 untouched.
    mouse.click (centre, juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (defaultValue, host.drive->getValue());
    EXPECT_FLOAT_EQ (defaultValue, drive.lastValue);
    EXPECT_FALSE (drive.notifiedOutsideGesture);
    EXPECT_EQ (0.0f, host.x2->getValue());
}

TEST_F (GuiDriveKnob, GettersReadTheSwitches)
{
    EXPECT_FALSE (knob.isX2On());
    EXPECT_FALSE (knob.isBypassDriveOn());
    EXPECT_EQ (0, knob.getDriveModel());

    // The getters read the parameters directly, so they change without any call to
    // followParameter.
    host.x2->setValueNotifyingHost (1.0f);
    host.bypassDrive->setValueNotifyingHost (1.0f);
    host.driveModel->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (knob.isX2On());
    EXPECT_TRUE (knob.isBypassDriveOn());
    EXPECT_EQ (1, knob.getDriveModel());
}
