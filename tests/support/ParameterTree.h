#pragma once

#include "ParameterLayout.h"
#include "StubProcessor.h"

namespace anvelora::test
{
// The plug-in's thirty parameters, made by its own layout, on a processor
// that does nothing else (no initial preset, no signal chain).
struct ParameterTree : StubProcessor
{
    ParameterTree()
        : apvts (*this, nullptr, "state", createParameterLayout())
    {
    }
    juce::AudioProcessorValueTreeState apvts;
};
} // namespace anvelora::test
