// The drive path's two schedules run the same steps: with "Feedback" 0 the
// sample-by-sample schedule (used with feedback) must give the same floats as
// the step-by-step one, for every arrangement of the switches.

#include "DenormalMode.h"
#include "DrivePath.h"
#include "DrivePathPair.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

using namespace DriveStage;

namespace
{
constexpr float rate = 192000.0f;

struct Switches
{
    bool tube, x2, alt, bypass, post;

    // Every arrangement as the five low bits of 0..31.
    static Switches fromBits (int bits)
    {
        return { (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0 };
    }
};

// The switches with a drive, bias, morph and both filters set away from their
// defaults; each test adds its modulation.
ChainParameters drivenPath (const Switches& s)
{
    ChainParameters p;
    p.tube = s.tube;
    p.x2 = s.x2;
    p.alt = s.alt;
    p.bypassDrive = s.bypass;
    p.postFilterOn = s.post;
    p.drive = 0.6f;
    p.morph = 0.4f;
    p.bias = 0.3f;
    p.driveFilterCut = 3000.0f;
    p.driveFilterRes = 0.6f;
    p.toneFilterCut = 2500.0f;
    p.toneFilterCutMod = 0.8f;
    p.toneFilterRes = 0.5f;
    return p;
}

// drivenPath with drive, morph and bias modulated and both filters mixed.
ChainParameters modulatedPath (const Switches& s, float feedback)
{
    ChainParameters p = drivenPath (s);
    p.driveModDepth = 0.6f;
    p.morphModDepth = -0.4f;
    p.biasModDepth = 0.1f;
    p.driveFilterMix = 0.7f;
    p.toneFilterMix = 0.6f;
    p.feedback = feedback;
    return p;
}

// The chain's filters for one channel, as the chain prepares them.
struct Filters
{
    PeakFilter boost;
    SallenKeyFilter drive { rate }, post { rate };
    BiquadFilter highPass { rate, 2 };

