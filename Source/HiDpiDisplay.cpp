/*
 * Reports whether the paint context's physical pixel scale exceeds 1.
 */
#include "HiDpiDisplay.h"

bool isHiDpiDisplay (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() > 1.0f;
}
