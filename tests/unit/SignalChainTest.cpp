// The signal chain, run in-process through the processor's processBlock.

#include "AllocationCounter.h"
#include "DriveStage.h"
#include "Filters.h"
#include "ParameterLayout.h"
#include "PluginProcessor.h"
#include "Resamplers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>

namespace
{
using Settings = std::map<std::string, float>;  // parameter ID -> plain value
using Signal = std::vector<std::vector<float>>; // channels

// Reads a float parameter's plain value; the reference dynamic_cast throws std::bad_cast if the
// parameter is not an AudioParameterFloat.
float plainValue (AnveloraAudioProcessor& processor, const char* id)
{
    return dynamic_cast<juce::AudioParameterFloat&> (*processor.apvts.getParameter (id)).get();
}

void apply (AnveloraAudioProcessor& processor, const Settings& settings)
{
    // Settings are a std::map, so they are applied in key order; each plain value goes through the
    // parameter's own range to 0..1 before being set.
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // A failed assertion returns from apply alone, leaving the later settings unapplied, and
        // fails the test.
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

// A processor with every parameter at its default plus the given settings,
// prepared as a host prepares it.
std::unique_ptr<AnveloraAudioProcessor>
makeProcessor (const Settings& settings, double rate = 48000.0, bool offline = false, int maxBlock = 512,
               FastExp::InstructionSet instructions = FastExp::InstructionSet::native())
{
    auto processor = std::make_unique<AnveloraAudioProcessor> (instructions);
    // Defaults first, then the given settings, so a setting always overrides a default.
    processor->resetParametersToDefault();
    apply (*processor, settings);
    // The offline flag is set before prepareToPlay, so the quality chosen while preparing already
    // follows it, which the ChainQuality tests rely on.
    processor->setNonRealtime (offline);
    processor->setRateAndBufferSizeDetails (rate, maxBlock);
    processor->prepareToPlay (rate, maxBlock);
    return processor;
}

// A sine with a little noise on top, different in the two channels.
Signal testSignal (int length, double rate, float level = 0.5f, unsigned seed = 3)
{
    // Seeded, so every call with the same arguments returns the same signal; each sample is level
    // times a 0.8 sine plus noise up to ±0.1, so its magnitude stays within 0.9 times level.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
    Signal s (2, std::vector<float> (static_cast<size_t> (length)));

    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        s[0][(size_t) i] =
            level * (0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * t) + noise (random));
        s[1][(size_t) i] =
            level * (0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * 331.0 * t + 1.0) + noise (random));
    }

    return s;
}

// Kick-like bursts: strong transients for the detector.
Signal drumSignal (int length, double rate)
{
    Signal s (2, std::vector<float> (static_cast<size_t> (length)));

    for (int i = 0; i < length; ++i)
    {
        // pos restarts every 0.25 s, giving four 60 Hz bursts per second that decay as exp(-20
        // pos); the right channel is the left scaled by 0.8.
        const double pos = std::fmod (i / rate, 0.25);
        const auto v =
            (float) (0.7 * std::sin (juce::MathConstants<double>::twoPi * 60.0 * pos) * std::exp (-pos * 20.0));
        s[0][(size_t) i] = v;
        s[1][(size_t) i] = 0.8f * v;
    }

    return s;
}

// Renders main (and optionally side-chain) input through processBlock with
// the given block sizes (cycled); returns the main output.
Signal render (AnveloraAudioProcessor& processor, const Signal& input, const std::vector<int>& blockSizes,
               const Signal* side = nullptr)
{
    const int length = (int) input[0].size();
    const int mainChannels = processor.getMainBusNumInputChannels();
    const int sideChannels = processor.getTotalNumInputChannels() - mainChannels;
    // The buffer holds as many channels as either side needs; main inputs fill the first channels
    // and side-chain inputs the ones after them.
    const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    Signal output (static_cast<size_t> (mainChannels), std::vector<float> (static_cast<size_t> (length)));
    // Allocated once at 8192 samples; setSize with the avoid-reallocating flag resizes it per
    // block, so blocks up to that length reuse its storage.
    juce::AudioBuffer<float> block (channels, 8192);
    juce::MidiBuffer midi;

    size_t next = 0;

    for (int pos = 0; pos < length;)
    {
        // Block sizes are cycled, e.g. { 96, 40, 512 } gives 96, 40, 512, 96, ..., and the last
        // block is cut to what remains.
        const int n = std::min (blockSizes[next++ % blockSizes.size()], length - pos);
        block.setSize (channels, n, false, false, true);
        // Cleared each time, so channels with no input, including the side-chain channels when
        // side is null, carry zeros.
        block.clear();

        for (int ch = 0; ch < mainChannels; ++ch)
            block.copyFrom (ch, 0, input[(size_t) ch].data() + pos, n);

        for (int ch = 0; ch < sideChannels && side != nullptr; ++ch)
            block.copyFrom (mainChannels + ch, 0, (*side)[(size_t) ch % side->size()].data() + pos, n);

        processor.processBlock (block, midi);

        // Only main channels are returned, read back from the same buffer processBlock worked in.
        for (int ch = 0; ch < mainChannels; ++ch)
            std::copy_n (block.getReadPointer (ch), n, output[(size_t) ch].data() + pos);

        pos += n;
    }

    return output;
}

// Largest absolute sample difference from index from on; b needs at least a's channels and
// samples.
float maxDifference (const Signal& a, const Signal& b, size_t from = 0)
{
    float worst = 0.0f;

    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = from; i < a[ch].size(); ++i)
            worst = std::max (worst, std::abs (a[ch][i] - b[ch][i]));

    return worst;
}

// Largest magnitude over all channels from index from on; 0 for an empty signal.
float peak (const Signal& s, size_t from = 0)
{
    float result = 0.0f;

    for (const auto& ch : s)
        for (size_t i = from; i < ch.size(); ++i)
            result = std::max (result, std::abs (ch[i]));

    return result;
}

