#pragma once

#include <juce_core/juce_core.h>

// The per-user "settings.json": read once at construction, rewritten whole on
// every set. Each user makes its own instance; nothing is cached or shared.
class PluginSettings
{
public:
    PluginSettings();
    ~PluginSettings() = default;

    juce::String get (const juce::String& key) const;
    void set (const juce::String& key, const juce::String& value);

private:
    void write() const;

    juce::File file;
    juce::var settings;

    JUCE_LEAK_DETECTOR (PluginSettings)
};
