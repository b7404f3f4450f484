/*
 * Knob and switch sliders for host parameters, driven by normalised 0..1 values.
 * HorizontalParameterSlider and ToggleParameterSlider poll their parameter on a timer and take
 * over its value unless a mouse button is down. They send the user's own changes back, notifying
 * the host only for those. ParameterSlider and ToggleParameterSlider smooth a modulation amount
 * for drawing. The drive knob also opens and closes the host gesture itself and turns a ctrl-click
 * without movement into an x2 toggle. ClosingSliderAttachment wraps a standard attachment so that
 * a slider destroyed mid-drag still ends its gesture.
 */
#include "ParameterSliders.h"

#include <cmath>

namespace
{
// One smoothing step of a knob's modulation; true when the value drawn moved.
// Closer to its input than any arc can show, the value arrives, so that an
// arc at rest stops repainting (the editor feeds it 40 times a second).
bool smoothModulation (float& modulation, float& previous, float smoothing, float x)
{
    // One-pole step. With a smoothing of 0.5, previous 0 and input 1, successive calls give 0.5,
    // 0.75 and 0.875, until the value comes within 1e-4 of the input. Then it snaps to 1 and
    // further calls report no movement.
    auto next = smoothing * x + (1.0f - smoothing) * previous;

    if (std::abs (next - x) < 1.0e-4f)
        next = x;

    const bool moved = next != modulation;
    modulation = next;
    previous = next;
    return moved;
}
} // namespace

//==============================================================================
ParameterSlider::ParameterSlider()
{
    setRange (0.0, 1.0, 0.0);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // A read-only text box of zero size, so no value text shows.
    setTextBoxStyle (juce::Slider::TextBoxAbove, true, 0, 0);
    setSize (60, 60);
    // A full sweep takes 400 pixels of vertical drag.
    setMouseDragSensitivity (400);
}

ParameterSlider::~ParameterSlider() = default;

void ParameterSlider::setModulation (float x)
{
    if (smoothModulation (modulation, previousModulation, modulationSmoothing, x))
        repaint();
}

//==============================================================================
ClosingSliderAttachment::ClosingSliderAttachment (juce::AudioProcessorValueTreeState& state,
                                                  const juce::String& parameterID, juce::Slider& s)
    : slider (s),
      parameter (state.getParameter (parameterID)),
      attachment (state, parameterID, s)
{
    jassert (parameter != nullptr);
    // The attachment registers as a listener on the slider so it can track the drag in dragging,
    // and the destructor removes it again.
    slider.addListener (this);
}

ClosingSliderAttachment::~ClosingSliderAttachment()
{
    slider.removeListener (this);

    // Otherwise a slider destroyed during a drag would leave the parameter's gesture open in the
    // host.
    if (dragging && parameter != nullptr)
        parameter->endChangeGesture();
}

//==============================================================================
HorizontalParameterSlider::HorizontalParameterSlider (juce::RangedAudioParameter* parameterToUse)
    : juce::Slider (parameterToUse->getName (256)),
      parameter (parameterToUse)
{
    setRange (0.0, 1.0, 0.0);
    startTimerHz (5);
    // Takes the parameter's current value at once, instead of waiting up to 200 ms for the first 5
    // Hz tick.
    followParameter();
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::TextBoxAbove, true, 0, 0);
    setScrollWheelEnabled (false);
}

HorizontalParameterSlider::~HorizontalParameterSlider() = default;

void HorizontalParameterSlider::mouseDown (const juce::MouseEvent&)
{
    // No base call: the switch flips on the press and is never dragged.
    setValue (getValue() == 0.0 ? 1.0 : 0.0, juce::sendNotificationAsync);
    // The asynchronous notification runs valueChanged only later, so the host is told here
    // directly.
    parameter->setValueNotifyingHost ((float) getValue());
}

void HorizontalParameterSlider::startedDragging() {}

void HorizontalParameterSlider::stoppedDragging() {}

void HorizontalParameterSlider::valueChanged()
{
    // A held button means the change is the user's, so the host is told. Otherwise the value came
    // from the poll and is only written back.
    if (isMouseButtonDown())
        parameter->setValueNotifyingHost ((float) getValue());
    else
        parameter->setValue ((float) getValue());
}

double HorizontalParameterSlider::getValueFromText (const juce::String& text)
{
    return (double) parameter->getValueForText (text);
}

juce::String HorizontalParameterSlider::getTextFromValue (double value)
{
    return parameter->getText ((float) value, 1024);
}

void HorizontalParameterSlider::followParameter()
{
    const auto value = parameter->getValue();

    // Skipped while pressed, so the poll does not fight a click in progress.
    if (value == (float) getValue() || isMouseButtonDown())
        return;

    setValue (value, juce::sendNotificationAsync);
}

