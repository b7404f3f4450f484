#pragma once

// Single-precision e^x four values at a time, for the tube curve's
// exponentials, giving the library expf's results. Worked out in double
// precision: x = (k + r) ln2 / 64 with k whole and |r| <= 1/2, e^x =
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
// fastExp (one value) and fastExp4 (four) carry out the same operations, so
// they give the same floats.

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__x86_64__)
#define ANVELORA_FAST_EXP_AVX2 1
#include <immintrin.h>
#endif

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

inline bool needsLibrary (float x, double y)
{
    std::uint64_t bits = 0;
    std::memcpy (&bits, &y, sizeof (bits));
    const auto fromMidpoint = static_cast<std::int32_t> (bits & 0x1fffffffu) - midpointBits;
    return (fromMidpoint > -nearMidpoint && fromMidpoint < nearMidpoint) || (x < subnormalHigh && x >= subnormalLow)
           || x != x;
}

inline double expInDouble (float x)
{
    // NaN fails both comparisons and passes through.
    x = x < lowest ? lowest : x;
    x = x > highest ? highest : x;

    const double z = static_cast<double> (x) * invLn2N;
    const double kz = z + shift;
    const double k = kz - shift;
    const double r = z - k;

    std::uint64_t kBits = 0;
    std::memcpy (&kBits, &kz, sizeof (kBits));
    const std::uint64_t sBits = table[kBits & 63u] + (kBits << 46);
    double s = 0.0;
    std::memcpy (&s, &sBits, sizeof (s));

    const double r2 = r * r;
    const double p = (1.0 + c1 * r) + r2 * ((c2 + c3 * r) + r2 * (c4 + c5 * r));
    return s * p;
}

inline float fastExp (float x)
{
    const double y = expInDouble (x);
    return needsLibrary (x, y) ? std::exp (x) : static_cast<float> (y);
}

#if defined(__SSE2__)
namespace detail
{
inline __m128d expPair (__m128d x)
{
    const __m128d sh = _mm_set1_pd (shift);
    const __m128d z = _mm_mul_pd (x, _mm_set1_pd (invLn2N));
    const __m128d kz = _mm_add_pd (z, sh);
    const __m128d k = _mm_sub_pd (kz, sh);
    const __m128d r = _mm_sub_pd (z, k);

    const __m128i kBits = _mm_castpd_si128 (kz);
    const int i0 = _mm_cvtsi128_si32 (kBits) & 63;
    const int i1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (kBits, 0xee)) & 63;
    const __m128i t = _mm_set_epi64x (static_cast<long long> (table[i1]), static_cast<long long> (table[i0]));
    const __m128d s = _mm_castsi128_pd (_mm_add_epi64 (t, _mm_slli_epi64 (kBits, 46)));

    const __m128d r2 = _mm_mul_pd (r, r);
    const __m128d one = _mm_set1_pd (1.0);
    const __m128d a = _mm_add_pd (one, _mm_mul_pd (_mm_set1_pd (c1), r));
    const __m128d b = _mm_add_pd (_mm_set1_pd (c2), _mm_mul_pd (_mm_set1_pd (c3), r));
    const __m128d c = _mm_add_pd (_mm_set1_pd (c4), _mm_mul_pd (_mm_set1_pd (c5), r));
    const __m128d p = _mm_add_pd (a, _mm_mul_pd (r2, _mm_add_pd (b, _mm_mul_pd (r2, c))));
    return _mm_mul_pd (s, p);
}
} // namespace detail