bool allFinite (const Signal& s)
{
    for (const auto& ch : s)
        for (float v : ch)
            if (! std::isfinite (v))
                return false;

    return true;
}

//==============================================================================
// A straightforward model of the chain for settings whose ramps have settled
// and whose detector is idle ("Punch" and "Body" in the middle): the drive
// model reduces to a fixed per-sample function of its input.
struct ReferenceChain
{
    using Wet = std::function<float (float)>;

    // The output gain is 1.15 times the volume, e.g. 0.92 at volume 0.8.
    ReferenceChain (double rate, int oversampling, Wet wetPath, float feedback, float mix, float volume)
        : wet (std::move (wetPath)),
          f (feedback),
          mixAmount (mix),
          gain ((float) (1.15 * (double) volume)),
          factor (oversampling)
    {
        const auto hostRate = (float) rate;
        const auto oversampled = (float) factor * hostRate;
        up.prepare (factor, 9, 32, true);
        down.prepare (factor, 9, 32, true);

        // Two cascaded high-passes at 15 Hz run at the host rate after the downsampler; the 20 Hz
        // one runs at the oversampled rate inside the loop.
        for (auto* hp : { &hpA, &hpB })
        {
            hp->prepare (hostRate);
            hp->set (15.0f, 0.0f, 2, 0.0f, true);
        }

        hp20.prepare (oversampled);
        hp20.set (20.0f, 0.0f, 2, 0.0f, true);
    }

    // Processes whole 32-sample blocks only, so a shorter tail stays zero; the state in up, down,
    // the filters and last carries across blocks and across calls.
    std::vector<float> run (const std::vector<float>& input)
    {
        std::vector<float> out (input.size());
        std::vector<float> os (32u * (size_t) factor), block (32);

        for (size_t start = 0; start + 32 <= input.size(); start += 32)
        {
            up.process (input.data() + start, os.data());

            for (auto& v : os)
            {
                const float dry = v;
                // Feedback is applied as last times f times f, so feedback 0.5 adds a quarter of
                // the previous clipped wet sample, as the FeedbackHalfAddsAQuarter case is named.
                float x = v + (last * f) * f;
                x = wet (x);

                // When the wet function already contains the 20 Hz high-pass (the post-filter
                // case), run does not apply it a second time.
                if (! highPassInWet)
                    x = hp20.process (x);

                // The next sample's feedback term is the clipped wet sample, taken before mixing.
                last = DriveStage::softClip2 (x);
                // The wet part is weighted by 0.9 times mix; at mix 0 the output is the dry sample
                // through both clips whatever the wet function returns, so that case's wet
                // function x * 100 never reaches the output.
                v = DriveStage::softClip2 (DriveStage::softClip2 (mixAmount * 0.9f * x + (1.0f - mixAmount) * dry));
            }

            down.process (os.data(), block.data());
            hpA.processBlock (block.data(), block.data(), 32);
            hpB.processBlock (block.data(), block.data(), 32);

            for (size_t m = 0; m < 32; ++m)
                out[start + m] = block[m] * gain;
        }

        return out;
    }

    Wet wet;
    float f, mixAmount, gain;
    int factor = 4;
    // Set by the caller before run; false means run applies hp20 itself.
    bool highPassInWet = false;
    float last = 0.0f;
    Upsampler up;
    Downsampler down;
    // Constructed at 44100 and prepared at the real rates in the constructor body before any
    // processing.
    BiquadFilter hpA { 44100.0f, 2 }, hpB { 44100.0f, 2 }, hp20 { 44100.0f, 2 };
};

struct ReferenceCase
{
    // Also names the test instance, and its prefix decides highPassInWet.
    const char* name;
    Settings settings;
    // Builds the expected wet path (before the 20 Hz high-pass) from the
    // prepared processor, whose plain parameter values it may read.
    std::function<ReferenceChain::Wet (AnveloraAudioProcessor&, float oversampledRate)> wet;
};

// The case's name, not a dump of its bytes, in test output.
void PrintTo (const ReferenceCase& c, std::ostream* os)
{
    *os << c.name;
}

// Attack and release at 0.5, no boost and no drive; volume 0.8 makes the reference output gain
// 0.92.
const Settings idleDetector = {
    { ParameterIDs::attackTime, 0.5f }, { ParameterIDs::releaseTime, 0.5f }, { ParameterIDs::boostAmount, 0.0f },
    { ParameterIDs::drive, 0.0f },      { ParameterIDs::volume, 0.8f },
};

// Takes base by value and lets extra override the IDs they share.
Settings with (Settings base, const Settings& extra)
{
    for (const auto& [id, value] : extra)
        base[id] = value;

    return base;
}

ReferenceChain::Wet tubeWet (float bias, float dist)
{
    // Q runs from -1 at bias 0 to -10 at bias 1, e.g. -3.25 at bias 0.25.
    const float Q = -(1.0f + 9.0f * bias);
    // The level is 0.65 at dist 0.375 and 0.65 × 4 = 2.6 at dist 1.875, the two dist values the
    // cases use.
    const float level = 0.65f * ((dist - 0.375f) * 2.0f + 1.0f);
    return [=] (float x) { return level * tubeTransfer (tubeTransfer (x, 10.0f, dist, Q), 1.0f, -dist, Q); };
}

