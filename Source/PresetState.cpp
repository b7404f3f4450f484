// The processor's project state, preset files and the reset to defaults.

#include "Constants.h"
#include "FileUrls.h"
#include "PluginProcessor.h"
#include "PluginSettings.h"
#include "PresetXml.h"
#include "RegularFile.h"

#include <cmath>
#include <cstring>
#include <filesystem>

namespace
{
const juce::String pluginVersion { "1.1.1" };

// Collapses "." and ".." so that a path cannot climb out of the folder it names.
juce::File normalised (const juce::File& file)
{
    const auto path = std::filesystem::path (file.getFullPathName().toStdString()).lexically_normal();
    return juce::File (juce::String (path.string()).trimCharactersAtEnd ("/"));
}

bool isInsideOrEqual (const juce::File& folder, const juce::File& root)
{
    const auto f = normalised (folder);
    const auto r = normalised (root);
    return f == r || f.isAChildOf (r);
}

// Counts the digits of the run at p, leading zeros left out, and moves past it.
int significantDigits (juce::String::CharPointerType& p)
{
    while (*p == '0')
        ++p;

    int digits = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        ++digits;

    return digits;
}

// JUCE's readers add up a decimal exponent (doubles) or a negated value (ints)
// in an int: ten significant digits or more overflow it, which is undefined.
// Ours write exponents of up to three digits and small integers.
bool exponentsFitJuceReader (const juce::String& number)
{
    for (auto p = number.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c != 'e' && c != 'E')
            continue;

        if (*p == '+' || *p == '-')
            ++p;

        if (significantDigits (p) >= 10)
            return false;
    }

    return true;
}

bool integerFitsJuceReader (const juce::String& number)
{
    auto p = number.getCharPointer().findEndOfWhitespace();

    if (*p == '-')
        ++p;

    return significantDigits (p) < 10;
}
} // namespace

std::unique_ptr<juce::XmlElement> AnveloraAudioProcessor::createPresetElement() const
{
    auto element = std::make_unique<juce::XmlElement> (PresetXml::rootTag);
    element->setAttribute ("PluginVersion", pluginVersion);
    return element;
}

void AnveloraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto element = createPresetElement();
    element->setAttribute ("presetIndex", presetIndex);
    element->setAttribute ("presetURL", presetURL.toString (false));

    for (auto* withID : parametersWithID)
        element->setAttribute (withID->getParameterID(), (double) withID->getValue());

    copyXmlToBinary (*element, destData);
}

bool AnveloraAudioProcessor::numbersReadable (const juce::XmlElement& element) const
{
    for (auto* withID : parametersWithID)
        if (! exponentsFitJuceReader (element.getStringAttribute (withID->getParameterID())))
            return false;

    return integerFitsJuceReader (element.getStringAttribute ("presetIndex"));
}

void AnveloraAudioProcessor::applyParameters (const juce::XmlElement& element)
{
    for (auto* withID : parametersWithID)
    {
        const auto id = withID->getParameterID();
        const auto current = (double) withID->getValue();
        auto value = element.getDoubleAttribute (id, current);

        // A NaN would slip through the parameter's own clamping, and bool
        // parameters store whatever they are given.
        if (! std::isfinite (value))
            value = current;

        // Every parameter is the value tree state's own, so this also tells
        // the host and the tree.
        withID->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, value));
    }
}

void AnveloraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool AnveloraAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto element = PresetXml::parseBinary (data, sizeInBytes);

    if (element == nullptr || ! element->hasTagName (PresetXml::rootTag) || ! numbersReadable (*element))
        return false;

    // The preset URL is the one text a state carries into the next: a project
    // saved after this load must load again.
    const auto urlText = element->getStringAttribute ("presetURL", defaultPresetURL.toString (false));

    if (! PresetXml::presetUrlWithinBounds (urlText))
        return false;

    // juce::URL would decode a query or an anchor into Strings, whatever bytes
    // they escape, and keeps neither in the URL's text: the text before them
    // is the URL that is kept.
    const auto* text = urlText.toRawUTF8();
    const auto* queryStart = std::strpbrk (text, "?#");
    const juce::URL url (queryStart == nullptr ? urlText : juce::String::fromUTF8 (text, (int) (queryStart - text)));

    if (! PresetXml::staysReadableWhenWritten (url.toString (false)))
        return false;

    presetIndex = juce::jmin (element->getIntAttribute ("presetIndex", presetIndex), 500);
    presetURL = url;
    applyParameters (*element);
    presetInForceChanged.sendChangeMessage();
    return true;
}

bool AnveloraAudioProcessor::savePreset (const juce::URL& target)
{
    const auto targetFile = target.getLocalFile();
    const auto folder = targetFile.getParentDirectory();
    const auto userFolder = resolveUserPresetFolder (PluginSettings().get ("PresetPathUser"));

    if (targetFile.getFileName().isEmpty() || ! isInsideOrEqual (folder, userFolder))
    {
        showHint ("Presets can only be saved in the \"User\" preset folder ");
        return false;
    }

    const juce::File file (targetFile.getFullPathName() + ".xml");
    auto element = createPresetElement();

    for (auto* withID : parametersWithID)
        element->setAttribute (withID->getParameterID(), (double) withID->getValue());

    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;

    const bool written = file.getParentDirectory().createDirectory().wasOk() && element->writeTo (file, format);

    if (! written)
    {
        showHint ("The preset could not be saved");
        return false;
    }

    presetURL = juce::URL (file);
    showHint ({});
    return true;
}

bool AnveloraAudioProcessor::loadPreset (const juce::URL& url, bool)
{
    if (url.isEmpty())
        return false;

    // The path's bytes as they are: a preset's name need not be text.
    const auto path = FileUrls::pathOf (url.toString (false));

    // A pipe or device named like a preset is no preset file; opening it could block.
    if (! RegularFile::exists (path))
    {
        showHint ("This is not an Anvelora Preset File");
        return false;
    }

    const auto element = PresetXml::parseFile (path);

    if (element == nullptr)
    {
        showHint ({});
        return false;
    }

    const bool isPreset = element->hasTagName (PresetXml::rootTag) && numbersReadable (*element);

    if (isPreset)
    {
        resetParametersToDefault();
        applyParameters (*element);
    }

    showHint ({});
    repaintEditor();
    return isPreset;
}

void AnveloraAudioProcessor::resetParametersToDefault()
{
    for (auto* withID : parametersWithID)
        withID->setValueNotifyingHost (withID->getDefaultValue());
}

void AnveloraAudioProcessor::loadInitialPreset()
{
    presetIndex = 7;
    defaultPresetURL = juce::URL (juce::File (joinPath (factoryPresetsPath, "Tube", "Tube Warmth_2.xml")));
    const juce::URL initial (defaultPresetURL.getLocalFile());
    loadPreset (initial, true);
    presetURL = initial;
}

void AnveloraAudioProcessor::showHint (const juce::String& message)
{
    // Components live on the message thread; elsewhere there is nobody to tell.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    presetMessage.post (message);
}

void AnveloraAudioProcessor::repaintEditor()
{
    if (auto* editor = getActiveEditor())
        editor->repaint();
}
