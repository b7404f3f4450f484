#pragma once

#include "Lanes.h"
#include "Waveshapers.h"

#include <cstddef>

// The filters' per-sample steps, written once over a lane type (Lanes.h): the
// scalar filters below run them on one float, their paired forms
// (ChannelPair.h) on both channels at once. Each lists its members once, as
// settings and state, for the pairs' loads and stores.

// Peaking band's recursion, in single precision.
template <typename L>
struct PeakSteps
{
    L b0, b1, b2, a1, a2;
    L x1, x2, y1, y2;

    template <typename F, typename... S>
    static constexpr void eachSetting (F&& f, S&... s)
    {
        f (s.b0...), f (s.b1...), f (s.b2...), f (s.a1...), f (s.a2...);
    }

    template <typename F, typename... S>
    static constexpr void eachState (F&& f, S&... s)
    {
        f (s.x1...), f (s.x2...), f (s.y1...), f (s.y2...);
    }

    L process (L x)
    {
        const L y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Second-order recursion in double precision: at the chain's low corners (15
// and 20 Hz) the poles sit so close to z = 1 that float rounding alone wanders
// by about 1e-3 at low frequencies, differently for any two renders that ever
// differed in the last bit. The coefficients are floats, held as doubles.
template <typename L>
struct BiquadSteps
{
    using Wide = Lane::Wide<L>;
    Wide a0, a1, a2, b1, b2;
    Wide x1, x2, y1, y2;

    template <typename F, typename... S>
    static constexpr void eachSetting (F&& f, S&... s)
    {
        f (s.a0...), f (s.a1...), f (s.a2...), f (s.b1...), f (s.b2...);
    }

    template <typename F, typename... S>
    static constexpr void eachState (F&& f, S&... s)
    {
        f (s.x1...), f (s.x2...), f (s.y1...), f (s.y2...);
    }

    L process (L x)
    {
        const Wide xd = Lane::widen (x);
        const Wide y = a0 * xd + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2;
        x2 = x1;
        x1 = xd;
        y2 = y1;
        y1 = y;
        return Lane::narrow (y);
    }
};

// first, then second, over a run in place, in one loop: the second's
// recursion runs alongside the first's instead of after it. On one channel
// (One) or both (Two): channels as Lane::fromChannels takes them.
template <typename L>
void biquadsInSeries (BiquadSteps<L>& first, BiquadSteps<L>& second, float* const* channels, int n)
{
    for (int i = 0; i < n; ++i)
        Lane::toChannels (second.process (first.process (Lane::fromChannels<L> (channels, i))), channels, i);
}

// One first-order trapezoidal (topology-preserving) section's step with gain
// G and state s; returns the low-pass output.
template <typename L>
L onePoleStep (L x, L& s, L G)
{
    const L v = (x - s) * G;
    const L lp = v + s;
    s = v + lp;
    return lp;
}

// Resonant low-pass: two low-pass sections with a high-pass section in the
// feedback path and a soft clip in the loop, plus an optional saturating input
// stage (processSaturated), all in single precision.
template <typename L>
struct SallenKeySteps
{
    // The sections' gain (set() gives all three the same), the feedback taps
    // of the second low-pass and of the high-pass, the feedback K, the output
    // gain (1 / K where K > 0, else 1: y * 1 == y) and the soft clips' gain.
    L G, lowPass2Beta, highPassBeta, K, outputGain, saturation;
    // The sections' states: the two low-passes and the high-pass.
    L lowPass1, lowPass2, highPass;

    template <typename F, typename... S>
    static constexpr void eachSetting (F&& f, S&... s)
    {
        f (s.G...), f (s.lowPass2Beta...), f (s.highPassBeta...), f (s.K...), f (s.outputGain...), f (s.saturation...);
    }

    template <typename F, typename... S>
    static constexpr void eachState (F&& f, S&... s)
    {
        f (s.lowPass1...), f (s.lowPass2...), f (s.highPass...);
    }

    L process (L x)
    {
        const L y1 = onePoleStep (x, lowPass1, G);
        // The feedback sum enters the clip as it is: no loop normalisation.
        const L S = highPass * highPassBeta + lowPass2 * lowPass2Beta;
        const L u = saturate (y1 + S);
        const L y = K * onePoleStep (u, lowPass2, G);
        onePoleStep (y, highPass, G);
        return outputGain * y;
    }

    L processSaturated (L x) { return process (saturate (x)); }

    // The filter's soft clip: asymmetricAlgebraicClip (x, 1, saturation), its
    // positive-side factor always 1 (d * 1 == d).
    L saturate (L x) const { return algebraicSoftClip (x * saturation); }
};

// Every member of a filter's steps is in its lists, so that the paired forms'
// loads and stores miss none.
template <template <typename> class Steps>
constexpr bool listsEveryMember()
{
    Steps<float> steps {};
    std::size_t bytes = 0;
    auto add = [&bytes] (auto& member) { bytes += sizeof (member); };
    Steps<float>::eachSetting (add, steps);
    Steps<float>::eachState (add, steps);
    return bytes == sizeof (steps);
}

static_assert (listsEveryMember<PeakSteps>() && listsEveryMember<BiquadSteps>() && listsEveryMember<SallenKeySteps>());

// Both channels' filters run as two lanes of one register (ChannelPair.h).
namespace ChannelPair
{
struct BiquadPair;
struct PeakPair;
struct SallenKeyPair;
} // namespace ChannelPair

// Second-order filter: 1 low-pass, 2 high-pass, 3 band-pass, 4 band-reject.
class BiquadFilter
{
public:
    BiquadFilter (float sampleRate, int type);

    void prepare (float sampleRate);
    // r = sqrt(2) - 0.928 sqrt(2) resonance, i.e. 1/Q of the poles.
    void set (float freq, float resonance, int unused, float bandwidth, bool update);
    void updateCoefficients();

    float process (float x) { return steps.process (x); }

    // in and out may be the same buffer.
    void processBlock (const float* in, float* out, int n);

    // biquadsInSeries on two filters' steps.
    static void processInSeries (BiquadFilter& first, BiquadFilter& second, float* io, int n);

private:
    friend struct ChannelPair::BiquadPair;

    float sampleRate;
    int type;
    float frequency = 0.0f;
    float r = 1.4142135f;
    float bandwidth = 200.0f;
    BiquadSteps<float> steps {};
};

// Peaking band. Its prewarping uses tan(2 f / fs), so the band's centre lies
// at 2/pi (0.6366) of the set frequency at every sample rate.
class PeakFilter
{
public:
    PeakFilter();
    PeakFilter (float sampleRate, float freq, float gainDb, float Q);

    void set (float freq, float gainDb, float Q);
    void setSampleRate (float sampleRate);

    float process (float x) { return steps.process (x); }

    void processBlock (const float* in, float* out, int n);

private:
    friend struct ChannelPair::PeakPair;
    void clearState();

    float sampleRate = 44100.0f;
    float frequency = 10.0f;
    float K = 0.0f;
    float V = 1.0f;
    float Q = 1.0f;
    PeakSteps<float> steps {};
};

// First-order trapezoidal (topology-preserving) section. Type 1 low-pass, 2
// high-pass. SallenKeyFilter runs its step (onePoleStep) on its own states,
// with the gains and feedback taps it works out.
class OnePoleFilter
{
public:
    OnePoleFilter (float sampleRate, int type);

    void setSampleRate (float sampleRate);
    void reset();
    void setCutoff (float hz);

    // The section's gain G for a cutoff at a sample rate.
    static float gainFor (float hz, float sampleRate);

    float processSample (float x)
    {
        const float lp = onePoleStep (x, s, G);
        return type == 2 ? x - lp : lp;
    }

private:
    float G = 0.0f;
    float s = 0.0f;
    float sampleRate;
    int type;
    float cutoff = 1000.0f;
};

// SallenKeySteps on one channel. set() must come before the first sample.
class SallenKeyFilter
{
public:
    explicit SallenKeyFilter (float sampleRate);

    void setSampleRate (float sampleRate);
    void reset();
    void set (float cutoff, float feedback, float saturationGain, float unused);

    // The same names as the paired forms', for code written over a lane type.
    float process (float x) { return steps.process (x); }
    float processSaturated (float x) { return steps.processSaturated (x); }

private:
    friend struct ChannelPair::SallenKeyPair;

    // A new rate or a reset clears the states and the feedback taps (a
    // reset the gain too, a new rate gives the gain of 1 kHz).
    void clearSections (float gain);

    float sampleRate;
    SallenKeySteps<float> steps {};

    // The sections' terms for the last cutoff set at this rate: a cutoff
    // with the same bits gives the same values without the tangent.
    bool cutoffTermsValid = false;
    float lastCutoff = 0.0f, lastG = 0.0f, lastSectionGain = 0.0f, lastHighPassBeta = 0.0f;
    // Whether the settings of the last set() are all in place (reset and a
    // new rate clear some).
    bool settingsValid = false;
};

// Four-stage zero-delay-feedback ladder low-pass (double precision). Kept for
// completeness; the chain does not run it.
class LadderFilter
{
public:
    LadderFilter();

    // cutoff as a fraction of the sample rate.
    void set (double cutoff, double resonance);
    double processSample (double x);
    void reset();

private:
    // Pade approximant of tanh(x)/x.
    static double tanhXdX (double x)
    {
        const double a = x * x;
        return ((a + 105.0) * a + 945.0) / ((15.0 * a + 420.0) * a + 945.0);
    }

    double previousInput = 0.0;
    double stage[4] = { 0.0, 0.0, 0.0, 0.0 };
    double f = 0.0;
    double r = 0.0;
};

// One-pole DC blocker, R = 1 - 250 / fs. The chain does not run it.
class DCBlocker
{
public:
    explicit DCBlocker (float sampleRate);

    void setSampleRate (float sampleRate);
    void setR (float newR) { R = newR; }

    void processSample (float x, float* out)
    {
        *out = (x - x1) + R * y1;
        x1 = x;
        y1 = *out;
    }

    void processBlock (const float* in, float* out, int n);

private:
    float R = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};
