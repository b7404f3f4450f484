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
//
// Lane::Eight, eight lanes of AVX2, exists only where FastExp has its AVX2
// forms: its operations are built for AVX2, so a step runs on it only inlined
// into a function built for AVX2 ([[gnu::target ("avx2"), gnu::flatten]]),
// called where FastExp::hasAvx2.
//
// Everything but the exponential, which FastExp's kernel is written over;
// Lanes.h adds the lanes' exp.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__x86_64__)
#define ANVELORA_FAST_EXP_AVX2 1
#include <immintrin.h>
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

// value within [lower, upper]; NaN stays NaN.
inline float clamp (float lower, float upper, float value)
{
    return value < lower ? lower : (upper < value ? upper : value);
}

// select where the mask is hardly ever set: a branch.
inline float selectRarely (bool mask, float ifSet, float otherwise)
{
    return mask ? ifSet : otherwise;
}

// select of two values worked out only where they are taken: on One a
// branch that never works out the other (as the plain ternary compiles),
// on the lanes both and a select.
template <typename Mask, typename IfSet, typename Otherwise>
auto choose (Mask mask, IfSet&& ifSet, Otherwise&& otherwise)
{
    if constexpr (std::is_same_v<Mask, bool>)
        return mask ? ifSet() : otherwise();
    else
        return select (mask, ifSet(), otherwise());
}

inline float abs (float x)
{
    return std::fabs (x);
}

inline double abs (double x)
{
    return std::fabs (x);
}

inline float floor (float x)
{
    return std::floor (x);
}

// The C library's powf (a, p), without the call where it gives a itself:
// p == 1 and a +0 or normal (told apart by the bits: with denormals off a
// subnormal compares equal to 0). powCall gives the same floats without the
// test, cheaper where p is hardly ever 1.
inline float pow (float a, float p)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &a, sizeof (bits));
    const bool plain = p == 1.0f && (bits == 0u || (bits >= 0x00800000u && bits < 0x7f800000u));
    return plain ? a : std::pow (a, p);
}

// The C library's powf (a, p), called in every lane: for curves where p is
// hardly ever 1, which need not pay for pow's test.
inline float powCall (float a, float p)
{
    return std::pow (a, p);
}

// |x| as m 2^exponent, m in [0.5, 1): frexp's. For normal numbers a matter
// of the bits; zero, subnormals, infinities and NaN take the library call.
inline float frexp (float x, float& exponent)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &x, sizeof (bits));
    bits &= 0x7fffffffu;

    if (bits >= 0x00800000u && bits < 0x7f800000u)
    {
        exponent = static_cast<float> (static_cast<int> (bits >> 23) - 126);
        const std::uint32_t mantissa = (bits & 0x007fffffu) | 0x3f000000u;
        float m = 0.0f;
        std::memcpy (&m, &mantissa, sizeof (m));
        return m;
    }

    int e = 0;
    const float m = std::frexp (std::fabs (x), &e);
    exponent = static_cast<float> (e);
    return m;
}

// A sample of each channel into the lanes, lane c from channels[c][i], and
// back: One takes channels[0], Two channels[0] and [1].
template <typename L>
L fromChannels (const float* const* channels, int i);

template <>
inline float fromChannels<float> (const float* const* channels, int i)
{
    return channels[0][i];
}

