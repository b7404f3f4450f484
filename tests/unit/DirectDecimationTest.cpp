// The downsampler's direct decimation: the FFT path's filter, bit-identical
// however the stream is split into runs.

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

INSTANTIATE_TEST_SUITE_P (Factors, DirectDecimation, ::testing::Values (4, 8),
                          [] (const auto& testCase) { return "x" + std::to_string (testCase.param); });
} // namespace