namespace detail
{
// needsLibrary for four lanes of x with their doubles in yLow (lanes 0, 1)
// and yHigh (lanes 2, 3): a bit per lane.
inline int hardLanes (__m128 x, __m128d yLow, __m128d yHigh)
{
    const __m128i lowWords = _mm_unpacklo_epi64 (_mm_shuffle_epi32 (_mm_castpd_si128 (yLow), 0x08),
                                                 _mm_shuffle_epi32 (_mm_castpd_si128 (yHigh), 0x08));
    const __m128i fromMidpoint =
        _mm_sub_epi32 (_mm_and_si128 (lowWords, _mm_set1_epi32 (0x1fffffff)), _mm_set1_epi32 (midpointBits));
    const __m128i nearOne = _mm_and_si128 (_mm_cmpgt_epi32 (fromMidpoint, _mm_set1_epi32 (-nearMidpoint)),
                                           _mm_cmplt_epi32 (fromMidpoint, _mm_set1_epi32 (nearMidpoint)));
    const __m128 subnormal =
        _mm_and_ps (_mm_cmplt_ps (x, _mm_set1_ps (subnormalHigh)), _mm_cmpge_ps (x, _mm_set1_ps (subnormalLow)));
    return _mm_movemask_ps (_mm_or_ps (_mm_or_ps (_mm_castsi128_ps (nearOne), subnormal), _mm_cmpunord_ps (x, x)));
}

// The lanes flagged in hard from the library.
inline __m128 fromLibrary (__m128 x, __m128 result, int hard)
{
    alignas (16) float in[4], out[4];
    _mm_store_ps (in, x);
    _mm_store_ps (out, result);

    for (int i = 0; i < 4; ++i)
        if ((hard & (1 << i)) != 0)
            out[i] = std::exp (in[i]);

    return _mm_load_ps (out);
}

inline __m128 clamp (__m128 x)
{
    // minps/maxps return their second operand when one is NaN.
    return _mm_max_ps (_mm_set1_ps (lowest), _mm_min_ps (_mm_set1_ps (highest), x));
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
    const __m128 clamped = detail::clamp (x);
    const __m128d yLow = detail::expPair (_mm_cvtps_pd (clamped));
    const __m128d yHigh = detail::expPair (_mm_cvtps_pd (_mm_movehl_ps (clamped, clamped)));
    const __m128 result = _mm_movelh_ps (_mm_cvtpd_ps (yLow), _mm_cvtpd_ps (yHigh));
    const int hard = detail::hardLanes (x, yLow, yHigh);
    return hard == 0 ? result : detail::fromLibrary (x, result, hard);
}

namespace detail
{
// fastExp2 over its kernel in double: expPair, or expPairFma (which inlines
// only where this lands in code built for AVX2 and FMA: fastExp2Fma).
template <__m128d (*inDouble) (__m128d)>
inline __m128 exp2Over (__m128 x)
{
    const __m128d y = inDouble (_mm_cvtps_pd (x));

    if (((hardLanes (x, y, y) | outsideLanes (x)) & 3) == 0)
        return _mm_cvtpd_ps (y);

    const __m128d clamped = inDouble (_mm_cvtps_pd (clamp (x)));
    const int hard = hardLanes (x, clamped, clamped) & 3;
    const __m128 result = _mm_cvtpd_ps (clamped);
    return hard == 0 ? result : fromLibrary (x, result, hard);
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
    return detail::exp2Over<detail::expPair> (x);
}
#endif

#if defined(ANVELORA_FAST_EXP_AVX2)
// Eight values with AVX2, where the processor has it (hasAvx2): the same
// double operations as expPair, four lanes at a time, so the same floats.
inline const bool hasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();

namespace detail
{
[[gnu::target ("avx2")]] inline __m256d expQuad (__m256d x)
{
    const __m256d sh = _mm256_set1_pd (shift);
    const __m256d z = _mm256_mul_pd (x, _mm256_set1_pd (invLn2N));
    const __m256d kz = _mm256_add_pd (z, sh);
    const __m256d k = _mm256_sub_pd (kz, sh);
    const __m256d r = _mm256_sub_pd (z, k);

    const __m256i kBits = _mm256_castpd_si256 (kz);
    const __m256i t = _mm256_i64gather_epi64 (reinterpret_cast<const long long*> (table),
                                              _mm256_and_si256 (kBits, _mm256_set1_epi64x (63)), 8);
    const __m256d s = _mm256_castsi256_pd (_mm256_add_epi64 (t, _mm256_slli_epi64 (kBits, 46)));

    const __m256d r2 = _mm256_mul_pd (r, r);
    const __m256d a = _mm256_add_pd (_mm256_set1_pd (1.0), _mm256_mul_pd (_mm256_set1_pd (c1), r));
    const __m256d b = _mm256_add_pd (_mm256_set1_pd (c2), _mm256_mul_pd (_mm256_set1_pd (c3), r));
    const __m256d c = _mm256_add_pd (_mm256_set1_pd (c4), _mm256_mul_pd (_mm256_set1_pd (c5), r));
    const __m256d p = _mm256_add_pd (a, _mm256_mul_pd (r2, _mm256_add_pd (b, _mm256_mul_pd (r2, c))));
    return _mm256_mul_pd (s, p);
}

// The low words of four doubles.
[[gnu::target ("avx2")]] inline __m128i lowWords (__m256d y)
{
    return _mm256_castsi256_si128 (
        _mm256_permutevar8x32_epi32 (_mm256_castpd_si256 (y), _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6)));
}
} // namespace detail

[[gnu::target ("avx2")]] inline __m256 fastExp8 (__m256 x)
{
    const __m256 clamped = _mm256_max_ps (_mm256_set1_ps (lowest), _mm256_min_ps (_mm256_set1_ps (highest), x));
    const __m256d yLow = detail::expQuad (_mm256_cvtps_pd (_mm256_castps256_ps128 (clamped)));
    const __m256d yHigh = detail::expQuad (_mm256_cvtps_pd (_mm256_extractf128_ps (clamped, 1)));
    __m256 result = _mm256_set_m128 (_mm256_cvtpd_ps (yHigh), _mm256_cvtpd_ps (yLow));

    const __m256i words = _mm256_set_m128i (detail::lowWords (yHigh), detail::lowWords (yLow));
    const __m256i fromMidpoint =
        _mm256_sub_epi32 (_mm256_and_si256 (words, _mm256_set1_epi32 (0x1fffffff)), _mm256_set1_epi32 (midpointBits));
    const __m256i nearOne = _mm256_and_si256 (_mm256_cmpgt_epi32 (fromMidpoint, _mm256_set1_epi32 (-nearMidpoint)),
                                              _mm256_cmpgt_epi32 (_mm256_set1_epi32 (nearMidpoint), fromMidpoint));
    const __m256 subnormal = _mm256_and_ps (_mm256_cmp_ps (x, _mm256_set1_ps (subnormalHigh), _CMP_LT_OQ),
                                            _mm256_cmp_ps (x, _mm256_set1_ps (subnormalLow), _CMP_GE_OQ));
    const int hard = _mm256_movemask_ps (
        _mm256_or_ps (_mm256_or_ps (_mm256_castsi256_ps (nearOne), subnormal), _mm256_cmp_ps (x, x, _CMP_UNORD_Q)));

    if (hard != 0)
    {
        alignas (32) float in[8], out[8];
        _mm256_store_ps (in, x);
        _mm256_store_ps (out, result);

        for (int i = 0; i < 8; ++i)
            if ((hard & (1 << i)) != 0)
                out[i] = std::exp (in[i]);

        result = _mm256_load_ps (out);
    }

    return result;
}

// Processors with AVX2 and FMA (both, for one runtime check).
inline const bool hasFma = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
}();