inline void toChannels (float x, float* const* channels, int i)
{
    channels[0][i] = x;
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

// FastExp's table read: per lane the double with the bits table[b & 63] +
// (b << 46), b the bits of k (its entry and k's exponent bits).
inline double readTable (const std::uint64_t* table, double k)
{
    std::uint64_t bits = 0;
    std::memcpy (&bits, &k, sizeof (bits));
    const std::uint64_t sBits = table[bits & 63u] + (bits << 46);
    double s = 0.0;
    std::memcpy (&s, &sBits, sizeof (s));
    return s;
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
    // Two channels' values (Two only): as pair.
    template <int m = n, std::enable_if_t<m == 2, int> = 0>
    Sse (float left, float right)
        : v (_mm_setr_ps (left, right, left, right))
    {
    }
    // Four values, lane by lane (Four only).
    template <int m = n, std::enable_if_t<m == 4, int> = 0>
    Sse (float a, float b, float c, float d)
        : v (_mm_setr_ps (a, b, c, d))
    {
    }
    operator __m128() const { return v; }

    friend Sse operator+ (Sse a, Sse b) { return _mm_add_ps (a.v, b.v); }
    friend Sse operator- (Sse a, Sse b) { return _mm_sub_ps (a.v, b.v); }
    friend Sse operator* (Sse a, Sse b) { return _mm_mul_ps (a.v, b.v); }
    friend Sse operator/ (Sse a, Sse b) { return _mm_div_ps (a.v, b.v); }
    friend Sse operator- (Sse a) { return _mm_xor_ps (_mm_set1_ps (-0.0f), a.v); }
    // A mask: every bit set in the lanes where the comparison holds.
    friend Sse operator<(Sse a, Sse b) { return _mm_cmplt_ps (a.v, b.v); }
    friend Sse operator== (Sse a, Sse b) { return _mm_cmpeq_ps (a.v, b.v); }
    friend Sse operator>= (Sse a, Sse b) { return _mm_cmpge_ps (a.v, b.v); }
    // Of two masks: set where either is.
    friend Sse operator| (Sse a, Sse b) { return _mm_or_ps (a.v, b.v); }
};

// Steps call these qualified (Lane::sqrt), whatever their lane type.
template <int n>
inline Sse<n> sqrt (Sse<n> x)
{
    return _mm_sqrt_ps (x.v);
}

// minps and maxps return their second operand when one is NaN: NaN stays NaN.
template <int n>
inline Sse<n> clamp (float lower, float upper, Sse<n> value)
{
    return _mm_min_ps (_mm_set1_ps (upper), _mm_max_ps (_mm_set1_ps (lower), value.v));
}

template <int n>
inline Sse<n> select (Sse<n> mask, Sse<n> ifSet, Sse<n> otherwise)
{
    return _mm_or_ps (_mm_and_ps (mask.v, ifSet.v), _mm_andnot_ps (mask.v, otherwise.v));
}

// select where the mask is hardly ever set. On a Two a test of lanes 0 and
// 1 keeps the select off the path to the next step; a Four (whole blocks of
// samples, nothing waiting) takes the select.
template <int n>
inline Sse<n> selectRarely (Sse<n> mask, Sse<n> ifSet, Sse<n> otherwise)
{
    if constexpr (n == 2)
        return (_mm_movemask_ps (mask.v) & 3) == 0 ? otherwise : select (mask, ifSet, otherwise);
    else
        return select (mask, ifSet, otherwise);
}

using Two = Sse<2>;
using Four = Sse<4>;

template <int n>
inline Sse<n> abs (Sse<n> x)
{
    return _mm_and_ps (x.v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
}

// floor without SSE4.1, as the compiler inlines floorf: the truncation, less
// one where it went up, with x's sign (floor (-0) is -0, and with denormals
// off a negative subnormal gives -0 as in the scalar form). From 2^23 on, and
// for infinities and NaN, x itself.
template <int n>
inline Sse<n> floor (Sse<n> x)
{
    const __m128 sign = _mm_set1_ps (-0.0f);
    const __m128 truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x.v));
    const __m128 wentUp = _mm_cmplt_ps (x.v, truncated);
    const __m128 down =
        _mm_or_ps (_mm_sub_ps (truncated, _mm_and_ps (wentUp, _mm_set1_ps (1.0f))), _mm_and_ps (sign, x.v));
    const __m128 small = _mm_cmplt_ps (_mm_andnot_ps (sign, x.v), _mm_set1_ps (8388608.0f));
    return _mm_or_ps (_mm_and_ps (small, down), _mm_andnot_ps (small, x.v));
}