    Filters()
    {
        boost.setSampleRate (rate);
        boost.set (2000.0f, 6.0f, 0.15f);
        highPass.prepare (rate);
        highPass.set (20.0f, 0.0f, 2, 0.0f, true);
    }
};

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

TEST (DrivePath, BothSchedulesGiveTheSameFloatsWithoutFeedback)
{
    for (const int factor : { 4, 8 })
        for (int bits = 0; bits < 32; ++bits)
        {
            SCOPED_TRACE ("factor " + std::to_string (factor) + ", switches " + std::to_string (bits));

            const ChainParameters p = modulatedPath (Switches::fromBits (bits), 0.0f);
            const PathSwitches switches (p, InstructionSet::native());

            // One set of per-sample values, with a moving detector gain and ramps.
            Ramps ramps;
            float toneCut = 30.0f;
            FrameControl control (p, switches, ramps, toneCut, 22050.0f);
            FrameValues frames[maxFrames];

            for (int k = 0; k < maxFrames; ++k)
                control.next (frames[k], 6.0f * std::sin (0.3f * static_cast<float> (k)),
                              static_cast<float> (k + 1) / 32.0f);

            std::mt19937 random (static_cast<unsigned> (bits));
            std::uniform_real_distribution<float> level (-1.5f, 1.5f);
            std::vector<float> input (static_cast<size_t> (maxFrames * factor));

            for (auto& x : input)
                x = level (random);

            float scratch[maxFrames * maxFactor];
            auto perSample = input, stepwise = input;
            auto filtersA = std::make_unique<Filters>(), filtersB = std::make_unique<Filters>();
            float lastA = 0.0f, lastB = 0.0f;

            Path (switches, p, factor, filtersA->boost, filtersA->drive, filtersA->highPass, filtersA->post)
                .run<true> (frames, maxFrames, perSample.data(), lastA, scratch);
            const float lastWet =
                Path (switches, p, factor, filtersB->boost, filtersB->drive, filtersB->highPass, filtersB->post)
                    .run<false> (frames, maxFrames, stepwise.data(), lastB, scratch);

            EXPECT_TRUE (sameBits (perSample, stepwise));
            EXPECT_EQ (lastA, softClip2 (lastWet));
            EXPECT_NE (perSample, input);
        }
}

#if defined(__SSE2__)
// The paired path runs the two channels of a stereo bus as two lanes of one
// register: each must get the floats of its own single path, bit for bit, for
// every arrangement of the switches, with and without feedback, at both
// factors and with each instruction set. The runs of 32, 7, 1, 16 and 3
// host-rate samples carry every filter's state and the feedback memory from
// run to run, as the chain does, and take each loop: the overlapped drive and
// post filters' first and last steps (where one of them idles), AVX2's pairs
// of host-rate samples and the odd one left; a factor of 6, which the chain
// does not use, takes the loops' one-by-one ends after their fours.
TEST (PairPath, EachChannelAsOnItsOwnPath)
{
    const int runs[] = { 32, 7, 1, 16, 3 };
    const int total = 32 + 7 + 1 + 16 + 3;

    for (const auto instructions : { InstructionSet::native(), InstructionSet::sse2() })
        for (const float feedback : { 0.0f, 0.5f })
            for (const int factor : { 4, 8, 6 })
                for (int bits = 0; bits < 32; ++bits)
                {
                    SCOPED_TRACE (std::string (instructions.avx2() ? "AVX2" : "SSE2") + ", feedback "
                                  + std::to_string (feedback) + ", factor " + std::to_string (factor) + ", switches "
                                  + std::to_string (bits));

                    ChainParameters p = modulatedPath (Switches::fromBits (bits), feedback);
                    p.biasModAmount = 0.52f;
                    const PathSwitches switches (p, instructions);

                    std::mt19937 random (static_cast<unsigned> (bits));
                    std::uniform_real_distribution<float> level (-1.5f, 1.5f);
                    std::vector<float> input[2];

                    for (auto& channel : input)
                    {
                        channel.resize (static_cast<size_t> (total * factor));

                        for (auto& x : channel)
                            x = level (random);
                    }

                    std::vector<float> alone[2] = { input[0], input[1] }, paired[2] = { input[0], input[1] };
                    // Each channel's filters on its own path, then on the paired path.
                    auto filters = std::make_unique<std::array<Filters, 4>>();
                    Filters &left = (*filters)[2], &right = (*filters)[3];
                    float lastAlone[2] = { 0.0f, 0.0f };
                    ChannelPair::Lanes lastPaired = _mm_setzero_ps();
                    Ramps ramps;
                    float toneCut = 30.0f;
                    int done = 0;

                    for (const int numFrames : runs)
                    {
                        FrameValues frames[2][maxFrames];
                        float gains[2][maxFrames], t[maxFrames];

                        for (int k = 0; k < numFrames; ++k)
                        {
                            const float at = static_cast<float> (done + k);
                            t[k] = (at + 1.0f) / static_cast<float> (total);
                            gains[0][k] = 6.0f * std::sin (0.3f * at);
                            gains[1][k] = 5.0f * std::sin (0.2f * at + 1.0f);
                        }

                        FrameValues* const channelFrames[2] = { frames[0], frames[1] };
                        const float* const channelGains[2] = { gains[0], gains[1] };
                        FrameControlPair (p, switches, ramps, toneCut, 22050.0f)
                            .run (channelFrames, channelGains, t, numFrames);

                        float scratch[2][maxFrames * maxFactor];
                        const auto offset = static_cast<size_t> (done * factor);

                        for (int ch = 0; ch < 2; ++ch)
                        {
                            Filters& own = (*filters)[static_cast<size_t> (ch)];
                            Path path (switches, p, factor, own.boost, own.drive, own.highPass, own.post);
                            float* audio = alone[ch].data() + offset;

                            if (switches.feedsBack)
                                path.run<true> (frames[ch], numFrames, audio, lastAlone[ch], scratch[0]);
                            else
                                lastAlone[ch] = softClip2 (
                                    path.run<false> (frames[ch], numFrames, audio, lastAlone[ch], scratch[0]));
                        }

                        PairPath path (switches, p, factor, left.boost, right.boost, left.drive, right.drive,
                                       left.highPass, right.highPass, left.post, right.post);
                        float* audioLeft = paired[0].data() + offset;
                        float* audioRight = paired[1].data() + offset;

                        if (switches.feedsBack)
                        {
                            path.run<true> (frames[0], frames[1], numFrames, audioLeft, audioRight, lastPaired,
                                            scratch[0], scratch[1]);
                        }
                        else
                        {
                            const auto wet = path.run<false> (frames[0], frames[1], numFrames, audioLeft, audioRight,
                                                              lastPaired, scratch[0], scratch[1]);
                            lastPaired = ChannelPair::pair (softClip2 (ChannelPair::lane0 (wet)),
                                                            softClip2 (ChannelPair::lane1 (wet)));
                        }

                        path.finish();
                        done += numFrames;
                    }

                    for (int ch = 0; ch < 2; ++ch)
                    {
                        EXPECT_TRUE (sameBits (paired[ch], alone[ch])) << "channel " << ch;
                        EXPECT_NE (alone[ch], input[ch]) << "channel " << ch;
                    }

                    EXPECT_EQ (ChannelPair::lane0 (lastPaired), lastAlone[0]);
                    EXPECT_EQ (ChannelPair::lane1 (lastPaired), lastAlone[1]);
                }
}
#endif

bool sameFloat (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0 || (std::isnan (a) && std::isnan (b));
}

bool sameCurve (const TubeCurve& a, const TubeCurve& b)
{
    return sameFloat (a.dist, b.dist) && std::memcmp (&a.d, &b.d, sizeof (a.d)) == 0 && sameFloat (a.Q, b.Q)
           && sameFloat (a.offset, b.offset) && sameFloat (a.atWorkingPoint, b.atWorkingPoint)
           && sameFloat (a.limit, b.limit) && a.valid == b.valid;
}

bool sameTransistor (const TransistorShaper& a, const TransistorShaper& b)
{
    return sameFloat (a.A, b.A) && sameFloat (a.B, b.B) && sameFloat (a.m, b.m) && sameFloat (a.w, b.w)
           && sameFloat (a.P, b.P) && sameFloat (a.shape, b.shape) && sameFloat (a.altScale, b.altScale);
}

bool sameValues (const FrameValues& a, const FrameValues& b)
{
    return sameFloat (a.tube.G, b.tube.G) && sameFloat (a.tube.D, b.tube.D) && sameFloat (a.tube.Q, b.tube.Q)
           && sameFloat (a.tube.level, b.tube.level) && sameCurve (a.tube.forward, b.tube.forward)
           && sameCurve (a.tube.mirrored, b.tube.mirrored) && sameTransistor (a.transistor, b.transistor)
           && sameFloat (a.driveCut, b.driveCut) && sameFloat (a.driveRes, b.driveRes)
           && sameFloat (a.driveSaturation, b.driveSaturation) && sameFloat (a.postCut, b.postCut)
           && sameFloat (a.postRes, b.postRes) && sameFloat (a.wetWeight, b.wetWeight)
           && sameFloat (a.dryWeight, b.dryWeight);
}

bool sameRamps (const Ramps& a, const Ramps& b)
{
    const ParameterRamp Ramps::*all[] = { &Ramps::transistorDriveRampA, &Ramps::transistorDriveRampB,
                                          &Ramps::tubeDriveRamp,        &Ramps::transistorBiasRamp,
                                          &Ramps::tubeBiasRamp,         &Ramps::morphRamp,
                                          &Ramps::driveFilterCutRamp,   &Ramps::driveFilterResRamp,
                                          &Ramps::toneFilterCutRamp,    &Ramps::mixRamp };

    for (const auto ramp : all)
        if (! sameFloat ((a.*ramp).current, (b.*ramp).current) || ! sameFloat ((a.*ramp).previous, (b.*ramp).previous))
            return false;

    return true;
}

// Both channels' values worked out together must be each channel's own, and
// leave the ramps and the post filter cutoff as the two channels worked out
// in turn (left, then right) leave them: with the modulation on, detector
// gains that differ between the channels, settle (the tube curves kept from
// one host-rate sample, and one run, to the next) or reach where the
// exponentials come from the library (infinite and subnormal powers, NaN).
TEST (FrameControlPair, EachChannelsValuesAsInTurn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Which detector-driven values move: the curves' working point alone, their
    // distortion alone, all (with the drive's power), or none.
    struct Modulation
    {
        const char* name;
        float driveModDepth, morphModDepth, biasModAmount, biasModDepth;
    };

    for (const auto& m :
         { Modulation { "all", 0.6f, -0.4f, 0.8f, 0.1f }, Modulation { "bias", 0.0f, 0.0f, 0.51f, 0.1f },
           Modulation { "morph", 0.0f, -0.4f, 0.5f, 0.0f }, Modulation { "none", 0.0f, 0.0f, 0.5f, 0.0f } })
        for (const bool flushDenormals : { false, true })
            for (int bits = 0; bits < 16; ++bits)
            {
                const bool tube = (bits & 1) != 0, post = (bits & 2) != 0, x2 = (bits & 4) != 0,
                           bypass = (bits & 8) != 0;
                SCOPED_TRACE (std::string (m.name) + " modulation, switches " + std::to_string (bits)
                              + (flushDenormals ? ", denormals flushed" : ""));
                const anvelora::test::DenormalMode mode (flushDenormals);

                ChainParameters p = drivenPath ({ tube, x2, false, bypass, post });
                p.biasModAmount = m.biasModAmount;
                p.driveModDepth = m.driveModDepth;
                p.morphModDepth = m.morphModDepth;
                p.biasModDepth = m.biasModDepth;
                const PathSwitches switches (p, InstructionSet::native());

                Ramps start;
                start.tubeBiasRamp.set (0.1f);
                start.morphRamp.set (0.9f);
                start.transistorDriveRampA.set (2.0f);
                start.mixRamp.set (0.3f);
                start.toneFilterCutRamp.set (400.0f);

                Ramps inTurn = start, together = start;
                float toneCutInTurn = 100.0f, toneCutTogether = 100.0f;

                // Three runs of two chunks: all moving; ramps standing still with
                // moving, then settled gains; the library's ranges.
                const int runs[][2] = { { 20, 12 }, { 16, 16 }, { 7, 5 } };

                for (int run = 0; run < 3; ++run)
                {
                    FrameControl left (p, switches, inTurn, toneCutInTurn, 22050.0f);
                    FrameControl right (p, switches, inTurn, toneCutInTurn, 22050.0f);
                    FrameControlPair pair (p, switches, together, toneCutTogether, 22050.0f);
                    int frame = 0;

                    for (const int numFrames : runs[run])
                    {
                        float gains[2][maxFrames], t[maxFrames];

                        for (int k = 0; k < numFrames; ++k, ++frame)
                        {
                            // The second run's ramps stand still.
                            t[k] = run == 1 ? 1.0f : static_cast<float> (frame + 1) / 32.0f;

                            for (int ch = 0; ch < 2; ++ch)
                            {
                                const float phase = 0.3f * static_cast<float> (frame) + static_cast<float> (ch);
                                float g = 6.0f * std::sin (phase);

                                if (run == 1 && frame >= 16)
                                    g = ch == 0 ? 3.0f : -2.0f;
                                else if (run == 2)
                                    g = (frame + ch) % 4 == 0   ? 400.0f
                                        : (frame + ch) % 4 == 1 ? -390.0f
                                        : (frame + ch) % 4 == 2 ? nan
                                                                : 0.0f;

                                gains[ch][k] = g;
                            }
                        }

                        FrameValues expected[2][maxFrames] {}, actual[2][maxFrames] {};

                        for (int k = 0; k < numFrames; ++k)
                            left.next (expected[0][k], gains[0][k], t[k]);

                        for (int k = 0; k < numFrames; ++k)
                            right.next (expected[1][k], gains[1][k], t[k]);

                        FrameValues* const frames[2] = { actual[0], actual[1] };
                        const float* const channelGains[2] = { gains[0], gains[1] };
                        pair.run (frames, channelGains, t, numFrames);

                        for (int ch = 0; ch < 2; ++ch)
                            for (int k = 0; k < numFrames; ++k)
                                ASSERT_TRUE (sameValues (actual[ch][k], expected[ch][k]))
                                    << "run " << run << ", channel " << ch << ", host-rate sample " << k;

                        EXPECT_TRUE (sameRamps (together, inTurn)) << "run " << run;
                        EXPECT_TRUE (sameFloat (toneCutTogether, toneCutInTurn)) << "run " << run;
                    }
                }
            }
}
} // namespace
