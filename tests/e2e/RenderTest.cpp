// Renders generated signals through the built bundle in the test host, as a
// DAW would, and checks them against the chain's limit and against the same
// render made in-process.

#include "HostRunner.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using anvelora::e2e::readFloatWav;
using anvelora::e2e::runHost;
using anvelora::e2e::workPath;

namespace
{
// One row of the render matrix. Both hostArguments and renderInProcess read it, so each field must
// mean the same to the host run and to the in-process render.
struct RenderCase
{
    const char* name;
    const char* signal;
    // Sample rate in Hz. It is passed to the host as an int.
    double rate;
    // Maps to the host's --offline option and to setNonRealtime in process.
    bool offline;
    // blockSizes parses this same string to rebuild the host's block schedule.
    std::string block; // N or random:MAX:SEED
    // Either "none" or "signal". Only "signal" fills the sidechain channels in renderInProcess.
    const char* sidechain;
    // Each name is matched against the parameters' display names, and the values are applied in
    // order.
    std::vector<std::pair<std::string, float>> sets; // parameter name, normalised value
};

// The case's name, not a dump of its bytes, in test output.
void PrintTo (const RenderCase& c, std::ostream* os)
{
    *os << c.name;
}

// Renders 1.5 s of the named signal into out. It also has the host write the generated input to
// in, so the in-process render is fed exactly the same samples.
std::vector<std::string> hostArguments (const RenderCase& rc, const std::string& out, const std::string& in)
{
    std::vector<std::string> args = {
        "--render", out,         "--write-input", in,          "--signal",
        rc.signal,  "--seconds", "1.5",           "--rate",    std::to_string ((int) rc.rate),
        "--block",  rc.block,    "--sidechain",   rc.sidechain
    };
    if (rc.offline)
        args.push_back ("--offline");

    for (const auto& [name, value] : rc.sets)
    {
        args.push_back ("--set");
        // std::to_string prints the float with six decimals; for example, 0.95f gives "0.950000".
        args.push_back (name + "=" + std::to_string (value));
    }

    return args;
}

// The block sizes the host uses for a block option.
std::vector<int> blockSizes (const std::string& block, int length)
{
    // Rebuilds the block schedule. The last block is cut to what remains. For example, "512" over
    // 66150 samples (1.5 s at 44100 Hz) gives 129 blocks of 512 and a last block of 102.
    std::vector<int> sizes;

    // For "random:MAX:SEED", each size is drawn uniformly from 1..MAX by an mt19937 seeded with
    // SEED. When the seed is left out, as in "random:2048", 1 is used. The in-process render only
    // splits like the host if the host draws its sizes the same way.
    if (block.rfind ("random:", 0) == 0)
    {
        // Skips the seven characters of "random:".
        const auto rest = block.substr (7);
        const auto colon = rest.find (':');
        const int maxBlock = std::stoi (rest.substr (0, colon));
        const auto seed = colon == std::string::npos ? 1u : (unsigned) std::stoul (rest.substr (colon + 1));
        std::mt19937 random (seed);
        std::uniform_int_distribution<int> size (1, maxBlock);

        // pos moves on by the size just pushed. Each size is at least 1, so the loop always ends
        // at length.
        for (int pos = 0; pos < length; pos += sizes.back())
            sizes.push_back (std::min (size (random), length - pos));
    }
    else
    {
        // A fixed block option must be a number here; std::stoi throws on text that is not.
        for (int pos = 0; pos < length; pos += sizes.back())
            sizes.push_back (std::min (std::stoi (block), length - pos));
    }

    return sizes;
}

// The in-process output for each channel, plus the volume in its real units, which the peak limit
// is scaled by.
struct InProcessRender
{
    std::vector<std::vector<float>> output;
    float volume = 1.0f;
};

// The same render in this process, with the processor created and set up in
// the host's order.
InProcessRender renderInProcess (const RenderCase& rc, const std::vector<std::vector<float>>& input)
{
    // A new processor for each case, so no state carries over from an earlier case.
    AnveloraAudioProcessor processor;

    // A parameter is found by its display name, read up to 100 characters. Every parameter with
    // that name gets the normalised value, and a name that matches none is ignored.
    for (const auto& [name, value] : rc.sets)
        for (auto* p : processor.getParameters())
            if (p->getName (100) == juce::String (name))
                p->setValueNotifyingHost (value);

    const int length = (int) input[0].size();
    const auto sizes = blockSizes (rc.block, length);
    // The largest block sets the buffer size given to prepareToPlay; no block in the schedule is
    // larger.
    const int maxBlock = *std::max_element (sizes.begin(), sizes.end());

    // Buses, the offline flag and the rate are set before prepareToPlay so that they are already
    // in effect when it runs.
    processor.enableAllBuses();
    processor.setNonRealtime (rc.offline);
    processor.setRateAndBufferSizeDetails (rc.rate, maxBlock);
    processor.prepareToPlay (rc.rate, maxBlock);

    InProcessRender result;
    // Converts the normalised volume value to its real units, using the value left after the sets
    // above.
    result.volume = processor.volumeParam->convertFrom0to1 (processor.volumeParam->getValue());
    result.output.assign (2, std::vector<float> ((size_t) length));

    // Channels 0 and 1 carry the main input and channels 2 and 3 the sidechain.
    juce::AudioBuffer<float> block (4, maxBlock);
    juce::MidiBuffer midi;
    int pos = 0;

    for (const int n : sizes)
    {
        // Resizes to this block without reallocating the maxBlock storage. The clear() that
        // follows zeroes the sidechain, so the "none" setting feeds silence.
        block.setSize (4, n, false, false, true);
        block.clear();

        for (int ch = 0; ch < 2; ++ch)
        {
            block.copyFrom (ch, 0, input[(size_t) ch].data() + pos, n);

            // A pulse train at 0.9 for 64 samples every quarter second. At 48000 Hz the period is
            // 12000 samples, so samples 0–63, 12000–12063 and so on are 0.9. It is indexed by the
            // absolute position pos + i, so the pulses line up whatever the block sizes.
            if (std::string (rc.sidechain) == "signal")
                for (int i = 0; i < n; ++i)
                    block.setSample (2 + ch, i, ((pos + i) % (int) (rc.rate / 4)) < 64 ? 0.9f : 0.0f);
        }

        // Channels 0 and 1 hold the output afterwards, and they are copied into the result at the
        // same position.
        processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (block.getReadPointer (ch), n, result.output[(size_t) ch].data() + pos);

        pos += n;
    }

    processor.releaseResources();
    return result;
}

// Runs FiniteBoundedAndAsInProcess once for each RenderCase in the Matrix instantiation.
class BundleRender : public ::testing::TestWithParam<RenderCase>
{
};

TEST_P (BundleRender, FiniteBoundedAndAsInProcess)
{
    const auto& rc = GetParam();
    const auto out = workPath (std::string ("render-") + rc.name + ".wav");
    const auto in = workPath (std::string ("input-") + rc.name + ".wav");
    const auto host = runHost (hostArguments (rc, out, in));
    ASSERT_EQ (host.exitCode, 0) << host.output;

    const auto rendered = host.linesStartingWith ("rendered: ");
    ASSERT_EQ (rendered.size(), 1u) << host.output;
    EXPECT_NE (rendered[0].find (", finite"), std::string::npos) << rendered[0];

    // The host's own copy of the generated input, so the input signal does not have to be rebuilt
    // here.
    const auto input = readFloatWav (in);
    const auto output = readFloatWav (out);
    ASSERT_EQ (output.size(), 2u);
    // The host output must be as long as the input it wrote, or the comparison with the in-process
    // render below is meaningless.
    ASSERT_EQ (output[0].size(), input[0].size());

    // Fed the host's written input, with the same sets and block schedule as the host run.
    const auto local = renderInProcess (rc, input);

    // The drive stage ends in a soft clip to +-2, the resamplers and output
    // filters do not add gain, and the volume scales by up to 1.15.
    const float limit = 2.0f * 1.15f * local.volume;
    float peak = 0.0f;

    for (size_t ch = 0; ch < 2; ++ch)
    {
        for (float v : output[ch])
        {
            // Stops at the first non-finite sample, before std::abs and the vector comparison
            // below would see it.
            ASSERT_TRUE (std::isfinite (v));
            peak = std::max (peak, std::abs (v));
        }

        // Exact, sample-by-sample equality: the bundle loaded in the host and the processor built
        // in this process must compute identical floats.
        EXPECT_EQ (output[ch], local.output[ch]) << rc.name << " channel " << ch;
    }

    EXPECT_LT (peak, limit) << rc.name;
    // Output that is near silence would pass the limit check, so a minimum peak is required as
    // well.
    EXPECT_GT (peak, 0.01f) << rc.name;
}

// The lambda turns each row's name into the test's name, so each name must be unique and made only
// of letters and digits.
INSTANTIATE_TEST_SUITE_P (
    Matrix, BundleRender,
    ::testing::Values (
        RenderCase { "InitialPresetSine44k", "sine", 44100, false, "512", "none", {} },
        RenderCase { "InitialPresetDrumsOffline48k", "drums", 48000, true, "512", "none", {} },
        RenderCase { "InitialPresetNoise96kRandomBlocks", "noise", 96000, false, "random:2048:7", "none", {} },
        RenderCase { "TransistorFoldDrums48kHq",
                     "drums",
                     48000,
                     false,
                     "256",
                     "none",
                     { { "Drive Model", 0.0f },
                       { "Drive", 0.8f },
                       { "Morph Amount", 0.8f },
                       { "--Playback Quality--", 1.0f } } },
        RenderCase { "AltX2NoiseOffline44k",
                     "noise",
                     44100,
                     true,
                     "random:1024:3",
                     "none",
                     { { "Drive Model", 0.0f },
                       { "Alt.", 1.0f },
                       { "x2", 1.0f },
                       { "Drive", 0.6f },
                       { "--RenderQuality--", 0.0f } } },
        RenderCase { "BypassedCircuitSine96kHq",
                     "sine",
                     96000,
                     false,
                     "480",
                     "none",
                     { { "Drive Model", 0.0f },
                       { "Bypass Drive Circuit", 1.0f },
                       { "Drive Filter Q", 0.9f },
                       { "Drive Filter Cutoff", 0.5f },
                       { "--Playback Quality--", 1.0f } } },
        RenderCase { "TubeX2PostFilterFeedbackDrums44kHq",
                     "drums",
                     44100,
                     false,
                     "64",
                     "none",
                     { { "x2", 1.0f },
                       { "PF On/Off", 1.0f },
                       { "PF Cutoff Mod. Amount", 0.9f },
                       { "Feedback", 0.6f },
                       { "--Playback Quality--", 1.0f } } },
        RenderCase { "SideChainKeyedSine48k",
                     "sine",
                     48000,
                     false,
                     "333",
                     "signal",
                     { { "Ext. Sidechain", 1.0f }, { "Punch", 0.95f }, { "Drive Mod. Amount", 0.9f } } },
        RenderCase { "FullFeedbackNoiseOffline48kHq",
                     "noise",
                     48000,
                     true,
                     "1000",
                     "none",
                     { { "Feedback", 1.0f }, { "Mix", 1.0f }, { "Drive", 0.7f }, { "--RenderQuality--", 1.0f } } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// Renders the same drums twice for each playback quality, once in 512-sample blocks and once in
// random blocks up to 2048, and compares the results within a tolerance rather than exactly.
TEST (BundleRenderBlocks, RandomBlockSizesAgreeWithFixedBlocks)
{
    for (const char* quality : { "0", "1" })
    {
        std::vector<std::vector<float>> renders;

        // The seed also drives the signal's noise: keep the default for both.
        for (const char* block : { "512", "random:2048" })
        {
            // One file for each quality and block kind, so no render overwrites another within
            // this test.
            const auto out =
                workPath (std::string ("blocks-") + quality + "-" + (block[0] == 'r' ? "random" : "fixed") + ".wav");
            const auto host = runHost ({ "--render", out, "--signal", "drums", "--seconds", "1.5", "--rate", "48000",
                                         "--block", block, "--set", std::string ("--Playback Quality--=") + quality,
                                         "--set", "x2=1", "--set", "Punch=0.9", "--set", "Drive Mod. Amount=0.8" });
            ASSERT_EQ (host.exitCode, 0) << host.output;
            const auto wav = readFloatWav (out);
            // After both runs, renders holds fixed left, fixed right, random left and random
            // right, so channel ch of the fixed render is compared with entry ch + 2.
            renders.push_back (wav[0]);
            renders.push_back (wav[1]);
        }

        float worst = 0.0f;

        // Only samples from index 8192 onward are compared.
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 8192; i < renders[ch].size(); ++i)
                worst = std::max (worst, std::abs (renders[ch][i] - renders[ch + 2][i]));

        EXPECT_LT (worst, 1e-4f) << "quality " << quality;
    }
}
} // namespace
