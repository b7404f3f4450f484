#pragma once

#include <juce_core/juce_core.h>

// The per-user "settings.json": read once at construction, rewritten whole on
// every set. Each user makes its own instance; nothing is cached or shared.
// The user preset folder a "PresetPathUser" value names, when it is an
// absolute path to an existing folder; otherwise the default user folder.
// An empty or relative value would name whatever folder the host runs in.
juce::File resolveUserPresetFolder (const juce::String& setting);

// The folder resolveUserPresetFolder names, created when missing: where the
// preset and folder choosers start.
juce::File createUserPresetFolder (const juce::String& setting);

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
