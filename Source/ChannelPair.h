#pragma once

// Both channels of the main bus as two lanes of one SSE register: lane 0 is
// channel 0, lane 1 channel 1. Lanes 2 and 3 are never read: they hold
// whatever the steps leave there (pair() repeats lanes 0 and 1, steps that go
// through doubles leave 0), so no step spends a shuffle on them.
// Every lane runs exactly the single- or double-precision operations of the
// scalar building blocks, in the same order (SSE arithmetic, sqrtps and divps
// round as their scalar forms), so each channel gets the same floats as when
// it runs alone; the channels only share the latency of each step.

#include "DriveStage.h"
#include "FastExp.h"
#include "Filters.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace ChannelPair
{
using Lanes = __m128;

// The exponential the tube curve takes: FastExp::fastExp2, or where the
// processor has AVX2 and FMA (FastExp::hasFma) fastExp2Fma, the same floats
// with a shorter chain. Code with Exp<true> only runs inlined into a
// function built for those instructions (gnu::target, gnu::flatten).
template <bool withFma>
struct Exp
{
    static Lanes low2 (Lanes x)
    {
#if defined(ANVELORA_FAST_EXP_AVX2)
        if constexpr (withFma)
            return FastExp::fastExp2Fma (x);
        else
#endif
            return FastExp::fastExp2 (x);
    }
};

using PlainExp = Exp<false>;

inline Lanes pair (float left, float right)
{
    return _mm_setr_ps (left, right, left, right);
}

inline Lanes broadcast (float x)
{
    return _mm_set1_ps (x);
}

inline float lane0 (Lanes v)
{
    return _mm_cvtss_f32 (v);
}

inline float lane1 (Lanes v)
{
    return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
}

// Lanes 0 and 1 of a pair of doubles, as floats (lanes 2 and 3 are 0).
inline Lanes toFloats (__m128d v)
{
    return _mm_cvtpd_ps (v);
}

inline Lanes select (Lanes mask, Lanes ifSet, Lanes otherwise)
{
    return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, otherwise));
}

// Four samples of each channel as the pairs of the four sample times (each
// repeated in lanes 2 and 3), and back.
inline void toPairs (Lanes left, Lanes right, Lanes (&pairs)[4])
{
    const Lanes low = _mm_unpacklo_ps (left, right), high = _mm_unpackhi_ps (left, right);
    pairs[0] = _mm_movelh_ps (low, low);
    pairs[1] = _mm_movehl_ps (low, low);
    pairs[2] = _mm_movelh_ps (high, high);
    pairs[3] = _mm_movehl_ps (high, high);
}

inline void fromPairs (const Lanes (&pairs)[4], Lanes& left, Lanes& right)
{
    const Lanes first = _mm_unpacklo_ps (pairs[0], pairs[1]), second = _mm_unpacklo_ps (pairs[2], pairs[3]);
    left = _mm_movelh_ps (first, second);
    right = _mm_movehl_ps (second, first);
}

// Two pairs in one register: lanes 0 and 1 of low, then lanes 0 and 1 of high.
inline Lanes halves (Lanes low, Lanes high)
{
    return _mm_movelh_ps (low, high);
}

// Lanes 0 and 1 of v, or lanes 2 and 3, as a pair (repeated in lanes 2 and 3).
inline Lanes lowHalf (Lanes v)
{
    return _mm_movelh_ps (v, v);
}

inline Lanes highHalf (Lanes v)
{
    return _mm_movehl_ps (v, v);
}

// Lanes 0 and 1 of low with lanes 2 and 3 of high.
inline Lanes blendHalves (Lanes low, Lanes high)
{
    return _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 2, 1, 0));
}

// algebraicSoftClip(x / 2): softClip2 before its doubling.
inline Lanes halfSoftClip2 (Lanes x)
{
    const Lanes h = _mm_mul_ps (broadcast (0.5f), x);
    return _mm_div_ps (h, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (h, h), broadcast (1.0f))));
}

// 2 algebraicSoftClip(x / 2).
inline Lanes softClip2 (Lanes x)
{
    return _mm_mul_ps (broadcast (2.0f), halfSoftClip2 (x));
}

