/*
 * Checks ConvolutionKernelIPP's full linear convolution against a double-precision direct sum over
 * many input and kernel lengths, including those on either side of a transform-size step. Further
 * tests check an impulse and a one-tap identity, that a call leaves nothing behind for the next,
 * how capacity follows from the lengths, and that reset and convolve do not allocate. A kernel is
 * built with the largest input and kernel lengths it must handle; convolve then takes input,
 * output, kernel, kernel length and input length, and writes input + kernel − 1 samples. CVNFFTIPP
 * is checked for its stdout lines, its full unscaled spectrum and its round trip.
 */
#include "ConvolutionKernelIPP.h"

#include "AllocationCounter.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{
using anvelora::test::whiteNoise;

// Reference result of length x + h − 1, summed in double; for x = {1, 2} and h = {3, 4} it gives
// {3, 10, 8}.
std::vector<double> directConvolution (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y (x.size() + h.size() - 1, 0.0);

    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t k = 0; k < h.size(); ++k)
            y[i + k] += static_cast<double> (x[i]) * static_cast<double> (h[k]);

    return y;
}

// One parameter case; PrintTo lets failure messages show the two lengths.
struct Lengths
{
    int input, kernel;
};

void PrintTo (const Lengths& l, std::ostream* os)
{
    *os << "input " << l.input << ", kernel " << l.kernel;
}

class ConvolutionAgainstDirect : public ::testing::TestWithParam<Lengths>
{
};

TEST_P (ConvolutionAgainstDirect, MatchesWithinRounding)
{
    const auto [n, k] = GetParam();
    const auto x = whiteNoise (static_cast<std::size_t> (n), 1);
    const auto h = whiteNoise (static_cast<std::size_t> (k), 2);
    // Sized for the largest case listed, 32768 input and 73 kernel samples, so every case fits one
    // instance.
    ConvolutionKernelIPP convolution (32768, 73);
    // Eight extra slots hold the sentinel 123 so a write past the n + k − 1 results shows up.
    std::vector<float> out (static_cast<std::size_t> (n + k - 1) + 8, 123.0f);

    convolution.convolve (x.data(), out.data(), h.data(), k, n);
    const auto expected = directConvolution (x, h);
    // FFT rounding grows with the transform and the signal's energy.
    const double tolerance = 2e-6 * std::sqrt (static_cast<double> (k)) * std::log2 (static_cast<double> (n + k) + 2.0);

    // For n = 256, k = 73 the tolerance is 2e-6 × √73 × log2(331) ≈ 2e-6 × 8.54 × 8.37 ≈ 1.4e-4.
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR (static_cast<double> (out[i]), expected[i], tolerance) << i;

    // Nothing past the result is written.
    EXPECT_EQ (out[expected.size()], 123.0f);
}

// Test names are built from the lengths, such as Input439Kernel73.
INSTANTIATE_TEST_SUITE_P (
    ConvolutionKernelIPP, ConvolutionAgainstDirect,
    ::testing::Values (Lengths { 1, 1 }, Lengths { 2, 1 }, Lengths { 1, 5 }, Lengths { 3, 4 }, Lengths { 128, 37 },
                       Lengths { 256, 73 }, Lengths { 475, 37 }, Lengths { 439, 73 }, // 511: 512 points
                       Lengths { 440, 73 },                                           // 512: 1024 points
                       Lengths { 441, 73 }, Lengths { 1000, 24 }, Lengths { 4096, 73 }, Lengths { 32768, 73 }),
    [] (const auto& testCase)
    { return "Input" + std::to_string (testCase.param.input) + "Kernel" + std::to_string (testCase.param.kernel); });

TEST (ConvolutionKernelIPP, ImpulseAndIdentity)
{
    ConvolutionKernelIPP convolution (512, 64);
    const auto h = whiteNoise (64, 3);
    std::vector<float> impulse (100, 0.0f);
    impulse[0] = 1.0f;
    std::vector<float> out (163);

    // A unit impulse gives the kernel's 64 taps, then zeros up to the 163 = 100 + 64 − 1 outputs.
    convolution.convolve (impulse.data(), out.data(), h.data(), 64, 100);

    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], i < 64 ? h[i] : 0.0f, 1e-6f) << i;

    const auto x = whiteNoise (300, 4);
    const float one = 1.0f;
    std::vector<float> same (300);
    // A one-tap kernel of 1 must return the input, 300 outputs.
    convolution.convolve (x.data(), same.data(), &one, 1, 300);

    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (same[i], x[i], 1e-6f) << i;
}

