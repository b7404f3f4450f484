#pragma once

#include <random>
#include <vector>

namespace anvelora::test
{
// Uniform white noise in [-1, 1), repeatable for a seed.
inline std::vector<float> whiteNoise (std::size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v (n);

    for (auto& x : v)
        x = dist (rng);

    return v;
}
} // namespace anvelora::test