// asymmetricAlgebraicClip (x, posGain, gain). The negative side's scaled
// value is multiplied by 1, which leaves every float as it is: the factor is
// chosen beside the first product instead of a select after the second.
inline Lanes asymmetricAlgebraicClip (Lanes x, Lanes posGain, Lanes gain)
{
    const Lanes scaled = _mm_mul_ps (x, gain);
    const Lanes factor = select (_mm_cmplt_ps (x, _mm_setzero_ps()), broadcast (1.0f), posGain);
    const Lanes d = _mm_mul_ps (scaled, factor);
    return _mm_div_ps (d, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (d, d), broadcast (1.0f))));
}

//==============================================================================
struct PeakPair
{
    Lanes b0, b1, b2, a1, a2, x1, x2, y1, y2;

    void loadCoefficients (const PeakFilter& l, const PeakFilter& r)
    {
        b0 = pair (l.b0, r.b0);
        b1 = pair (l.b1, r.b1);
        b2 = pair (l.b2, r.b2);
        a1 = pair (l.a1, r.a1);
        a2 = pair (l.a2, r.a2);
    }

    void load (const PeakFilter& l, const PeakFilter& r)
    {
        loadCoefficients (l, r);
        x1 = pair (l.x1, r.x1);
        x2 = pair (l.x2, r.x2);
        y1 = pair (l.y1, r.y1);
        y2 = pair (l.y2, r.y2);
    }

    void store (PeakFilter& l, PeakFilter& r) const
    {
        l.x1 = lane0 (x1), r.x1 = lane1 (x1);
        l.x2 = lane0 (x2), r.x2 = lane1 (x2);
        l.y1 = lane0 (y1), r.y1 = lane1 (y1);
        l.y2 = lane0 (y2), r.y2 = lane1 (y2);
    }

    Lanes process (Lanes x)
    {
        const Lanes y = _mm_sub_ps (
            _mm_sub_ps (_mm_add_ps (_mm_add_ps (_mm_mul_ps (b0, x), _mm_mul_ps (b1, x1)), _mm_mul_ps (b2, x2)),
                        _mm_mul_ps (a1, y1)),
            _mm_mul_ps (a2, y2));
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The biquad's recursion runs in double precision: two lanes of doubles.
struct BiquadPair
{
    __m128d a0, a1, a2, b1, b2, x1, x2, y1, y2;

    static __m128d pairOf (double l, double r) { return _mm_setr_pd (l, r); }

    void load (const BiquadFilter& l, const BiquadFilter& r)
    {
        a0 = pairOf (static_cast<double> (l.a0), static_cast<double> (r.a0));
        a1 = pairOf (static_cast<double> (l.a1), static_cast<double> (r.a1));
        a2 = pairOf (static_cast<double> (l.a2), static_cast<double> (r.a2));
        b1 = pairOf (static_cast<double> (l.b1), static_cast<double> (r.b1));
        b2 = pairOf (static_cast<double> (l.b2), static_cast<double> (r.b2));
        x1 = pairOf (l.x1, r.x1);
        x2 = pairOf (l.x2, r.x2);
        y1 = pairOf (l.y1, r.y1);
        y2 = pairOf (l.y2, r.y2);
    }

    void store (BiquadFilter& l, BiquadFilter& r) const
    {
        alignas (16) double v[2];
        _mm_store_pd (v, x1);
        l.x1 = v[0], r.x1 = v[1];
        _mm_store_pd (v, x2);
        l.x2 = v[0], r.x2 = v[1];
        _mm_store_pd (v, y1);
        l.y1 = v[0], r.y1 = v[1];
        _mm_store_pd (v, y2);
        l.y2 = v[0], r.y2 = v[1];
    }

    Lanes process (Lanes x)
    {
        const __m128d xd = _mm_cvtps_pd (x);
        const __m128d y = _mm_sub_pd (
            _mm_sub_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (a0, xd), _mm_mul_pd (a1, x1)), _mm_mul_pd (a2, x2)),
                        _mm_mul_pd (b1, y1)),
            _mm_mul_pd (b2, y2));
        x2 = x1;
        x1 = xd;
        y2 = y1;
        y1 = y;
        return toFloats (y);
    }
};

