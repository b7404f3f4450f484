/*
 * Checks the Upsampler and Downsampler classes at oversampling factors 4 and 8, plus a few
 * factor-2 and kernel-selection cases, against fixed figures from their kernels. Signals go
 * through upsampleAll and downsampleAll, which call process on whole 32-sample host blocks, or
 * through the process overloads that take a run count, for arbitrary runs. Each resampler is
 * prepared with a factor, a tap setting, the block length and a table flag before it processes;
 * the parameterised fixture does this in SetUp with tap setting 9. The checks cover exact write
 * lengths, start-up silence, DC plateaus, pass band, image and alias rejection, run-split
 * invariance, allocation-free calls and the kernel and gain each prepare picks.
 */
#include "Resamplers.h"

#include "AllocationCounter.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;
// Host-rate samples per process call without a count; every prepare here passes it as the block
// length.
constexpr int subBlock = 32;

using anvelora::test::whiteNoise;

// Feeds only whole sub-blocks, each writing factor times as many outputs at offset i * factor; a
// shorter tail is never processed and its outputs stay zero, e.g. 100 inputs at factor 4 give 400
// outputs with the last 16 at zero.
std::vector<float> upsampleAll (Upsampler& up, const std::vector<float>& in, int factor)
{
    std::vector<float> out (in.size() * static_cast<std::size_t> (factor));

    for (std::size_t i = 0; i + subBlock <= in.size(); i += subBlock)
        up.process (in.data() + i, out.data() + i * static_cast<std::size_t> (factor));

    return out;
}

// Consumes subBlock * factor oversampled samples per call and copies the 32 host samples into
// place at i / factor; the output holds in.size() / factor samples, and a tail shorter than one
// oversampled block stays zero.
std::vector<float> downsampleAll (Downsampler& down, const std::vector<float>& in, int factor)
{
    const auto inPerBlock = static_cast<std::size_t> (subBlock * factor);
    std::vector<float> out (in.size() / static_cast<std::size_t> (factor));
    std::vector<float> block (subBlock);

    for (std::size_t i = 0; i + inPerBlock <= in.size(); i += inPerBlock)
    {
        down.process (in.data() + i, block);
        std::copy (block.begin(), block.end(),
                   out.begin() + static_cast<std::ptrdiff_t> (i / static_cast<std::size_t> (factor)));
    }

    return out;
}

class ResamplerFactor : public ::testing::TestWithParam<int>
{
protected:
    int factor() const { return GetParam(); }

    Upsampler up;
    Downsampler down;

    void SetUp() override
    {
        // Tap setting 9 selects the 73-coefficient kernel at 8x and the 37-coefficient one at 4x,
        // as KernelSelection checks.
        up.prepare (factor(), 9, subBlock, true);
        down.prepare (factor(), 9, subBlock, true);
    }
};

TEST_P (ResamplerFactor, BlockLengths)
{
    // Both buffers carry one extra sample set to 7 as a sentinel: the upsampler must write exactly
    // subBlock * factor outputs and the downsampler exactly subBlock, so the last element must
    // survive each call.
    std::vector<float> in (subBlock, 0.1f), over (static_cast<std::size_t> (subBlock * factor()) + 1, 7.0f);
    up.process (in.data(), over.data());
    EXPECT_EQ (over.back(), 7.0f);
    EXPECT_EQ (up.getOutputLength(), subBlock * factor());

    std::vector<float> out (subBlock + 1, 7.0f);
    down.process (over.data(), out.data());
    EXPECT_EQ (out.back(), 7.0f);
}

