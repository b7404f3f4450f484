#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        anvelora::test::installFactoryPresets();
    }

    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

int main (int argc, char** argv)
{
    // The plug-in resolves its folders from HOME when it loads, so the tests
    // must start with HOME already pointing at the test home; otherwise they
    // would write into the developer's own presets and settings.
    const char* home = std::getenv ("HOME");

    if (home == nullptr || std::strcmp (home, ANVELORA_TEST_HOME) != 0)
    {
        setenv ("HOME", ANVELORA_TEST_HOME, 1);
        unsetenv ("XDG_CONFIG_HOME");
        execv ("/proc/self/exe", argv);
        return 127;
    }

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
