#include "ResamplerKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The figures each committed table must meet, measured below from its
// coefficients. The -6 dB point is read on a grid of 0.0005 cycles per
// sample (the first grid frequency below -6 dB); the stop-band level is the
// largest gain from the stop-band edge up to half the sample rate. Both are
// relative to the gain at DC.
struct KernelFigures
{
    std::string name;
    std::vector<float> coefficients;
    double sum;
    float first, centre;
    double minus6dB, stopLevelDb, stopEdge;
};

std::vector<KernelFigures> allFigures()
{
    using namespace ResamplerKernels;
    auto v = [] (const auto& table) { return std::vector<float> (table.begin(), table.end()); };
    return {
        { "kernel64", v (kernel64), 1.045994, 0.0027792268f, 0.097769395f, 0.0475, -32.6, 0.061 },
        { "kernel73a", v (kernel73a), 0.978730, 0.005936983f, 0.119140886f, 0.0600, -21.7, 0.069 },
        { "kernel73", v (kernel73), 1.050602, -0.0010696658f, 0.10309156f, 0.0505, -38.6, 0.0655 },
        { "kernel32", v (kernel32), 0.470223, -0.0045733196f, 0.10998302f, 0.1180, -19.4, 0.1365 },
        { "kernel37", v (kernel37), 0.974171, -0.011313507f, 0.21127146f, 0.1050, -25.4, 0.123 },
        { "kernel8", v (kernel8), 1.092225, -0.046746183f, 0.3612727f, 0.1840, -23.8, 0.2775 },
    };
}

double magnitude (const std::vector<float>& h, double f)
{
    // Zero-phase amplitude of a symmetric kernel.
    const double centre = (static_cast<double> (h.size()) - 1.0) / 2.0;
    double a = 0.0;

    for (std::size_t i = 0; i < h.size(); ++i)
        a += static_cast<double> (h[i]) * std::cos (2.0 * 3.141592653589793 * f * (static_cast<double> (i) - centre));

    return std::fabs (a);
}

TEST (ResamplerKernels, MeetTheirFigures)
{
    for (const auto& k : allFigures())
    {
        SCOPED_TRACE (k.name);
        const auto& h = k.coefficients;
        const std::size_t n = h.size();

        double sum = 0.0;

        for (std::size_t i = 0; i < n; ++i)
        {
            ASSERT_EQ (h[i], h[n - 1 - i]) << i;
            sum += static_cast<double> (h[i]);
        }

        EXPECT_NEAR (sum, k.sum, 5e-7);
        EXPECT_EQ (h.front(), k.first);
        EXPECT_EQ (h[n / 2], k.centre);

        if (n % 2 == 0)
        {
            EXPECT_EQ (h[n / 2 - 1], k.centre);
        }

        const double dc = magnitude (h, 0.0);
        double crossing = -1.0;

        for (int step = 1; step <= 1000 && crossing < 0.0; ++step)
            if (20.0 * std::log10 (magnitude (h, step * 0.0005) / dc) < -6.0)
                crossing = step * 0.0005;

        EXPECT_NEAR (crossing, k.minus6dB, 1e-9);

        double stop = 0.0;

        for (double f = k.stopEdge; f <= 0.5; f += 1e-5)
            stop = std::max (stop, magnitude (h, f) / dc);

        EXPECT_NEAR (20.0 * std::log10 (stop), k.stopLevelDb, 0.05);
    }
}
} // namespace
