#pragma once

#include <juce_core/juce_core.h>

// Joins the parts with the platform's file separator. Parts are not trimmed.
juce::String joinPath (const juce::String& first, const juce::String& second);
juce::String joinPath (const juce::String& first, const char* second, const char* third);

// Shortens a path of 46 characters or more to its first 21 and last 22
// characters around "...", so it fits a fixed-width box.
juce::String abbreviatePath (const juce::String& path);

// Unused by the plug-in itself: where loose image resources would live beside the binary.
juce::File getImageResourcePath (const juce::String& fileName);

// Unused by the plug-in itself: the CPU speed as a fraction of 4.2 GHz.
float getCpuSpeedFraction();