// pow lane by lane: the call only in the lanes that need it.
inline Four pow (Four a, Four p)
{
    const __m128i bits = _mm_castps_si128 (a.v);
    const __m128i zeroOrNormal = _mm_or_si128 (_mm_cmpeq_epi32 (bits, _mm_setzero_si128()),
                                               _mm_and_si128 (_mm_cmpgt_epi32 (bits, _mm_set1_epi32 (0x007fffff)),
                                                              _mm_cmplt_epi32 (bits, _mm_set1_epi32 (0x7f800000))));
    const int plain =
        _mm_movemask_ps (_mm_and_ps (_mm_cmpeq_ps (p.v, _mm_set1_ps (1.0f)), _mm_castsi128_ps (zeroOrNormal)));

    if (plain == 0xf)
        return a;

    alignas (16) float level[4], exponent[4];
    _mm_store_ps (level, a.v);
    _mm_store_ps (exponent, p.v);

    for (int j = 0; j < 4; ++j)
        if ((plain & (1 << j)) == 0)
            level[j] = std::pow (level[j], exponent[j]);

    return _mm_load_ps (level);
}

// powCall lane by lane.
inline Four powCall (Four a, Four p)
{
    alignas (16) float level[4], exponent[4];
    _mm_store_ps (level, a.v);
    _mm_store_ps (exponent, p.v);

    for (int j = 0; j < 4; ++j)
        level[j] = std::pow (level[j], exponent[j]);

    return _mm_load_ps (level);
}

// frexp lane by lane: the bits where all four are normal, else the call in
// the lanes that are not.
inline Four frexp (Four x, Four& exponent)
{
    const __m128i bits = _mm_and_si128 (_mm_castps_si128 (x.v), _mm_set1_epi32 (0x7fffffff));
    const __m128i normal = _mm_and_si128 (_mm_cmpgt_epi32 (bits, _mm_set1_epi32 (0x007fffff)),
                                          _mm_cmplt_epi32 (bits, _mm_set1_epi32 (0x7f800000)));
    exponent = _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (126)));
    __m128 m = _mm_castsi128_ps (
        _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)), _mm_set1_epi32 (0x3f000000)));
    const int mask = _mm_movemask_ps (_mm_castsi128_ps (normal));

    if (mask != 0xf)
    {
        alignas (16) float in[4], mantissas[4], exponents[4];
        _mm_store_ps (in, x.v);
        _mm_store_ps (mantissas, m);
        _mm_store_ps (exponents, exponent.v);

        for (int j = 0; j < 4; ++j)
            if ((mask & (1 << j)) == 0)
                mantissas[j] = frexp (in[j], exponents[j]);

        m = _mm_load_ps (mantissas);
        exponent = _mm_load_ps (exponents);
    }

    return m;
}

// Lanes 0 and 1 of a Two in double precision.
struct TwoDoubles
{
    __m128d v;

    TwoDoubles() = default;
    TwoDoubles (__m128d x)
        : v (x)
    {
    }
    TwoDoubles (double left, double right)
        : v (_mm_setr_pd (left, right))
    {
    }
    explicit TwoDoubles (double x)
        : v (_mm_set1_pd (x))
    {
    }

    friend TwoDoubles operator+ (TwoDoubles a, TwoDoubles b) { return _mm_add_pd (a.v, b.v); }
    friend TwoDoubles operator- (TwoDoubles a, TwoDoubles b) { return _mm_sub_pd (a.v, b.v); }
    friend TwoDoubles operator* (TwoDoubles a, TwoDoubles b) { return _mm_mul_pd (a.v, b.v); }
};

inline TwoDoubles abs (TwoDoubles x)
{
    return _mm_andnot_pd (_mm_set1_pd (-0.0), x.v);
}

inline TwoDoubles widen (Two x)
{
    return _mm_cvtps_pd (x.v);
}

// Lanes 2 and 3 become 0.
inline Two narrow (TwoDoubles x)
{
    return _mm_cvtpd_ps (x.v);
}

inline TwoDoubles readTable (const std::uint64_t* table, TwoDoubles k)
{
    const __m128i bits = _mm_castpd_si128 (k.v);
    const int i0 = _mm_cvtsi128_si32 (bits) & 63;
    const int i1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (bits, 0xee)) & 63;
    const __m128i t = _mm_set_epi64x (static_cast<long long> (table[i1]), static_cast<long long> (table[i0]));
    return _mm_castsi128_pd (_mm_add_epi64 (t, _mm_slli_epi64 (bits, 46)));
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

// powCall on lanes 0 and 1, kept in registers: a result put together in
// memory from two floats would be read back whole before its stores land.
inline Two powCall (Two a, Two p)
{
    return pair (std::pow (lane0 (a), lane0 (p)), std::pow (lane1 (a), lane1 (p)));
}