TEST_P (ResamplerFactor, UpsamplerConstantInputPlateau)
{
    const auto out = upsampleAll (up, std::vector<float> (subBlock * 4, 1.0f), factor());
    // Bounds on the upsampler's settled DC output, which sits near 0.651 at 8x and 1.22 at 4x, the
    // plateaus whose product PairPassBandAndGain uses as the pair's DC gain.
    const float lo = factor() == 8 ? 0.649f : 1.205f;
    const float hi = factor() == 8 ? 0.653f : 1.241f;

    // The first block after prepare starts with (taps - halfTaps) silent frames.
    for (int i = 0; i < 5 * factor(); ++i)
        ASSERT_EQ (out[static_cast<std::size_t> (i)], 0.0f) << i;

    // The silence ends exactly at frame 5 * factor, so any change in the start-up delay fails
    // here.
    EXPECT_NE (out[static_cast<std::size_t> (5 * factor())], 0.0f);

    // Only the second and later blocks are checked, leaving out the first block's start-up
    // transient.
    for (std::size_t i = static_cast<std::size_t> (subBlock * factor()); i < out.size(); ++i)
    {
        ASSERT_GE (out[i], lo) << i;
        ASSERT_LE (out[i], hi) << i;
    }
}

TEST_P (ResamplerFactor, DownsamplerSettlesAtGainTimesKernelSum)
{
    const auto out =
        downsampleAll (down, std::vector<float> (static_cast<std::size_t> (subBlock * factor() * 4), 1.0f), factor());
    // The settled value is gain times kernel sum, as checked next: at 8x, 0.2911547 × 1.050602 ≈
    // 0.3059; at 4x, 0.5823094 × 0.974171 ≈ 0.5673.
    EXPECT_NEAR (out.back(), factor() == 8 ? 0.3059f : 0.5673f, 5e-5f);

    double sum = 0.0;

    for (int i = 0; i < down.getKernelLength(); ++i)
        sum += static_cast<double> (down.getKernel()[i]);

    EXPECT_NEAR (out.back(), static_cast<double> (down.getGain()) * sum, 1e-6);
}

TEST_P (ResamplerFactor, PrepareTwiceEqualsOnce)
{
    const auto in = whiteNoise (subBlock * 3, 11);
    // The fixture's pair was prepared once; the second pair is prepared twice, and its round trip
    // must match bit for bit, so a repeated prepare leaves no state behind.
    const auto first = downsampleAll (down, upsampleAll (up, in, factor()), factor());

    Upsampler up2;
    Downsampler down2;
    up2.prepare (factor(), 9, subBlock, true);
    up2.prepare (factor(), 9, subBlock, true);
    down2.prepare (factor(), 9, subBlock, true);
    down2.prepare (factor(), 9, subBlock, true);
    EXPECT_EQ (downsampleAll (down2, upsampleAll (up2, in, factor()), factor()), first);
}

// Steady-state amplitude of a host-rate sine through the pair.
double pairGain (int factor, double frequency)
{
    Upsampler up;
    Downsampler down;
    up.prepare (factor, 9, subBlock, true);
    down.prepare (factor, 9, subBlock, true);
    std::vector<float> in (4096);

    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float> (std::cos (2.0 * pi * frequency * static_cast<double> (i)));

    const auto out = downsampleAll (down, upsampleAll (up, in, factor), factor);
    // Single-bin correlations at the tone frequency over the second half only, so the start-up
    // delay and transient drop out; the ratio of magnitudes is the steady-state gain, and at
    // frequency 0 every weight is 1 and this compares plain sums.
    std::complex<double> in0 = 0.0, out0 = 0.0;

    for (std::size_t i = 2048; i < out.size(); ++i)
    {
        const auto w = std::polar (1.0, -2.0 * pi * frequency * static_cast<double> (i));
        in0 += static_cast<double> (in[i]) * w;
        out0 += static_cast<double> (out[i]) * w;
    }

    return std::abs (out0) / std::abs (in0);
}

TEST_P (ResamplerFactor, PairPassBandAndGain)
{
    // The pair's DC gain is the product of the two plateaus: about 0.199 at
    // 8x and 0.692 at 4x.
    const double dc = factor() == 8 ? 0.6507 * 0.3059 : 1.2195 * 0.5673;
    // Allows 0.2 % of the expected DC gain.
    EXPECT_NEAR (pairGain (factor(), 0.0), dc, 0.002 * dc);

    // Flat up to a quarter of the host rate and well down close to the host
    // Nyquist frequency.
    const double ripple = factor() == 8 ? 0.3 : 0.8;

    for (double f : { 0.01, 0.05, 0.1, 0.15, 0.2, 0.25 })
        EXPECT_NEAR (20.0 * std::log10 (pairGain (factor(), f) / dc), 0.0, ripple) << f;

    // Close to the host Nyquist frequency the pair must be more than 12 dB below its DC gain.
    EXPECT_LT (20.0 * std::log10 (pairGain (factor(), 0.49) / dc), -12.0);
}

