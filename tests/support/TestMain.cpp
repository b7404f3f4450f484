#include "TestDisplay.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <thread>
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
    // Before the restart below, so that code run at load sees the display.
    anvelora::test::adoptTestDisplay();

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

#if ANVELORA_TESTS_NEED_DISPLAY
    // One line instead of a crash per window; CTest reports the test skipped.
    if (! ::testing::GTEST_FLAG (list_tests) && ! anvelora::test::haveDisplay())
    {
        std::cout << "[  SKIPPED ] " << anvelora::test::noDisplayMessage() << std::endl;
        std::error_code ignored;
        std::filesystem::remove_all (std::getenv ("HOME"), ignored);
        return 0;
    }
#endif

    anvelora::test::installXErrorHandlers();
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    int result = RUN_ALL_TESTS();

    // Xlib's own handler would have ended the program at any X error; an
    // error of this program's own still fails it, now with a description.
    if (anvelora::test::reportXErrors() > 0)
        result = 1;

    // The desktop's settings service (dconf) may still be writing its cache
    // below HOME from its own process: try again rather than abort.
    if (result == 0)
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            std::error_code error;
            std::filesystem::remove_all (std::getenv ("HOME"), error);

            if (! error)
                break;

            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }

    return result;
}