inline double lane0 (TwoDoubles x)
{
    return _mm_cvtsd_f64 (x.v);
}

inline double lane1 (TwoDoubles x)
{
    return _mm_cvtsd_f64 (_mm_unpackhi_pd (x.v, x.v));
}

template <>
inline Two fromChannels<Two> (const float* const* channels, int i)
{
    return pair (channels[0][i], channels[1][i]);
}

inline void toChannels (Two x, float* const* channels, int i)
{
    channels[0][i] = lane0 (x);
    channels[1][i] = lane1 (x);
}

// A Four's lanes in double precision: lanes 0 and 1, and 2 and 3.
struct FourDoubles
{
    __m128d low, high;

    FourDoubles() = default;
    FourDoubles (__m128d l, __m128d h)
        : low (l),
          high (h)
    {
    }
    explicit FourDoubles (double x)
        : low (_mm_set1_pd (x)),
          high (low)
    {
    }

    friend FourDoubles operator+ (FourDoubles a, FourDoubles b)
    {
        return { _mm_add_pd (a.low, b.low), _mm_add_pd (a.high, b.high) };
    }
    friend FourDoubles operator- (FourDoubles a, FourDoubles b)
    {
        return { _mm_sub_pd (a.low, b.low), _mm_sub_pd (a.high, b.high) };
    }
    friend FourDoubles operator* (FourDoubles a, FourDoubles b)
    {
        return { _mm_mul_pd (a.low, b.low), _mm_mul_pd (a.high, b.high) };
    }
};

inline FourDoubles abs (FourDoubles x)
{
    const __m128d sign = _mm_set1_pd (-0.0);
    return { _mm_andnot_pd (sign, x.low), _mm_andnot_pd (sign, x.high) };
}

inline FourDoubles widen (Four x)
{
    return { _mm_cvtps_pd (x.v), _mm_cvtps_pd (_mm_movehl_ps (x.v, x.v)) };
}

inline Four narrow (FourDoubles x)
{
    return _mm_movelh_ps (_mm_cvtpd_ps (x.low), _mm_cvtpd_ps (x.high));
}
#endif

#if defined(ANVELORA_FAST_EXP_AVX2)
// FastExp's FMA steps: a * b + c rounded once, and the nearest whole number
// (ties to even).
[[gnu::target ("avx2,fma")]] inline TwoDoubles fusedMulAdd (TwoDoubles a, TwoDoubles b, TwoDoubles c)
{
    return _mm_fmadd_pd (a.v, b.v, c.v);
}