// Largest oversampled-rate component away from the tone, relative to it.
TEST_P (ResamplerFactor, UpsamplerImagesAreSuppressed)
{
    const double f = 0.1; // host-rate cycles per sample
    std::vector<float> in (2048);

    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float> (std::sin (2.0 * pi * f * static_cast<double> (i)));

    const auto out = upsampleAll (up, in, factor());
    // Magnitude of one DFT bin at oversampled-rate frequency fo over the second half of the
    // output, past the start-up.
    auto level = [&] (double fo)
    {
        std::complex<double> s = 0.0;
        for (std::size_t i = out.size() / 2; i < out.size(); ++i)
            s += static_cast<double> (out[i]) * std::polar (1.0, -2.0 * pi * fo * static_cast<double> (i));
        return std::abs (s);
    };

    // The tone sits at f / factor in oversampled cycles per sample, e.g. 0.0125 at 8x.
    const double tone = level (f / factor());
    // The kernels' stop-band levels, less the tone's own pass-band ripple.
    const double floorDb = factor() == 8 ? -37.6 : -24.4;

    // Images of the tone lie at (k ± f) / factor; at 4x these are 0.225 and 0.275 for k = 1 and
    // 0.475 and 0.525 for k = 2, and 0.525 and both for k = 3 are at or above 0.5 and skipped.
    for (int k = 1; k < factor(); ++k)
        for (double image : { (k - f) / factor(), (k + f) / factor() })
            if (image < 0.5)
            {
                EXPECT_LT (20.0 * std::log10 (level (image) / tone), floorDb) << image;
            }
}

TEST_P (ResamplerFactor, DownsamplerRejectsWhatWouldAlias)
{
    // An oversampled tone above the stop-band edge folds into the host band.
    const double stopEdge = factor() == 8 ? 0.0655 : 0.123;
    // Each floor is 0.1 dB looser than the stop-band level measured for the 73- and 37-coefficient
    // kernels (-38.6 and -25.4 dB).
    const double floorDb = factor() == 8 ? -38.5 : -25.3;
    const auto n = static_cast<std::size_t> (subBlock * factor() * 64);

    // A fresh downsampler per frequency, so no earlier tone carries over; the level is the peak
    // over the second half of 64 host blocks of output.
    auto outputLevel = [&] (double fo)
    {
        Downsampler d;
        d.prepare (factor(), 9, subBlock, true);
        std::vector<float> in (n);
        for (std::size_t i = 0; i < n; ++i)
            in[i] = static_cast<float> (std::sin (2.0 * pi * fo * static_cast<double> (i)));
        const auto out = downsampleAll (d, in, factor());
        double peak = 0.0;
        for (std::size_t i = out.size() / 2; i < out.size(); ++i)
            peak = std::max (peak, std::fabs (static_cast<double> (out[i])));
        return peak;
    };

    // The reference tone at 0.001 oversampled cycles per sample lies well inside the pass band, so
    // the gain cancels from the ratio.
    const double reference = outputLevel (0.001);

    // Probes from just above the stop-band edge up to the oversampled Nyquist frequency in steps
    // of 0.0173.
    for (double fo = stopEdge + 0.001; fo < 0.5; fo += 0.0173)
        EXPECT_LT (20.0 * std::log10 (outputLevel (fo) / reference), floorDb) << fo;
}

