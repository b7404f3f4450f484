// The audio thread as a DAW drives it through the built bundle: no heap
// allocation or free in any process call (the VST3 wrapper included), and the
// render quality when a host only marks the blocks of an export offline.

#include "HostRunner.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using anvelora::e2e::readFloatWav;
using anvelora::e2e::runHost;
using anvelora::e2e::workPath;

namespace
{
// Checks the plug-in on the audio thread by running the host runner and parsing its output lines,
// and by replaying the same block schedule in this process. Each allocation case adds its
// arguments to a shared allocation-counting render. The case passes only if the bundle probe
// counts at least one allocation, the audio thread shows no allocations or frees over more than
// ten process calls, and the output is finite. The export test renders twice with render quality
// on and off, then checks which block ranges differ, the oversampling factor per block and exact
// sample equality with the host's render.
struct AllocationCase
{
    const char* name;
    std::vector<std::string> arguments;
};

class AudioThreadAllocations : public ::testing::TestWithParam<AllocationCase>
{
};

// Every case changes a parameter during processing (the wrapper's first touch
// of its thread-local flag on the audio thread) and feeds NaN, inf and 3e38.
TEST_P (AudioThreadAllocations, NoneInAnyProcessCall)
{
    std::vector<std::string> args = { "--render",
                                      workPath (std::string ("allocations-") + GetParam().name + ".wav"),
                                      "--count-allocations",
                                      "--bursts",
                                      "--signal",
                                      "drums",
                                      "--seconds",
                                      "1.5" };
    // The case's arguments come last, so they are applied after the shared render, drums and
    // 1.5-second settings.
    args.insert (args.end(), GetParam().arguments.begin(), GetParam().arguments.end());

    const auto host = runHost (args);
    ASSERT_EQ (host.exitCode, 0) << host.output;

    const auto counted = host.linesStartingWith ("audio thread: ");
    // Exactly one summary line is expected; none or several would make the parse below ambiguous.
    ASSERT_EQ (counted.size(), 1u) << host.output;
    // Sanitizer builds report "unavailable", and the test is skipped rather than failed.
    if (counted[0].find ("unavailable") != std::string::npos)
        GTEST_SKIP() << "this build cannot count allocations (sanitizer allocator)";

    // The host's known allocation inside the bundle, on the same thread: the
    // count must see the bundle's calls, or zero below proves nothing.
    const auto probe = host.linesStartingWith ("bundle probe: ");
    ASSERT_EQ (probe.size(), 1u) << host.output;
    long probed = -1;
    // sscanf returns how many fields it converted, and the -1 start value stays visible in the
    // message when parsing fails.
    ASSERT_EQ (std::sscanf (probe[0].c_str(), "bundle probe: %ld allocations", &probed), 1) << probe[0];
    EXPECT_GT (probed, 0) << probe[0];

    long allocations = -1, frees = -1;
    int calls = 0;
    ASSERT_EQ (std::sscanf (counted[0].c_str(), "audio thread: %ld allocations, %ld frees in %d process calls",
                            &allocations, &frees, &calls),
               3)
        << counted[0];
    // With too few process calls the zero counts below would cover almost no processing.
    EXPECT_GT (calls, 10);
    EXPECT_EQ (allocations, 0) << counted[0];
    EXPECT_EQ (frees, 0) << counted[0];

    const auto rendered = host.linesStartingWith ("rendered: ");
    ASSERT_EQ (rendered.size(), 1u) << host.output;
    EXPECT_NE (rendered[0].find (", finite"), std::string::npos) << rendered[0];
}

// Every case sets a random block size with its own seed (11 to 15) and a different mix of offline
// mode, sidechain bus and timed parameter changes; the lambda turns each case name into the test
// name.
INSTANTIATE_TEST_SUITE_P (
    Cases, AudioThreadAllocations,
    ::testing::Values (
        AllocationCase { "RealTimeSideChain",
                         { "--sidechain", "copy", "--block", "random:4096:11", "--set", "Ext. Sidechain=1", "--at",
                           "0.5:--Playback Quality--=1", "--at", "1.0:Drive=0.9" } },
        AllocationCase { "OfflineSideChain",
                         { "--offline", "--sidechain", "signal", "--block", "random:4096:12", "--set",
                           "--RenderQuality--=1", "--at", "0.4:Ext. Sidechain=1", "--at", "0.9:x2=1" } },
        AllocationCase { "RealTimeNoSideChainBus",
                         { "--no-sidechain-bus", "--block", "random:4096:13", "--at", "0.3:--Playback Quality--=1",
                           "--at", "0.9:--Playback Quality--=0", "--at", "1.1:Feedback=0.8" } },
        AllocationCase { "OfflineNoSideChainBus",
                         { "--offline", "--no-sidechain-bus", "--block", "random:4096:14", "--at", "0.6:x2=1" } },
        AllocationCase { "ModeFlipsWithoutPreparation",
                         { "--sidechain", "copy", "--block", "random:4096:15", "--set", "--RenderQuality--=1", "--at",
                           "0.4:offline", "--at", "0.8:realtime", "--at", "1.0:Drive Model=0", "--at",
                           "1.2:offline" } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// These are sample positions: 24000 and 48000 are 0.5 s and 1.0 s at 48 kHz, which the host
// receives as the "--at" times.
constexpr int offlineFrom = 24000, realTimeFrom = 48000;

// Renders drums in real time and, between the two marks, offline, without
// preparing again; returns the left channel.
std::vector<float> renderWithExport (const char* renderQuality, const std::string& name)
{
    const auto out = workPath ("export-" + name + ".wav");
    // Both renders use the same drums, block size and timed marks, differing only in render
    // quality, and the input is written out so the in-process replay below gets identical samples.
    const auto host = runHost ({ "--render",      out,
                                 "--write-input", workPath ("export-input.wav"),
                                 "--signal",      "drums",
                                 "--seconds",     "1.5",
                                 "--rate",        "48000",
                                 "--block",       std::to_string (blockSize),
                                 "--set",         "--Playback Quality--=0",
                                 "--set",         std::string ("--RenderQuality--=") + renderQuality,
                                 "--set",         "x2=1",
                                 "--set",         "Drive=0.8",
                                 "--at",          std::to_string (offlineFrom / rate) + ":offline",
                                 "--at",          std::to_string (realTimeFrom / rate) + ":realtime" });
    EXPECT_EQ (host.exitCode, 0) << host.output;
    return readFloatWav (out)[0];
}

TEST (HostExport, RenderQualityAppliesWhileBlocksAreOfflineWithoutPreparation)
{
    const auto withRenderQuality = renderWithExport ("1", "hq");
    const auto without = renderWithExport ("0", "lq");
    ASSERT_EQ (withRenderQuality.size(), without.size());
    // Both comparison ranges end at or before 48128, so they have to lie inside the rendered
    // samples.
    ASSERT_GT (withRenderQuality.size(), (size_t) realTimeFrom + blockSize);

    // The host switches at the first block that starts at or after each mark.
    const auto roundUp = [] (int sample) { return (sample + blockSize - 1) / blockSize * blockSize; };
    // Traced: roundUp(24000) = 24511 / 512 = 47 blocks, giving 24064; roundUp(48000) = 48511 / 512
    // = 94 blocks, giving 48128.
    const auto exportStart = (size_t) roundUp (offlineFrom), exportEnd = (size_t) roundUp (realTimeFrom);

    auto differ = [&] (size_t from, size_t to)
    {
        return ! std::equal (withRenderQuality.begin() + (long) from, withRenderQuality.begin() + (long) to,
                             without.begin() + (long) from);
    };

    // Before the export both renders run at playback quality 0, so they must match bit for bit.
    EXPECT_FALSE (differ (0, exportStart)) << "the render quality must not act in real time";
    EXPECT_TRUE (differ (exportStart, exportEnd)) << "the export ignored the render quality";

    // The same schedule in this process: the factor in force per block, and the
    // same output as through the VST3 wrapper's per-block processing mode.
    const auto input = readFloatWav (workPath ("export-input.wav"));
    AnveloraAudioProcessor processor;
    // Parameters are matched by their name cut to 100 characters, the same names the host's
    // "--set" uses, and a name with no match is skipped without an error.
    for (const auto& [name, value] :
         { std::pair { "--Playback Quality--", 0.0f }, std::pair { "--RenderQuality--", 1.0f },
           std::pair { "x2", 1.0f }, std::pair { "Drive", 0.8f } })
        for (auto* p : processor.getParameters())
            if (p->getName (100) == juce::String (name))
                p->setValueNotifyingHost (value);

    processor.enableAllBuses();
    // Preparation happens once in real-time mode; after that only the per-block flag changes, as
    // in the host's export.
    processor.setNonRealtime (false);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    // Four channels, of which only the first two get input; clear() keeps the other two at zero in
    // every block.
    juce::AudioBuffer<float> block (4, blockSize);
    juce::MidiBuffer midi;
    const int length = (int) input[0].size();

    for (int pos = 0; pos < length; pos += blockSize)
    {
        const bool offline = pos >= (int) exportStart && pos < (int) exportEnd;
        processor.setNonRealtime (offline);
        const int n = std::min (blockSize, length - pos);
        // Setting avoidReallocating keeps the buffer's memory when the last block is shorter,
        // which happens whenever the length is not a multiple of 512.
        block.setSize (4, n, false, false, true);
        block.clear();
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input[(size_t) ch].data() + pos, n);

        processor.processBlock (block, midi);
        // At playback quality 0 the factor is 4, while during offline blocks render quality 1 must
        // raise it to 8.
        ASSERT_EQ (processor.oversamplingFactor.load(), offline ? 8 : 4) << "block at " << pos;

        // Exact float equality: this path and the VST3 wrapper must produce identical samples, not
        // merely close ones.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (block.getSample (0, i), withRenderQuality[(size_t) (pos + i)]) << "sample " << pos + i;
    }
}
} // namespace
