#pragma once

// The per-sample maths of the drive stage: parameter ramps, the working values
// that each drive model derives once per host-rate sample, and the shaping
// curves they drive at the oversampled rate. The chain (SignalChain.cpp) owns
// the state; everything here is plain value types and inline functions.
//
// Single/double rounding is part of the sound: every cast below is deliberate.

#include "FastExp.h"
#include "Waveshapers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace DriveStage
{
using FastExp::InstructionSet;

constexpr double halfPi = 1.5707963267948966;

template <typename T>
T clampTo (T lower, T upper, T value)
{
    return value < lower ? lower : (upper < value ? upper : value);
}

// True when both floats have the same bits: the test for "these inputs did
// not change" before skipping a recomputation, so the result is the same.
inline bool sameBits (float a, float b)
{
    std::uint32_t x = 0, y = 0;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

// algebraicSoftClip(x / 2): softClip2 before its doubling.
template <typename L>
L halfSoftClip2 (L x)
{
    return algebraicSoftClip (L (0.5f) * x);
}

// 2 algebraicSoftClip(x / 2): slope 1 at 0, bounded by +-2.
template <typename L>
L softClip2 (L x)
{
    return L (2.0f) * halfSoftClip2 (x);
}

// A linear ramp shared by both channels. previous is the value at the start
// of the host block; t is the position in the block (it runs a little past 1).
struct ParameterRamp
{
    float current;
    float previous;

    float advance (float target, float t)
    {
        current = (target - previous) * t + previous;
        return current;
    }

    float advanceInDouble (double target, float t)
    {
        const double p = static_cast<double> (previous);
        current = static_cast<float> ((target - p) * static_cast<double> (t) + p);
        return current;
    }

    void set (float value) { current = previous = value; }
};

// The chain's ten parameter ramps.
struct Ramps
{
    ParameterRamp transistorDriveRampA { 0.0f, 0.0f }, transistorDriveRampB { 0.0f, 0.0f },
        tubeDriveRamp { 0.0f, 0.0f }, transistorBiasRamp { 0.0f, 0.0f }, tubeBiasRamp { 0.0f, 0.0f },
        morphRamp { 0.0f, 0.0f }, driveFilterCutRamp { 30.0f, 30.0f }, driveFilterResRamp { 0.0f, 0.0f },
        toneFilterCutRamp { 30.0f, 30.0f }, mixRamp { 1.0f, 1.0f };

    // The ramps that prepareToPlay and reset set to 0.
    void zeroDriveAndBias()
    {
        for (auto* ramp :
             { &transistorDriveRampA, &transistorDriveRampB, &tubeDriveRamp, &transistorBiasRamp, &tubeBiasRamp })
            ramp->set (0.0f);
    }

    // At the start of every host block each ramp starts from where it is.
    void startBlock()
    {
        for (auto* ramp :
             { &transistorDriveRampA, &transistorDriveRampB, &tubeDriveRamp, &transistorBiasRamp, &tubeBiasRamp,
               &morphRamp, &driveFilterCutRamp, &driveFilterResRamp, &toneFilterCutRamp, &mixRamp })
            ramp->previous = ramp->current;
    }
};

// One host block's parameter values. The host applies parameter changes
// between blocks, so one read per block serves every sample of it.
struct ChainParameters
{
    float boostFrequency = 12000.0f, boostAmount = 0.0f;
    float driveModDepth = 0.0f, biasModDepth = 0.0f, morphModDepth = 0.0f;
    float punch = 0.0f, body = 0.0f, speed = 0.5f, character = 1.0f;
    float drive = 0.0f, morph = 0.0f, bias = 0.0f, biasModAmount = 0.5f;
    float driveFilterCut = 22050.0f, driveFilterRes = 0.01f, driveFilterMix = 0.5f;
    float toneFilterCut = 22050.0f, toneFilterCutMod = 0.5f, toneFilterRes = 0.01f, toneFilterMix = 0.5f;
    float feedback = 0.0f, mix = 0.8f, volume = 1.0f;
    bool tube = false, x2 = false, alt = false, bypassDrive = false, postFilterOn = false, extSideChain = false;
};

// Transistor model: asymmetric soft clip blended with a sine fold by the
// morph, or the power-law clip of "Alt.". On any lane type: one shaper
// (Lane::One, TransistorShaper), or one per lane (Two: left and right).
// The stages are always inlined: the feedback loop built for FMA must take
// them whole.
template <typename L>
struct TransistorTerms
{
    static_assert (Lane::isLane<L>);

    L A = L (0.0f), B = L (0.0f); // shaping and fold gains
    L m = L (0.0f), w = L (0.0f); // morph and 1 - morph
    L P = L (1.0f);               // positive-side factor from the bias
    L shape = L (0.0f);           // 5 m, the power-law clip's shape
    L altScale = L (1.0f);        // 2 m + 1

    // The lanes' terms from one shaper each, lane 0 first.
    template <typename... S>
    static TransistorTerms of (const S&... s)
    {
        return { L (s.A...), L (s.B...), L (s.m...), L (s.w...), L (s.P...), L (s.shape...), L (s.altScale...) };
    }

    void setMorph (L morph)
    {
        m = morph;
        w = L (1.0f) - m;
        shape = L (5.0f) * m;
        altScale = L (2.0f) * m + L (1.0f);
    }

    // The first stage. With "Alt." the factor 2m + 1 goes on the last stage
    // only, so it is left out here when "x2" adds a second one.
    [[gnu::always_inline]] L firstStage (L x, bool alt, bool x2) const
    {
        if (! alt)
        {
            using W = Lane::Wide<L>;
            const L fold = Lane::narrow (W (0.5) * Lane::widen (B) * Lane::widen (x) + W (halfPi));
            return w * asymmetricAlgebraicClip (x, P, A) - m * fastCos (fold);
        }

        const L y = powerSoftClip (x, A, P, shape);
        return x2 ? y : altScale * y;
    }

    // The fold's product in single precision here, unlike the first stage.
    [[gnu::always_inline]] L secondStage (L x, bool alt) const
    {
        if (! alt)
        {
            using W = Lane::Wide<L>;
            const L fold = Lane::narrow (Lane::widen (L (0.5f) * B * x) + W (halfPi));
            return w * asymmetricAlgebraicClip (x, P, A) - m * fastCos (fold);
        }

        return altScale * powerSoftClip (x, A, P, shape);
    }
};

using TransistorShaper = TransistorTerms<Lane::One>;

// The tube curve with its terms worked out once per host-rate sample: what
// tubeTransfer gives.
struct TubeCurve : TubeTerms
{
    float dist = 1.0f;
    bool valid = false;

    // Settled parameters give the same curve at every host-rate sample.
    bool holds (float distortion, float workingPoint) const
    {
        return valid && sameBits (distortion, dist) && sameBits (workingPoint, Q);
    }

    void set (float distortion, float workingPoint)
    {
        if (! holds (distortion, workingPoint))
            set (distortion, workingPoint, std::exp (offsetExponent (distortion, workingPoint)));
    }

    // set with the exponential of offsetExponent (the argument of the
    // exponential in the offset's denominator) already worked out (for
    // several curves at once).
    void set (float distortion, float workingPoint, float offsetExp)
    {
        static_cast<TubeTerms&> (*this) = TubeTerms (distortion, workingPoint, offsetExp);
        valid = true;
        dist = distortion;
    }

    // The curve at e = x gain.
    template <typename E = Lane::Exp<false>>
    float at (float e) const
    {
        if (Q == 0.0f)
            return tubeCurveAtZero (e, d);

        return tubeCurve<E> (e, *this);
    }

    float operator() (float x, float gain) const { return at (x * gain); }
};

// TubeCurve's terms in the lanes of L, for a working point other than 0 in
// every lane.
template <typename L>
struct TubeCurveLanes
{
    Lane::Wide<L> minusD;
    L Q, offset, atWorkingPoint;

    // From one curve for every lane, or from one per channel (Two) or per
    // half (Eight).
    template <typename... C>
    [[gnu::always_inline]] static TubeCurveLanes of (const C&... c)
    {
        return { Lane::Wide<L> (c.minusD...), L (c.Q...), L (c.offset...), L (c.atWorkingPoint...) };
    }

    template <typename E = Lane::Exp<false>>
    [[gnu::always_inline]] L at (const L& e) const
    {
        return tubeCurve<E> (e, *this);
    }
};

// The tube's two passes: the curve at x G, then the mirrored curve at its
// result (gain 1: y * 1 == y).
template <typename E = Lane::Exp<false>, typename L, typename Curve>
[[gnu::always_inline]] inline L tubePasses (const Curve& forward, const Curve& mirrored, const L& G, const L& x)
{
    return mirrored.template at<E> (forward.template at<E> (x * G));
}

// Tube model: the tube curve twice, the second pass mirrored, then a level
// compensation that follows the distortion factor.
struct TubeShaper
{
    float G = 0.1f;   // drive gain
    float D = 0.375f; // distortion factor, 0.375 .. 1.875
    float Q = -1.0f;  // working point, -(1 + 9c)
    float level = 0.65f;
    TubeCurve forward, mirrored;

    TubeShaper() { update (0.1f, 0.375f, -1.0f); }

    void update (float gain, float dist, float workingPoint)
    {
        forward.set (dist, workingPoint);
        mirrored.set (-dist, workingPoint);
        setOthers (gain, dist, workingPoint);
    }

    // Whether update would work out the curves again.
    bool curvesHold (float dist, float workingPoint) const
    {
        return forward.holds (dist, workingPoint) && mirrored.holds (-dist, workingPoint);
    }

    // update with the curves' exponentials already worked out.
    void update (float gain, float dist, float workingPoint, float forwardExp, float mirroredExp)
    {
        forward.set (dist, workingPoint, forwardExp);
        mirrored.set (-dist, workingPoint, mirroredExp);
        setOthers (gain, dist, workingPoint);
    }

    void setOthers (float gain, float dist, float workingPoint)
    {
        G = gain;
        D = dist;
        Q = workingPoint;
        level = 0.65f * ((D - 0.375f) * 2.0f + 1.0f);
    }

    float passes (float x) const { return tubePasses (forward, mirrored, G, x); }

#if defined(ANVELORA_FAST_EXP_AVX2)
    // passes on eight samples (only where FastExp::hasAvx2): the first four
    // with low's curves, the last four with high's (the same shaper for both,
    // or two host-rate samples' shapers at factor 4). Both working points
    // must be other than 0.
    [[gnu::target ("avx2"), gnu::flatten]] static void passes8 (const TubeShaper& low, const TubeShaper& high, float* x)
    {
        using L = Lane::Eight;
        const auto forward = TubeCurveLanes<L>::of (low.forward, high.forward);
        const auto mirrored = TubeCurveLanes<L>::of (low.mirrored, high.mirrored);
        _mm256_storeu_ps (x, tubePasses (forward, mirrored, L (low.G, high.G), L (_mm256_loadu_ps (x))));
    }
#endif

    // passes over n samples in place, eight (with AVX2) or four at a time
    // where it can.
    void passes (float* x, int n, [[maybe_unused]] InstructionSet instructions) const
    {
        int i = 0;

#if defined(ANVELORA_FAST_EXP_AVX2)
        if (instructions.avx2() && Q != 0.0f)
            for (; i + 8 <= n; i += 8)
                passes8 (*this, *this, x + i);
#endif

#if defined(__SSE2__)
        if (Q != 0.0f)
        {
            using L = Lane::Four;
            const auto f = TubeCurveLanes<L>::of (forward), m = TubeCurveLanes<L>::of (mirrored);

            for (; i + 4 <= n; i += 4)
                _mm_storeu_ps (x + i, tubePasses (f, m, L (G), L (_mm_loadu_ps (x + i))));
        }
#endif

        for (; i < n; ++i)
            x[i] = passes (x[i]);
    }
};

// The working values of each model at one host-rate sample, from the
// detector gain g (dB), its power ratio e and the ramps' current values.
inline float transistorMorph (float morphRamp, float morphModDepth, float g)
{
    return clampTo (0.0f, 1.0f, morphRamp + 0.5f * morphModDepth * g);
}

inline float transistorBias (float biasRamp, float biasModDepth, float e)
{
    return clampTo (0.0f, 1.0f, biasRamp + 4.0f * biasModDepth * e * 0.005f);
}

inline float positiveSideFactor (float bias)
{
    return static_cast<float> (1.0 - 0.99 * static_cast<double> (bias));
}

// The exponent e of a gain 10^e from two levels in dB.
template <typename L>
L decibelExponent (L gainDb, L rampDb)
{
    return (gainDb + rampDb) / L (10.0f);
}

inline float decibelGain (float gainDb, float rampDb)
{
    return std::pow (10.0f, decibelExponent (gainDb, rampDb));
}

// decibelGain that remembers its last result: without drive modulation and
// once the ramp has settled the power is the same from sample to sample.
struct DecibelGain
{
    float exponent = 0.0f;
    float value = 1.0f;

    float operator() (float gainDb, float rampDb) { return ofExponent (decibelExponent (gainDb, rampDb)); }

    // 10^e for e = (gainDb + rampDb) / 10 worked out elsewhere.
    float ofExponent (float e)
    {
        if (! sameBits (e, exponent))
        {
            exponent = e;
            value = std::pow (10.0f, e);
        }

        return value;
    }
};

// The tube model's inputs at a host-rate sample (Lane::One) or at four
// (Lane::Four), from the ramps' values and the detector's power ratio e: the
// bias c, the distortion factor D and the working point Q.
template <typename L>
L tubeBias (L tubeBiasRamp, float biasModAmount, L e)
{
    using W = Lane::Wide<L>;
    const W modulation = W (static_cast<double> (8.0f * (biasModAmount - 0.5f))) * (Lane::widen (e) + W (0.005));
    return Lane::clamp (0.25f, 1.0f, Lane::narrow (Lane::widen (L (4.0f) * tubeBiasRamp) + W (0.25) + modulation));
}

template <typename L>
L tubeDistortion (L morphRamp, float morphModDepth, L e)
{
    using W = Lane::Wide<L>;
    const W modulated = Lane::widen (morphRamp) + W (0.25) + W (0.1) * Lane::widen (L (morphModDepth) * e);
    return Lane::clamp (0.375f, 1.875f, Lane::narrow (W (1.5) * modulated));
}

// The exponent e of the tube's gain 10^e (DecibelGain::ofExponent), from the
// detector's gain g and the drive ramp, both in dB.
template <typename L>
L tubeGainExponent (L g, float driveModDepth, L driveRamp)
{
    return decibelExponent (g * L (driveModDepth), driveRamp);
}

template <typename L>
L tubeWorkingPoint (L c)
{
    return -((L (1.0f) - c) * L (-9.0f) + L (10.0f));
}
} // namespace DriveStage
