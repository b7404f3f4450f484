// The drive stage's working values and curves at their settled points.

#include "DriveStage.h"

#include "DenormalMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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

#if defined(__SSE2__)
struct ShaperCase
{
    const char* name;
    float A, B, morph, P;
};

TransistorShaper shaperOf (const ShaperCase& c)
{
    TransistorShaper t;
    t.A = c.A;
    t.B = c.B;
    t.setMorph (c.morph);
    t.P = c.P;
    return t;
}

// Inputs at the edges of every step, and those around the fold's floor
// steps (u + 0.25 an integer, u the fold over 2 pi) for the fold gain B:
// small ones, and where the floor stops rounding (2^23).
std::vector<float> edgeInputs (float B)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> x { 0.0f,  -0.0f, 1e-30f, -1e-30f, 1e-40f, -1e-40f, 1.0f, -1.0f, 0.25f,
                           -0.7f, 1e6f,  -1e6f,  3e38f,   -3e38f, inf,     -inf, nan,   -nan };

    for (const double k : { -3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0, 8388607.0, 8388608.0, -8388608.0, 8388610.0 })
    {
        const double fold = (k - 0.25) / static_cast<double> (0.15915494f);
        float boundary = static_cast<float> ((fold - halfPi) / (0.5 * static_cast<double> (B)));

        for (int i = 0; i < 3; ++i)
            boundary = std::nextafter (boundary, -inf);

        for (int i = 0; i < 7; ++i, boundary = std::nextafter (boundary, inf))
            x.push_back (boundary);
    }

    return x;
}

// The same bits, or both NaN: where two NaNs meet in a sum or product, the
// one that comes out (its sign) follows the operand order the compiler picks,
// which C++ leaves open, and the chain silences a run that is not finite.
bool sameFloat (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0 || (std::isnan (a) && std::isnan (b));
}

testing::AssertionResult sameLane (float got, float expected, float x, int lane, const char* stage)
{
    if (sameFloat (got, expected))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << stage << " stage, lane " << lane << ", x " << x << ": " << got << " against "
                                       << expected;
}

// Both stages on lanes, one shaper per lane, against each shaper alone: the
// same floats in every lane, for zeros of either sign, subnormals,
// infinities, NaN and the fold's floor steps, with denormals kept and
// flushed. The settings reach the power clip's exponent of exactly 1
// (morph 0.3), overflow and a fold gain of 0.
TEST (DriveStageTransistor, LanesGiveEachShapersFloats)
{
    const ShaperCase cases[] = {
        { "unity", 1.0f, 1.0f, 0.0f, 1.0f },         { "driven", 31.6f, 12.5f, 0.55f, 0.6f },
        { "exponent one", 2.0f, 5.0f, 0.3f, 0.01f }, { "full morph", 0.05f, 1000.0f, 1.0f, 0.5f },
        { "huge gains", 1e30f, 3e38f, 0.8f, 1.0f },  { "no fold gain", 4.0f, 0.0f, 0.45f, 0.2f }
    };
    constexpr int numCases = static_cast<int> (std::size (cases));

    for (const bool flush : { false, true })
        for (const bool alt : { false, true })
            for (const bool x2 : { false, true })
                for (int a = 0; a < numCases; ++a)
                {
                    const anvelora::test::DenormalMode mode (flush);
                    // Lanes run the cases in turn: each case in each lane.
                    const ShaperCase* c[4];
                    TransistorShaper t[4];

                    for (int j = 0; j < 4; ++j)
                    {
                        c[j] = &cases[(a + j) % numCases];
                        t[j] = shaperOf (*c[j]);
                    }

                    SCOPED_TRACE (testing::Message()
                                  << (flush ? "denormals flushed, " : "denormals kept, ") << (alt ? "alt" : "fold")
                                  << (x2 ? ", x2" : "") << ", lanes " << c[0]->name << " / " << c[1]->name << " / "
                                  << c[2]->name << " / " << c[3]->name);

                    const auto two = TransistorTerms<Lane::Two>::of (t[0], t[1]);
                    const auto four = TransistorTerms<Lane::Four>::of (t[0], t[1], t[2], t[3]);
                    const auto left = edgeInputs (c[0]->B), right = edgeInputs (c[1]->B);

                    // Every left input beside every right one.
                    for (const float l : left)
                        for (const float r : right)
                        {
                            const Lane::Two x (l, r);
                            const Lane::Two first = two.firstStage (x, alt, x2), second = two.secondStage (x, alt);
                            ASSERT_TRUE (sameLane (Lane::lane0 (first), t[0].firstStage (l, alt, x2), l, 0, "first"));
                            ASSERT_TRUE (sameLane (Lane::lane1 (first), t[1].firstStage (r, alt, x2), r, 1, "first"));
                            ASSERT_TRUE (sameLane (Lane::lane0 (second), t[0].secondStage (l, alt), l, 0, "second"));
                            ASSERT_TRUE (sameLane (Lane::lane1 (second), t[1].secondStage (r, alt), r, 1, "second"));
                        }

                    for (std::size_t i = 0; i < left.size(); ++i)
                    {
                        alignas (16) float x[4], first[4], second[4];

                        for (int j = 0; j < 4; ++j)
                            x[j] = left[(i + static_cast<std::size_t> (j)) % left.size()];

                        const Lane::Four in (_mm_load_ps (x));
                        _mm_store_ps (first, four.firstStage (in, alt, x2));
                        _mm_store_ps (second, four.secondStage (in, alt));

                        for (int j = 0; j < 4; ++j)
                        {
                            ASSERT_TRUE (
                                sameLane (first[j], t[j].firstStage (x[j], alt, x2), x[j], j, "first (four lanes)"));
                            ASSERT_TRUE (
                                sameLane (second[j], t[j].secondStage (x[j], alt), x[j], j, "second (four lanes)"));
                        }
                    }
                }
}
#endif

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