struct SallenKeyPair
{
    Lanes G, lowPass1, lowPass2, highPass, lowPass2Beta, highPassBeta, K, posGain, saturation;
    // 1 / K where K > 0, else 1 (y * 1 == y).
    Lanes outputGain;
    // Both positive-side factors are 1, as set() leaves them: the clip can
    // leave out its product with them (d * 1 == d).
    bool unitPositiveSide = true;

    // The settings that set() worked out in each filter.
    void loadSettings (const SallenKeyFilter& l, const SallenKeyFilter& r)
    {
        // set() gives the three sections the same G.
        G = pair (l.lpf1->G, r.lpf1->G);
        lowPass2Beta = pair (l.lpf2->beta, r.lpf2->beta);
        highPassBeta = pair (l.hpf1->beta, r.hpf1->beta);
        K = pair (l.K, r.K);
        outputGain = select (_mm_cmpgt_ps (K, _mm_setzero_ps()), pair (l.inverseK, r.inverseK), broadcast (1.0f));
        posGain = pair (l.posGain, r.posGain);
        unitPositiveSide = l.posGain == 1.0f && r.posGain == 1.0f;
        saturation = pair (l.saturation, r.saturation);
    }

    void load (const SallenKeyFilter& l, const SallenKeyFilter& r)
    {
        loadSettings (l, r);
        lowPass1 = pair (l.lpf1->s, r.lpf1->s);
        lowPass2 = pair (l.lpf2->s, r.lpf2->s);
        highPass = pair (l.hpf1->s, r.hpf1->s);
    }

    void store (SallenKeyFilter& l, SallenKeyFilter& r) const
    {
        l.lpf1->s = lane0 (lowPass1), r.lpf1->s = lane1 (lowPass1);
        l.lpf2->s = lane0 (lowPass2), r.lpf2->s = lane1 (lowPass2);
        l.hpf1->s = lane0 (highPass), r.hpf1->s = lane1 (highPass);
    }

    // Two filters' pairs as one: low's lanes 0 and 1 in lanes 0 and 1, high's
    // in lanes 2 and 3. Each lane still runs its own filter's operations.
    void joinSettings (const SallenKeyPair& low, const SallenKeyPair& high)
    {
        G = halves (low.G, high.G);
        lowPass2Beta = halves (low.lowPass2Beta, high.lowPass2Beta);
        highPassBeta = halves (low.highPassBeta, high.highPassBeta);
        K = halves (low.K, high.K);
        outputGain = halves (low.outputGain, high.outputGain);
        posGain = halves (low.posGain, high.posGain);
        unitPositiveSide = low.unitPositiveSide && high.unitPositiveSide;
        saturation = halves (low.saturation, high.saturation);
    }

    void joinState (const SallenKeyPair& low, const SallenKeyPair& high)
    {
        lowPass1 = halves (low.lowPass1, high.lowPass1);
        lowPass2 = halves (low.lowPass2, high.lowPass2);
        highPass = halves (low.highPass, high.highPass);
    }

    void splitState (SallenKeyPair& low, SallenKeyPair& high) const
    {
        low.lowPass1 = lowHalf (lowPass1), high.lowPass1 = highHalf (lowPass1);
        low.lowPass2 = lowHalf (lowPass2), high.lowPass2 = highHalf (lowPass2);
        low.highPass = lowHalf (highPass), high.highPass = highHalf (highPass);
    }

    // Puts back lanes 0 and 1 (keepLow) or 2 and 3 of an earlier state: for
    // steps where those lanes only ran to keep the others company.
    void keepLow (const SallenKeyPair& earlier)
    {
        lowPass1 = blendHalves (earlier.lowPass1, lowPass1);
        lowPass2 = blendHalves (earlier.lowPass2, lowPass2);
        highPass = blendHalves (earlier.highPass, highPass);
    }

