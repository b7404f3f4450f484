/*
 * Tests the waveshaping curves and the fast math approximations against exact values, limits and
 * the standard library: zero in gives zero out, saturation and asymptotes, finite output at the
 * model's working points, and error bounds over the ranges the processing uses. Where SSE2 is
 * available, it also checks that the four-lane and two-lane forms of floor and fastCos give the
 * same bits as the scalar forms, with denormals both flushed and kept. The tests share no state.
 * The only helper, maxError, samples a function at 200001 evenly spaced floats.
 */
#include "Waveshapers.h"

#include "DenormalMode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// Kept in double so that 2 * pi is formed before the cast to float. The periodicity check then
// adds one period rounded only once.
constexpr double pi = 3.141592653589793;

TEST (Waveshapers, ClippersPassZeroAndScaleOnlyThePositiveHalf)
{
    EXPECT_EQ (powerSoftClip (0.0f, 3.0f, 0.5f, 2.0f), 0.0f);
    EXPECT_EQ (asymmetricAlgebraicClip (0.0f, 0.5f, 3.0f), 0.0f);
    EXPECT_EQ (algebraicSoftClip (0.0f), 0.0f);

    // The expected values are plain arithmetic: -0.7071068 is -1/√2 and 0.9805807 is 5/√26. With 5
    // as its second argument, the asymmetric clip still matches the symmetric one on the negative
    // side.
    EXPECT_FLOAT_EQ (asymmetricAlgebraicClip (-1.0f, 5.0f, 1.0f), algebraicSoftClip (-1.0f));
    EXPECT_NEAR (algebraicSoftClip (-1.0f), -0.7071068f, 1e-7f);
    EXPECT_NEAR (asymmetricAlgebraicClip (1.0f, 5.0f, 1.0f), 0.9805807f, 1e-7f);
    // At -0.5 the third argument (5 against 1) changes nothing, so it acts on positive inputs
    // only.
    EXPECT_FLOAT_EQ (powerSoftClip (-0.5f, 2.0f, 5.0f, 0.0f), powerSoftClip (-0.5f, 2.0f, 1.0f, 0.0f));
}

TEST (Waveshapers, PowerSoftClipLimits)
{
    // With shape 0, inputs of ±10000 land within 1e-4 of ±1, so the curve saturates symmetrically.
    EXPECT_NEAR (powerSoftClip (1.0e4f, 1.0f, 1.0f, 0.0f), 1.0f, 1e-4f);
    EXPECT_NEAR (powerSoftClip (-1.0e4f, 1.0f, 1.0f, 0.0f), -1.0f, 1e-4f);
    // With shape 5 the curve peaks and falls back towards zero.
    EXPECT_LT (std::fabs (powerSoftClip (100.0f, 1.0f, 1.0f, 5.0f)), 1e-9f);
    // The value at 0.8 exceeds the value at 3, so with shape 5 the curve is not monotonic.
    EXPECT_GT (powerSoftClip (0.8f, 1.0f, 1.0f, 5.0f), powerSoftClip (3.0f, 1.0f, 1.0f, 5.0f));
}

TEST (Waveshapers, FastCosPoints)
{
    // Exact at zero. At pi and pi/2 the tolerance is 1e-6, and the points 0.01 from either end
    // check the curvature near the extremes.
    EXPECT_FLOAT_EQ (fastCos (0.0f), 1.0f);
    EXPECT_NEAR (fastCos (static_cast<float> (pi)), -1.0f, 1e-6f);
    EXPECT_NEAR (fastCos (static_cast<float> (pi / 2)), 0.0f, 1e-6f);
    EXPECT_NEAR (fastCos (0.01f), 0.99995f, 2e-5f);
    EXPECT_NEAR (fastCos (static_cast<float> (pi) - 0.01f), -0.99995f, 2e-5f);

    // About 17 points from -3 to 3, each compared with the same point shifted by one full period.
    for (float x = -3.0f; x < 3.0f; x += 0.37f)
        EXPECT_NEAR (fastCos (static_cast<float> (2.0 * pi) + x), fastCos (x), 2e-6f) << x;
}