namespace detail
{
// expPair with a shorter chain of latencies, for the feedback recursion,
// where each exponential waits for the one before: k by a rounding
// instruction (the same whole number as through the rounding constant, so
// the same r), the polynomial in fused multiply-adds. Those round once
// where expPair rounds twice, so the double may differ from expPair's in its
// last bits; it stays within the same bound of e^x, which is all the
// midpoint test needs, so the floats are the library's all the same.
[[gnu::target ("avx2,fma")]] inline __m128d expPairFma (__m128d x)
{
    const __m128d z = _mm_mul_pd (x, _mm_set1_pd (invLn2N));
    const __m128d kz = _mm_add_pd (z, _mm_set1_pd (shift));
    const __m128d r = _mm_sub_pd (z, _mm_round_pd (z, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));

    const __m128i kBits = _mm_castpd_si128 (kz);
    const int i0 = _mm_cvtsi128_si32 (kBits) & 63;
    const int i1 = _mm_extract_epi32 (kBits, 2) & 63;
    const __m128i t = _mm_set_epi64x (static_cast<long long> (table[i1]), static_cast<long long> (table[i0]));
    const __m128d s = _mm_castsi128_pd (_mm_add_epi64 (t, _mm_slli_epi64 (kBits, 46)));

    const __m128d r2 = _mm_mul_pd (r, r);
    const __m128d a = _mm_fmadd_pd (_mm_set1_pd (c1), r, _mm_set1_pd (1.0));
    const __m128d b = _mm_fmadd_pd (_mm_set1_pd (c3), r, _mm_set1_pd (c2));
    const __m128d c = _mm_fmadd_pd (_mm_set1_pd (c5), r, _mm_set1_pd (c4));
    const __m128d p = _mm_fmadd_pd (r2, _mm_fmadd_pd (r2, c, b), a);
    return _mm_mul_pd (s, p);
}
} // namespace detail

// fastExp2 through expPairFma (only where hasFma): the same floats.
[[gnu::target ("avx2,fma"), gnu::flatten]] inline __m128 fastExp2Fma (__m128 x)
{
    return detail::exp2Over<detail::expPairFma> (x);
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
