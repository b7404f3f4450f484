#include "TransientShaper.h"
#include "Waveshapers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float fs = 48000.0f;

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
    for (const auto& c : { SpeedCase { 0.0f, 0.000105f, 0.00375f, 0.005f, 0.25f },
                           SpeedCase { 1.0f, 0.105105f, 3.75375f, 0.055f, 2.75f } })
    {
        TransientShaper shaper;
        shaper.setSampleRate (fs);
        shaper.setSpeed (c.speed);
        EXPECT_NEAR (shaper.getFastAttackTime(), c.fastAttack, 1e-6f * c.fastAttack * 10);
        EXPECT_NEAR (shaper.getSlowAttackTime(), c.slowAttack, 1e-6f * c.slowAttack * 10);
        EXPECT_NEAR (shaper.getFastReleaseTime(), c.fastRelease, 1e-6f * c.fastRelease * 10);
        EXPECT_NEAR (shaper.getSlowReleaseTime(), c.slowRelease, 1e-6f * c.slowRelease * 10);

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

    shaper.setSampleRate (fs);
    EXPECT_EQ (shaper.getFollower (0).getEnvelope(), 0.0f);
    EXPECT_EQ (shaper.getFollower (1).getEnvelope(), 0.0f);
    EXPECT_EQ (shaper.getFollower (1).getAttackCoef(), coefficientFor (3.75f * 0.301f));
}

TEST (TransientShaper, SilenceGivesZeroDecibels)
{
    TransientShaper shaper;
    shaper.setSampleRate (fs);
    shaper.setGains (-1.0f, 1.0f);

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (shaper.processSample (0.0f), 0.0f);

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
    EXPECT_LT (up[23999], 0.2f * up[100]);
    // Decay: the fast envelope falls below the slow one; the sustain weight
    // sets the sign.
    EXPECT_GT (up[25000], 3.0f);

    for (std::size_t i = 0; i < up.size(); ++i)
        ASSERT_FLOAT_EQ (down[i], -up[i]) << i;

    for (float g : burstGains (0.0f, 0.0f))
        ASSERT_EQ (g, 0.0f);
}

TEST (TransientShaper, ExponentZeroCountsEverySampleAsOne)
{
    EnvelopeFollower follower (fs);
    follower.setExponent (0.0f);

    float previous = 0.0f;

    for (int i = 0; i < 20000; ++i)
    {
        const float e = follower.processSample (0.0f, false);
        ASSERT_GE (e, previous);
        previous = e;
    }

    EXPECT_NEAR (previous, 1.0f, 1e-3f);
    const float level = follower.processSample (0.0f, true);
    EXPECT_EQ (level, 10.0f * fastLog10 (follower.getEnvelope()));
}

TEST (EnvelopeFollower, TracksMagnitudeOrPower)
{
    for (float p : { 1.0f, 2.0f })
    {
        EnvelopeFollower follower (fs);
        follower.setExponent (p);
        follower.setTimes (0.001f, 0.001f);
        std::vector<float> in (5000, -0.5f), out (in.size());
        follower.processBlock (in.data(), out.data(), static_cast<int> (in.size()), false);
        EXPECT_NEAR (out.back(), std::pow (0.5f, p), 1e-5f);
    }
}
} // namespace
