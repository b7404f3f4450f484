#pragma once

#include <juce_core/juce_core.h>

namespace anvelora::test
{
// The repository's factory presets.
juce::File sourceFactoryPresets();

// Copies the repository's factory presets into the factory folder below the
// test HOME, replacing what was there.
void installFactoryPresets();

// A folder below the build tree, made if missing. Test processes make the
// same parents at once, where JUCE's createDirectory fails for all but one.
juce::File testOutputFolder (const juce::String& relativePath);

// A fresh, empty folder below the build tree, of its own for the running test.
juce::File freshTestFolder (const juce::String& name);
} // namespace anvelora::test
