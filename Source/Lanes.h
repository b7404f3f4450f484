#pragma once

// The lane types (LaneTypes.h) with their exponential, FastExp's: the header
// the DSP steps include.

#include "FastExp.h"
#include "LaneTypes.h"

#include <cmath>

namespace Lane
{
// e^x: the C library's. exp on the other lanes and expFma give the same floats.
inline float exp (float x)
{
    return std::exp (x);
}

#if defined(__SSE2__)
// FastExp's: lanes 2 and 3 of a Two's result are 0.
inline Two exp (Two x)
{
    return FastExp::fastExp2 (x.v);
}

inline Four exp (Four x)
{
    return FastExp::fastExp4 (x.v);
}
#endif

#if defined(ANVELORA_FAST_EXP_AVX2)
// Two's exponential with a shorter chain where the processor has AVX2 and FMA
// (FastExp::hasFma): the same floats. Built for those instructions.
[[gnu::target ("avx2,fma")]] inline Two expFma (Two x)
{
    return FastExp::fastExp2Fma (x.v);
}

[[gnu::target ("avx2")]] inline Eight exp (Eight x)
{
    return FastExp::fastExp8 (x.v);
}
#endif

// The exponential a step takes: exp, or with withFma (a Two, in code built
// for AVX2 and FMA) expFma.
template <bool withFma>
struct Exp
{
    template <typename L>
    [[gnu::always_inline]] static L of (const L& x)
    {
#if defined(ANVELORA_FAST_EXP_AVX2)
        if constexpr (withFma)
            return expFma (x);
        else
#endif
            return exp (x);
    }
};
} // namespace Lane