#if defined(__SSE2__)
// The floor of the lanes (SSE2 has no rounding instruction) and fastCos on
// it, four and two lanes at a time, against the scalar forms. The floor must
// give the same bits: zeros of either sign, subnormals (-0 for a negative
// one with denormals flushed, -1 without), integers and the floats beside
// them, 2^23 and beyond, infinities and NaN; fastCos the same floats, NaN
// being NaN (see DriveStageTest). Then every 4099th bit pattern.
TEST (Waveshapers, FloorAndFastCosOnLanesGiveTheScalarFloats)
{
    // Covers signed zeros, the subnormals ±1e-40, small normals, halves, quarters, huge finite
    // values, infinities and NaN. 2^31 and -2147483904 (one float step past -2^31) lie at and
    // beyond the range of a signed 32-bit integer.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> inputs { 0.0f,  -0.0f, 1e-40f, -1e-40f, 1e-30f,        -1e-30f,       0.5f,
                                -0.5f, 0.25f, -0.25f, 1e30f,   -1e30f,        3e38f,         -3e38f,
                                inf,   -inf,  nan,    -nan,    2147483648.0f, -2147483904.0f };

    // Each integer comes with the floats on either side of it. From 2^23 (8388608) up, every float
    // is already an integer, and 2^24 steps by 2.
    for (const float integer :
         { 1.0f, -1.0f, 2.0f, -2.0f, 3.0f, -7.0f, 4194304.0f, 8388607.0f, 8388608.0f, -8388608.0f, 16777216.0f })
        for (const float x : { std::nextafter (integer, -inf), integer, std::nextafter (integer, inf) })
            inputs.push_back (x);

    // The counter is 64-bit so that the loop ends after passing 2^32 instead of wrapping. This
    // adds about 1.05 million bit patterns.
    for (std::uint64_t bits = 0; bits < (std::uint64_t (1) << 32); bits += 4099)
    {
        // The narrowing is exact because bits stays below 2^32. memcpy then reinterprets the 32
        // bits as a float, NaNs included.
        const auto b = static_cast<std::uint32_t> (bits);
        float x = 0.0f;
        std::memcpy (&x, &b, sizeof (x));
        inputs.push_back (x);
    }

    // sameBits compares the representation, so +0 and -0 differ. sameFloat also accepts any two
    // NaNs, whatever their sign or payload bits.
    auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };
    auto sameFloat = [&] (float a, float b) { return sameBits (a, b) || (std::isnan (a) && std::isnan (b)); };

    // The whole input set runs twice, once per denormal mode, because the floor of a negative
    // subnormal depends on that mode.
    for (const bool flush : { false, true })
    {
        const anvelora::test::DenormalMode mode (flush);
        SCOPED_TRACE (flush ? "denormals flushed" : "denormals kept");

        for (std::size_t i = 0; i < inputs.size(); ++i)
        {
            // _mm_load_ps and _mm_store_ps need 16-byte alignment.
            alignas (16) float x[4], floor4[4], cos4[4];

            // A sliding window of four consecutive inputs, wrapping at the end, so every input
            // passes through every lane.
            for (std::size_t j = 0; j < 4; ++j)
                x[j] = inputs[(i + j) % inputs.size()];

            const Lane::Four four (_mm_load_ps (x));
            _mm_store_ps (floor4, Lane::floor (four));
            _mm_store_ps (cos4, fastCos (four));
            // The two-lane form takes the first two values of the same window.
            const Lane::Two two (x[0], x[1]);
            const Lane::Two floor2 = Lane::floor (two), cos2 = fastCos (two);

            for (int j = 0; j < 4; ++j)
            {
                // The scalar results are the reference for each lane.
                const float floor = Lane::floor (x[j]), cos = fastCos (x[j]);
                ASSERT_TRUE (sameBits (floor4[j], floor))
                    << "floor of " << x[j] << ": " << floor4[j] << " against " << floor;
                ASSERT_TRUE (sameFloat (cos4[j], cos))
                    << "fastCos of " << x[j] << ": " << cos4[j] << " against " << cos;
            }

            // The two-lane results are compared with the four-lane ones, which were just checked
            // against the scalar forms.
            ASSERT_TRUE (sameBits (Lane::lane0 (floor2), floor4[0]) && sameBits (Lane::lane1 (floor2), floor4[1]))
                << "two lanes' floor of " << x[0] << ", " << x[1];
            ASSERT_TRUE (sameFloat (Lane::lane0 (cos2), cos4[0]) && sameFloat (Lane::lane1 (cos2), cos4[1]))
                << "two lanes' fastCos of " << x[0] << ", " << x[1];
        }
    }
}
#endif

