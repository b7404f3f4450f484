#pragma once

// Single-precision e^x one, two, four or eight values at a time, for the
// tube curve's exponentials, giving the library expf's results. Worked out in
// double precision: x = (k + r) ln2 / 64 with k whole and |r| <= 1/2, e^x =
// 2^(k / 64) e^(r ln2 / 64), the first factor from a table of 2^(i / 64) and
// the exponent bits, the second from its Taylor polynomial of degree 5. That
// double is within about 2^-45 of e^x (relative); the library's (glibc's)
// within 2^-33 before its rounding to float. So wherever ours lies further
// than 2^-31 from a midpoint between two floats both round to the same float,
// the correctly rounded one. The few values nearer a midpoint (about one in
// 130), arguments whose e^x is subnormal in float (flush-to-zero makes a
// boundary of 2^-126 too) and NaN are handed to the library. The tests check
// the result against the library's bit for bit over the range the chain uses.
//
// The kernel (inDouble) is written once over the lanes' doubles, so the one-,
// two-, four- and eight-value forms carry out the same operations and give
// the same doubles; the FMA form takes its own steps (Fused) to the same
// floats.

#include "LaneTypes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace FastExp
{
// Bits of 2^(i / 64), correctly rounded, less i << 46: adding the bits of the
// rounding constant's sum shifted left by 46 then puts k / 64 into the
// exponent field (the table index part of k cancels).
alignas (64) inline constexpr std::uint64_t table[64] = {
    0x3ff0000000000000, 0x3fefec9a3e778061, 0x3fefd9b0d3158574, 0x3fefc74518759bc8, 0x3fefb5586cf9890f,
    0x3fefa3ec32d3d1a2, 0x3fef9301d0125b51, 0x3fef829aaea92de0, 0x3fef72b83c7d517b, 0x3fef635beb6fcb75,
    0x3fef54873168b9aa, 0x3fef463b88628cd6, 0x3fef387a6e756238, 0x3fef2b4565e27cdd, 0x3fef1e9df51fdee1,
    0x3fef1285a6e4030b, 0x3fef06fe0a31b715, 0x3feefc08b26416ff, 0x3feef1a7373aa9cb, 0x3feee7db34e59ff7,
    0x3feedea64c123422, 0x3feed60a21f72e2a, 0x3feece086061892d, 0x3feec6a2b5c13cd0, 0x3feebfdad5362a27,
    0x3feeb9b2769d2ca7, 0x3feeb42b569d4f82, 0x3feeaf4736b527da, 0x3feeab07dd485429, 0x3feea76f15ad2148,
    0x3feea47eb03a5585, 0x3feea23882552225, 0x3feea09e667f3bcd, 0x3fee9fb23c651a2f, 0x3fee9f75e8ec5f74,
    0x3fee9feb564267c9, 0x3feea11473eb0187, 0x3feea2f336cf4e62, 0x3feea589994cce13, 0x3feea8d99b4492ed,
    0x3feeace5422aa0db, 0x3feeb1ae99157736, 0x3feeb737b0cdc5e5, 0x3feebd829fde4e50, 0x3feec49182a3f090,
    0x3feecc667b5de565, 0x3feed503b23e255d, 0x3feede6b5579fdbf, 0x3feee89f995ad3ad, 0x3feef3a2b84f15fb,
    0x3feeff76f2fb5e47, 0x3fef0c1e904bc1d2, 0x3fef199bdd85529c, 0x3fef27f12e57d14b, 0x3fef3720dcef9069,
    0x3fef472d4a07897c, 0x3fef5818dcfba487, 0x3fef69e603db3285, 0x3fef7c97337b9b5f, 0x3fef902ee78b3ff6,
    0x3fefa4afa2a490da, 0x3fefba1bee615a27, 0x3fefd0765b6e4540, 0x3fefe7c1819e90d8,
};

inline constexpr double invLn2N = 0x1.71547652b82fep+6; // 64 / ln 2
inline constexpr double shift = 0x1.8p52;               // rounds to a whole number
// (ln 2 / 64)^n / n!, so that the polynomial in r is e^(r ln2 / 64).
inline constexpr double c1 = 0x1.62e42fefa39efp-7, c2 = 0x1.ebfbdff82c58fp-15, c3 = 0x1.c6b08d704a0c0p-23,
                        c4 = 0x1.3b2ab6fba4e77p-31, c5 = 0x1.5d87fe78a6731p-40;
// Beyond these e^x is 0 or +inf in float; clamping keeps k within the
// rounding trick's range.
inline constexpr float lowest = -150.0f, highest = 100.0f;
// Between these e^x lies below 2^-125 but may not round to 0.
inline constexpr float subnormalLow = -104.0f, subnormalHigh = -87.0f;
// The dropped bits of a double rounded to float: a midpoint has only the
// top one set. Within this many double ulps of it the library decides.
inline constexpr std::int32_t midpointBits = 0x10000000, nearMidpoint = 1 << 21;

using Words4 = std::int32_t [[gnu::vector_size (16)]];
#if defined(ANVELORA_FAST_EXP_AVX2)
using Words8 = std::int32_t [[gnu::vector_size (32)]];
#endif

// A lane's bit from a comparison's result (a bool, or a GCC vector of masks).
inline int laneBits (bool mask)
{
    return mask ? 1 : 0;
}

#if defined(__SSE2__)
inline int laneBits (Words4 mask)
{
    return _mm_movemask_ps (reinterpret_cast<__m128> (mask));
}
#endif

#if defined(ANVELORA_FAST_EXP_AVX2)
[[gnu::target ("avx2")]] inline int laneBits (Words8 mask)
{
    return _mm256_movemask_ps (reinterpret_cast<__m256> (mask));
}
#endif

// Which lanes the library decides, a bit per lane: x's floats with the low
// words of their doubles (a float and a std::int32_t, or the GCC vectors).
template <typename F, typename I>
[[gnu::always_inline]] inline int hardLaneBits (F x, I lowWords)
{
    const I fromMidpoint = (lowWords & 0x1fffffff) - midpointBits;
    return laneBits (((fromMidpoint > -nearMidpoint) & (fromMidpoint < nearMidpoint))
                     | ((x < subnormalHigh) & (x >= subnormalLow)) | (x != x));
}

inline bool needsLibrary (float x, double y)
{
    std::uint64_t bits = 0;
    std::memcpy (&bits, &y, sizeof (bits));
    return hardLaneBits (x, static_cast<std::int32_t> (bits & 0xffffffffu)) != 0;
}

// The clamp of every form: NaN stays NaN.
template <typename L>
[[gnu::always_inline]] inline L clamp (L x)
{
    return Lane::clamp (lowest, highest, x);
}

// The lanes of result flagged in hard (a bit per lane) from the library, on
// a Lane::Four or Lane::Eight.
template <typename L>
[[gnu::always_inline]] inline L fromLibrary (L x, L result, int hard)
{
    constexpr std::size_t n = sizeof (L) / sizeof (float);
    alignas (sizeof (L)) float in[n], out[n];
    std::memcpy (in, &x, sizeof (L));
    std::memcpy (out, &result, sizeof (L));

    for (std::size_t i = 0; i < n; ++i)
        if ((hard & (1 << i)) != 0)
            out[i] = std::exp (in[i]);

    std::memcpy (&result, out, sizeof (L));
    return result;
}

// How the kernel forms k and its multiply-adds: each operation rounded, on
// every instruction set.
struct Rounded
{
    template <typename W>
    [[gnu::always_inline]] static W whole (W, W kz)
    {
        return kz - W (shift);
    }

    template <typename W>
    [[gnu::always_inline]] static W mulAdd (W a, W b, W c)
    {
        return a * b + c;
    }
};

#if defined(ANVELORA_FAST_EXP_AVX2)
// A shorter chain of latencies (two doubles, in code built for AVX2 and FMA),
// for the feedback recursion, where each exponential waits for the one
// before: k by a rounding instruction (the same whole number as through the
// rounding constant, so the same r), the polynomial in fused multiply-adds.
// Those round once where Rounded rounds twice, so the double may differ in
// its last bits; it stays within the same bound of e^x, which is all the
// midpoint test needs, so the floats are the library's all the same.
struct Fused
{
    [[gnu::always_inline]] static Lane::TwoDoubles whole (Lane::TwoDoubles z, Lane::TwoDoubles)
    {
        return Lane::roundToWhole (z);
    }

    [[gnu::always_inline]] static Lane::TwoDoubles mulAdd (Lane::TwoDoubles a, Lane::TwoDoubles b, Lane::TwoDoubles c)
    {
        return Lane::fusedMulAdd (a, b, c);
    }
};
#endif

// e^x in double for one register of doubles (double, Lane::TwoDoubles,
// FourDoublesAvx2); meaningful for x within [lowest, highest]. Always
// inlined, as are the Steps: on FourDoublesAvx2 a call from AVX2 code to a
// copy built without AVX would pass the registers the wrong way.
template <typename Steps = Rounded, typename W>
[[gnu::always_inline]] inline W inDouble (W x)
{
    const W z = x * W (invLn2N);
    const W kz = z + W (shift);
    const W r = z - Steps::whole (z, kz);
    const W s = Lane::readTable (table, kz);

    const W r2 = r * r;
    const W a = Steps::mulAdd (W (c1), r, W (1.0));
    const W b = Steps::mulAdd (W (c3), r, W (c2));
    const W c = Steps::mulAdd (W (c5), r, W (c4));
    return s * Steps::mulAdd (r2, Steps::mulAdd (r2, c, b), a);
}

#if defined(__SSE2__)
// A Four's and an Eight's doubles are two registers: one, then the other.
template <typename Steps = Rounded>
inline Lane::FourDoubles inDouble (Lane::FourDoubles x)
{
    const __m128d low = inDouble<Steps> (Lane::TwoDoubles (x.low)).v;
    return { low, inDouble<Steps> (Lane::TwoDoubles (x.high)).v };
}
#endif

#if defined(ANVELORA_FAST_EXP_AVX2)
template <typename Steps = Rounded>
[[gnu::target ("avx2")]] inline Lane::EightDoubles inDouble (Lane::EightDoubles x)
{
    const __m256d low = inDouble<Steps> (Lane::FourDoublesAvx2 (x.low)).v;
    return { low, inDouble<Steps> (Lane::FourDoublesAvx2 (x.high)).v };
}
#endif

inline double expInDouble (float x)
{
    return inDouble (static_cast<double> (clamp (x)));
}

inline float fastExp (float x)
{
    const double y = expInDouble (x);
    return needsLibrary (x, y) ? std::exp (x) : static_cast<float> (y);
}

#if defined(__SSE2__)
namespace detail
{
// needsLibrary for four lanes of x with their doubles in yLow (lanes 0, 1)
// and yHigh (lanes 2, 3): a bit per lane.
inline int hardLanes (__m128 x, __m128d yLow, __m128d yHigh)
{
    const __m128i lowWords = _mm_unpacklo_epi64 (_mm_shuffle_epi32 (_mm_castpd_si128 (yLow), 0x08),
                                                 _mm_shuffle_epi32 (_mm_castpd_si128 (yHigh), 0x08));
    return hardLaneBits (x, reinterpret_cast<Words4> (lowWords));
}

// Lanes 0 and 1 of x that the clamp would change (NaN is not among them).
inline int outsideLanes (__m128 x)
{
    return _mm_movemask_ps (_mm_or_ps (_mm_cmplt_ps (x, _mm_set1_ps (lowest)), _mm_cmpgt_ps (x, _mm_set1_ps (highest))))
           & 3;
}
} // namespace detail

inline __m128 fastExp4 (__m128 x)
{
    const __m128 clamped = clamp (Lane::Four (x));
    const Lane::FourDoubles y = inDouble (Lane::widen (Lane::Four (clamped)));
    const __m128 result = Lane::narrow (y);
    const int hard = detail::hardLanes (x, y.low, y.high);
    return hard == 0 ? result : fromLibrary (Lane::Four (x), Lane::Four (result), hard).v;
}

namespace detail
{
// fastExp2 with the kernel's Steps: Rounded, or Fused (which inlines only
// where this lands in code built for AVX2 and FMA: fastExp2Fma).
template <typename Steps>
inline __m128 exp2Over (__m128 x)
{
    const __m128d y = inDouble<Steps> (Lane::widen (Lane::Two (x))).v;

    if (((hardLanes (x, y, y) | outsideLanes (x)) & 3) == 0)
        return _mm_cvtpd_ps (y);

    const __m128d clamped = inDouble<Steps> (Lane::widen (clamp (Lane::Two (x)))).v;
    const int hard = hardLanes (x, clamped, clamped) & 3;
    const __m128 result = _mm_cvtpd_ps (clamped);
    return hard == 0 ? result : fromLibrary (Lane::Four (x), Lane::Four (result), hard).v;
}
} // namespace detail

// Lanes 0 and 1 only, for half the work; lanes 2 and 3 of x are not looked
// at, those of the result are 0.
//
// Where each exponential waits for the one before (the tube curve in the
// feedback path), the clamp would lengthen the chain though it leaves
// arguments within [lowest, highest] as they are: so the double is worked
// out from x as it is, and only when a lane lies outside (or is hard) does
// the clamped form run, beside a test that does not hold up the common case.
inline __m128 fastExp2 (__m128 x)
{
    return detail::exp2Over<Rounded> (x);
}
#endif

#if defined(ANVELORA_FAST_EXP_AVX2)
// Eight values with AVX2, where the processor has it (hasAvx2).
inline const bool hasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();

namespace detail
{
// The low words of four doubles.
[[gnu::target ("avx2")]] inline __m128i lowWords (__m256d y)
{
    return _mm256_castsi256_si128 (
        _mm256_permutevar8x32_epi32 (_mm256_castpd_si256 (y), _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6)));
}
} // namespace detail

