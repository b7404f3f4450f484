#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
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
    // The plug-in resolves its folders from HOME when it loads, so each test
    // process restarts itself with a HOME of its own below the build tree:
    // tests never touch the developer's presets or settings, and tests that
    // run in parallel never share a settings file.
    if (std::getenv ("ANVELORA_TEST_ISOLATED") == nullptr)
    {
        const std::string base = ANVELORA_TEST_HOME;
        std::filesystem::create_directories (base);
        std::string home = base + "/home-XXXXXX";
        if (mkdtemp (home.data()) == nullptr)
            return 126;
        setenv ("HOME", home.c_str(), 1);
        setenv ("ANVELORA_TEST_ISOLATED", "1", 1);
        execv ("/proc/self/exe", argv);
        return 127;
    }

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const int result = RUN_ALL_TESTS();

    // Best effort: a JUCE thread may still be writing below HOME (a cache or
    // settings file), and a cleanup race must not turn a pass into an abort.
    if (result == 0)
    {
        std::error_code ignored;
        std::filesystem::remove_all (std::getenv ("HOME"), ignored);
    }

    return result;
}
