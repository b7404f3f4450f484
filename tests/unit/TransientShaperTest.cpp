/*
 * Unit tests for TransientShaper and EnvelopeFollower at a 48 kHz rate. The TransientShaper tests
 * set the rate, speed and gains, drive samples through processSample, processBlock or processPair,
 * and compare the returned gains, the getters and each follower's coefficients and envelope. One
 * group checks speed-to-time mapping and coefficients, and another checks behaviour on silence,
 * tone bursts and detector exponents. The last test requires processPair to reproduce, bit for
 * bit, what each channel gives when processed alone.
 */
#include "TransientShaper.h"
#include "Waveshapers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr float fs = 48000.0f;

// One-pole coefficient exp(-1/(seconds·fs)), for example 0.001 s gives exp(-1/48) ≈ 0.9794. The
// tests compare it with EXPECT_EQ, so the followers must produce this exact float.
float coefficientFor (float seconds)
{
    return static_cast<float> (std::exp (static_cast<double> (-1.0f / (seconds * fs))));
}

struct SpeedCase
{
    float speed, fastAttack, slowAttack, fastRelease, slowRelease;
};

TEST (TransientShaper, TimesAtSpeedZeroAndOne)
{
    // The speed-1 times minus the speed-0 times give the slopes per unit speed: 0.105 s fast
    // attack, 3.75 s slow attack, 0.05 s fast release and 2.5 s slow release.
    for (const auto& c : { SpeedCase { 0.0f, 0.000105f, 0.00375f, 0.005f, 0.25f },
                           SpeedCase { 1.0f, 0.105105f, 3.75375f, 0.055f, 2.75f } })
    {
        TransientShaper shaper;
        shaper.setSampleRate (fs);
        shaper.setSpeed (c.speed);
        // The tolerance is 1e-5 of the expected time.
        EXPECT_NEAR (shaper.getFastAttackTime(), c.fastAttack, 1e-6f * c.fastAttack * 10);
        EXPECT_NEAR (shaper.getSlowAttackTime(), c.slowAttack, 1e-6f * c.slowAttack * 10);
        EXPECT_NEAR (shaper.getFastReleaseTime(), c.fastRelease, 1e-6f * c.fastRelease * 10);
        EXPECT_NEAR (shaper.getSlowReleaseTime(), c.slowRelease, 1e-6f * c.slowRelease * 10);

        // Follower 0 must carry the fast times and follower 1 the slow ones.
        EXPECT_EQ (shaper.getFollower (0).getAttackCoef(), coefficientFor (shaper.getFastAttackTime()));
        EXPECT_EQ (shaper.getFollower (0).getReleaseCoef(), coefficientFor (shaper.getFastReleaseTime()));
        EXPECT_EQ (shaper.getFollower (1).getAttackCoef(), coefficientFor (shaper.getSlowAttackTime()));
        EXPECT_EQ (shaper.getFollower (1).getReleaseCoef(), coefficientFor (shaper.getSlowReleaseTime()));
    }
}

TEST (TransientShaper, SetSampleRateKeepsTimesAndClearsEnvelopes)
{
    TransientShaper shaper;
    shaper.setSpeed (0.3f);
    shaper.setGains (1.0f, 1.0f);

    for (int i = 0; i < 100; ++i)
        shaper.processSample (0.5f);

    // The speed is set before any sample rate, yet the time it sets must survive the rate change
    // while both envelopes reset to zero.
    shaper.setSampleRate (fs);
    EXPECT_EQ (shaper.getFollower (0).getEnvelope(), 0.0f);
    EXPECT_EQ (shaper.getFollower (1).getEnvelope(), 0.0f);
    // At speed 0.3 the slow attack is 0.00375 + 3.75·0.3 = 1.12875 s, which equals 3.75·0.301.
    EXPECT_EQ (shaper.getFollower (1).getAttackCoef(), coefficientFor (3.75f * 0.301f));
}

TEST (TransientShaper, SilenceGivesZeroDecibels)
{
    TransientShaper shaper;
    shaper.setSampleRate (fs);
    shaper.setGains (-1.0f, 1.0f);

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (shaper.processSample (0.0f), 0.0f);

    // Silence does not leave the last envelope at zero; it settles on 1e-7 converted to float.
    EXPECT_EQ (shaper.getLastEnvelope(), static_cast<float> (1e-7));
}

