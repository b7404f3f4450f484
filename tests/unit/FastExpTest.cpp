// The tube curve's exponential against the library's expf: the same floats,
// bit for bit, over every argument whose e^x is neither 0 nor infinite in
// float (and the one-, two-, four- and eight-value forms and the two-value
// form with FMA alike). Where the C library is not
// glibc, within 1 ulp. ANVELORA_EXP_STRIDE=1 checks every float of the range
// (slow).

#include "FastExp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace
{
// Reinterprets a raw bit pattern as a float; memcpy does this without breaking strict aliasing, so
// the sweep can walk floats in bit order and the NaN group can build a NaN with a chosen payload.
float fromBits (std::uint32_t bits)
{
    float x = 0.0f;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

// Distance in representable floats; both finite or both the same infinity.
std::int64_t ulpDistance (float a, float b)
{
    // Maps a float's bits onto a signed line where adjacent floats differ by 1: positive floats
    // keep their bits, and a negative one with bits i becomes INT32_MIN - i. So -0.0 maps to 0
    // like +0.0, and -denorm_min (bits INT32_MIN + 1) maps to -1, which puts it 2 away from
    // +denorm_min; 64-bit arithmetic keeps the subtraction from overflowing.
    auto ordered = [] (float x)
    {
        std::int32_t i = 0;
        std::memcpy (&i, &x, sizeof (i));
        return i < 0 ? static_cast<std::int64_t> (std::numeric_limits<std::int32_t>::min()) - i
                     : static_cast<std::int64_t> (i);
    };
    const auto d = ordered (a) - ordered (b);
    return d < 0 ? -d : d;
}

// Reads the sweep stride from the environment; a missing, unparsable, zero or negative value falls
// back to 61.
std::uint32_t strideFromEnvironment()
{
    if (const char* s = std::getenv ("ANVELORA_EXP_STRIDE"))
        if (const long v = std::strtol (s, nullptr, 10); v > 0)
            return static_cast<std::uint32_t> (v);

    return 61;
}

#if defined(ANVELORA_FAST_EXP_AVX2)
// Four arguments twice through the eight-value form.
[[gnu::target ("avx2")]] void eightWide (const float* in, float* out)
{
    // The same four arguments fill both 128-bit halves, so the caller can check each half of the
    // result against the four-value form.
    const __m128 x = _mm_loadu_ps (in);
    _mm256_storeu_ps (out, FastExp::fastExp8 (_mm256_set_m128 (x, x)));
}

// Eight arguments through the eight-value form.
[[gnu::target ("avx2")]] void eightAtOnce (const float* in, float* out)
{
    _mm256_storeu_ps (out, FastExp::fastExp8 (_mm256_loadu_ps (in)));
}

// The eight-value form's kernel in double, in lane 3 of four.
[[gnu::target ("avx2"), gnu::flatten]] double inDoubleAvx2 (double x)
{
    // Lanes 0 to 2 hold a filler of 0.5; the permute moves lane 3 to lane 0, where
    // _mm256_cvtsd_f64 reads it.
    const __m256d y = FastExp::inDouble (Lane::FourDoublesAvx2 (_mm256_setr_pd (0.5, 0.5, 0.5, x))).v;
    return _mm256_cvtsd_f64 (_mm256_permute4x64_pd (y, 3));
}

// Four arguments two at a time through the FMA form.
[[gnu::target ("avx2,fma")]] void twoWithFma (const float* in, float* out)
{
    // _mm_movehl_ps moves the upper two floats into the low half, and _mm_storel_pi writes only
    // the low two, so each call covers one pair.
    const __m128 x = _mm_loadu_ps (in);
    _mm_storel_pi (reinterpret_cast<__m64*> (out), FastExp::fastExp2Fma (x));
    _mm_storel_pi (reinterpret_cast<__m64*> (out + 2), FastExp::fastExp2Fma (_mm_movehl_ps (x, x)));
}
#endif

// Totals over a sweep: how many arguments were checked, how many differ from the library's expf,
// how often the library's value differs from double exp rounded to float, and the largest ulp
// distance seen.
struct Sweep
{
    std::uint64_t checked = 0, differFromLibrary = 0, libraryNotCorrectlyRounded = 0, worstUlp = 0;
};

// glibc's expf is within 0.502 ulp; FastExp hands it every case where that
// could round differently from FastExp's own value.
#if defined(__GLIBC__)
constexpr bool sameAsLibrary = true;
#else
// Without glibc, the tolerance in the sweep loosens from 0 ulp to 1 ulp.
constexpr bool sameAsLibrary = false;
#endif

// Every stride-th float of [-limit, limit]: both signs, from the smallest
// magnitudes up. Four values at a time through both forms.
Sweep sweep (std::uint32_t stride)
{
    Sweep result;
    // Just past where e^x stops being finite (88.72283 is the last finite argument in the edge
    // test) and where it rounds to 0 (below about -103.97).
    const float positiveLimit = 89.0f, negativeLimit = 104.0f;

    for (const std::uint32_t sign : { 0u, 0x80000000u })
    {
        // Bits are counted upward from the signed zero, so a larger magnitude means a larger bit
        // count for either sign; with the default stride of 61, about 18 million arguments are
        // checked per sign.
        const float limit = sign != 0 ? negativeLimit : positiveLimit;
        std::uint32_t limitBits = 0;
        std::memcpy (&limitBits, &limit, sizeof (limitBits));

        // Arguments gather here four at a time. After a partial final batch, the upper lanes still
        // hold the previous batch's arguments; they are computed but never compared.
        float in[4] {}, out[4] {};
        int filled = 0;

        auto check = [&] (int n)
        {
            // fastExp4 is the reference for every vector form; later the one-value form and the
            // library are compared against its output.
            FastExp::fastExp4 (in, out);
#if defined(__SSE2__)
            float two[4] {};
            _mm_storel_pi (reinterpret_cast<__m64*> (two), FastExp::fastExp2 (_mm_loadu_ps (in)));
            _mm_storel_pi (reinterpret_cast<__m64*> (two + 2),
                           FastExp::fastExp2 (_mm_movehl_ps (_mm_loadu_ps (in), _mm_loadu_ps (in))));
            // Only the first n results are compared, so the stale lanes of a partial batch never
            // count.
            ASSERT_EQ (std::memcmp (two, out, sizeof (float) * static_cast<std::size_t> (n)), 0) << "x = " << in[0];
#endif
#if defined(ANVELORA_FAST_EXP_AVX2)
            // The AVX2 and FMA forms run only where the CPU reports support, even when compiled
            // in.
            if (FastExp::hasAvx2)
            {
                float eight[8] {};
                eightWide (in, eight);
                ASSERT_EQ (std::memcmp (eight, out, sizeof (float) * static_cast<std::size_t> (n)), 0)
                    << "x = " << in[0];
                ASSERT_EQ (std::memcmp (eight + 4, out, sizeof (float) * static_cast<std::size_t> (n)), 0)
                    << "x = " << in[0];
            }

            if (FastExp::hasFma)
            {
                float withFma[4] {};
                twoWithFma (in, withFma);
                ASSERT_EQ (std::memcmp (withFma, out, sizeof (float) * static_cast<std::size_t> (n)), 0)
                    << "x = " << in[0];
            }
#endif

            for (int i = 0; i < n; ++i)
            {
                const float x = in[i];
                const float library = std::exp (x);
                // Double exp rounded once to float, used to count how often the library's expf is
                // not this value.
                const float correct = static_cast<float> (std::exp (static_cast<double> (x)));
                const float one = FastExp::fastExp (x);
                // The one-value form must match the four-value form bit for bit before either is
                // compared with the library.
                ASSERT_EQ (std::memcmp (&one, &out[i], sizeof (one)), 0) << "x = " << x;

                const auto ulp = static_cast<std::uint64_t> (ulpDistance (one, library));
                ASSERT_LE (ulp, sameAsLibrary ? 0u : 1u) << "x = " << x << ": " << one << " against " << library;
                result.worstUlp = std::max (result.worstUlp, ulp);
                result.differFromLibrary += ulp != 0 ? 1u : 0u;
                result.libraryNotCorrectlyRounded += library != correct ? 1u : 0u;
                ++result.checked;
            }
        };

        // A 64-bit counter, so adding the stride past limitBits ends the loop rather than wrapping
        // around. The limit itself is checked only when the stride divides its bit count.
        for (std::uint64_t bits = 0; bits <= limitBits; bits += stride)
        {
            in[filled++] = fromBits (sign | static_cast<std::uint32_t> (bits));

            if (filled == 4)
            {
                check (4);

                // An ASSERT inside the lambda only returns from the lambda, so the sweep checks
                // for a fatal failure here to stop at the first bad batch.
                if (::testing::Test::HasFatalFailure())
                    return result;

                filled = 0;
            }
        }

        if (filled > 0)
            check (filled);
    }

    return result;
}

class FastExpMode : public ::testing::TestWithParam<bool>
{
};

// With and without flush-to-zero and denormals-are-zero (the chain runs
// with both on).
TEST_P (FastExpMode, GivesTheLibrarysResults)
{
#if defined(__SSE2__)
    // The MXCSR register is saved and restored, so the flush-to-zero run leaves no mode behind for
    // later tests.
    const unsigned int saved = _mm_getcsr();

    // 0x8040 sets the MXCSR's flush-to-zero and denormals-are-zero bits.
    if (GetParam())
        _mm_setcsr (saved | 0x8040u);
#endif

    const auto result = sweep (strideFromEnvironment());

#if defined(__SSE2__)
    _mm_setcsr (saved);
#endif

    // Guards against a stride from the environment so large that the sweep barely checks anything.
    EXPECT_GT (result.checked, 1000000u);
    std::cout << "  " << result.checked << " arguments, " << result.differFromLibrary
              << " differ from the library's expf (by " << result.worstUlp
              << " ulp at most); the library's is not the correctly rounded value for "
              << result.libraryNotCorrectlyRounded << "\n";
}

// Names the two instances by mode, not by their index.
INSTANTIATE_TEST_SUITE_P (FastExp, FastExpMode, ::testing::Values (false, true),
                          [] (const ::testing::TestParamInfo<bool>& mode)
                          { return mode.param ? "FlushToZero" : "Ieee"; });

TEST (FastExp, EdgesAndSaturation)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float x, expected;
    };

    // 88.72283 is the last finite result and 88.7229 already overflows; -104, -150 and beyond give
    // exactly 0; denorm_min gives exactly 1.
    for (const auto& c : { Case { 0.0f, 1.0f }, Case { -0.0f, 1.0f }, Case { 1.0f, std::exp (1.0f) },
                           Case { 88.72283f, std::exp (88.72283f) }, Case { 88.7229f, inf }, Case { 1e30f, inf },
                           Case { inf, inf }, Case { 100.0f, inf }, Case { 100.5f, inf }, Case { -150.0f, 0.0f },
                           Case { -150.5f, 0.0f }, Case { -104.0f, 0.0f }, Case { -1e30f, 0.0f }, Case { -inf, 0.0f },
                           Case { std::numeric_limits<float>::denorm_min(), 1.0f } })
    {
        float in[4] = { c.x, c.x, c.x, c.x }, out[4] {};
        FastExp::fastExp4 (in, out);
        EXPECT_EQ (FastExp::fastExp (c.x), c.expected) << c.x;
        // out[3] checks the last lane, since all four lanes hold the same argument.
        EXPECT_EQ (out[3], c.expected) << c.x;
#if defined(__SSE2__)
        EXPECT_EQ (_mm_cvtss_f32 (FastExp::fastExp2 (_mm_set1_ps (c.x))), c.expected) << c.x;
#endif
#if defined(ANVELORA_FAST_EXP_AVX2)
        if (FastExp::hasFma)
        {
            twoWithFma (in, out);
            EXPECT_EQ (out[1], c.expected) << c.x;
        }
#endif
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaNs sit among ordinary arguments to show that a NaN lane leaves its neighbours' results
    // unchanged.
    float in[4] = { nan, 1.0f, -nan, 2.0f }, out[4] {};
    FastExp::fastExp4 (in, out);
    EXPECT_TRUE (std::isnan (FastExp::fastExp (nan)));
    EXPECT_TRUE (std::isnan (out[0]));
    EXPECT_TRUE (std::isnan (out[2]));
    EXPECT_EQ (out[1], FastExp::fastExp (1.0f));
    EXPECT_EQ (out[3], FastExp::fastExp (2.0f));
#if defined(__SSE2__)
    _mm_storeu_ps (out, FastExp::fastExp2 (_mm_loadu_ps (in)));
    EXPECT_TRUE (std::isnan (out[0]));
    EXPECT_EQ (out[1], FastExp::fastExp (1.0f));
#endif
#if defined(ANVELORA_FAST_EXP_AVX2)
    if (FastExp::hasFma)
    {
        twoWithFma (in, out);
        EXPECT_TRUE (std::isnan (out[0]));
        EXPECT_TRUE (std::isnan (out[2]));
        EXPECT_EQ (out[1], FastExp::fastExp (1.0f));
        EXPECT_EQ (out[3], FastExp::fastExp (2.0f));
    }
#endif
}

// Doubles are compared by their bits, so a sign of zero or a last-bit difference that == would
// hide still fails.
std::uint64_t bitsOf (double x)
{
    std::uint64_t bits = 0;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

// Every form against the one-value form, bit for bit, on the arguments that
// take each path: every table entry and r near both ends, those near a
// midpoint that the library decides, the subnormal and flush-to-zero range,
// the clamps, infinities and NaN; each in every lane, with and without
// flush-to-zero. The forms of the rounded kernel must give the same doubles
// too: a change in one that its rounding to float hides shows there first.
TEST (FastExp, FormsAgreeOnEveryPath)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min(), smallest = std::numeric_limits<float>::min();
    // Each centre together with the float just below it and the one just above.
    auto around = [] (std::vector<float> centres)
    {
        std::vector<float> xs;

        for (const float c : centres)
            for (const float x : { std::nextafter (c, -HUGE_VALF), c, std::nextafter (c, HUGE_VALF) })
                xs.push_back (x);

        return xs;
    };

    std::vector<float> tableEntries;

    // x = (k + (i + r) / 64) ln 2, so each i is a 1/64 step of ln 2 and r = ±0.4999 lies near both
    // ends of the step; for k = 1, i = 0, r = 0, x is ln 2, where e^x is 2.
    for (const int k : { -100, -1, 0, 1, 100 })
        for (int i = 0; i < 64; ++i)
            for (const double r : { 0.0, -0.4999, 0.4999 })
                tableEntries.push_back (static_cast<float> ((k + (i + r) / 64.0) * 0.6931471805599453));

    std::vector<float> nearMidpoint;

    for (const float start : { 1.0f, -1.0f, 40.0f, -60.0f })
    {
        int found = 0;

        // Walks away from zero (start * HUGE_VALF is infinity of start's sign) until eight
        // arguments that needsLibrary hands to the library are found; each comes with its two
        // neighbours, 24 per start.
        for (float x = start; found < 8; x = std::nextafter (x, start * HUGE_VALF))
            if (FastExp::needsLibrary (x, FastExp::expInDouble (x)))
            {
                for (const float y : around ({ x }))
                    nearMidpoint.push_back (y);

                ++found;
            }
    }

    const struct
    {
        std::string what;
        std::vector<float> xs;
    } groups[] = {
        { "table entries", tableEntries },
        { "near a midpoint", nearMidpoint },
        { "subnormal and flush-to-zero range",
          around ({ -87.0f, -87.33654f, -95.0f, -103.27893f, -103.97208f, -104.0f }) },
        { "overflow and the clamps", around ({ 88.72283f, 89.0f, 100.0f, 1e30f, -110.0f, -150.0f, -1e30f }) },
        { "zero, infinities and NaN",
          { 0.0f, -0.0f, tiny, -tiny, smallest, -smallest, inf, -inf, nan, -nan, fromBits (0x7fa00001u) } },
    };

#if defined(__SSE2__)
    const unsigned int saved = _mm_getcsr();
#endif

    for (const bool flushToZero : { false, true })
    {
#if defined(__SSE2__)
        _mm_setcsr (flushToZero ? saved | 0x8040u : saved);
#endif

        for (const auto& group : groups)
            for (const float x : group.xs)
            {
                SCOPED_TRACE (group.what + ", x = " + std::to_string (x) + (flushToZero ? ", flush-to-zero" : ""));
                const float one = FastExp::fastExp (x);

                if (sameAsLibrary)
                {
                    const float library = std::exp (x);
                    EXPECT_EQ (std::memcmp (&one, &library, sizeof (one)), 0) << one << " against " << library;
                }

                // False only for NaN, which skips the check of the double kernel.
                if (x == x)
                {
                    // The vector double forms are fed the clamped argument and must give exactly
                    // the bits of expInDouble (x).
                    const double clamped = std::clamp (x, FastExp::lowest, FastExp::highest);
                    const auto expected = bitsOf (FastExp::expInDouble (x));
                    EXPECT_EQ (bitsOf (_mm_cvtsd_f64 (FastExp::inDouble (Lane::TwoDoubles (clamped)).v)), expected);
                    EXPECT_EQ (bitsOf (_mm_cvtsd_f64 (FastExp::inDouble (Lane::FourDoubles (clamped)).high)), expected);
#if defined(ANVELORA_FAST_EXP_AVX2)
                    if (FastExp::hasAvx2)
                    {
                        EXPECT_EQ (bitsOf (inDoubleAvx2 (clamped)), expected);
                    }
#endif
                }

                // The argument takes each of the eight positions in turn among fixed fillers, so a
                // form that mixes up lanes or handles a position differently fails.
                for (int lane = 0; lane < 8; ++lane)
                {
                    // Two spare floats: the two-value form loads four from in + 6.
                    float in[10] = { 0.25f, -3.0f, 7.5f, 0.25f, -3.0f, 7.5f, 0.25f, -3.0f };
                    in[lane] = x;
                    float expected[8] {};

                    // The one-value form is the reference for every lane.
                    for (int i = 0; i < 8; ++i)
                        expected[i] = FastExp::fastExp (in[i]);

                    auto expectForm = [&] (const char* form, const float* out, int n)
                    {
                        EXPECT_EQ (std::memcmp (out, expected, sizeof (float) * static_cast<std::size_t> (n)), 0)
                            << form << ", lane " << lane;
                    };

                    float out[8] {};
                    FastExp::fastExp4 (in, out);
                    FastExp::fastExp4 (in + 4, out + 4);
                    expectForm ("four", out, 8);

                    // Lengths 8 and 7: the odd length makes the in-place form take its remainder
                    // path, and only the first n outputs are compared.
                    for (const auto instructions :
                         { FastExp::InstructionSet::native(), FastExp::InstructionSet::sse2() })
                        for (const int n : { 8, 7 })
                        {
                            std::copy_n (in, 8, out);
                            FastExp::fastExp (out, n, instructions);
                            expectForm (instructions.avx2() ? "in place, AVX2" : "in place", out, n);
                        }
#if defined(__SSE2__)
                    // Each call loads four floats from in + i and keeps two results, which is why
                    // in has two spare floats at the end.
                    for (int i = 0; i < 8; i += 2)
                        _mm_storel_pi (reinterpret_cast<__m64*> (out + i), FastExp::fastExp2 (_mm_loadu_ps (in + i)));

                    expectForm ("two", out, 8);
#endif
#if defined(ANVELORA_FAST_EXP_AVX2)
                    if (FastExp::hasAvx2)
                    {
                        eightAtOnce (in, out);
                        expectForm ("eight", out, 8);
                    }

                    if (FastExp::hasFma)
                    {
                        twoWithFma (in, out);
                        twoWithFma (in + 4, out + 4);
                        expectForm ("two with FMA", out, 8);
                    }
#endif
                }

                // HasFailure stays set once anything fails, so from then on each group stops after
                // the argument it is on, which keeps the output to a few lines per group instead
                // of thousands.
                if (::testing::Test::HasFailure())
                    break;
            }
    }

#if defined(__SSE2__)
    // Restores the MXCSR saved before the two modes ran.
    _mm_setcsr (saved);
#endif
}
} // namespace