void HorizontalParameterSlider::timerCallback()
{
    followParameter();
}

//==============================================================================
ToggleParameterSlider::ToggleParameterSlider (juce::RangedAudioParameter* drive, juce::RangedAudioParameter* x2,
                                              juce::RangedAudioParameter* bypassDrive,
                                              juce::RangedAudioParameter* driveModel)
    : juce::Slider (drive->getName (256)),
      dragStartValue (drive->getValue()),
      driveParam (drive),
      x2Param (x2),
      bypassDriveParam (bypassDrive),
      driveModelParam (driveModel)
{
    setRange (0.0, 1.0, 0.0);
    startTimerHz (40);
    followParameter();
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::TextBoxAbove, true, 0, 0);
    setSize (60, 60);
    // A double-click, or a click with alt held, returns the knob to the drive parameter's default.
    setDoubleClickReturnValue (true, (double) driveParam->getDefaultValue(), juce::ModifierKeys::altModifier);
    modulation = 0.0f;
    previousModulation = 0.0f;
    setScrollWheelEnabled (true);
    dragStartValue = driveParam->getValue();
}

ToggleParameterSlider::~ToggleParameterSlider()
{
    // Closed mid-drag: the host must not keep the drive "touched".
    if (gestureOpen)
        driveParam->endChangeGesture();
}

void ToggleParameterSlider::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isCtrlDown())
        ctrlDown = true;

    juce::Slider::mouseDown (event);
}

void ToggleParameterSlider::mouseUp (const juce::MouseEvent& event)
{
    // The base call comes first because it ends the drag, so stoppedDragging runs while ctrlDown
    // is still set.
    juce::Slider::mouseUp (event);
    ctrlDown = false;
}

void ToggleParameterSlider::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Flagged before the base call, so that stoppedDragging does not take a wheel turn for a
    // ctrl-click.
    wheelMoved = true;
    juce::Slider::mouseWheelMove (event, wheel);
}

void ToggleParameterSlider::startedDragging()
{
    // Recorded so stoppedDragging can tell a click from a drag.
    dragStartValue = driveParam->getValue();
    driveParam->beginChangeGesture();
    gestureOpen = true;
}

void ToggleParameterSlider::stoppedDragging()
{
    driveParam->endChangeGesture();
    gestureOpen = false;

    // With model 0 and the drive circuit bypassed, the knob shows the bypass face, and x2 cannot
    // be toggled.
    const auto toggleAllowed = ! (driveModelParam->getValue() == 0.0f && bypassDriveParam->getValue() == 1.0f);

    // Worked example: a ctrl-click released without moving leaves drive equal to dragStartValue,
    // so x2 flips from 0 to 1 and change listeners hear of it.
    if (driveParam->getValue() == dragStartValue && ! wheelMoved && ctrlDown && toggleAllowed)
    {
        x2Param->setValueNotifyingHost (x2Param->getValue() == 0.0f ? 1.0f : 0.0f);
        sendChangeMessage();
    }

    dragStartValue = driveParam->getValue();
    wheelMoved = false;
}

void ToggleParameterSlider::valueChanged()
{
    // Drags, wheel turns and the double-click return are the user's changes and
    // must reach the host (automation, undo); a value taken over from the
    // parameter is only written back.
    if (takingOverParameter)
        driveParam->setValue ((float) getValue());
    else
        driveParam->setValueNotifyingHost ((float) getValue());
}

double ToggleParameterSlider::getValueFromText (const juce::String& text)
{
    return (double) driveParam->getValueForText (text);
}

juce::String ToggleParameterSlider::getTextFromValue (double value)
{
    return driveParam->getText ((float) value, 1024);
}

void ToggleParameterSlider::timerCallback()
{
    followParameter();
}

void ToggleParameterSlider::followParameter()
{
    const auto value = driveParam->getValue();

    // Skipped while pressed, so the 40 Hz poll never overwrites a drag.
    if (value == (float) getValue() || isMouseButtonDown())
        return;

    const juce::ScopedValueSetter<bool> takingOver (takingOverParameter, true);
    setValue (value, juce::sendNotificationAsync);
}

void ToggleParameterSlider::setModulation (float x)
{
    if (smoothModulation (modulation, previousModulation, modulationSmoothing, x))
        repaint();
}

bool ToggleParameterSlider::isX2On() const
{
    return x2Param->getValue() != 0.0f;
}

bool ToggleParameterSlider::isBypassDriveOn() const
{
    return bypassDriveParam->getValue() != 0.0f;
}

int ToggleParameterSlider::getDriveModel() const
{
    // The normalised value truncated to int. For the 0-or-1 model choice this equals the plain
    // model number.
    return (int) driveModelParam->getValue();
}
