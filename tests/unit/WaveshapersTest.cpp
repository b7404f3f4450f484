#include "Waveshapers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
constexpr double pi = 3.141592653589793;

TEST (Waveshapers, ClippersPassZeroAndScaleOnlyThePositiveHalf)
{
    EXPECT_EQ (powerSoftClip (0.0f, 3.0f, 0.5f, 2.0f), 0.0f);
    EXPECT_EQ (asymmetricAlgebraicClip (0.0f, 0.5f, 3.0f), 0.0f);
    EXPECT_EQ (algebraicSoftClip (0.0f), 0.0f);

    EXPECT_FLOAT_EQ (asymmetricAlgebraicClip (-1.0f, 5.0f, 1.0f), algebraicSoftClip (-1.0f));
    EXPECT_NEAR (algebraicSoftClip (-1.0f), -0.7071068f, 1e-7f);
    EXPECT_NEAR (asymmetricAlgebraicClip (1.0f, 5.0f, 1.0f), 0.9805807f, 1e-7f);
    EXPECT_FLOAT_EQ (powerSoftClip (-0.5f, 2.0f, 5.0f, 0.0f), powerSoftClip (-0.5f, 2.0f, 1.0f, 0.0f));
}

TEST (Waveshapers, PowerSoftClipLimits)
{
    EXPECT_NEAR (powerSoftClip (1.0e4f, 1.0f, 1.0f, 0.0f), 1.0f, 1e-4f);
    EXPECT_NEAR (powerSoftClip (-1.0e4f, 1.0f, 1.0f, 0.0f), -1.0f, 1e-4f);
    // With shape 5 the curve peaks and falls back towards zero.
    EXPECT_LT (std::fabs (powerSoftClip (100.0f, 1.0f, 1.0f, 5.0f)), 1e-9f);
    EXPECT_GT (powerSoftClip (0.8f, 1.0f, 1.0f, 5.0f), powerSoftClip (3.0f, 1.0f, 1.0f, 5.0f));
}

TEST (Waveshapers, FastCosPoints)
{
    EXPECT_FLOAT_EQ (fastCos (0.0f), 1.0f);
    EXPECT_NEAR (fastCos (static_cast<float> (pi)), -1.0f, 1e-6f);
    EXPECT_NEAR (fastCos (static_cast<float> (pi / 2)), 0.0f, 1e-6f);
    EXPECT_NEAR (fastCos (0.01f), 0.99995f, 2e-5f);
    EXPECT_NEAR (fastCos (static_cast<float> (pi) - 0.01f), -0.99995f, 2e-5f);

    for (float x = -3.0f; x < 3.0f; x += 0.37f)
        EXPECT_NEAR (fastCos (static_cast<float> (2.0 * pi) + x), fastCos (x), 2e-6f) << x;
}

TEST (Waveshapers, FastLogAndPowPoints)
{
    EXPECT_NEAR (fastLog2 (1.0f), 0.0013264f, 1e-7f);
    EXPECT_NEAR (fastLog2 (0.5f), -0.9986737f, 1e-7f);
    EXPECT_FLOAT_EQ (fastLog2 (0.0f), -3.1339645f);
    EXPECT_NEAR (fastLog10 (0.0f), -0.9434174f, 1e-7f);
    EXPECT_EQ (fastLog2 (-8.0f), fastLog2 (8.0f));
    // The detector's floor.
    EXPECT_NEAR (10.0f * fastLog10 (1e-7f), -70.0002f, 5e-5f);
    EXPECT_EQ (fastPow10 (0.0f), 1.0f);
    EXPECT_NEAR (fastPow10 (1.0f), 10.0f, 1e-5f);
}

// Largest deviation from the library function over [from, to].
double maxError (const std::function<double (float)>& fast, const std::function<double (double)>& exact, double from,
                 double to, bool relative)
{
    double worst = 0.0;
    const int steps = 200000;

    for (int i = 0; i <= steps; ++i)
    {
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
    EXPECT_LT (
        maxError ([] (float x) { return fastLog2 (x); }, [] (double x) { return std::log2 (x); }, 1e-7, 1.0, false),
        1.4e-3);
    EXPECT_LT (
        maxError ([] (float x) { return fastLog2 (x); }, [] (double x) { return std::log2 (x); }, 1.0, 1.0e4, false),
        1.4e-3);
    EXPECT_LT (
        maxError ([] (float x) { return fastLog10 (x); }, [] (double x) { return std::log10 (x); }, 1e-7, 100.0, false),
        4.1e-4);
    EXPECT_LT (maxError ([] (float x) { return fastPow10 (x); }, [] (double x) { return std::pow (10.0, x); }, -7.0,
                         7.0, true),
               2.0e-6);
}

TEST (Waveshapers, TubeTransferWorkingPoint)
{
    const float g = 2.0f, dist = 0.75f, Q = -4.0f;
    const double d = 0.75 + 1e-7;

    EXPECT_NEAR (tubeTransfer (0.0f, g, dist, Q), 0.0f, 1e-6f);
    const double atQ = 1.0 / d + Q / (1.0 - std::exp (d * Q));
    EXPECT_NEAR (tubeTransfer (Q / g, g, dist, Q), atQ, 1e-5);
    // Continuous through the working point.
    EXPECT_NEAR (tubeTransfer (Q / g + 1e-3f, g, dist, Q), atQ, 2e-3);

    EXPECT_NEAR (tubeTransfer (0.0f, 3.0f, 0.5f, 0.0f), 1.0 / (0.5 + 1e-7), 1e-5);
    // Asymptotes: e - Q + Q / (1 - exp(dQ)) above, Q / (1 - exp(dQ)) below.
    const double offset = Q / (1.0 - std::exp (d * Q));
    EXPECT_NEAR (tubeTransfer (50.0f, 1.0f, dist, Q), 50.0 - Q + offset, 1e-3);
    EXPECT_NEAR (tubeTransfer (-50.0f, 1.0f, dist, Q), offset, 1e-3);
}

TEST (Waveshapers, TubeTransferIsFiniteAtTheModelsWorkingPoints)
{
    for (float Q : { -10.0f, -6.5f, -3.25f })
        for (float dist : { 0.375f, -0.375f, 1.875f, -1.875f })
            for (float x = -20.0f; x <= 20.0f; x += 0.001f)
                ASSERT_TRUE (std::isfinite (tubeTransfer (x, 1.0f, dist, Q))) << x << " " << dist << " " << Q;

    // Where the exponential rounds to 1 the quotient takes its limit 1/d.
    EXPECT_NEAR (tubeTransfer (1e-9f, 1.0f, 1e-3f, 0.0f), 1.0 / (1e-3 + 1e-7), 1e-2);
    EXPECT_TRUE (std::isfinite (tubeTransfer (-1e-9f, 1.0f, 0.5f, 1e-9f)));
}

TEST (Waveshapers, UnusedCurves)
{
    EXPECT_EQ (halfWaveTanh (-1.0f, 2.0f), 0.0f);
    EXPECT_NEAR (halfWaveTanh (0.5f, 2.0f), std::tanh (1.0), 1e-7);
    EXPECT_EQ (padeTanhClipped (10.0f), 1.0f);
    EXPECT_EQ (padeTanhClipped (-10.0f), -1.0f);
    EXPECT_NEAR (padeTanhClipped (0.5f), std::tanh (0.5), 1e-6);
    EXPECT_FLOAT_EQ (biasedPowerSoftClip (0.3f, 2.0f, 0.0f, 1.0f), powerSoftClip (0.3f, 2.0f, 1.0f, 1.0f));
}
} // namespace