std::vector<ReferenceCase> referenceCases()
{
    namespace ID = ParameterIDs;
    // Wraps a fixed wet function so that it ignores the processor and the rate.
    auto constant = [] (ReferenceChain::Wet w) { return [w] (AnveloraAudioProcessor&, float) { return w; }; };
    const auto algebraic = [] (float x) { return x / std::sqrt (x * x + 1.0f); };

    return {
        { "TransistorSettledIsAlgebraicClip", with (idleDetector, { { ID::mix, 1.0f } }), constant (algebraic) },
        { "TransistorFullBias", with (idleDetector, { { ID::mix, 1.0f }, { ID::bias, 1.0f } }),
          constant ([] (float x)
                    { return asymmetricAlgebraicClip (x, DriveStage::positiveSideFactor (1.0f), 1.0f); }) },
        { "TransistorFullMorphIsTheFold", with (idleDetector, { { ID::mix, 1.0f }, { ID::morph, 1.0f } }),
          constant ([] (float x) { return -fastCos ((float) (0.5 * (double) x + DriveStage::halfPi)); }) },
        { "AltFullMorphTripled",
          with (idleDetector, { { ID::mix, 1.0f }, { ID::morph, 1.0f }, { ID::enablePuncher2, 1.0f } }),
          constant ([] (float x) { return 3.0f * powerSoftClip (x, 1.0f, 1.0f, 5.0f); }) },
        { "MixZeroIsTheDryThroughBothClips", with (idleDetector, { { ID::mix, 0.0f }, { ID::drive, 0.8f } }),
          constant ([] (float x) { return x * 100.0f; }) },
        { "MixHalf", with (idleDetector, { { ID::mix, 0.5f } }), constant (algebraic) },
        { "FeedbackHalfAddsAQuarter", with (idleDetector, { { ID::mix, 1.0f }, { ID::feedback, 0.5f } }),
          constant (algebraic) },
        { "FeedbackFull", with (idleDetector, { { ID::mix, 0.7f }, { ID::feedback, 1.0f } }), constant (algebraic) },
        { "TubeSettled", with (idleDetector, { { ID::mix, 1.0f }, { ID::driveModel, 1.0f } }),
          constant (tubeWet (0.25f, 0.375f)) },
        { "TubeFullBias", with (idleDetector, { { ID::mix, 1.0f }, { ID::driveModel, 1.0f }, { ID::bias, 1.0f } }),
          constant (tubeWet (1.0f, 0.375f)) },
        { "TubeBiasModulationOffsetWithoutTransients",
          with (idleDetector, { { ID::mix, 1.0f }, { ID::driveModel, 1.0f }, { ID::biasModAmount, 1.0f } }),
          constant (tubeWet (1.0f, 0.375f)) },
        { "TubeFullMorph", with (idleDetector, { { ID::mix, 1.0f }, { ID::driveModel, 1.0f }, { ID::morph, 1.0f } }),
          constant (tubeWet (0.25f, 1.875f)) },
        { "BypassedDriveCircuitIsTheSaturatedFilterMix",
          with (idleDetector, { { ID::mix, 1.0f },
                                { ID::bypassDrive, 1.0f },
                                { ID::driveFilterCut, 2000.0f },
                                { ID::driveFilterRes, 0.5f },
                                { ID::driveFilterMix, 0.7f } }),
          [] (AnveloraAudioProcessor& p, float rate)
          {
              // Made at the oversampled rate the chain runs it at; held by shared_ptr so every
              // copy of the returned std::function drives the one filter state.
              auto filter = std::make_shared<SallenKeyFilter> (rate);
              // The resonance is passed on scaled by 1.9.
              filter->set (plainValue (p, ID::driveFilterCut), 1.9f * plainValue (p, ID::driveFilterRes), 1.0f, 1.0f);
              const float M = plainValue (p, ID::driveFilterMix);
              // M mixes the saturated filter output with the filter's input.
              return [filter, M] (float x) { return M * filter->processSaturated (x) + (1.0f - M) * x; };
          } },
        { "PostFilterCutoffOffsetWithoutTransients",
          with (idleDetector, { { ID::mix, 1.0f },
                                { ID::toneFilterOnOff, 1.0f },
                                { ID::toneFilterCut, 1000.0f },
                                { ID::toneFilterCutMod, 1.0f },
                                { ID::toneFilterRes, 0.5f },
                                { ID::toneFilterMix, 1.0f } }),
          [algebraic] (AnveloraAudioProcessor& p, float rate)
          {
              // The post filter follows the 20 Hz high-pass, so the reference
              // runs both inside its wet path and bypasses its own.
              auto filter = std::make_shared<SallenKeyFilter> (rate);
              // Prepared at the same oversampled rate and set like ReferenceChain's own 20 Hz
              // high-pass; the test turns highPassInWet on for this case, so ReferenceChain skips
              // its own.
              auto hp = std::make_shared<BiquadFilter> (rate, 2);
              hp->prepare (rate);
              hp->set (20.0f, 0.0f, 2, 0.0f, true);
              // No transient: e = 1, so "PF Cutoff Mod. Amount" 1 adds 100 Hz.
              filter->set (plainValue (p, ID::toneFilterCut) + 100.0f, 1.9f * plainValue (p, ID::toneFilterRes), 1.5f,
                           1.0f);
              // Order inside the wet path: algebraic clip, then 20 Hz high-pass, then post filter.
              return [filter, hp, algebraic] (float x)
              {
                  float y = algebraic (x);
                  y = hp->process (y);
                  return filter->process (y);
              };
          } },
    };
}

class ChainAgainstReference : public ::testing::TestWithParam<ReferenceCase>
{
};

