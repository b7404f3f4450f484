#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// True when the context paints more than one physical pixel per logical one,
// whatever made it so: the host's content scale (inside a plug-in JUCE reports
// every display at scale 1), the display's own scale or a scaled snapshot.
// The knobs and the editor then draw their @2x pictures.
bool isHiDpiDisplay (juce::Graphics& g);
