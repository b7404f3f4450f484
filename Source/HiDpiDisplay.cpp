#include "HiDpiDisplay.h"

bool isHiDpiDisplay (const juce::Component& component)
{
    const auto centre = component.getScreenBounds().getCentre();

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (centre))
        return display->scale > 1.0;

    return false;
}