TEST_P (ChainAgainstReference, MatchesOnceSettled)
{
    const auto& tc = GetParam();
    const double rate = 48000.0;
    auto processor = makeProcessor (tc.settings, rate);
    // The reference resamples at the factor the processor chose, so both use the same kernels.
    const int factor = processor->oversamplingFactor.load();
    const auto oversampledRate = (float) factor * (float) rate;

    const auto input = testSignal (48000, rate);
    const auto output = render (*processor, input, { 512 });

    namespace ID = ParameterIDs;
    const float feedback = plainValue (*processor, ID::feedback);
    const float mix = plainValue (*processor, ID::mix);
    const float volume = plainValue (*processor, ID::volume);
    // Only names starting with "PostFilter" move the 20 Hz high-pass into the wet path.
    const bool postFilter = std::string (tc.name).rfind ("PostFilter", 0) == 0;

    for (size_t ch = 0; ch < 2; ++ch)
    {
        // A fresh reference per channel, since its state, including the feedback sample, belongs
        // to one channel.
        ReferenceChain reference (rate, factor, tc.wet (*processor, oversampledRate), feedback, mix, volume);

        reference.highPassInWet = postFilter;

        const auto expected = reference.run (input[ch]);
        float worst = 0.0f;

        // Compared only over the second half second, after the ramps have settled; the peak check
        // keeps a silent output from passing.
        for (size_t i = 24000; i < expected.size(); ++i)
            worst = std::max (worst, std::abs (expected[i] - output[ch][i]));

        EXPECT_LT (worst, 2e-4f) << tc.name << " channel " << ch;
        EXPECT_GT (peak ({ output[ch] }, 24000), 0.05f);
    }
}

