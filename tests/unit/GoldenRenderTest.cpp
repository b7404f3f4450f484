// Golden renders: the whole chain, run in-process through processBlock, pinned
// to checked-in references so that a restructuring that changes one output bit
// is caught, and named.
//
// Each case is a setting x an oversampling factor x a block pattern, rendered
// with the processor's instruction sets and again with SSE2 alone: both must
// match the one reference. The reference (tests/golden/renders.txt) keeps per
// case a 64-bit hash of the output's bits plus a few figures: the RMS of each
// channel, the peak and six checkpoint samples. No audio is stored.
//
// What counts as equal:
// - The build rounds every operation as written (-ffp-contract=off, no
//   fast-math, SSE2 arithmetic), and the input signal is made from integer
//   random numbers and plain arithmetic only. So on a machine with the same C
//   library and the same choice of its maths routines the output is the same
//   to the bit, and the hash must match exactly.
// - glibc's expf/powf/cosf may round differently by an ulp between versions,
//   and the same version picks other code on CPUs with FMA. The references
//   record the glibc version and whether the CPU has FMA. On a different
//   "platform" line the hash is not compared; every figure must then agree
//   within figureTolerance (absolute; outputs lie within about +-2.3).
//
// Regenerate on purpose with scripts/update_golden.sh (it sets
// ANVELORA_UPDATE_GOLDEN=1 and runs these tests, which then write the
// references instead of comparing).

#include "ParameterLayout.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <gnu/libc-version.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

namespace
{
namespace ID = ParameterIDs;

// glibc 2.36's FMA and SSE2 expf/powf/cosf gave the same renders here (the
// SSE2 code forced with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA). Pushing
// one in eight powf and expf results of the drive stage up by an ulp moved no
// figure by more than 4e-5 (the feedback cases move most), so 1e-4 allows for
// another C library's rounding.
constexpr double figureTolerance = 1e-4;

constexpr int renderLength = 16384;
constexpr double sampleRate = 48000.0;
constexpr int numCheckpoints = 6;

using Settings = std::vector<std::pair<const char*, float>>; // parameter ID, plain value
using Signal = std::vector<std::vector<float>>;

// Settings that move every modulation away from its neutral middle.
const Settings busy = {
    { ID::attackTime, 0.85f },
    { ID::releaseTime, 0.3f },
    { ID::transientShaperSpeed, 0.6f },
    { ID::transientShaperCharacter, 1.5f },
    { ID::boostFreq, 2000.0f },
    { ID::boostAmount, 6.0f },
    { ID::drive, 0.55f },
    { ID::driveModAmount, 0.8f },
    { ID::morph, 0.35f },
    { ID::morphModAmount, 0.3f },
    { ID::bias, 0.3f },
    { ID::biasModAmount, 0.7f },
    { ID::driveFilterCut, 4000.0f },
    { ID::driveFilterRes, 0.5f },
    { ID::driveFilterMix, 0.6f },
    { ID::toneFilterCut, 3000.0f },
    { ID::toneFilterCutMod, 0.8f },
    { ID::toneFilterRes, 0.4f },
    { ID::toneFilterMix, 0.7f },
    { ID::mix, 0.9f },
    { ID::volume, 0.8f },
};

Settings with (Settings base, const Settings& extra)
{
    base.insert (base.end(), extra.begin(), extra.end());
    return base;
}

// Parameters set between blocks, from the position of the block's first sample.
using Automation = std::function<Settings (int position)>;

struct GoldenSetting
{
    const char* name;
    Settings settings;
    Automation automation;
};

Settings sweep (int position)
{
    const float u = static_cast<float> (position) / static_cast<float> (renderLength);
    const float tri = u < 0.5f ? 2.0f * u : 2.0f - 2.0f * u;
    return { { ID::drive, 0.2f + 0.7f * tri },
             { ID::morph, 1.0f - u },
             { ID::bias, tri },
             { ID::mix, 0.5f + 0.5f * u },
             { ID::driveFilterCut, 200.0f + 8000.0f * tri },
             { ID::toneFilterCut, 8000.0f - 7000.0f * u },
             { ID::volume, 0.6f + 0.4f * tri },
             // Both models, and feedback on and off, within one render.
             { ID::driveModel, (position / 4096) % 2 == 0 ? 0.0f : 1.0f },
             { ID::feedback, (position / 3000) % 2 == 0 ? 0.0f : 0.6f },
             { ID::x2, (position / 5000) % 2 == 0 ? 0.0f : 1.0f } };
}

const std::vector<GoldenSetting>& goldenSettings()
{
    static const std::vector<GoldenSetting> list = {
        { "Transistor", busy, {} },
        { "TransistorAlt", with (busy, { { ID::enablePuncher2, 1.0f } }), {} },
        { "TransistorX2", with (busy, { { ID::x2, 1.0f } }), {} },
        { "TransistorAltX2", with (busy, { { ID::enablePuncher2, 1.0f }, { ID::x2, 1.0f } }), {} },
        { "BypassedDriveCircuit", with (busy, { { ID::bypassDrive, 1.0f }, { ID::x2, 1.0f } }), {} },
        { "Tube", with (busy, { { ID::driveModel, 1.0f } }), {} },
        { "TubeX2", with (busy, { { ID::driveModel, 1.0f }, { ID::x2, 1.0f } }), {} },
        { "PostFilter", with (busy, { { ID::toneFilterOnOff, 1.0f } }), {} },
        { "Feedback", with (busy, { { ID::feedback, 0.8f }, { ID::drive, 0.8f } }), {} },
        { "TubeFeedbackPostFilter",
          with (busy, { { ID::driveModel, 1.0f }, { ID::feedback, 0.7f }, { ID::toneFilterOnOff, 1.0f } }),
          {} },
        { "SideChainKeyed", with (busy, { { ID::extSideChain, 1.0f }, { ID::toneFilterOnOff, 1.0f } }), {} },
        { "MovingParameters", with (busy, { { ID::toneFilterOnOff, 1.0f } }), sweep },
        // The busy settings hold the tube bias at its upper clamp: here it
        // follows the detector between its clamps at every host-rate sample.
        { "TubeBiasUnclamped",
          with (busy, { { ID::driveModel, 1.0f }, { ID::bias, 0.1f }, { ID::biasModAmount, 0.505f } }),
          {} },
    };
    return list;
}

enum class Blocks
{
    fixed32,
    fixed512,
    random
};

struct GoldenCase
{
    const GoldenSetting* setting;
    int quality; // 0: 4x, 1: 8x at 48 kHz
    Blocks blocks;