    void keepHigh (const SallenKeyPair& earlier)
    {
        lowPass1 = blendHalves (lowPass1, earlier.lowPass1);
        lowPass2 = blendHalves (lowPass2, earlier.lowPass2);
        highPass = blendHalves (highPass, earlier.highPass);
    }

    Lanes process (Lanes x)
    {
        const Lanes y1 = section (x, lowPass1);
        const Lanes S = _mm_add_ps (_mm_mul_ps (highPass, highPassBeta), _mm_mul_ps (lowPass2, lowPass2Beta));
        const Lanes u = clip (_mm_add_ps (y1, S));
        const Lanes y = _mm_mul_ps (K, section (u, lowPass2));
        section (y, highPass);
        return _mm_mul_ps (outputGain, y);
    }

    Lanes processSaturated (Lanes x) { return process (clip (x)); }

private:
    // asymmetricAlgebraicClip (x, posGain, saturation).
    Lanes clip (Lanes x) const
    {
        if (! unitPositiveSide)
            return asymmetricAlgebraicClip (x, posGain, saturation);

        const Lanes d = _mm_mul_ps (x, saturation);
        return _mm_div_ps (d, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (d, d), broadcast (1.0f))));
    }

    // One trapezoidal section's step; returns its low-pass output.
    Lanes section (Lanes x, Lanes& s) const
    {
        const Lanes v = _mm_mul_ps (_mm_sub_ps (x, s), G);
        const Lanes lp = _mm_add_ps (v, s);
        s = _mm_add_ps (v, lp);
        return lp;
    }
};

// The tube curve with each lane's own working point and distortion.
struct TubeCurvePair
{
    __m128d minusD;
    Lanes Q, offset, atWorkingPoint;

    void load (const DriveStage::TubeCurve& l, const DriveStage::TubeCurve& r)
    {
        minusD = _mm_setr_pd (-l.d, -r.d);
        Q = pair (l.Q, r.Q);
        offset = pair (l.offset, r.offset);
        atWorkingPoint = pair (l.atWorkingPoint, r.atWorkingPoint);
    }

    template <typename E = PlainExp>
    Lanes apply (Lanes x, Lanes gain) const
    {
        return atInput<E> (_mm_mul_ps (x, gain));
    }

    // With a gain of 1: x * 1 == x for every float.
    template <typename E = PlainExp>
    Lanes apply (Lanes x) const
    {
        return atInput<E> (x);
    }

private:
    template <typename E>
    Lanes atInput (Lanes e) const
    {
        const Lanes z = _mm_sub_ps (e, Q);
        const Lanes argument = toFloats (_mm_mul_pd (minusD, _mm_cvtps_pd (z)));
        const Lanes denominator = _mm_sub_ps (broadcast (1.0f), E::low2 (argument));
        const Lanes y = _mm_add_ps (_mm_div_ps (z, denominator), offset);
        // Known before the division ends, and hardly ever set: a branch keeps
        // the select off the path to the next step.
        const Lanes atQ = _mm_or_ps (_mm_cmpeq_ps (e, Q), _mm_cmpeq_ps (denominator, _mm_setzero_ps()));
        return (_mm_movemask_ps (atQ) & 3) == 0 ? y : select (atQ, atWorkingPoint, y);
    }
};

struct TubePair
{
    Lanes G, level;
    TubeCurvePair forward, mirrored;
    // A working point of 0 takes the general curve: lane by lane.
    bool lanes = true;
    const DriveStage::TubeShaper *left = nullptr, *right = nullptr;

    void load (const DriveStage::TubeShaper& l, const DriveStage::TubeShaper& r)
    {
        G = pair (l.G, r.G);
        level = pair (l.level, r.level);
        forward.load (l.forward, r.forward);
        mirrored.load (l.mirrored, r.mirrored);
        lanes = l.Q != 0.0f && r.Q != 0.0f;
        left = &l;
        right = &r;
    }

    template <typename E = PlainExp>
    Lanes passes (Lanes x) const
    {
        if (! lanes)
            return pair (left->passes (lane0 (x)), right->passes (lane1 (x)));

        return mirrored.apply<E> (forward.apply<E> (x, G));
    }
};
} // namespace ChannelPair
#endif
