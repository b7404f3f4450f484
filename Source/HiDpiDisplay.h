#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// True when the display holding the centre of the component's screen bounds
// scales above 1.0; the editor and the knobs then draw their @2x pictures.
bool isHiDpiDisplay (const juce::Component& component);