TEST (ConvolutionKernelIPP, EachCallStandsAlone)
{
    const auto x = whiteNoise (256, 5);
    const auto longKernel = whiteNoise (73, 6);
    const auto shortKernel = whiteNoise (9, 7);
    std::vector<float> afterLong (264), alone (264);

    // a first convolves with a 73-tap kernel; its later 9-tap result must equal, bit for bit, that
    // of the unused b, so no state may carry from one call to the next.
    ConvolutionKernelIPP a (256, 73), b (256, 73);
    std::vector<float> scratch (400);
    a.convolve (x.data(), scratch.data(), longKernel.data(), 73, 256);
    a.convolve (x.data(), afterLong.data(), shortKernel.data(), 9, 256);
    b.convolve (x.data(), alone.data(), shortKernel.data(), 9, 256);
    EXPECT_EQ (afterLong, alone);
}

TEST (ConvolutionKernelIPP, CapacityIsTheTransformItsLengthsNeed)
{
    // A full length of 511 fits 512 points; exactly 512 needs 1024.
    EXPECT_EQ (ConvolutionKernelIPP (256, 256).getCapacity(), 512);
    EXPECT_EQ (ConvolutionKernelIPP (256, 257).getCapacity(), 1024);
    // 32768 + 73 − 1 = 32840 samples, so the next power of two, 65536.
    EXPECT_EQ (ConvolutionKernelIPP (32768, 73).getCapacity(), 65536);
}

TEST (ConvolutionKernelIPP, ResetAndConvolveNeverAllocate)
{
    ConvolutionKernelIPP convolution (32768, 73);
    const auto x = whiteNoise (256, 8);
    const auto h = whiteNoise (73, 9);
    std::vector<float> out (400);

    // Counts allocations from here on; shrinking with reset, convolving and growing back to the
    // constructed size must all run on what construction set up.
    anvelora::test::AllocationCounter counter;

    for (int i = 0; i < 20; ++i)
    {
        convolution.reset (i % 2 == 0 ? 256 : 128, i % 2 == 0 ? 73 : 37);
        convolution.convolve (x.data(), out.data(), h.data(), 73, 256);
        convolution.reset (32768, 73);
    }

    EXPECT_EQ (counter.count(), 0u);
}

TEST (CVNFFTIPP, WritesOneLineEachOnConstructionAndDestruction)
{
    ::testing::internal::CaptureStdout();
    {
        // The inner scope destroys the object before the capture is read, so both lines are there.
        CVNFFTIPP fft (6);
    }
    EXPECT_EQ (::testing::internal::GetCapturedStdout(), "CVNFFTIPP::CVNFFTIPP()\nCVNFFTIPP::~CVNFFTIPP()\n");
}

TEST (CVNFFTIPP, FullSpectrumAndScaledInverse)
{
    // Built at order 10, then re-initialised to smaller orders, so init must work within the
    // constructed size.
    CVNFFTIPP fft (10);

    for (int order : { 1, 4, 9 })
    {
        const int n = 1 << order;
        fft.init (order);
        const auto x = whiteNoise (static_cast<std::size_t> (n), static_cast<unsigned> (order));
        fft.forward (x.data());
        // Holds all n complex bins, each compared with an unscaled DFT sum of x[i]·e^(−2πi·k·i/n).
        const auto* spectrum = fft.getSpectrum();

        for (int k = 0; k < n; ++k)
        {
            std::complex<double> expected = 0.0;

            for (int i = 0; i < n; ++i)
                expected += static_cast<double> (x[static_cast<std::size_t> (i)])
                            * std::polar (1.0, -2.0 * 3.141592653589793 * k * i / n);

            ASSERT_NEAR (spectrum[k].real(), expected.real(), 1e-4) << order << " " << k;
            ASSERT_NEAR (spectrum[k].imag(), expected.imag(), 1e-4) << order << " " << k;
        }

        std::vector<CVNFFTIPP::Complex> copy (spectrum, spectrum + n);
        std::vector<float> back (static_cast<std::size_t> (n));
        // The forward pass is unscaled, so getting x back means the inverse divides by n.
        fft.inverse (copy.data(), back.data());

        for (std::size_t i = 0; i < back.size(); ++i)
            ASSERT_NEAR (back[i], x[i], 1e-5f) << order << " " << i;
    }
}
} // namespace