// Gain curve of a tone burst: step up at 0, off at half way.
std::vector<float> burstGains (float attackGain, float sustainGain)
{
    TransientShaper shaper;
    shaper.setSampleRate (fs);
    shaper.setSpeed (0.1f);
    shaper.setGains (attackGain, sustainGain);
    std::vector<float> gains;

    // 48000 samples are one second: level 0.5 for the first half, then silence.
    for (int i = 0; i < 48000; ++i)
        gains.push_back (shaper.processSample (i < 24000 ? 0.5f : 0.0f));

    return gains;
}

TEST (TransientShaper, AttackAndDecayBranches)
{
    const auto up = burstGains (1.0f, 1.0f);
    const auto down = burstGains (-1.0f, -1.0f);

    // Attack: positive at once, then falling back as the slow envelope follows.
    EXPECT_GT (up[10], 3.0f);
    // By the end of the burst, the gain has sunk below a fifth of its value at sample 100.
    EXPECT_LT (up[23999], 0.2f * up[100]);
    // Decay: the fast envelope falls below the slow one; the sustain weight
    // sets the sign.
    EXPECT_GT (up[25000], 3.0f);

    // ASSERT_FLOAT_EQ allows a few ULPs, so negating both weights must negate the curve almost
    // exactly.
    for (std::size_t i = 0; i < up.size(); ++i)
        ASSERT_FLOAT_EQ (down[i], -up[i]) << i;

    // With both weights zero, every gain is exactly zero.
    for (float g : burstGains (0.0f, 0.0f))
        ASSERT_EQ (g, 0.0f);
}

TEST (TransientShaper, ExponentZeroCountsEverySampleAsOne)
{
    EnvelopeFollower follower (fs);
    follower.setExponent (0.0f);

    float previous = 0.0f;

    // With exponent 0 each input, even 0, counts as 1, so the envelope rises monotonically toward
    // 1.
    for (int i = 0; i < 20000; ++i)
    {
        const float e = follower.processSample (0.0f, false);
        ASSERT_GE (e, previous);
        previous = e;
    }

    EXPECT_NEAR (previous, 1.0f, 1e-3f);
    // Passing true returns the level in dB, 10·log10 of the envelope, computed with fastLog10.
    const float level = follower.processSample (0.0f, true);
    EXPECT_EQ (level, 10.0f * fastLog10 (follower.getEnvelope()));
}

TEST (EnvelopeFollower, TracksMagnitudeOrPower)
{
    for (float p : { 1.0f, 2.0f })
    {
        EnvelopeFollower follower (fs);
        follower.setExponent (p);
        // With 1 ms times, 5000 samples span over 100 time constants, so the output settles at
        // |−0.5|^p: 0.5 for magnitude and 0.25 for power.
        follower.setTimes (0.001f, 0.001f);
        std::vector<float> in (5000, -0.5f), out (in.size());
        follower.processBlock (in.data(), out.data(), static_cast<int> (in.size()), false);
        EXPECT_NEAR (out.back(), std::pow (0.5f, p), 1e-5f);
    }
}

// The same bits, or both NaN (whose payload depends on the order of operands).
bool sameBits (float a, float b)
{
    // memcmp tells 0.0 from −0.0; NaNs are matched by class alone.
    return std::memcmp (&a, &b, sizeof (a)) == 0 || (std::isnan (a) && std::isnan (b));
}

