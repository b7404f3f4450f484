// The downsampler's direct decimation: the FFT path's filter, bit-identical
// however the stream is split into runs; and a downsampler built for the
// direct path only, as the chain uses it.

#include "AllocationCounter.h"
#include "Resamplers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{
class DirectDecimation : public ::testing::TestWithParam<int>
{
};

TEST_P (DirectDecimation, MatchesTheFftPathAndIgnoresHowTheStreamIsSplit)
{
    const int factor = GetParam();
    std::mt19937 random (21);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::vector<float> input (32u * 200u * (size_t) factor);

    for (auto& v : input)
        v = sample (random);

    Downsampler fft, whole, split;

    for (auto* d : { &fft, &whole, &split })
        d->prepare (factor, 9, 32, true);

    const size_t hostLength = input.size() / (size_t) factor;
    std::vector<float> viaFft (hostLength), viaWhole (hostLength), viaSplit (hostLength);

    for (size_t start = 0; start < hostLength; start += 32)
    {
        fft.process (input.data() + start * (size_t) factor, viaFft.data() + start, 32);
        whole.processDirect (input.data() + start * (size_t) factor, viaWhole.data() + start, 32);
    }

    std::uniform_int_distribution<int> runLength (0, 32);

    for (size_t start = 0; start < hostLength;)
    {
        const auto n = std::min ((size_t) runLength (random), hostLength - start);
        split.processDirect (input.data() + start * (size_t) factor, viaSplit.data() + start, (int) n);
        start += n;
    }

    EXPECT_EQ (viaWhole, viaSplit);

    for (size_t i = 0; i < hostLength; ++i)
        ASSERT_NEAR (viaWhole[i], viaFft[i], 1e-5f) << i;
}

// Built for the direct path, process() decimates directly: the same floats as
// processDirect of a downsampler built for both, after any prepare, without
// allocating.
TEST_P (DirectDecimation, DirectOnlyDownsamplerGivesTheSameStream)
{
    const int factor = GetParam();
    std::mt19937 random (5);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::vector<float> input (32u * 40u * (size_t) factor);

    for (auto& v : input)
        v = sample (random);

    Downsampler both;
    Downsampler directOnly (8, 9, 32, true, Downsampler::Path::direct);
    EXPECT_EQ (both.getPath(), Downsampler::Path::fft);
    EXPECT_EQ (directOnly.getPath(), Downsampler::Path::direct);

    const size_t hostLength = input.size() / (size_t) factor;
    std::vector<float> expected (hostLength), viaProcess (hostLength), viaDirect (hostLength);
    anvelora::test::AllocationCounter allocations;

    // A different factor first, so that prepare has to clear what it left.
    both.prepare (12 - factor, 9, 32, true);
    directOnly.prepare (12 - factor, 9, 32, true);
    both.processDirect (input.data(), expected.data(), 32);
    directOnly.process (input.data(), viaProcess.data(), 32);

    for (auto* d : { &both, &directOnly })
        d->prepare (factor, 9, 32, true);

    for (size_t start = 0; start < hostLength; start += 32)
    {
        const float* in = input.data() + start * (size_t) factor;
        both.processDirect (in, expected.data() + start, 32);

        if (start % 64 == 0)
            directOnly.process (in, viaProcess.data() + start, 32);
        else
            directOnly.processDirect (in, viaProcess.data() + start, 32);
    }

    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (viaProcess, expected);
    EXPECT_EQ (directOnly.getKernelLength(), both.getKernelLength());
    EXPECT_EQ (directOnly.getGain(), both.getGain());
}

INSTANTIATE_TEST_SUITE_P (Factors, DirectDecimation, ::testing::Values (4, 8),
                          [] (const auto& testCase) { return "x" + std::to_string (testCase.param); });
} // namespace