// Instances are named by the case name.
INSTANTIATE_TEST_SUITE_P (EdgeCases, ChainAgainstReference, ::testing::ValuesIn (referenceCases()),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// Settings that must not change the output, rendered both ways.
struct EquivalenceCase
{
    const char* name;
    Settings base, changed;
};

// The case's name, not a dump of its bytes, in test output.
void PrintTo (const EquivalenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChainEquivalence : public ::testing::TestWithParam<EquivalenceCase>
{
};

TEST_P (ChainEquivalence, SameOutput)
{
    const auto& tc = GetParam();
    const auto input = drumSignal (24000, 48000.0);
    auto a = makeProcessor (tc.base);
    auto b = makeProcessor (with (tc.base, tc.changed));
    // Exact equality over half a second of drum bursts in 480-sample blocks.
    EXPECT_EQ (render (*a, input, { 480 }), render (*b, input, { 480 })) << tc.name;
}

// Attack 0.9 and release 0.2 with nonzero drive, morph and bias modulation amounts, so the drum
// transients modulate the chain; the drive-filter settings matter once the drive is bypassed.
const Settings modulated = {
    { ParameterIDs::attackTime, 0.9f },     { ParameterIDs::releaseTime, 0.2f },
    { ParameterIDs::drive, 0.5f },          { ParameterIDs::driveModAmount, 0.9f },
    { ParameterIDs::morphModAmount, 0.8f }, { ParameterIDs::biasModAmount, 0.7f },
    { ParameterIDs::morph, 0.3f },          { ParameterIDs::driveFilterCut, 3000.0f },
    { ParameterIDs::driveFilterRes, 0.6f },
};

INSTANTIATE_TEST_SUITE_P (
    Switches, ChainEquivalence,
    ::testing::Values (EquivalenceCase { "BypassIgnoresX2AndAlt",
                                         with (modulated, { { ParameterIDs::bypassDrive, 1.0f } }),
                                         { { ParameterIDs::x2, 1.0f }, { ParameterIDs::enablePuncher2, 1.0f } } },
                       EquivalenceCase {
                           "TubeIgnoresBypassAndAlt",
                           with (modulated, { { ParameterIDs::driveModel, 1.0f } }),
                           { { ParameterIDs::bypassDrive, 1.0f }, { ParameterIDs::enablePuncher2, 1.0f } } },
                       EquivalenceCase { "MiddleModulationAmountsIgnoreTheDetector",
                                         { { ParameterIDs::drive, 0.5f }, { ParameterIDs::morph, 0.3f } },
                                         { { ParameterIDs::attackTime, 1.0f }, { ParameterIDs::releaseTime, 0.0f } } },
                       EquivalenceCase { "PostFilterOffIgnoresItsSettings",
                                         modulated,
                                         { { ParameterIDs::toneFilterCut, 200.0f },
                                           { ParameterIDs::toneFilterRes, 1.0f },
                                           { ParameterIDs::toneFilterCutMod, 0.0f } } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (ChainSwitches, EachOptionChangesTheSound)
{
    namespace ID = ParameterIDs;
    const auto input = drumSignal (12000, 48000.0);
    auto reference = makeProcessor (modulated);
    const auto base = render (*reference, input, { 512 });

    for (const auto& extra : std::vector<Settings> { { { ID::x2, 1.0f } },
                                                     { { ID::enablePuncher2, 1.0f } },
                                                     { { ID::enablePuncher2, 1.0f }, { ID::x2, 1.0f } },
                                                     { { ID::bypassDrive, 1.0f } },
                                                     { { ID::driveModel, 1.0f } },
                                                     { { ID::driveModel, 1.0f }, { ID::x2, 1.0f } },
                                                     { { ID::toneFilterOnOff, 1.0f } },
                                                     { { ID::feedback, 0.5f } } })
    {
        auto processor = makeProcessor (with (modulated, extra));
        // Each option must move some sample by more than 1e-3; the message names the option's
        // first ID in map order.
        EXPECT_GT (maxDifference (render (*processor, input, { 512 }), base), 1e-3f) << extra.begin()->first;
    }
}

//==============================================================================
class SideChainRouting : public ::testing::Test
{
protected:
    Settings keyed = with (modulated, { { ParameterIDs::extSideChain, 1.0f } });
    Signal main = testSignal (12000, 48000.0, 0.3f);
    Signal drums = drumSignal (12000, 48000.0);
    Signal silence = Signal (2, std::vector<float> (12000));

    // The processor uses the default instruction set and is not marked offline; input bus 1 is the
    // side chain, set disabled, mono or stereo by sideChannels.
    Signal renderWithSide (const Settings& settings, const Signal* side, int sideChannels)
    {
        auto processor = std::make_unique<AnveloraAudioProcessor>();
        processor->resetParametersToDefault();
        apply (*processor, settings);
        auto layout = processor->getBusesLayout();
        layout.inputBuses.getReference (1) = sideChannels == 0   ? juce::AudioChannelSet::disabled()
                                             : sideChannels == 1 ? juce::AudioChannelSet::mono()
                                                                 : juce::AudioChannelSet::stereo();
        EXPECT_TRUE (processor->setBusesLayout (layout));
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        return render (*processor, main, { 512 }, side);
    }
};

TEST_F (SideChainRouting, StereoSideChainKeysBothChannelsFromItsFirstChannel)
{
    // With a stereo side chain only its first channel keys: drums on the left alone match drums on
    // both, drums on the right alone do not.
    const Signal drumsLeftOnly { drums[0], silence[1] };
    const Signal drumsRightOnly { silence[0], drums[1] };
    EXPECT_EQ (renderWithSide (keyed, &drumsLeftOnly, 2), renderWithSide (keyed, &drums, 2));
    EXPECT_NE (renderWithSide (keyed, &drumsRightOnly, 2), renderWithSide (keyed, &drums, 2));
}

TEST_F (SideChainRouting, MonoSideChainKeysBoth)
{
    // A mono side chain carrying the left drums equals the stereo drums.
    const Signal drumsMono { drums[0] };
    EXPECT_EQ (renderWithSide (keyed, &drumsMono, 1), renderWithSide (keyed, &drums, 2));
}

TEST_F (SideChainRouting, WithoutSideChainChannelsEachChannelKeysItself)
{
    // Side chain switched on but its bus disabled: the output equals the side chain switched off,
    // where each main channel keys itself.
    EXPECT_EQ (renderWithSide (keyed, nullptr, 0), renderWithSide (modulated, &drums, 2));
}

TEST_F (SideChainRouting, SwitchedOffTheSideChainIsIgnored)
{
    // With the switch off the side content is ignored; with it on, the drums change the output.
    EXPECT_EQ (renderWithSide (modulated, &drums, 2), renderWithSide (modulated, &silence, 2));
    EXPECT_NE (renderWithSide (keyed, &drums, 2), renderWithSide (modulated, &drums, 2));
}

TEST_F (SideChainRouting, MonoMainBusProcessesItsOneChannel)
{
    auto processor = std::make_unique<AnveloraAudioProcessor>();
    processor->resetParametersToDefault();
    apply (*processor, modulated);
    // Mono main input and output with a stereo side bus; render is given no side signal, so the
    // side channels are zeros.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor->setBusesLayout (layout));
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);

    const Signal mono { main[0] };
    const auto output = render (*processor, mono, { 512 });
    ASSERT_EQ (output.size(), 1u);

    auto stereo = makeProcessor (modulated);
    // The mono bus must match the stereo processor's left channel exactly.
    EXPECT_EQ (output[0], render (*stereo, main, { 512 })[0]);
}

//==============================================================================
TEST (ChainBlocks, AnyBlockLengthWritesOnlyInsideItsBlock)
{
    auto processor = makeProcessor (modulated);
    // 64 marker samples before and after each channel's block detect writes outside it.
    constexpr int guard = 64;
    constexpr float marker = 12345.0f;
    juce::MidiBuffer midi;
    std::mt19937 random (11);
    std::uniform_real_distribution<float> sample (-0.5f, 0.5f);

    // Sizes include zero, lengths around 32 and 64, and blocks up to 8192, far past the 512 the
    // processor was prepared for, in an order that shrinks again after large blocks.
    for (const int n : { 0, 1, 7, 31, 32, 33, 63, 100, 511, 513, 1000, 4095, 8192, 3, 0, 64, 8191 })
    {
        std::vector<std::vector<float>> storage (4, std::vector<float> ((size_t) (n + 2 * guard), marker));
        std::vector<float*> channels;

        for (auto& s : storage)
        {
            for (int i = 0; i < n; ++i)
                s[(size_t) (guard + i)] = sample (random);

            channels.push_back (s.data() + guard);
        }

        // Four channels, two main and two side chain, wrapping the storage in place so
        // processBlock writes straight into it.
        juce::AudioBuffer<float> buffer (channels.data(), 4, n);
        processor->processBlock (buffer, midi);

        for (size_t ch = 0; ch < 4; ++ch)
            for (int i = 0; i < guard; ++i)
            {
                ASSERT_EQ (storage[ch][(size_t) i], marker) << "before, block " << n;
                ASSERT_EQ (storage[ch][(size_t) (guard + n + i)], marker) << "after, block " << n;
            }

        // Only the two main channels are checked for finite output; all four are checked for stray
        // writes.
        for (size_t ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (std::isfinite (storage[ch][(size_t) (guard + i)])) << n;
    }
}

TEST (ChainBlocks, RandomBlockSizesAgreeWithFixedBlocksOnceSettled)
{
    for (const int quality : { 0, 1 })
    {
        // Both qualities with x2 on; both processors are prepared for blocks up to 2048.
        const auto settings =
            with (modulated, { { ParameterIDs::playbackQ, (float) quality }, { ParameterIDs::x2, 1.0f } });
        const auto input = drumSignal (48000, 48000.0);
        auto fixed = makeProcessor (settings, 48000.0, false, 2048);
        auto varying = makeProcessor (settings, 48000.0, false, 2048);

        std::mt19937 random (5);
        // 200 random sizes from 1 to 2048, cycled by render.
        std::uniform_int_distribution<int> size (1, 2048);
        std::vector<int> sizes (200);

        for (auto& s : sizes)
            s = size (random);

        const auto a = render (*fixed, input, { 512 });
        const auto b = render (*varying, input, sizes);
        // Compared from sample 8192 on, after start-up differences have faded, within 1e-4; the
        // peak check keeps silence from passing.
        EXPECT_LT (maxDifference (a, b, 8192), 1e-4f) << "quality " << quality;
        EXPECT_GT (peak (a, 8192), 0.05f);
    }
}

TEST (ChainBlocks, ShortBlocksAreProcessedWithinThemselves)
{
    // Blocks of 5: every sample leaves through the chain in its own block, so
    // the wet signal (and not the untouched input) comes out at once.
    auto processor =
        makeProcessor (with (idleDetector, { { ParameterIDs::mix, 1.0f }, { ParameterIDs::drive, 1.0f } }));
    const auto input = testSignal (4800, 48000.0);
    const auto output = render (*processor, input, { 5 });
    // From sample 2400 on the output differs from the input by more than 0.05, so it is not passed
    // through untouched.
    EXPECT_GT (maxDifference (output, input, 2400), 0.05f);
    // 2 × 1.15 × 0.8 = 1.84, twice the output gain at volume 0.8.
    EXPECT_LT (peak (output), 2.0f * 1.15f * 0.8f);
}

TEST (ChainBlocks, EmptyBlockClearsTheModulationAmounts)
{
    auto processor = makeProcessor (modulated);
    // Drum bursts with modulation on leave a nonzero drive modulation display.
    render (*processor, drumSignal (2048, 48000.0), { 512 });
    EXPECT_NE (processor->driveModDisplay.load(), 0.0f);

    // A four-channel buffer of zero length must reset all three displays to 0.
    juce::AudioBuffer<float> empty (4, 0);
    juce::MidiBuffer midi;
    processor->processBlock (empty, midi);
    EXPECT_EQ (processor->driveModDisplay.load(), 0.0f);
    EXPECT_EQ (processor->biasModDisplay.load(), 0.0f);
    EXPECT_EQ (processor->morphModDisplay.load(), 0.0f);
}

TEST (ChainModulationAmounts, AreSumsOverTheBlocksSubBlocks)
{
    // modulated with the post filter off: the drive display is set while the post-filter cutoff
    // display stays 0.
    auto processor = makeProcessor (with (modulated, { { ParameterIDs::toneFilterOnOff, 0.0f } }));
    render (*processor, drumSignal (512 * 3, 48000.0), { 512 });
    const float drive = processor->driveModDisplay.load();
    EXPECT_NE (drive, 0.0f);
    EXPECT_EQ (processor->toneFilterCutModDisplay.load(), 0.0f);

    // With only the attack changed from the defaults, the three displays stay exactly 0.
    auto middle = makeProcessor ({ { ParameterIDs::attackTime, 0.9f } });
    render (*middle, drumSignal (512 * 3, 48000.0), { 512 });
    EXPECT_EQ (middle->driveModDisplay.load(), 0.0f);
    EXPECT_EQ (middle->biasModDisplay.load(), 0.0f);
    EXPECT_EQ (middle->morphModDisplay.load(), 0.0f);
}

//==============================================================================
TEST (ChainQuality, FactorFollowsTheQualityInForceAndTheRate)
{
    namespace ID = ParameterIDs;
    // Real time follows playbackQ: high quality gives 8 at 48 kHz but 4 at 96 kHz; low quality
    // gives 4.
    EXPECT_EQ (makeProcessor ({ { ID::playbackQ, 1.0f } }, 48000.0)->oversamplingFactor.load(), 8);
    EXPECT_EQ (makeProcessor ({ { ID::playbackQ, 1.0f } }, 96000.0)->oversamplingFactor.load(), 4);
    EXPECT_EQ (makeProcessor ({ { ID::playbackQ, 0.0f } }, 44100.0)->oversamplingFactor.load(), 4);
    // Offline follows renderQ: renderQ 1 gives 8, while playbackQ 1 alone leaves the factor at 4.
    EXPECT_EQ (makeProcessor ({ { ID::renderQ, 1.0f } }, 44100.0, true)->oversamplingFactor.load(), 8);
    EXPECT_EQ (makeProcessor ({ { ID::playbackQ, 1.0f } }, 44100.0, true)->oversamplingFactor.load(), 4);
}

TEST (ChainQuality, PlaybackChangeTakesEffectInTheNextRealTimeBlockOnly)
{
    namespace ID = ParameterIDs;
    const auto input = testSignal (2048, 48000.0);

    // Prepared offline, a playbackQ change has no effect on offline blocks.
    auto offline = makeProcessor ({}, 48000.0, true);
    apply (*offline, { { ID::playbackQ, 1.0f } });
    render (*offline, input, { 512 });
    EXPECT_EQ (offline->oversamplingFactor.load(), 4);

    auto live = makeProcessor ({}, 48000.0);
    render (*live, input, { 512 });
    apply (*live, { { ID::playbackQ, 1.0f } });
    // Setting the parameter does not change the factor; the next processBlock applies it.
    EXPECT_EQ (live->oversamplingFactor.load(), 4);
    const auto output = render (*live, input, { 512 });
    EXPECT_EQ (live->oversamplingFactor.load(), 8);
    EXPECT_TRUE (allFinite (output));
}

TEST (ChainQuality, PreparedOfflineTheFirstRealTimeBlockAppliesThePlaybackQuality)
{
    namespace ID = ParameterIDs;
    const auto input = testSignal (2048, 48000.0);

    // Hosts may switch back to real time without preparing again.
    auto processor = makeProcessor ({ { ID::playbackQ, 1.0f }, { ID::renderQ, 0.0f } }, 48000.0, true);
    // Prepared offline with renderQ 0, the factor is 4 and offline blocks keep it.
    EXPECT_EQ (processor->oversamplingFactor.load(), 4);
    render (*processor, input, { 512 });
    EXPECT_EQ (processor->oversamplingFactor.load(), 4);

    // Back to real time with no new prepare: the next blocks take playbackQ 1 and switch to 8.
    processor->setNonRealtime (false);
    const auto output = render (*processor, input, { 512 });
    EXPECT_EQ (processor->oversamplingFactor.load(), 8);
    EXPECT_TRUE (allFinite (output));
}

TEST (ChainQuality, OfflineBlocksWithoutPreparationApplyTheRenderQualityAndRealTimeBlocksThePlaybackQuality)
{
    namespace ID = ParameterIDs;
    const auto input = testSignal (2048, 48000.0);

    // Some hosts prepare once in real time and only mark the blocks of an export offline.
    auto processor = makeProcessor ({ { ID::playbackQ, 0.0f }, { ID::renderQ, 1.0f } }, 48000.0);
    render (*processor, input, { 512 });
    EXPECT_EQ (processor->oversamplingFactor.load(), 4);

    juce::AudioBuffer<float> buffer (4, 512);
    juce::MidiBuffer midi;

    // Alternating offline and real-time blocks switch the factor to 8, 4 and 8 within processBlock
    // itself, and each switching block must allocate nothing.
    for (const auto& [offline, factor] : { std::pair { true, 8 }, std::pair { false, 4 }, std::pair { true, 8 } })
    {
        processor->setNonRealtime (offline);
        buffer.clear();
        // One nonzero sample, so the block is not silent.
        buffer.setSample (0, 7, 0.5f);
        {
            anvelora::test::AllocationCounter allocations;
            processor->processBlock (buffer, midi);
            EXPECT_EQ (allocations.count(), 0u) << (offline ? "offline" : "real time");
        }
        EXPECT_EQ (processor->oversamplingFactor.load(), factor) << (offline ? "offline" : "real time");
        // Rendering after each switch must stay finite.
        EXPECT_TRUE (allFinite (render (*processor, input, { 512 })));
    }
}

//==============================================================================
TEST (ChainRealTime, ProcessBlockAllocatesNothingAcrossQualityChangesAndOddBlocks)
{
    namespace ID = ParameterIDs;
    auto processor =
        makeProcessor (with (modulated, { { ID::x2, 1.0f }, { ID::toneFilterOnOff, 1.0f } }), 44100.0, false, 4096);
    juce::AudioBuffer<float> buffer (4, 4096);
    juce::MidiBuffer midi;
    std::mt19937 random (9);
    std::uniform_real_distribution<float> sample (-0.5f, 0.5f);
    // Sizes include 1, 0, the full 4096 and odd lengths around 32.
    const int sizes[] = { 512, 1, 37, 4096, 0, 31, 33, 777, 128, 5 };

    for (int round = 0; round < 6; ++round)
    {
        // Parameter changes come from the host's thread: not counted.
        apply (*processor, { { ID::playbackQ, (float) (round % 2) }, { ID::driveModel, (float) ((round / 2) % 2) } });

        for (const int n : sizes)
        {
            buffer.setSize (4, n, false, false, true);

            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i,
                                      round == 3 && i == 0 ? std::numeric_limits<float>::quiet_NaN() : sample (random));

            anvelora::test::AllocationCounter allocations;
            processor->processBlock (buffer, midi);
            ASSERT_EQ (allocations.count(), 0u) << "round " << round << " block " << n;
        }

        // Odd rounds set high quality, which gives 8 at 44.1 kHz.
        EXPECT_EQ (processor->oversamplingFactor.load(), round % 2 == 1 ? 8 : 4);
    }
}

//==============================================================================
TEST (ChainRobustness, RecoversFromNonFiniteInput)
{
    // NaN and infinity are kept out of the chain; a finite but absurd input
    // overflows inside it and the channel starts afresh.
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3.0e38f })
    {
        auto processor =
            makeProcessor (with (modulated, { { ParameterIDs::x2, 1.0f }, { ParameterIDs::feedback, 0.8f } }));
        auto input = testSignal (24000, 48000.0);

        // The 100 samples from 6000 on, in both channels, alternate between bad and -bad.
        for (size_t i = 6000; i < 6100; ++i)
            input[0][i] = input[1][i] = (i % 2 == 0 ? bad : -bad);

        const auto output = render (*processor, input, { 256 });
        Signal after { std::vector<float> (output[0].begin() + 12000, output[0].end()),
                       std::vector<float> (output[1].begin() + 12000, output[1].end()) };
        // From sample 12000 on the output must be finite and not silent.
        EXPECT_TRUE (allFinite (after));
        EXPECT_GT (peak (after), 0.05f);
    }
}

TEST (ChainRobustness, DriveFilterStaysStableWhenTheCutoffJumps)
{
    namespace ID = ParameterIDs;

    for (const bool bypass : { false, true })
    {
        // Full resonance, cutoff at 20 kHz, full filter mix, drive 0.7 and full volume, with the
        // drive path both in use and bypassed.
        const Settings loud = { { ID::x2, 1.0f },
                                { ID::bypassDrive, bypass ? 1.0f : 0.0f },
                                { ID::driveFilterRes, 1.0f },
                                { ID::driveFilterCut, 20000.0f },
                                { ID::driveFilterMix, 1.0f },
                                { ID::drive, 0.7f },
                                { ID::volume, 1.0f } };
        auto processor = makeProcessor (loud, 44100.0);
        const auto input = testSignal (4096, 44100.0);
        // A first render at the starting cutoff before the jumps.
        render (*processor, input, { 512 });

        // The cutoff jumps between 30 Hz and 20 kHz between renders in 2048-sample blocks.
        for (const float cut : { 30.0f, 20000.0f, 30.0f })
        {
            apply (*processor, { { ID::driveFilterCut, cut } });
            const auto output = render (*processor, input, { 2048 });
            EXPECT_TRUE (allFinite (output));
            // 2 × 1.15 = 2.3, twice the output gain at full volume.
            EXPECT_LT (peak (output), 2.0f * 1.15f) << "bypass " << bypass << " cut " << cut;
        }
    }
}
} // namespace

//==============================================================================
// A stereo bus runs both channels through the drive stage together: each
// channel must come out as it does on a mono bus, alone, with and without
// feedback, and while the other channel is silenced for non-finite input
// (here not in a block's last sub-block: channel by channel, the ramps carry
// over from the right channel's last run, so a silenced last run couples the
// channels). Where the processor has AVX2 (and FMA) the chain runs with them
// and with SSE2 alone, both on either bus against the mono bus with them.
namespace
{
// Renders one channel alone on a mono main bus with a stereo side bus and mono output, using the
// given instruction set; no side signal is passed, so the side channels are zeros.
Signal renderMono (const Settings& settings, const std::vector<float>& channel, const std::vector<int>& blocks,
                   FastExp::InstructionSet instructions)
{
    auto processor = std::make_unique<AnveloraAudioProcessor> (instructions);
    processor->resetParametersToDefault();
    apply (*processor, settings);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_TRUE (processor->setBusesLayout (layout));
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    return render (*processor, Signal { channel }, blocks);
}
} // namespace

TEST (ChainChannelPairs, EachChannelAsOnAMonoBus)
{
    const Settings tube = with (modulated, { { ParameterIDs::driveModel, 1.0f } });
    struct Case
    {
        const char* name;
        Settings settings;
        std::vector<int> blocks;
    };

    for (const auto& c :
         { Case { "tube", tube, { 512 } },
           Case { "x2 and post filter",
                  with (tube, { { ParameterIDs::x2, 1.0f }, { ParameterIDs::toneFilterOnOff, 1.0f } }),
                  { 96, 40, 512 } },
           Case { "feedback",
                  with (tube, { { ParameterIDs::x2, 1.0f },
                                { ParameterIDs::toneFilterOnOff, 1.0f },
                                { ParameterIDs::feedback, 0.5f } }),
                  { 512, 37 } },
           Case { "x2 and post filter at 8x, runs of one sample",
                  with (tube, { { ParameterIDs::x2, 1.0f },
                                { ParameterIDs::toneFilterOnOff, 1.0f },
                                { ParameterIDs::playbackQ, 1.0f } }),
                  { 1, 33, 512 } },
           Case { "transistor", modulated, { 512 } },
           Case { "transistor x2 and post filter",
                  with (modulated, { { ParameterIDs::x2, 1.0f }, { ParameterIDs::toneFilterOnOff, 1.0f } }),
                  { 96, 40, 512 } },
           Case { "Alt.", with (modulated, { { ParameterIDs::enablePuncher2, 1.0f } }), { 96, 40, 512 } },
           Case { "Alt. and x2",
                  with (modulated, { { ParameterIDs::enablePuncher2, 1.0f }, { ParameterIDs::x2, 1.0f } }),
                  { 512 } },
           Case { "bypassed circuit",
                  with (modulated, { { ParameterIDs::bypassDrive, 1.0f }, { ParameterIDs::mix, 0.7f } }),
                  { 512 } },
           Case { "bypassed circuit and post filter",
                  with (modulated, { { ParameterIDs::bypassDrive, 1.0f }, { ParameterIDs::toneFilterOnOff, 1.0f } }),
                  { 1, 33, 512 } },
           Case { "transistor feedback",
                  with (modulated, { { ParameterIDs::x2, 1.0f }, { ParameterIDs::feedback, 0.5f } }),
                  { 512, 37 } },
           Case { "Alt. feedback at 8x",
                  with (modulated, { { ParameterIDs::enablePuncher2, 1.0f },
                                     { ParameterIDs::x2, 1.0f },
                                     { ParameterIDs::feedback, 0.5f },
                                     { ParameterIDs::playbackQ, 1.0f } }),
                  { 512 } },
           Case { "bypassed circuit feedback",
                  with (modulated, { { ParameterIDs::bypassDrive, 1.0f },
                                     { ParameterIDs::toneFilterOnOff, 1.0f },
                                     { ParameterIDs::feedback, 0.5f } }),
                  { 96, 40, 512 } } })
    {
        SCOPED_TRACE (c.name);
        // Every case gets the same seeded signal; only single-size cases get NaN, and at 512 the
        // samples 3000 to 3029 lie 440 to 469 samples into the block starting at 2560, leaving
        // that block's last 42 samples finite.
        auto input = testSignal (9000, 48000.0);

        // Non-finite input in the right channel only, for two of the
        // 512-sample block's sub-blocks.
        if (c.blocks.size() == 1)
            for (size_t i = 3000; i < 3030; ++i)
                input[1][i] = std::numeric_limits<float>::quiet_NaN();

        // alone holds each channel rendered by itself on a mono bus with the native instruction
        // set; every stereo render is compared with it.
        const auto native = FastExp::InstructionSet::native();
        Signal alone;

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto mono = renderMono (c.settings, input[ch], c.blocks, native);
            ASSERT_EQ (mono.size(), 1u);
            alone.push_back (mono[0]);
        }

        for (const auto instructions : { native, FastExp::InstructionSet::sse2() })
        {
            SCOPED_TRACE (instructions.avx2() ? "with the processor's AVX2 and FMA" : "in SSE2 alone");
            // A stereo processor with the given set, rendered with the same block sizes as the
            // mono runs.
            auto stereo = makeProcessor (c.settings, 48000.0, false, 512, instructions);
            const auto output = render (*stereo, input, c.blocks);

            for (size_t ch = 0; ch < 2; ++ch)
            {
                // Exact vector equality inside EXPECT_TRUE, so a failure reports the largest
                // difference and does not print both vectors.
                EXPECT_TRUE (alone[ch] == output[ch]) << "channel " << ch << ", largest difference "
                                                      << maxDifference (Signal { alone[ch] }, Signal { output[ch] });

                // For a set without AVX2, the mono render with that set must also equal the native
                // mono render.
                if (! instructions.avx2())
                {
                    EXPECT_TRUE (renderMono (c.settings, input[ch], c.blocks, instructions)[0] == alone[ch])
                        << "channel " << ch << " on a mono bus";
                }
            }
        }
    }
}
