/*
 * Small path and system helpers: joining path parts with the platform separator, shortening long
 * paths for display, locating an image file beside the binary, and scaling the CPU clock.
 */
#include "PathHelpers.h"

juce::String joinPath (const juce::String& first, const juce::String& second)
{
    juce::StringArray parts { first, second };
    return parts.joinIntoString (juce::File::getSeparatorString());
}

juce::String joinPath (const juce::String& first, const char* second, const char* third)
{
    juce::StringArray parts { first, juce::String (second), juce::String (third) };
    return parts.joinIntoString (juce::File::getSeparatorString());
}

juce::String abbreviatePath (const juce::String& path)
{
    // A path of 45 characters comes back unchanged; a 60-character path becomes 21 + 3 + 22 = 46
    // characters.
    if (path.length() < 46)
        return path;

    return path.substring (0, 21) + "..." + path.substring (path.length() - 22);
}

juce::File getImageResourcePath (const juce::String& fileName)
{
    // Computed once on the first call, then reused for every later file name.
    static const juce::File pluginFolder =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    const auto separator = juce::File::getSeparatorString();
    return juce::File (pluginFolder.getFullPathName() + separator + "Resources" + separator + "Image Resources"
                       + separator + fileName);
}

float getCpuSpeedFraction()
{
    // Clamped to 0..4200 MHz first: 2100 MHz gives 0.5, and 5000 MHz gives 1.0.
    return (float) juce::jlimit (0, 4200, juce::SystemStats::getCpuSpeedInMegahertz()) / 4200.0f;
}
