#include "PluginSettings.h"

#include "Constants.h"

juce::File resolveUserPresetFolder (const juce::String& setting)
{
    if (juce::File::isAbsolutePath (setting))
    {
        const juce::File folder (setting);

        if (folder.isDirectory())
            return folder;
    }

    return juce::File (userPresetsPath);
}

PluginSettings::PluginSettings()
    : file (settingsFilePath)
{
    settings = juce::JSON::parse (file);

    // An existing file is only ever read here, even when it is not a valid object.
    if (file.existsAsFile())
        return;

    file.create();
    auto* defaults = new juce::DynamicObject();
    defaults->setProperty ("PresetPathUser", userPresetsPath);
    settings = juce::var (defaults);
    write();
}

juce::String PluginSettings::get (const juce::String& key) const
{
    return settings.getProperty (juce::Identifier (key), juce::String()).toString();
}

void PluginSettings::set (const juce::String& key, const juce::String& value)
{
    // A file that held no object (corrupt, null, an array) is replaced by a new
    // object with just this key, so the file is usable again afterwards.
    if (settings.getDynamicObject() == nullptr)
        settings = juce::var (new juce::DynamicObject());

    settings.getDynamicObject()->setProperty (juce::Identifier (key), value);
    write();
}

void PluginSettings::write() const
{
    file.replaceWithText (juce::JSON::toString (settings, false, 15), false, false, "\r\n");
}