[[gnu::target ("avx2"), gnu::flatten]] inline __m256 fastExp8 (__m256 x)
{
    const Lane::EightDoubles y = inDouble (Lane::widen (clamp (Lane::Eight (x))));
    const __m256 result = Lane::narrow (y);

    const __m256i words = _mm256_set_m128i (detail::lowWords (y.high), detail::lowWords (y.low));
    const int hard = hardLaneBits (x, reinterpret_cast<Words8> (words));
    return hard == 0 ? result : fromLibrary (Lane::Eight (x), Lane::Eight (result), hard).v;
}

// Processors with AVX2 and FMA (both, for one runtime check).
inline const bool hasFma = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
}();

// fastExp2 through the Fused steps (only where hasFma): the same floats.
[[gnu::target ("avx2,fma"), gnu::flatten]] inline __m128 fastExp2Fma (__m128 x)
{
    return detail::exp2Over<Fused> (x);
}
#endif

// The instruction sets beyond SSE2 that code may use: those of the processor
// (native), or none (sse2), for a test that runs the SSE2 forms on a processor
// with more. Both give the same floats. Chosen once, by whoever owns the
// code's state, and passed down.
class InstructionSet
{
public:
    static InstructionSet native()
    {
#if defined(ANVELORA_FAST_EXP_AVX2)
        return { hasAvx2, hasFma };
#else
        return { false, false };
#endif
    }