    std::string key() const
    {
        static const char* blockNames[] = { "32", "512", "random" };
        return std::string (setting->name) + "/" + (quality == 0 ? "4x" : "8x") + "/"
               + blockNames[static_cast<int> (blocks)];
    }
};

//==============================================================================
// The input: only integer random numbers and arithmetic, so every machine
// makes the same floats (std::sin and the standard distributions need not).
struct Oscillator
{
    double c, s = 0.0, cosStep, sinStep;

    Oscillator (double cosine, double sine, double start)
        : c (start),
          cosStep (cosine),
          sinStep (sine)
    {
    }

    double next()
    {
        const double nc = c * cosStep - s * sinStep;
        s = c * sinStep + s * cosStep;
        c = nc;
        return s;
    }
};

// Step cosine and sine for 220, 331 and 60 Hz at 48 kHz, written out so that
// no library call makes them.
Oscillator oscillator (int which)
{
    switch (which)
    {
        case 0:
            return { 0.9995853681937397, 0.02879395236826347, 1.0 };
        case 1:
            return { 0.9990614977652303, 0.0433142434205501, 1.0 };
        default:
            return { 0.9999691576447897, 0.007853900888711332, 1.0 };
    }
}

float noise (std::mt19937& random)
{
    return static_cast<float> (random() >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

// Main input: two tones with noise and decaying bursts (transients for the
// detector); side chain: bursts of its own at other times.
Signal makeInput (bool sideChain)
{
    Signal s (2, std::vector<float> (renderLength));
    std::mt19937 random (sideChain ? 2u : 1u);
    Oscillator tones[] = { oscillator (0), oscillator (1) };
    Oscillator low = oscillator (2);
    double envelope = 0.0;

    for (int i = 0; i < renderLength; ++i)
    {
        if (i % 3000 == (sideChain ? 1500 : 0))
            envelope = 1.0;

        envelope *= 0.9993;
        const double burst = envelope * low.next();

        for (int ch = 0; ch < 2; ++ch)
        {
            const double tone = sideChain ? 0.0 : 0.35 * tones[ch].next();
            s[(size_t) ch][(size_t) i] = static_cast<float> (tone + 0.8 * burst) + 0.05f * noise (random);
        }
    }

    return s;
}

int nextBlockSize (Blocks blocks, std::mt19937& random)
{
    if (blocks == Blocks::fixed32)
        return 32;

    if (blocks == Blocks::fixed512)
        return 512;

    return 1 + static_cast<int> (random() % 700u); // lengths that are no multiple of 32 too
}

void setPlain (AnveloraAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

Signal render (const GoldenCase& c, FastExp::InstructionSet instructions)
{
    static const Signal mainInput = makeInput (false), sideInput = makeInput (true);

    auto processor = std::make_unique<AnveloraAudioProcessor> (instructions);
    processor->resetParametersToDefault();
    setPlain (*processor, c.setting->settings);
    setPlain (*processor, { { ID::playbackQ, static_cast<float> (c.quality) } });
    processor->setNonRealtime (false);
    processor->setRateAndBufferSizeDetails (sampleRate, 700);
    processor->prepareToPlay (sampleRate, 700);
    EXPECT_EQ (processor->oversamplingFactor.load(), c.quality == 0 ? 4 : 8);

    Signal output (2, std::vector<float> (renderLength));
    juce::AudioBuffer<float> block (4, 700);
    juce::MidiBuffer midi;
    std::mt19937 random (7);

    for (int position = 0; position < renderLength;)
    {
        const int n = std::min (nextBlockSize (c.blocks, random), renderLength - position);

        if (c.setting->automation)
            setPlain (*processor, c.setting->automation (position));

        block.setSize (4, n, false, false, true);

        for (int ch = 0; ch < 2; ++ch)
        {
            block.copyFrom (ch, 0, mainInput[(size_t) ch].data() + position, n);
            block.copyFrom (ch + 2, 0, sideInput[(size_t) ch].data() + position, n);
        }

        processor->processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (block.getReadPointer (ch), n, output[(size_t) ch].data() + position);

        position += n;
    }

    return output;
}

//==============================================================================
struct Figures
{
    std::uint64_t hash = 0;
    // RMS left, RMS right, peak, checkpoints; each rounded to float, so that
    // "%.9g" in the references reads back exactly.
    std::vector<double> values;

    static std::vector<std::string> names()
    {
        std::vector<std::string> n { "RMS left", "RMS right", "peak" };

        for (int i = 0; i < numCheckpoints; ++i)
            n.push_back ("sample " + std::to_string (checkpoint (i) % renderLength)
                         + (checkpoint (i) < renderLength ? " left" : " right"));

        return n;
    }

    // Spread over the render and both channels: an index into left then right.
    static int checkpoint (int i) { return (i % 2) * renderLength + (i + 1) * renderLength / (numCheckpoints + 1); }
};

// FNV-1a over the bits of every output float, left channel first.
Figures measure (const Signal& s)
{
    Figures f;
    std::uint64_t h = 14695981039346656037ull;
    double peak = 0.0;

    for (const auto& channel : s)
    {
        double sum = 0.0;

        for (float v : channel)
        {
            std::uint32_t bits = 0;
            std::memcpy (&bits, &v, sizeof (bits));

            for (int b = 0; b < 4; ++b)
            {
                h ^= (bits >> (8 * b)) & 0xffu;
                h *= 1099511628211ull;
            }

            sum += static_cast<double> (v) * static_cast<double> (v);
            peak = std::max (peak, static_cast<double> (std::abs (v)));
        }

        f.values.push_back (static_cast<float> (std::sqrt (sum / static_cast<double> (channel.size()))));
    }

    f.hash = h;
    f.values.push_back (static_cast<float> (peak));

    for (int i = 0; i < numCheckpoints; ++i)
    {
        const int at = Figures::checkpoint (i);
        f.values.push_back (s[(size_t) (at / renderLength)][(size_t) (at % renderLength)]);
    }

    return f;
}

//==============================================================================
// What decides whether two machines give the same bits.
std::string platformName()
{
    __builtin_cpu_init();
    return std::string ("glibc-") + gnu_get_libc_version() + (__builtin_cpu_supports ("fma") ? " fma" : " no-fma");
}

juce::File referenceFile()
{
    return juce::File (ANVELORA_SOURCE_DIR).getChildFile ("tests/golden/renders.txt");
}

bool updating()
{
    const char* value = std::getenv ("ANVELORA_UPDATE_GOLDEN");
    return value != nullptr && std::strcmp (value, "0") != 0 && *value != 0;
}

struct References
{
    std::string platform;
    std::map<std::string, Figures> cases;
};

References readReferences()
{
    References r;
    std::ifstream in (referenceFile().getFullPathName().toStdString());
    std::string line;

    while (std::getline (in, line))
    {
        if (! line.empty() && line.back() == '\r')
            line.pop_back();

        if (line.empty() || line[0] == '#')
            continue;

        std::istringstream fields (line);
        std::string key;
        fields >> key;

        if (key == "platform")
        {
            std::getline (fields >> std::ws, r.platform);
            continue;
        }

        std::string hash;
        Figures f;
        fields >> hash;
        f.hash = std::strtoull (hash.c_str(), nullptr, 16);

        for (float v; fields >> v;)
            f.values.push_back (v);

        r.cases[key] = f;
    }

    return r;
}

// Rewrites the references with these cases replaced; the others stay.
void writeReferences (const std::map<std::string, Figures>& fresh)
{
    auto r = readReferences();

    for (const auto& [key, figures] : fresh)
        r.cases[key] = figures;

    std::ostringstream out;
    out << "# Golden renders of the signal chain (tests/unit/GoldenRenderTest.cpp): case, hash of the output bits,\n"
           "# RMS left, RMS right, peak, six checkpoint samples. Regenerate on purpose: scripts/update_golden.sh\n"
        << "platform " << platformName() << "\n";

    for (const auto& [key, f] : r.cases)
    {
        char hash[32];
        std::snprintf (hash, sizeof (hash), "%016" PRIx64, f.hash);
        out << key << " " << hash;

        for (double v : f.values)
        {
            char text[40];
            std::snprintf (text, sizeof (text), " %.9g", v);
            out << text;
        }

        out << "\n";
    }

    referenceFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (referenceFile().replaceWithText (out.str(), false, false, "\n"));
}

class GoldenRenders : public ::testing::TestWithParam<size_t>
{
};

TEST_P (GoldenRenders, MatchTheReferences)
{
    const GoldenSetting& setting = goldenSettings()[GetParam()];
    const auto native = FastExp::InstructionSet::native();

    auto renderAll = [&] (FastExp::InstructionSet instructions)
    {
        std::map<std::string, Figures> rendered;

        for (int quality : { 0, 1 })
            for (Blocks blocks : { Blocks::fixed32, Blocks::fixed512, Blocks::random })
            {
                const GoldenCase c { &setting, quality, blocks };
                rendered[c.key()] = measure (render (c, instructions));
            }

        return rendered;
    };

    if (updating())
    {
        writeReferences (renderAll (native));
        return;
    }

    const auto references = readReferences();
    const bool samePlatform = references.platform == platformName();

    if (! samePlatform)
        std::cout << "Golden references from \"" << references.platform << "\", this machine is \"" << platformName()
                  << "\": hashes not compared, figures within " << figureTolerance << "\n";
    const auto names = Figures::names();

    // The references hold for every instruction set the processor may take.
    for (const auto instructions : { native, FastExp::InstructionSet::sse2() })
    {
        SCOPED_TRACE (instructions.fma()    ? "with AVX2 and FMA"
                      : instructions.avx2() ? "with AVX2 alone"
                                            : "in SSE2 alone");

        for (const auto& [key, now] : renderAll (instructions))
        {
            const auto found = references.cases.find (key);

            if (found == references.cases.end())
            {
                ADD_FAILURE() << key << ": no reference; to add it run scripts/update_golden.sh";
                continue;
            }

            const Figures& then = found->second;
            ASSERT_EQ (then.values.size(), now.values.size()) << key;
            std::ostringstream changes;
            changes.precision (9);
            bool figuresAgree = true;

            for (size_t i = 0; i < now.values.size(); ++i)
            {
                const double difference = now.values[i] - then.values[i];
                const bool agrees =
                    samePlatform ? now.values[i] == then.values[i] : std::abs (difference) <= figureTolerance;

                if (! agrees)
                {
                    figuresAgree = false;
                    changes << "\n  " << names[i] << ": " << then.values[i] << " -> " << now.values[i] << " (by "
                            << difference << ")";
                }
            }

            if (samePlatform)
                EXPECT_TRUE (now.hash == then.hash && figuresAgree)
                    << key << " changed: the output bits differ from the reference" << changes.str();
            else
                EXPECT_TRUE (figuresAgree)
                    << key << " changed beyond " << figureTolerance << " (references from \"" << references.platform
                    << "\", this is \"" << platformName() << "\")" << changes.str();
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Chain, GoldenRenders, ::testing::Range<size_t> (0, goldenSettings().size()),
                          [] (const ::testing::TestParamInfo<size_t>& param)
                          { return std::string (goldenSettings()[param.param].name); });
} // namespace
