#include "TestEnvironment.h"

#include "Constants.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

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

juce::File testOutputFolder (const juce::String& relativePath)
{
    const auto folder = juce::File (ANVELORA_TEST_OUTPUT_DIR).getChildFile (relativePath);
    std::error_code error;
    std::filesystem::create_directories (folder.getFullPathName().toStdString(), error);
    return folder;
}

juce::File freshTestFolder (const juce::String& name)
{
    // CTest runs the tests of one fixture at once, each in its own process:
    // a folder of the fixture's would be emptied under another test's feet.
    juce::String test;
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = juce::String (info->test_suite_name()) + "." + info->name();

    const auto path =
        name + "/" + (test.isEmpty() ? juce::String ("outside-a-test") : test.replaceCharacter ('/', '_'));
    juce::File (ANVELORA_TEST_OUTPUT_DIR).getChildFile (path).deleteRecursively();
    return testOutputFolder (path);
}
} // namespace anvelora::test