// Both channels' detectors side by side must give each channel's floats as
// it gets them alone: with different settings per channel, levels that take
// the library's powf (other exponents, subnormals, infinity, NaN), with and
// without flushing denormals, over runs of several lengths in a row.
TEST (TransientShaper, PairGivesEachChannelsFloats)
{
    struct Side
    {
        float speed, attack, sustain, exponent;
    };

    struct Case
    {
        const char* name;
        Side left, right;
        bool flushDenormals;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (const auto& c :
         { Case { "same settings", { 0.5f, 0.6f, 0.2f, 1.0f }, { 0.5f, 0.6f, 0.2f, 1.0f }, true },
           Case { "different settings", { 0.1f, 1.0f, -0.5f, 1.0f }, { 0.9f, -0.3f, 0.8f, 1.0f }, true },
           Case { "power and magnitude", { 0.3f, 0.5f, 0.5f, 2.0f }, { 0.3f, 0.5f, 0.5f, 1.0f }, true },
           Case { "exponents 0 and 3", { 0.2f, 1.0f, 1.0f, 0.0f }, { 0.7f, 1.0f, -1.0f, 3.0f }, true },
           Case { "denormals kept", { 0.5f, 0.6f, 0.2f, 1.0f }, { 0.2f, 0.9f, 0.4f, 2.0f }, false } })
    {
        SCOPED_TRACE (c.name);

#if defined(__SSE2__)
        const unsigned int savedCsr = _mm_getcsr();

        // These MXCSR bits flush denormal results and inputs to zero; the saved value is restored
        // after processing.
        if (c.flushDenormals)
            _mm_setcsr (savedCsr | 0x8040u);
#endif

        // Each channel has two identically configured shapers, one run alone as the reference and
        // one run through processPair.
        TransientShaper alone[2], paired[2];

        for (int ch = 0; ch < 2; ++ch)
        {
            const Side& side = ch == 0 ? c.left : c.right;

            for (auto* shaper : { &alone[ch], &paired[ch] })
            {
                shaper->setSampleRate (fs);
                shaper->setSpeed (side.speed);
                shaper->setGains (side.attack, side.sustain);
                shaper->setDetectorExponent (side.exponent);
            }
        }

        // A fixed seed makes the inputs reproducible.
        std::mt19937 random (7);
        std::uniform_real_distribution<float> level (-1.0f, 1.0f);
        std::vector<float> input[2];

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 600; ++i)
            {
                // A burst, then near silence, then odd levels in one channel only.
                float x = level (random) * (i < 200 ? 0.8f : 1e-6f);

                // In samples 400–419 of channel 1, the pattern cycles through a subnormal,
                // negative zero, a value near the float maximum and a tiny normal.
                if (i >= 400 && i < 420 && ch == 1)
                    x = (i % 4 == 0) ? 1e-40f : (i % 4 == 1) ? -0.0f : (i % 4 == 2) ? 3e38f : 1e-30f;

                input[ch].push_back (x);
            }

        // Infinity and NaN at the end: they stay in the envelopes.
        input[0].insert (input[0].end(), { 0.5f, inf, 0.1f });
        input[1].insert (input[1].end(), { nan, 0.2f, 0.3f });

        // Both channels hold 603 samples, so one length serves both.
        const int length = static_cast<int> (input[0].size());
        std::vector<float> expected[2], actual[2];

        for (int ch = 0; ch < 2; ++ch)
        {
            expected[ch].resize (input[ch].size());
            actual[ch].resize (input[ch].size());
            // The reference gets the whole input in a single processBlock call.
            alone[ch].processBlock (input[ch].data(), expected[ch].data(), length);
        }

        // Run lengths go 1, 4, 13, 3, 10, 31, 20, … and stay within 1–37, so call boundaries land
        // at many offsets.
        for (int start = 0, run = 1; start < length; start += run, run = run * 3 % 37 + 1)
        {
            // The last run is clipped to the samples that remain.
            const int n = std::min (run, length - start);
            TransientShaper::processPair (paired[0], paired[1], input[0].data() + start, input[1].data() + start,
                                          actual[0].data() + start, actual[1].data() + start, n);
        }

#if defined(__SSE2__)
        _mm_setcsr (savedCsr);
#endif

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < length; ++i)
                ASSERT_TRUE (sameBits (actual[ch][static_cast<size_t> (i)], expected[ch][static_cast<size_t> (i)]))
                    << "channel " << ch << " sample " << i << ": " << actual[ch][static_cast<size_t> (i)] << " vs "
                    << expected[ch][static_cast<size_t> (i)];

            // Besides the outputs, the last gain, the last envelope and both followers' envelopes
            // must match, so the state left after processing agrees too.
            EXPECT_TRUE (sameBits (paired[ch].getLastGainDb(), alone[ch].getLastGainDb()));
            EXPECT_TRUE (sameBits (paired[ch].getLastEnvelope(), alone[ch].getLastEnvelope()));

            for (int follower = 0; follower < 2; ++follower)
                EXPECT_TRUE (sameBits (paired[ch].getFollower (follower).getEnvelope(),
                                       alone[ch].getFollower (follower).getEnvelope()));
        }
    }
}
} // namespace