TEST (Waveshapers, FastLogAndPowPoints)
{
    // log2(1) comes out as 0.0013264 rather than 0, so the approximation carries a small offset.
    // Zero gives a finite value instead of minus infinity.
    EXPECT_NEAR (fastLog2 (1.0f), 0.0013264f, 1e-7f);
    EXPECT_NEAR (fastLog2 (0.5f), -0.9986737f, 1e-7f);
    EXPECT_FLOAT_EQ (fastLog2 (0.0f), -3.1339645f);
    EXPECT_NEAR (fastLog10 (0.0f), -0.9434174f, 1e-7f);
    // The sign of the input is ignored: -8 and 8 give the same result.
    EXPECT_EQ (fastLog2 (-8.0f), fastLog2 (8.0f));
    // The detector's floor.
    EXPECT_NEAR (10.0f * fastLog10 (1e-7f), -70.0002f, 5e-5f);
    // Exact at zero, within 1e-5 at one.
    EXPECT_EQ (fastPow10 (0.0f), 1.0f);
    EXPECT_NEAR (fastPow10 (1.0f), 10.0f, 1e-5f);
}

// Largest deviation from the library function over [from, to].
double maxError (const std::function<double (float)>& fast, const std::function<double (double)>& exact, double from,
                 double to, bool relative)
{
    // The worst error seen over the grid, absolute or relative to |exact|. Relative mode needs an
    // exact function that is never zero on the range.
    double worst = 0.0;
    const int steps = 200000;

    for (int i = 0; i <= steps; ++i)
    {
        // Each point is rounded to float first, and the exact function is evaluated at that float,
        // so grid rounding is not counted as error. Over -20..20 the step is 0.0002.
        const float x = static_cast<float> (from + (to - from) * i / steps);
        const double ref = exact (static_cast<double> (x));
        double err = std::fabs (fast (x) - ref);

        if (relative)
            err /= std::fabs (ref);

        worst = std::max (worst, err);
    }

    return worst;
}

TEST (Waveshapers, FastMathAccuracyOverItsRange)
{
    // Sine fold arguments stay within a few periods; decibel levels span
    // the detector's floor (1e-7) up to large peaks; gains from -70 to +70 dB.
    EXPECT_LT (
        maxError ([] (float x) { return fastCos (x); }, [] (double x) { return std::cos (x); }, -20.0, 20.0, false),
        1.1e-3);
    // log2 is checked in two ranges that meet at 1, with the same bound on both.
    EXPECT_LT (
        maxError ([] (float x) { return fastLog2 (x); }, [] (double x) { return std::log2 (x); }, 1e-7, 1.0, false),
        1.4e-3);
    EXPECT_LT (
        maxError ([] (float x) { return fastLog2 (x); }, [] (double x) { return std::log2 (x); }, 1.0, 1.0e4, false),
        1.4e-3);
    EXPECT_LT (
        maxError ([] (float x) { return fastLog10 (x); }, [] (double x) { return std::log10 (x); }, 1e-7, 100.0, false),
        4.1e-4);
    // Relative error, because 10^x spans 1e-7 to 1e7 over -7..7 and an absolute bound would mean
    // nothing at either end.
    EXPECT_LT (maxError ([] (float x) { return fastPow10 (x); }, [] (double x) { return std::pow (10.0, x); }, -7.0,
                         7.0, true),
               2.0e-6);
}

