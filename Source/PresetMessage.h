#pragma once

#include <juce_events/juce_events.h>

// What the processor has to say about its last preset action, for whoever
// shows it (the editor's hint display). Every outcome posts: an empty text
// for one that needs no words, so a stale refusal never outlives the next try.
// Message thread only; listeners hear of each post before post returns.
class PresetMessage : public juce::ChangeBroadcaster
{
public:
    void post (const juce::String& newText)
    {
        text = newText;
        sendSynchronousChangeMessage();
    }

    const juce::String& getText() const noexcept { return text; }

private:
    juce::String text;
};
