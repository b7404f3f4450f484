#include "TestEnvironment.h"

#include "Constants.h"

namespace anvelora::test
{
juce::File sourceFactoryPresets()
{
    return juce::File (ANVELORA_SOURCE_DIR).getChildFile ("presets/Factory");
}

void installFactoryPresets()
{
    const juce::File target (factoryPresetsPath);
    target.deleteRecursively();
    target.getParentDirectory().createDirectory();
    sourceFactoryPresets().copyDirectoryTo (target);
}

juce::File freshTestFolder (const juce::String& name)
{
    auto folder = juce::File (ANVELORA_TEST_OUTPUT_DIR).getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}
} // namespace anvelora::test
