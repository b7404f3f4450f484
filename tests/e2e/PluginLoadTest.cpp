// Loads the built bundle through the test host, as a DAW would, and checks
// what the host sees.

#include "HostRunner.h"

#include <gtest/gtest.h>

#include <regex>

using anvelora::e2e::runHost;

namespace
{
// Each row pairs a parameter's string ID with the name a host should show. Only the second column
// is checked below, and row i is matched against host parameter index i, so moving a row changes
// the expected order.
const char* parameterTable[][2] = {
    { "attackTime", "Punch" },
    { "releaseTime", "Body" },
    { "transientShaperSpeedParam", "Speed" },
    { "transientShaperCharacterParam", "Character" },
    { "extSideChainParam", "Ext. Sidechain" },
    { "boostFreqParam", "Boost Frequency" },
    { "boostAmountParam", "Boost Amount" },
    { "driveParam", "Drive" },
    { "driveModAmountParam", "Drive Mod. Amount" },
    { "x2", "x2" },
    { "driveModelParam", "Drive Model" },
    { "driveFilterCutParam", "Drive Filter Cutoff" },
    { "driveFilterResParam", "Drive Filter Q" },
    { "driveFilterMixParam", "Drive Filter Mix" },
    { "bypassDriveParam", "Bypass Drive Circuit" },
    { "morphParam", "Morph Amount" },
    { "morphModAmountParam", "Morph Mod. Amount" },
    { "enablePuncher2Param", "Alt." },
    { "biasParam", "Bias" },
    { "biasModAmountParam", "Bias Mod. Amount" },
    { "toneFilterCutParam", "PF Cutoff Freq" },
    { "toneFilterCutModParam", "PF Cutoff Mod. Amount" },
    { "toneFilterResParam", "PF Q" },
    { "toneFilterMixParam", "PF Mix" },
    { "toneFilterOnOffParam", "PF On/Off" },
    { "feedbackParam", "Feedback" },
    { "mixParam", "Mix" },
    { "volumeParam", "Volume" },
    { "playbackQParam", "--Playback Quality--" },
    { "renderQParam", "--RenderQuality--" },
};

// Runs the host once with --info for the whole suite, and every test reads lines from that one
// output instead of starting the host again.
class LoadedBundle : public ::testing::Test
{
protected:
    // Kept in a static pointer because fixture instances are made anew for each test while this
    // result must last for the whole suite. It is freed in TearDownTestSuite.
    static void SetUpTestSuite() { info = new anvelora::e2e::HostResult (runHost ({ "--info" })); }
    static void TearDownTestSuite() { delete info; }
    static anvelora::e2e::HostResult* info;
};

anvelora::e2e::HostResult* LoadedBundle::info = nullptr;

TEST_F (LoadedBundle, HostLoadsItCleanly)
{
    // The other tests in this suite read the same output without checking the exit code, so a
    // failing load shows up here first.
    ASSERT_EQ (info->exitCode, 0) << info->output;
    EXPECT_EQ (info->linesStartingWith ("entry points: GetPluginFactory yes, ModuleEntry yes, ModuleExit yes").size(),
               1u);
}

TEST_F (LoadedBundle, FactoryPublishesComponentAndControllerWithTheirClassIds)
{
    EXPECT_NE (info->output.find ("factory: vendor \"Corvane\""), std::string::npos) << info->output;
    EXPECT_EQ (info->linesStartingWith ("classes: 2").size(), 1u);

    const auto classes = info->linesStartingWith ("class ");
    ASSERT_EQ (classes.size(), 2u);
    const std::string expected[] = {
        "class 0: name \"Anvelora\" category \"Audio Module Class\" subcategories \"Fx\" version \"1.1.1\" "
        "sdk \"VST 3.7.2\" cardinality 2147483647 id ABCDEF01 9182FAEB 4372766E 44346135",
        "class 1: name \"Anvelora\" category \"Component Controller Class\" subcategories \"Fx\" version \"1.1.1\" "
        "sdk \"VST 3.7.2\" cardinality 2147483647 id ABCDEF01 1234ABCD 4372766E 44346135",
    };
    // Only the start of each class line is compared, so the host may print more fields after the
    // id without failing the test.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ (classes[i].substr (0, expected[i].size()), expected[i]);
}

TEST_F (LoadedBundle, ReportsItsDescriptionBusesLatencyAndTail)
{
    EXPECT_EQ (
        info->linesStartingWith ("plugin: name \"Anvelora\" vendor \"Corvane\" version \"1.1.1\" category \"Fx\"")
            .size(),
        1u)
        << info->output;

    const auto buses = info->linesStartingWith ("bus: ");
    const std::vector<std::string> expected = {
        "bus: input 0 \"Input\" channels 2 default 2 enabled 1",
        "bus: input 1 \"Sidechain\" channels 2 default 2 enabled 1",
        "bus: output 0 \"Output\" channels 2 default 2 enabled 1",
    };
    EXPECT_EQ (buses, expected);
    EXPECT_EQ (info->linesStartingWith ("latency: 0 samples").size(), 1u);
    EXPECT_EQ (info->linesStartingWith ("tail: 0 seconds").size(), 1u);
}

// The host lists the 30 parameters from the table followed by one more. That last one is checked
// only for its name.
TEST_F (LoadedBundle, ListsThirtyParametersInOrderThenBypass)
{
    EXPECT_EQ (info->linesStartingWith ("parameters: 31").size(), 1u) << info->output;
    const auto params = info->linesStartingWith ("parameter ");
    ASSERT_EQ (params.size(), 31u);

    // A VST3 host sees numeric IDs (hashes of our string IDs); the names and order are what it shows.
    for (size_t i = 0; i < 30; ++i)
    {
        // The regex_replace puts a backslash before each '.', '-' and '/' so that they match
        // literally. For example, "PF On/Off" becomes "PF On\/Off", and "--Playback Quality--"
        // becomes "\-\-Playback Quality\-\-". The id is accepted as any run of digits.
        const std::regex expected ("parameter " + std::to_string (i) + ": id \"[0-9]+\" name \""
                                   + std::regex_replace (parameterTable[i][1], std::regex (R"([.\-/])"), R"(\$&)")
                                   + "\" .* automatable 1");
        EXPECT_TRUE (std::regex_match (params[i], expected)) << params[i];
    }
    // For this last parameter the id and the automatable flag are not checked.
    EXPECT_NE (params[30].find ("name \"Bypass\""), std::string::npos) << params[30];
}
} // namespace
