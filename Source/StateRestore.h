#pragma once

// How the VST3 wrapper (our patched copy of JUCE's) learns whether the
// processor took a state. setStateInformation cannot say, and the wrapper
// applies the Bypass it keeps beside our state only when we did: a state we
// refuse must change nothing, the wrapper's own parameter included.
class StateRestore
{
public:
    virtual ~StateRestore() = default;

    // Applies the state and returns true, or changes nothing and returns false.
    virtual bool restoreState (const void* data, int sizeInBytes) = 0;
};
