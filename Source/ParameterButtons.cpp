/*
 * Two on/off switches bound to a parameter share one scheme. The constructor reads the parameter
 * and starts a 10 Hz poll. A press flips the local state and sends the new value to the host, and
 * the release sends a change message. The poll takes over changes made elsewhere, except while a
 * mouse button is held. CVNButton draws a circle or an image, and CVNSVGButton draws the embedded
 * icon with an orange copy over it when on.
 */
#include "ParameterButtons.h"

#include "Constants.h"

#include <BinaryData.h>

namespace
{
void setButtonFont (juce::Graphics& g)
{
    auto font = g.getCurrentFont();
    font.setExtraKerningFactor (0.05f);
    g.setFont (font.withHeight (18.0f));
}

const juce::Colour imageModeOnColour { (juce::uint8) 64, (juce::uint8) 175, (juce::uint8) 255 };
} // namespace

//==============================================================================
CVNButton::CVNButton (juce::RangedAudioParameter* parameterToUse, juce::String buttonText, float widthToStore,
                      float heightToStore, bool useImageMode)
    : parameter (parameterToUse),
      width (widthToStore),
      height (heightToStore),
      imageMode (useImageMode),
      text (std::move (buttonText))
{
    setName (parameter->getName (256));
    setParameterState (parameter->getValue());
    repaint();
    startTimerHz (10);
}

CVNButton::~CVNButton() = default;

void CVNButton::setParameterState (float value)
{
    // Any nonzero normalised value counts as on.
    isOn = value != 0.0f;
    repaint();
}

void CVNButton::followParameter()
{
    const auto value = parameter->getValue();

    // Skipped while pressed, so the poll cannot undo a click in progress. Only exactly 0 or 1
    // counts as matching the current state.
    if (value == (isOn ? 1.0f : 0.0f) || isMouseButtonDown())
        return;

    setParameterState (value);
}

void CVNButton::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    // The local state flips first, so the value sent to the host is the new one.
    setParameterState (isOn ? 0.0f : 1.0f);
    parameter->setValueNotifyingHost (isOn ? 1.0f : 0.0f);
}

void CVNButton::mouseDrag (const juce::MouseEvent&) {}

void CVNButton::mouseUp (const juce::MouseEvent&)
{
    // Only an enabled button reports the click, matching the check in mouseDown.
    if (isEnabled())
        sendChangeMessage();
}

void CVNButton::paint (juce::Graphics& g)
{
    setButtonFont (g);

    if (imageMode && isEnabled())
    {
        g.drawImageAt (image, 0, 0);

        if (isOn)
        {
            g.setColour (imageModeOnColour);
            // In image mode, on shows as a blue dot over the image.
            g.fillEllipse (6.0f, 6.0f, 14.0f, 14.0f);
        }

        return;
    }

    const auto ringColour = isEnabled() ? colourSteel2 : colourSlate;

    g.setColour (colourDeepTeal);
    g.fillEllipse (1.0f, 1.0f, 20.0f, 20.0f);
    g.setColour (ringColour);
    g.drawEllipse (1.0f, 1.0f, 20.0f, 20.0f, 1.0f);

    // The current colour is still the ring colour, so the on dot matches the ring and turns slate
    // with it when disabled.
    if (isOn)
        g.fillEllipse (3.0f, 3.0f, 16.0f, 16.0f);
}

void CVNButton::timerCallback()
{
    followParameter();
}

//==============================================================================
CVNSVGButton::CVNSVGButton (juce::RangedAudioParameter* parameterToUse, juce::String buttonText, float widthToStore,
                            float heightToStore, bool useImageMode)
    : parameter (parameterToUse),
      width (widthToStore),
      height (heightToStore),
      imageMode (useImageMode),
      text (std::move (buttonText))
{
    setName (parameter->getName (256));
    setParameterState (parameter->getValue());
    repaint();
    startTimerHz (10);

    offIcon =
        juce::Drawable::createFromImageData (BinaryData::sidechainIcon_svg, (size_t) BinaryData::sidechainIcon_svgSize);

    // If the icon fails to load, both icons stay null and paint draws nothing.
    if (offIcon != nullptr)
    {
        onIcon = offIcon->createCopy();
        // The on icon exists only when the off icon loaded, and paint's single null check on
        // offIcon relies on this.
        onIcon->replaceColour (colourSteel, colourOrange);
    }
}

CVNSVGButton::~CVNSVGButton() = default;

void CVNSVGButton::setParameterState (float value)
{
    isOn = value != 0.0f;
    repaint();
}

void CVNSVGButton::followParameter()
{
    const auto value = parameter->getValue();

    if (value == (isOn ? 1.0f : 0.0f) || isMouseButtonDown())
        return;

    setParameterState (value);
}

void CVNSVGButton::mouseDown (const juce::MouseEvent&)
{
    // Unlike CVNButton, there is no enabled check here, so a press flips the switch whatever its
    // enabled state.
    setParameterState (isOn ? 0.0f : 1.0f);
    parameter->setValueNotifyingHost (isOn ? 1.0f : 0.0f);
}

void CVNSVGButton::mouseDrag (const juce::MouseEvent&) {}

void CVNSVGButton::mouseUp (const juce::MouseEvent&)
{
    sendChangeMessage();
}

void CVNSVGButton::paint (juce::Graphics& g)
{
    setButtonFont (g);

    if (! isEnabled() || offIcon == nullptr)
        return;

    offIcon->drawAt (g, 0.0f, 0.0f, 1.0f);

    if (imageMode)
    {
        if (isOn)
        {
            g.setColour (imageModeOnColour);
            onIcon->drawAt (g, 0.0f, 0.0f, 1.0f);
        }

        return;
    }

    if (isOn)
        onIcon->drawAt (g, 0.0f, 0.0f, 1.0f);

    // The caption is drawn only outside image mode, starting 20 pixels in, beside the icon.
    g.drawText (text, juce::Rectangle<int> (20, 2, 100, 30), juce::Justification::centredLeft, true);
}

void CVNSVGButton::timerCallback()
{
    followParameter();
}