    static InstructionSet sse2()
    {
        return { false, false };
    }

    bool avx2() const
    {
        return withAvx2;
    }

    // AVX2 and FMA both.
    bool fma() const
    {
        return withFma;
    }

private:
    InstructionSet (bool avx2, bool fma)
        : withAvx2 (avx2),
          withFma (fma)
    {
    }

    bool withAvx2, withFma;
};

#if defined(ANVELORA_FAST_EXP_AVX2)
namespace detail
{
// fastExp8 in place over the whole eights of n values; returns how many.
[[gnu::target ("avx2")]] inline int fastExp8InPlace (float* x, int n)
{
    int i = 0;

    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps (x + i, fastExp8 (_mm256_loadu_ps (x + i)));

    return i;
}
} // namespace detail
#endif

// e^x in place over n values, eight (with AVX2) or four at a time.
inline void fastExp (float* x, int n, [[maybe_unused]] InstructionSet instructions)
{
    int i = 0;

#if defined(ANVELORA_FAST_EXP_AVX2)
    if (instructions.avx2())
        i = detail::fastExp8InPlace (x, n);
#endif

#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (x + i, fastExp4 (_mm_loadu_ps (x + i)));
#endif

    for (; i < n; ++i)
        x[i] = fastExp (x[i]);
}

// Four values from in to out (which may be the same).
inline void fastExp4 (const float* in, float* out)
{
#if defined(__SSE2__)
    _mm_storeu_ps (out, fastExp4 (_mm_loadu_ps (in)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = fastExp (in[i]);
#endif
}
} // namespace FastExp
