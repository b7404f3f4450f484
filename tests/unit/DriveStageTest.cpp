// The drive stage's working values and curves at their settled points.

#include "DriveStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace DriveStage;

namespace
{
// No transient: the detector gives 0 dB, a power ratio of 1.
constexpr float noGain = 0.0f;
constexpr float unity = 1.0f;

TEST (DriveStageRamp, OvershootsByThirtyOverNAndSettlesFromThere)
{
    ParameterRamp ramp { 0.0f, 0.0f };
    // The last sample of a 512-sample block: t = (511 + 31) / 512.
    ramp.advance (1.0f, 542.0f / 512.0f);
    EXPECT_FLOAT_EQ (ramp.current, 542.0f / 512.0f);

    for (int block = 0; block < 20; ++block)
    {
        ramp.previous = ramp.current;
        ramp.advance (1.0f, 542.0f / 512.0f);
    }

    EXPECT_EQ (ramp.current, 1.0f);
}

TEST (DriveStageTransistor, SettledAtDriveZeroIsTheAlgebraicClip)
{
    TransistorShaper shaper;
    shaper.A = decibelGain (noGain, 0.0f);
    shaper.B = decibelGain (noGain, 0.0f);
    shaper.setMorph (transistorMorph (0.0f, 0.0f, noGain));
    shaper.P = positiveSideFactor (transistorBias (0.0f, 0.0f, unity));

    EXPECT_EQ (shaper.A, 1.0f);
    EXPECT_EQ (shaper.m, 0.0f);
    EXPECT_EQ (shaper.P, 1.0f);

    for (float x : { -3.0f, -0.5f, 0.0f, 0.25f, 2.0f })
        EXPECT_FLOAT_EQ (shaper.firstStage (x, false, false), x / std::sqrt (x * x + 1.0f)) << x;
}

TEST (DriveStageTransistor, FullBiasScalesThePositiveHalfWaveOnly)
{
    TransistorShaper shaper;
    shaper.A = 1.0f;
    shaper.setMorph (0.0f);
    shaper.P = positiveSideFactor (transistorBias (1.0f, 0.0f, unity));

    EXPECT_NEAR (shaper.P, 0.01f, 1e-7f);
    EXPECT_FLOAT_EQ (shaper.firstStage (2.0f, false, false), algebraicSoftClip (0.02f));
    EXPECT_FLOAT_EQ (shaper.firstStage (-2.0f, false, false), algebraicSoftClip (-2.0f));
}

TEST (DriveStageTransistor, BiasModulationIsOffsetEvenWithoutTransients)
{
    // 4 x depth x e x 0.005 with e = 1: a depth of 0.25 moves the bias by 0.005.
    EXPECT_FLOAT_EQ (transistorBias (0.5f, 0.25f, unity), 0.505f);
}

TEST (DriveStageTransistor, FullMorphIsThePureSineFold)
{
    TransistorShaper shaper;
    shaper.A = 1.0f;
    shaper.B = decibelGain (noGain, 20.9921f * 0.25f);
    shaper.P = 1.0f;
    shaper.setMorph (transistorMorph (1.0f, 0.0f, noGain));

    for (float x : { -1.5f, -0.2f, 0.3f, 1.0f, 4.0f })
        EXPECT_NEAR (shaper.firstStage (x, false, false), std::sin (0.5f * shaper.B * x), 2e-3f) << x;
}

TEST (DriveStageTransistor, AltScalesThePowerClipByTwoMPlusOneOncePerSample)
{
    TransistorShaper shaper;
    shaper.A = 1.0f;
    shaper.P = 1.0f;
    shaper.setMorph (1.0f);

    const float x = 0.7f;
    const float clip = powerSoftClip (x, 1.0f, 1.0f, 5.0f);
    EXPECT_FLOAT_EQ (shaper.firstStage (x, true, false), 3.0f * clip);
    // With "x2" the factor moves to the second stage.
    EXPECT_FLOAT_EQ (shaper.firstStage (x, true, true), clip);
    EXPECT_FLOAT_EQ (shaper.secondStage (x, true), 3.0f * clip);
}

TEST (DriveStageTransistor, MorphFollowsTheDetectorInDecibelsAndIsClamped)
{
    EXPECT_FLOAT_EQ (transistorMorph (0.2f, 1.0f, 0.4f), 0.4f);
    EXPECT_EQ (transistorMorph (0.2f, 1.0f, 10.0f), 1.0f);
    EXPECT_EQ (transistorMorph (0.2f, -1.0f, 10.0f), 0.0f);
}

struct TubeCase
{
    const char* name;
    float bias, biasModAmount, morph;
    float c, Q, D, level;
};

// The case's name, not a dump of its bytes, in test output.
void PrintTo (const TubeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DriveStageTube : public ::testing::TestWithParam<TubeCase>
{
};

TEST_P (DriveStageTube, SettledWorkingValues)
{
    const auto& tc = GetParam();
    const float G = decibelGain (noGain, 14.0f * 0.0f + 10.0f);
    const float c = tubeBias (0.25f * tc.bias, tc.biasModAmount, unity);
    const float D = tubeDistortion (tc.morph, 0.0f, unity);

    TubeShaper tube;
    tube.update (G, D, tubeWorkingPoint (c));

    EXPECT_FLOAT_EQ (tube.G, 10.0f);
    EXPECT_FLOAT_EQ (c, tc.c);
    EXPECT_FLOAT_EQ (tube.Q, tc.Q);
    EXPECT_FLOAT_EQ (tube.D, tc.D);
    EXPECT_FLOAT_EQ (tube.level, tc.level);
}

INSTANTIATE_TEST_SUITE_P (Settled, DriveStageTube,
                          ::testing::Values (TubeCase { "BiasZero", 0.0f, 0.5f, 0.0f, 0.25f, -3.25f, 0.375f, 0.65f },
                                             TubeCase { "BiasOne", 1.0f, 0.5f, 0.0f, 1.0f, -10.0f, 0.375f, 0.65f },
                                             TubeCase { "BiasModOne", 0.0f, 1.0f, 0.0f, 1.0f, -10.0f, 0.375f, 0.65f },
                                             TubeCase { "MorphOne", 0.0f, 0.5f, 1.0f, 0.25f, -3.25f, 1.875f, 2.6f },
                                             // Within the clamps: 0.25 + 8 (0.55 - 0.5) (e + 0.005).
                                             TubeCase { "BiasModBetweenClamps", 0.0f, 0.55f, 0.0f, 0.652f, -6.868f,
                                                        0.375f, 0.65f }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (DriveStageTubeCurve, GivesExactlyTheTubeTransferCurve)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> input (-3.0f, 3.0f);

    for (const float dist : { 0.375f, 1.0f, 1.875f })
        for (const float Q : { -3.25f, -6.0f, -10.0f })
        {
            TubeShaper tube;
            tube.update (10.0f, dist, Q);

            for (int i = 0; i < 2000; ++i)
            {
                const float x = i == 0 ? Q / 10.0f : input (random);
                const float expected = tubeTransfer (tubeTransfer (x, 10.0f, dist, Q), 1.0f, -dist, Q);
                ASSERT_EQ (tube.passes (x), expected) << "x " << x << " dist " << dist << " Q " << Q;
            }
        }
}

// The block form runs eight samples at a time with AVX2, then four at a time
// with a vector exponential, then one by one: the same floats as one at a
// time, at the working point, far out on both sides (where the exponentials
// overflow or vanish) and at 0. Runs of 15 samples take each loop in turn:
// 8, 4 and 3 samples with AVX2, 12 and 3 without.
TEST (DriveStageTubeCurve, BlockFormGivesTheSameFloats)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> level (-1.0f, 1.0f);
    std::uniform_int_distribution<int> scale (-30, 12);
    std::uniform_int_distribution<int> pick (0, 15);

    for (const auto instructions : { InstructionSet::native(), InstructionSet::sse2() })
        for (const float G : { 10.0f, 0.1f, 251.0f })
            for (const float dist : { 0.375f, 1.2f, 1.875f })
                for (const float Q : { -1.0f, -3.25f, -7.5f, -10.0f })
                {
                    SCOPED_TRACE (instructions.avx2() ? "with AVX2" : "SSE2");
                    TubeShaper tube;
                    tube.update (G, dist, Q);
                    std::vector<float> x (1003);
                    const float special[] = { Q / G, 1e30f, -1e30f, 0.0f };

                    for (auto& v : x)
                    {
                        const int which = pick (random);
                        v = which < 4 ? special[which] : std::ldexp (level (random), scale (random));
                    }

                    auto block = x;

                    for (int start = 0; start < static_cast<int> (block.size()); start += 15)
                        tube.passes (block.data() + start, std::min (15, static_cast<int> (block.size()) - start),
                                     instructions);

                    for (std::size_t i = 0; i < x.size(); ++i)
                    {
                        const float expected = tube.passes (x[i]);
                        ASSERT_EQ (std::memcmp (&block[i], &expected, sizeof (float)), 0)
                            << "x " << x[i] << " (sample " << i % 15 << " of its run): " << block[i] << " against "
                            << expected << " (G " << G << ", dist " << dist << ", Q " << Q << ")";
                    }
                }
}
} // namespace