TEST_P (ResamplerFactor, AnySplitIntoRunsGivesTheSameStream)
{
    const auto in = whiteNoise (subBlock * 40, 21);
    const auto L = static_cast<std::size_t> (factor());
    const auto wholeUp = upsampleAll (up, in, factor());
    const auto wholeDown = downsampleAll (down, wholeUp, factor());

    Upsampler up2;
    Downsampler down2;
    up2.prepare (factor(), 9, subBlock, true);
    down2.prepare (factor(), 9, subBlock, true);

    std::mt19937 rng (5);
    std::uniform_int_distribution<int> runLength (1, subBlock);
    std::vector<float> splitUp (wholeUp.size()), splitDown (wholeDown.size());

    // Each run hands n host samples to up2, which writes n * L outputs, and the same n * L to
    // down2, which writes n host samples, so the count overloads must carry state across runs that
    // cut through sub-block boundaries.
    for (std::size_t pos = 0; pos < in.size();)
    {
        // Runs of 1 sample, of a few, of whole blocks and straddling blocks.
        const auto n = std::min (in.size() - pos, static_cast<std::size_t> (runLength (rng)));
        up2.process (in.data() + pos, splitUp.data() + pos * L, static_cast<int> (n));
        down2.process (splitUp.data() + pos * L, splitDown.data() + pos, static_cast<int> (n));
        pos += n;
    }

    // The upsampled stream must match exactly; the downsampled one only within 2e-6.
    EXPECT_EQ (splitUp, wholeUp);

    for (std::size_t i = 0; i < wholeDown.size(); ++i)
        ASSERT_NEAR (splitDown[i], wholeDown[i], 2e-6f) << i;
}

TEST_P (ResamplerFactor, ProcessAndPrepareNeverAllocate)
{
    const auto in = whiteNoise (subBlock, 3);
    std::vector<float> over (static_cast<std::size_t> (subBlock * factor())), out (subBlock);

    anvelora::test::AllocationCounter counter;

    for (int i = 0; i < 10; ++i)
    {
        up.process (in.data(), over.data());
        down.process (over.data(), out);
        up.process (in.data(), over.data(), 7);
        down.process (over.data(), out.data(), 7);
        // 12 - factor swaps 4 and 8, so each round prepares for the other factor and back,
        // changing kernel every time while the counter is live.
        up.prepare (12 - factor(), 9, subBlock, true);
        down.prepare (12 - factor(), 9, subBlock, true);
        up.prepare (factor(), 9, subBlock, true);
        down.prepare (factor(), 9, subBlock, true);
    }

    EXPECT_EQ (counter.count(), 0u);
}

std::string factorName (const ::testing::TestParamInfo<int>& factorInfo)
{
    return "x" + std::to_string (factorInfo.param);
}

INSTANTIATE_TEST_SUITE_P (Resamplers, ResamplerFactor, ::testing::Values (4, 8), factorName);

TEST (Resamplers, KernelSelection)
{
    struct Case
    {
        int factor, taps, length;
        float upGain, downGain;
    };

    // Tap setting 8 picks the 64- and 32-coefficient kernels with equal up and down gains; setting
    // 9 picks the 73- and 37-coefficient ones, with one upsampler gain for both factors and a
    // downsampler gain that differs per factor.
    for (const auto& c : { Case { 8, 8, 64, 1.0f, 1.0f }, Case { 8, 9, 73, 0.49496302f, 0.2911547f },
                           Case { 4, 8, 32, 1.2f, 1.2f }, Case { 4, 9, 37, 0.49496302f, 0.5823094f } })
    {
        Upsampler up;
        Downsampler down;
        up.prepare (c.factor, c.taps, subBlock, true);
        down.prepare (c.factor, c.taps, subBlock, true);
        EXPECT_EQ (up.getKernelLength(), c.length);
        EXPECT_EQ (down.getKernelLength(), c.length);
        EXPECT_EQ (up.getGain(), c.upGain);
        EXPECT_EQ (down.getGain(), c.downGain);
    }

    // An unknown pair keeps the previous kernel and gain; (2, 4) keeps the
    // upsampler's gain.
    Upsampler up;
    up.prepare (4, 9, subBlock, true);
    // (3, 5) is not a known pair, so the 37-coefficient kernel and its gain stay.
    up.prepare (3, 5, subBlock, true);
    EXPECT_EQ (up.getKernelLength(), 37);
    EXPECT_EQ (up.getGain(), 0.49496302f);
    // (2, 4) changes the kernel to 8 coefficients but leaves the gain.
    up.prepare (2, 4, subBlock, true);
    EXPECT_EQ (up.getKernelLength(), 8);
    EXPECT_EQ (up.getGain(), 0.49496302f);

    EXPECT_EQ (Downsampler().getGain(), 1.0f);
    // The 4x downsampler gain is exactly twice the 8x one.
    EXPECT_EQ (0.5823094f, 2.0f * 0.2911547f);
}

