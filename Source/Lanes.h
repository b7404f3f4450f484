#pragma once

// The lane types the DSP steps are written over, so that one step's code runs
// on one channel (Lane::One, a plain float) or on both channels of the bus side
// by side (Lane::Two). Each operation is the single IEEE operation of its
// scalar form (SSE arithmetic, sqrtps and divps round as addss, sqrtss and
// divss), so every lane gets the floats it gets alone. Nothing fuses: the
// build passes -ffp-contract=off.
//
// The steps that run in double precision say so with widen and narrow: a Two
// cannot be mixed with a double, and its doubles are a type of their own.

#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Lane
{
// One lane: the C++ operators and the C library's functions.
using One = float;

inline float sqrt (float x)
{
    return std::sqrt (x);
}

inline float select (bool mask, float ifSet, float otherwise)
{
    return mask ? ifSet : otherwise;
}

// The deliberate steps in double precision.
inline double widen (float x)
{
    return static_cast<double> (x);
}

inline float narrow (double x)
{
    return static_cast<float> (x);
}

#if defined(__SSE2__)
// n lanes of one SSE register (2 or 4). With two, lane 0 is channel 0 and
// lane 1 channel 1; lanes 2 and 3 are never read: they hold whatever the
// steps leave there, so no step spends a shuffle on them. Converts to and
// from __m128 for the code that works on the register itself.
template <int n>
struct Sse
{
    static_assert (n == 2 || n == 4, "two or four lanes");

    __m128 v;

    Sse() = default;
    Sse (__m128 x)
        : v (x)
    {
    }
    explicit Sse (float x)
        : v (_mm_set1_ps (x))
    {
    }
    operator __m128() const { return v; }

    friend Sse operator+ (Sse a, Sse b) { return _mm_add_ps (a.v, b.v); }
    friend Sse operator- (Sse a, Sse b) { return _mm_sub_ps (a.v, b.v); }
    friend Sse operator* (Sse a, Sse b) { return _mm_mul_ps (a.v, b.v); }
    friend Sse operator/ (Sse a, Sse b) { return _mm_div_ps (a.v, b.v); }
    // A mask: every bit set in the lanes where the comparison holds.
    friend Sse operator<(Sse a, Sse b) { return _mm_cmplt_ps (a.v, b.v); }
};

// Steps call these qualified (Lane::sqrt), whatever their lane type.
template <int n>
inline Sse<n> sqrt (Sse<n> x)
{
    return _mm_sqrt_ps (x.v);
}

template <int n>
inline Sse<n> select (Sse<n> mask, Sse<n> ifSet, Sse<n> otherwise)
{
    return _mm_or_ps (_mm_and_ps (mask.v, ifSet.v), _mm_andnot_ps (mask.v, otherwise.v));
}

using Two = Sse<2>;
using Four = Sse<4>;

// Lanes 0 and 1 of a Two in double precision.
struct TwoDoubles
{
    __m128d v;

    TwoDoubles() = default;
    TwoDoubles (__m128d x)
        : v (x)
    {
    }

    friend TwoDoubles operator+ (TwoDoubles a, TwoDoubles b) { return _mm_add_pd (a.v, b.v); }
    friend TwoDoubles operator- (TwoDoubles a, TwoDoubles b) { return _mm_sub_pd (a.v, b.v); }
    friend TwoDoubles operator* (TwoDoubles a, TwoDoubles b) { return _mm_mul_pd (a.v, b.v); }
};

inline TwoDoubles widen (Two x)
{
    return _mm_cvtps_pd (x.v);
}

// Lanes 2 and 3 become 0.
inline Two narrow (TwoDoubles x)
{
    return _mm_cvtpd_ps (x.v);
}

// Two channels' values into their lanes (lanes 2 and 3 repeat them), and out.
inline Two pair (float left, float right)
{
    return _mm_setr_ps (left, right, left, right);
}

inline TwoDoubles pair (double left, double right)
{
    return _mm_setr_pd (left, right);
}

inline float lane0 (Two x)
{
    return _mm_cvtss_f32 (x.v);
}

inline float lane1 (Two x)
{
    return _mm_cvtss_f32 (_mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (1, 1, 1, 1)));
}

inline double lane0 (TwoDoubles x)
{
    return _mm_cvtsd_f64 (x.v);
}

inline double lane1 (TwoDoubles x)
{
    return _mm_cvtsd_f64 (_mm_unpackhi_pd (x.v, x.v));
}
#endif

// The type of the lanes' doubles: double for One, TwoDoubles for Two.
template <typename L>
using Wide = decltype (widen (std::declval<L>()));

template <typename L>
constexpr bool isLane = std::is_same_v<L, One>
#if defined(__SSE2__)
                        || std::is_same_v<L, Two> || std::is_same_v<L, Four>
#endif
    ;
} // namespace Lane