TEST (Waveshapers, TubeTransferWorkingPoint)
{
    const float g = 2.0f, dist = 0.75f, Q = -4.0f;
    // The expected values use dist plus 1e-7, the same offset as in the 1 / (0.5 + 1e-7) check
    // below.
    const double d = 0.75 + 1e-7;

    EXPECT_NEAR (tubeTransfer (0.0f, g, dist, Q), 0.0f, 1e-6f);
    // Input Q / g = -2 is the working point. With d·Q ≈ -3, exp ≈ 0.0498, so Q / (1 - exp) ≈ -4.21
    // and the sum with 1/d ≈ 1.333 gives about -2.88.
    const double atQ = 1.0 / d + Q / (1.0 - std::exp (d * Q));
    EXPECT_NEAR (tubeTransfer (Q / g, g, dist, Q), atQ, 1e-5);
    // Continuous through the working point.
    EXPECT_NEAR (tubeTransfer (Q / g + 1e-3f, g, dist, Q), atQ, 2e-3);

    // With Q = 0 and input 0, the output is 1 / d, the quotient's limit.
    EXPECT_NEAR (tubeTransfer (0.0f, 3.0f, 0.5f, 0.0f), 1.0 / (0.5 + 1e-7), 1e-5);
    // Asymptotes: e - Q + Q / (1 - exp(dQ)) above, Q / (1 - exp(dQ)) below.
    const double offset = Q / (1.0 - std::exp (d * Q));
    // Above: 50 + 4 - 4.21 ≈ 49.79. Below, the output settles at the offset, about -4.21.
    EXPECT_NEAR (tubeTransfer (50.0f, 1.0f, dist, Q), 50.0 - Q + offset, 1e-3);
    EXPECT_NEAR (tubeTransfer (-50.0f, 1.0f, dist, Q), offset, 1e-3);
}

TEST (Waveshapers, TubeTransferIsFiniteAtTheModelsWorkingPoints)
{
    // 3 × 4 × about 40001 evaluations. ASSERT stops at the first non-finite result and prints x,
    // dist and Q.
    for (float Q : { -10.0f, -6.5f, -3.25f })
        for (float dist : { 0.375f, -0.375f, 1.875f, -1.875f })
            for (float x = -20.0f; x <= 20.0f; x += 0.001f)
                ASSERT_TRUE (std::isfinite (tubeTransfer (x, 1.0f, dist, Q))) << x << " " << dist << " " << Q;

    // Where the exponential rounds to 1 the quotient takes its limit 1/d.
    EXPECT_NEAR (tubeTransfer (1e-9f, 1.0f, 1e-3f, 0.0f), 1.0 / (1e-3 + 1e-7), 1e-2);
    // A Q of 1e-9 with a tiny negative input must also stay finite.
    EXPECT_TRUE (std::isfinite (tubeTransfer (-1e-9f, 1.0f, 0.5f, 1e-9f)));
}

TEST (Waveshapers, UnusedCurves)
{
    // Zero for negative input. At 0.5 with 2 it equals tanh(1), so the second argument multiplies
    // the input.
    EXPECT_EQ (halfWaveTanh (-1.0f, 2.0f), 0.0f);
    EXPECT_NEAR (halfWaveTanh (0.5f, 2.0f), std::tanh (1.0), 1e-7);
    // Beyond the fitted range, the output is clamped to exactly ±1.
    EXPECT_EQ (padeTanhClipped (10.0f), 1.0f);
    EXPECT_EQ (padeTanhClipped (-10.0f), -1.0f);
    EXPECT_NEAR (padeTanhClipped (0.5f), std::tanh (0.5), 1e-6);
    // With its third argument at 0, biasedPowerSoftClip matches powerSoftClip with a third
    // argument of 1.
    EXPECT_FLOAT_EQ (biasedPowerSoftClip (0.3f, 2.0f, 0.0f, 1.0f), powerSoftClip (0.3f, 2.0f, 1.0f, 1.0f));
}
} // namespace