TEST (Resamplers, DownsamplerAtFactorTwoUsesTheEightCoefficients)
{
    Downsampler down;
    down.prepare (2, 4, subBlock, true);
    const auto& kernel = ResamplerKernels::kernel8;
    std::vector<float> seen (8, 0.0f);

    for (int p : { 0, 1 })
    {
        // Preparing again before each phase clears the previous impulse's state.
        down.prepare (2, 4, subBlock, true);
        std::vector<float> in (2 * subBlock * 2, 0.0f);
        // A unit impulse at phase p of the first oversampled pair; 2 * subBlock * 2 samples make
        // two whole blocks at factor 2.
        in[static_cast<std::size_t> (p)] = 1.0f;
        const auto out = downsampleAll (down, in, 2);

        for (std::size_t m = 0; m < out.size(); ++m)
        {
            // Output m sees the impulse through coefficient 2m - p: for p = 1, m = 0 gives -1 and
            // so zero, and m = 1 gives kernel8[1] scaled by 1.2.
            const int k = static_cast<int> (m) * 2 - p;

            const float expected = k >= 0 && k < 8 ? 1.2f * kernel[static_cast<std::size_t> (k)] : 0.0f;
            EXPECT_NEAR (out[m], expected, 1e-6f) << p << " " << m;
        }
    }
}

TEST (Resamplers, TablesOffDesignsAWindowedSinc)
{
    const auto h = windowedSinc (73, 9, true);
    ASSERT_EQ (h.size(), 73u);
    // The windowed sinc's centre equals the window's centre, so the sinc itself contributes
    // exactly 1 there.
    EXPECT_FLOAT_EQ (h[36], 1.0f * blackmanHarrisWindow (73)[36]);
    EXPECT_NEAR (blackmanHarrisWindow (73)[0], 0.00006f, 1e-5f);

    Downsampler down;
    // With the table flag false, prepare designs the kernel rather than taking a table, and it
    // matches windowedSinc coefficient for coefficient.
    down.prepare (8, 9, subBlock, false);
    EXPECT_EQ (down.getKernelLength(), 73);
    EXPECT_EQ (down.getKernel()[10], h[10]);
}
} // namespace

namespace
{
// Factor 2 runs the output-by-output path, which writes straight into dst:
// every output sample is written (the silent first frames included), whatever
// dst held.
TEST (Resamplers, UpsamplerAtFactorTwoWritesEveryOutput)
{
    const auto in = whiteNoise (3 * subBlock, 9);
    std::vector<std::vector<float>> outs;

    // The output is filled first with zeros, then with NaN; equal, finite results show that every
    // output sample is written and none is read before it is written.
    for (const float fill : { 0.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        Upsampler up;
        up.prepare (2, 4, subBlock, true);
        std::vector<float> out (in.size() * 2, fill);

        for (std::size_t i = 0; i < in.size(); i += subBlock)
            up.process (in.data() + i, out.data() + 2 * i);

        outs.push_back (out);
    }

    for (const float v : outs[1])
        ASSERT_TRUE (std::isfinite (v));

    EXPECT_EQ (outs[0], outs[1]);
    // The first output falls in the silent start-up frames; the last carries signal.
    EXPECT_EQ (outs[0][0], 0.0f);
    EXPECT_NE (outs[0].back(), 0.0f);
}
} // namespace