[[gnu::target ("avx2,fma")]] inline TwoDoubles roundToWhole (TwoDoubles x)
{
    return _mm_round_pd (x.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

// Templates without a target of their own that are instantiated on Eight or
// FourDoublesAvx2 must be always_inline: an out-of-line copy built without
// AVX takes their registers the wrong way.
//
// Eight lanes of an AVX2 register; the two-value constructor fills lanes 0
// to 3 with the first, 4 to 7 with the second (two samples' settings).
struct Eight
{
    __m256 v;

    Eight() = default;
    [[gnu::target ("avx2")]] Eight (__m256 x)
        : v (x)
    {
    }
    [[gnu::target ("avx2")]] explicit Eight (float x)
        : v (_mm256_set1_ps (x))
    {
    }
    [[gnu::target ("avx2")]] Eight (float low, float high)
        : v (_mm256_set_m128 (_mm_set1_ps (high), _mm_set1_ps (low)))
    {
    }
    [[gnu::target ("avx2")]] operator __m256() const { return v; }
};

[[gnu::target ("avx2")]] inline Eight operator+ (Eight a, Eight b)
{
    return _mm256_add_ps (a.v, b.v);
}

[[gnu::target ("avx2")]] inline Eight operator- (Eight a, Eight b)
{
    return _mm256_sub_ps (a.v, b.v);
}

[[gnu::target ("avx2")]] inline Eight operator* (Eight a, Eight b)
{
    return _mm256_mul_ps (a.v, b.v);
}

[[gnu::target ("avx2")]] inline Eight operator/ (Eight a, Eight b)
{
    return _mm256_div_ps (a.v, b.v);
}

[[gnu::target ("avx2")]] inline Eight operator== (Eight a, Eight b)
{
    return _mm256_cmp_ps (a.v, b.v, _CMP_EQ_OQ);
}

[[gnu::target ("avx2")]] inline Eight operator| (Eight a, Eight b)
{
    return _mm256_or_ps (a.v, b.v);
}

// minps and maxps return their second operand when one is NaN: NaN stays NaN.
[[gnu::target ("avx2")]] inline Eight clamp (float lower, float upper, Eight value)
{
    return _mm256_min_ps (_mm256_set1_ps (upper), _mm256_max_ps (_mm256_set1_ps (lower), value.v));
}

[[gnu::target ("avx2")]] inline Eight select (Eight mask, Eight ifSet, Eight otherwise)
{
    return _mm256_blendv_ps (otherwise.v, ifSet.v, mask.v);
}

[[gnu::target ("avx2")]] inline Eight selectRarely (Eight mask, Eight ifSet, Eight otherwise)
{
    return select (mask, ifSet, otherwise);
}

// An Eight's lanes in double precision: lanes 0 to 3, and 4 to 7.
struct EightDoubles
{
    __m256d low, high;

    EightDoubles() = default;
    [[gnu::target ("avx2")]] EightDoubles (__m256d l, __m256d h)
        : low (l),
          high (h)
    {
    }
    [[gnu::target ("avx2")]] EightDoubles (double l, double h)
        : low (_mm256_set1_pd (l)),
          high (_mm256_set1_pd (h))
    {
    }
};

[[gnu::target ("avx2")]] inline EightDoubles operator* (EightDoubles a, EightDoubles b)
{
    return { _mm256_mul_pd (a.low, b.low), _mm256_mul_pd (a.high, b.high) };
}

// Four doubles in one AVX2 register: each half of an EightDoubles, for the
// operations that run one register at a time (FastExp's kernel, which is
// therefore always_inline, as Eight's steps are).
struct FourDoublesAvx2
{
    __m256d v;

    FourDoublesAvx2() = default;
    [[gnu::target ("avx2")]] FourDoublesAvx2 (__m256d x)
        : v (x)
    {
    }
    [[gnu::target ("avx2")]] explicit FourDoublesAvx2 (double x)
        : v (_mm256_set1_pd (x))
    {
    }
};

[[gnu::target ("avx2")]] inline FourDoublesAvx2 operator+ (FourDoublesAvx2 a, FourDoublesAvx2 b)
{
    return _mm256_add_pd (a.v, b.v);
}

[[gnu::target ("avx2")]] inline FourDoublesAvx2 operator- (FourDoublesAvx2 a, FourDoublesAvx2 b)
{
    return _mm256_sub_pd (a.v, b.v);
}

[[gnu::target ("avx2")]] inline FourDoublesAvx2 operator* (FourDoublesAvx2 a, FourDoublesAvx2 b)
{
    return _mm256_mul_pd (a.v, b.v);
}

// The four entries by a gather.
[[gnu::target ("avx2")]] inline FourDoublesAvx2 readTable (const std::uint64_t* table, FourDoublesAvx2 k)
{
    const __m256i bits = _mm256_castpd_si256 (k.v);
    const __m256i t = _mm256_i64gather_epi64 (reinterpret_cast<const long long*> (table),
                                              _mm256_and_si256 (bits, _mm256_set1_epi64x (63)), 8);
    return _mm256_castsi256_pd (_mm256_add_epi64 (t, _mm256_slli_epi64 (bits, 46)));
}

[[gnu::target ("avx2")]] inline EightDoubles widen (Eight x)
{
    return { _mm256_cvtps_pd (_mm256_castps256_ps128 (x.v)), _mm256_cvtps_pd (_mm256_extractf128_ps (x.v, 1)) };
}

[[gnu::target ("avx2")]] inline Eight narrow (EightDoubles x)
{
    return _mm256_set_m128 (_mm256_cvtpd_ps (x.high), _mm256_cvtpd_ps (x.low));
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
#if defined(ANVELORA_FAST_EXP_AVX2)
                        || std::is_same_v<L, Eight>
#endif
    ;
} // namespace Lane
