#pragma once

// Stateless transfer curves and fast approximations used per oversampled
// sample. The mix of single and double precision below is deliberate: the
// drive stage's numbers depend on where each step is rounded, so keep every
// cast as it is (and never build this with -ffast-math or FMA contraction).

#include "Lanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// The soft clips and the curves of the transistor model, on any lane type
// (Lanes.h).

// Power-law soft clip; posGain scales the positive half-wave only.
template <typename L>
L powerSoftClip (L x, L gain, L posGain, L shape)
{
    static_assert (Lane::isLane<L>);
    const L e = Lane::choose (
        x < L (0.0f), [&] { return x * gain; }, [&] { return (x * gain) * posGain; });
    const L exponent = (L (1.0f) + shape) / L (2.5f);
    return e / Lane::powCall (L (1.0f) + Lane::powCall (Lane::abs (e), L (2.5f)), exponent);
}

template <typename L>
L algebraicSoftClip (L x)
{
    static_assert (Lane::isLane<L>);
    return x / Lane::sqrt (x * x + L (1.0f));
}

// Note the argument order: the positive-side factor comes before the gain.
template <typename L>
L asymmetricAlgebraicClip (L x, L posGain, L gain)
{
    const L scaled = x * gain;
    return algebraicSoftClip (Lane::select (x < L (0.0f), scaled, scaled * posGain));
}

// Parabolic cosine with one refinement step; error about 1e-3.
template <typename L>
L fastCos (L x)
{
    static_assert (Lane::isLane<L>);
    using W = Lane::Wide<L>;
    const L u = x * L (0.15915494f);
    const L v = u - (L (0.25f) + Lane::floor (u + L (0.25f)));
    const W vd = Lane::widen (v);
    const L y = Lane::narrow (vd * W (16.0) * (Lane::abs (vd) - W (0.5)));
    return (L (0.225f) * y) * (Lane::abs (y) - L (1.0f)) + y;
}

// Cubic fit of log2 over the mantissa; about 0.0013 off at powers of two.
// On any lane type.
template <typename L>
inline L fastLog2 (L x)
{
    L exponent;
    const L m = Lane::frexp (x, exponent);
    const L p = ((L (1.2314959f) * m - L (4.118525f)) * m + L (6.0219703f)) * m - L (3.1339645f);
    return p + exponent;
}

template <typename L>
inline L fastLog10 (L x)
{
    return fastLog2 (x) * L (0.30103f);
}

// The exponent of e that fastPow10 takes.
inline float fastPow10Exponent (float x)
{
    return 2.3025851f * x;
}

inline float fastPow10 (float x)
{
    return std::exp (fastPow10Exponent (x));
}

// Asymmetric exponential tube curve with a working point Q other than 0, on
// any lane type: at e = x gain, z / (1 - exp(-d z)) + offset with z = e - Q,
// d = dist + 1e-7 in double (t.minusD = -d) and the other terms of t (see
// TubeTerms). Where the exponential rounds to exactly 1 (a removable
// singularity) and at e == Q it takes its limit there, t.atWorkingPoint. E
// picks the exponential (Lane::Exp). The terms are read where they are used,
// which keeps fewer registers busy in the feedback recursion.
template <typename E = Lane::Exp<false>, typename L, typename Terms>
[[gnu::always_inline]] inline L tubeCurve (const L& e, const Terms& t)
{
    static_assert (Lane::isLane<L>);
    const L z = e - t.Q;
    const L denominator = L (1.0f) - E::of (Lane::narrow (t.minusD * Lane::widen (z)));
    const L y = z / denominator + t.offset;
    // Known before the division ends, and hardly ever set.
    return Lane::selectRarely ((e == t.Q) | (denominator == L (0.0f)), t.atWorkingPoint, y);
}

// The terms of the tube curve that depend only on the distortion and the
// working point, given offsetExp = exp(offsetExponent (dist, Q)).
struct TubeTerms
{
    float Q = -1.0f;
    double d = 1.0;              // dist + 1e-7
    double minusD = -1.0;        // -d
    float limit = 1.0f;          // 1 / d
    float offset = 0.0f;         // Q / (1 - exp(d Q))
    float atWorkingPoint = 0.0f; // the value where e == Q

    static float offsetExponent (float dist, float Q)
    {
        return static_cast<float> ((static_cast<double> (dist) + 1e-7) * static_cast<double> (Q));
    }

    TubeTerms() = default;

    TubeTerms (float dist, float workingPoint, float offsetExp)
        : Q (workingPoint),
          d (static_cast<double> (dist) + 1e-7),
          minusD (-d),
          limit (static_cast<float> (1.0 / d))
    {
        const float offsetDenominator = 1.0f - offsetExp;
        offset = offsetDenominator != 0.0f ? Q / offsetDenominator : -limit;
        atWorkingPoint = static_cast<float> (1.0 / d + static_cast<double> (offset));
    }
};

// The curve with a working point of 0: e / (1 - exp(-d e)), 1 / d at its
// removable singularity.
inline float tubeCurveAtZero (float e, double d)
{
    const float denominator = 1.0f - std::exp (static_cast<float> (-d * static_cast<double> (e)));

    if (e == 0.0f || denominator == 0.0f)
        return static_cast<float> (1.0 / d);

    return e / denominator;
}

// The tube curve for any working point. A negative dist mirrors it.
inline float tubeTransfer (float x, float gain, float dist, float Q)
{
    const float e = x * gain;

    if (Q == 0.0f)
        return tubeCurveAtZero (e, static_cast<double> (dist) + 1e-7);

    return tubeCurve (e, TubeTerms (dist, Q, std::exp (TubeTerms::offsetExponent (dist, Q))));
}

// The curves below belong to the family but the chain does not use them.

inline float biasedPowerSoftClip (float x, float gain, float bias, float shape)
{
    const float e = gain * (x + bias);
    const float exponent = (1.0f + shape) / 2.5f;
    return e / std::pow (1.0f + std::pow (std::fabs (e + bias), 2.5f), exponent);
}

inline float halfWaveTanh (float x, float k)
{
    if (x < 0.0f)
        return 0.0f;

    return static_cast<float> (std::tanh (static_cast<double> (x) * static_cast<double> (k)));
}

inline float padeTanhClipped (float x)
{
    const double xd = static_cast<double> (x);
    const double s = xd * xd;
    const double y =
        xd * (s * (s * (378.0 + s) + 17325.0) + 135135.0) / (s * (s * (28.0 * s + 3150.0) + 62370.0) + 135135.0 + 1e-6);
    const float yf = static_cast<float> (y);

    if (yf > 1.0f)
        return 1.0f;

    if (yf < -1.0f)
        return -1.0f;

    return yf;
}
