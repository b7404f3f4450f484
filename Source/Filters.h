#pragma once

#include "Waveshapers.h"

#include <memory>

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

    // The recursion runs in double precision: at the chain's low corners
    // (15 and 20 Hz) the poles sit so close to z = 1 that float rounding
    // alone wanders by about 1e-3 at low frequencies, differently for any
    // two renders that ever differed in the last bit.
    void processSample (float x, float* out)
    {
        const double xd = static_cast<double> (x);
        const double y = static_cast<double> (a0) * xd + static_cast<double> (a1) * x1 + static_cast<double> (a2) * x2
                         - static_cast<double> (b1) * y1 - static_cast<double> (b2) * y2;
        *out = static_cast<float> (y);
        x2 = x1;
        x1 = xd;
        y2 = y1;
        y1 = y;
    }

    // in and out may be the same buffer.
    void processBlock (const float* in, float* out, int n);

    // first, then second, over a block in place, in one loop: the second's
    // recursion runs alongside the first's instead of after it.
    static void processInSeries (BiquadFilter& first, BiquadFilter& second, float* io, int n);

private:
    friend struct ChannelPair::BiquadPair;

    float sampleRate;
    int type;
    float frequency = 0.0f;
    float r = 1.4142135f;
    float bandwidth = 200.0f;
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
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

    float processSample (float x)
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void processBlock (const float* in, float* out, int n);

private:
    friend struct ChannelPair::PeakPair;
    void clearState();

    float sampleRate = 44100.0f;
    float frequency = 10.0f;
    float K = 0.0f;
    float V = 1.0f;
    float Q = 1.0f;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};

// First-order trapezoidal (topology-preserving) section with a feedback tap;
// a building block of SallenKeyFilter. Type 1 low-pass, 2 high-pass.
class OnePoleFilter
{
public:
    OnePoleFilter (float sampleRate, int type);

    void setSampleRate (float sampleRate);
    void reset();
    void setCutoff (float hz);

    float processSample (float x)
    {
        const float v = (x - s) * G;
        const float lp = v + s;
        s = v + lp;
        const float hp = x - lp;
        return type == 2 ? hp : lp;
    }

    float getFeedbackOutput() const { return s * beta; }

private:
    friend class SallenKeyFilter;
    friend struct ChannelPair::SallenKeyPair;

    float G = 0.0f;
    float beta = 0.0f;
    float s = 0.0f;
    float sampleRate;
    int type;
    float cutoff = 1000.0f;
};

// Resonant low-pass: two low-pass sections with a high-pass section in the
// feedback path and a soft clip in the loop, plus an optional saturating
// input stage. set() must come before the first sample.
class SallenKeyFilter
{
public:
    explicit SallenKeyFilter (float sampleRate);

    void setSampleRate (float sampleRate);
    void reset();
    void set (float cutoff, float feedback, float saturationGain, float unused);

    float processSample (float x) { return processCore (x); }

    float processSampleSaturated (float x) { return processCore (asymmetricAlgebraicClip (x, posGain, saturation)); }

private:
    friend struct ChannelPair::SallenKeyPair;

    float processCore (float x)
    {
        const float y1 = lpf1->processSample (x);
        const float S = hpf1->getFeedbackOutput() + lpf2->getFeedbackOutput();
        // The feedback sum enters the clip as it is: no loop normalisation.
        const float u = asymmetricAlgebraicClip (y1 + S, posGain, saturation);
        const float y = K * lpf2->processSample (u);
        hpf1->processSample (y);
        return K > 0.0f ? inverseK * y : y;
    }

    float sampleRate;
    float saturation = 1.0f;
    float K = 0.0f;
    float posGain = 1.0f;
    std::unique_ptr<OnePoleFilter> lpf1, lpf2, hpf1;

    // 1 / K, worked out by set rather than for every sample.
    float inverseK = 0.0f;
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
