/*
 * Scalar filters that work out the coefficient and state structs of Filters.h and run their
 * per-sample steps on one float channel. Each class keeps its settings (rate, frequency, type)
 * beside its steps struct, and its setters write the coefficients into that struct. BiquadFilter's
 * block calls copy the struct out, run the steps and store it back, so the history carries over
 * from block to block. Every setSampleRate, and prepare, works out the coefficients again from the
 * stored frequency and zeroes the history. LadderFilter and DCBlocker keep their own state in
 * place of a steps struct.
 */
#include "Filters.h"

#include "Waveshapers.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr double pi = 3.141592653589793;
}

//==============================================================================
BiquadFilter::BiquadFilter (float rate, int filterType)
    : sampleRate (rate),
      type (filterType)
{
    // With no frequency set yet, the low-pass starts at 20 kHz, the high-pass at 50 Hz and every
    // other type at 500 Hz.
    frequency = type == 1 ? 20000.0f : (type == 2 ? 50.0f : 500.0f);
    updateCoefficients();
}

void BiquadFilter::prepare (float rate)
{
    sampleRate = rate;
    updateCoefficients();
    // Unlike set and updateCoefficients, prepare also zeroes the history, so old samples do not
    // run through the new coefficients.
    BiquadSteps<float>::eachState ([] (double& x) { x = 0.0; }, steps);
}

void BiquadFilter::set (float freq, float resonance, int, float bw, bool update)
{
    frequency = freq;
    // resonance 0 gives r = sqrt 2 (about 1.414, Q 0.707); resonance 1 gives 0.072 sqrt 2, about
    // 0.102.
    r = static_cast<float> (std::sqrt (2.0) - 0.928 * std::sqrt (2.0) * static_cast<double> (resonance));
    bandwidth = bw;

    // With update false, the new values take effect only at the next updateCoefficients call.
    if (update)
        updateCoefficients();
}

void BiquadFilter::updateCoefficients()
{
    // Trigonometry in double; products of two stored floats in single
    // precision; sums, quotients and scalings in double.
    const double f = static_cast<double> (frequency);
    const double fs = static_cast<double> (sampleRate);
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, b1 = 0.0f, b2 = 0.0f;

    switch (type)
    {
        case 1:
        case 2:
        {
            // c is the prewarped tangent, inverted for the low-pass. At f = fs/4 the tangent is 1,
            // so c = 1; with r = sqrt 2 that gives norm = 1 / (2 + 1.414) = 0.293, and b1 = 0.
            const float c = type == 1 ? static_cast<float> (1.0 / std::tan (pi * f / fs))
                                      : static_cast<float> (std::tan (pi * f / fs));
            const double rc = static_cast<double> (r * c);
            const double cc = static_cast<double> (c * c);
            const double norm = 1.0 / (1.0 + rc + cc);
            a0 = static_cast<float> (norm);
            a1 = static_cast<float> ((type == 1 ? 2.0 : -2.0) * static_cast<double> (a0));
            a2 = a0;
            b1 = static_cast<float> ((type == 1 ? 2.0 * (1.0 - cc) : 2.0 * (cc - 1.0)) * static_cast<double> (a0));
            b2 = static_cast<float> ((1.0 - rc + cc) * static_cast<double> (a0));
            break;
        }

        case 3:
        case 4:
        {
            // Band-pass and band-reject share k, from the bandwidth, and d, from the centre
            // frequency. A bandwidth of fs/4 gives t = 1 and k = 0, so the band-pass has a0 = 0.5,
            // a2 = -0.5 and b2 = 0.
            const float t = static_cast<float> (std::tan (pi * static_cast<double> (bandwidth) / fs));
            const float k = static_cast<float> ((static_cast<double> (t) - 1.0) / (static_cast<double> (t) + 1.0));
            const float d = static_cast<float> (-std::cos (2.0 * pi * f / fs));
            const double kd = static_cast<double> (k);
            const double half = (1.0 + kd) / 2.0;

            if (type == 3)
            {
                a0 = static_cast<float> (half);
                a1 = 0.0f;
                a2 = -a0;
            }
            else
            {
                a0 = static_cast<float> (1.0 - half);
                a1 = static_cast<float> (static_cast<double> (d) * (1.0 - kd));
                a2 = static_cast<float> (half - kd);
            }

            b1 = static_cast<float> (static_cast<double> (d) * (1.0 - kd));
            b2 = -k;
            break;
        }

        // Any other type leaves the coefficients as they were.
        default:
            return;
    }

    // The history is kept, so a change mid-stream goes on from the last samples.
    steps.a0 = a0, steps.a1 = a1, steps.a2 = a2, steps.b1 = b1, steps.b2 = b2;
}

void BiquadFilter::processBlock (const float* in, float* out, int n)
{
    // A local copy keeps the state in registers across the float stores.
    BiquadSteps<float> local = steps;

    // Each in[i] is read before out[i] is written, so in and out may be the same buffer.
    for (int i = 0; i < n; ++i)
        out[i] = local.process (in[i]);

    // Storing the copy back lets the next block go on from this block's history.
    steps = local;
}

void BiquadFilter::processInSeries (BiquadFilter& first, BiquadFilter& second, float* io, int n)
{
    // Both filters' steps are copied out and stored back after the run, so their histories last to
    // the next call; io is passed on as a single channel.
    BiquadSteps<float> a = first.steps, b = second.steps;
    float* const channels[1] = { io };
    biquadsInSeries (a, b, channels, n);
    first.steps = a;
    second.steps = b;
}

//==============================================================================
PeakFilter::PeakFilter()
{
    // At 0 dB V is 1, so each numerator matches its denominator term and the filter passes its
    // input unchanged.
    set (10.0f, 0.0f, 1.0f);
}

PeakFilter::PeakFilter (float rate, float freq, float gainDb, float q)
    : sampleRate (rate)
{
    set (freq, gainDb, q);
}

void PeakFilter::set (float freq, float gainDb, float q)
{
    frequency = freq;
    Q = q;
    // K = tan(2 f / fs): freq / (fs / 2) is worked out in double and the tangent in float. At 44.1
    // kHz and 1 kHz, K = tan(0.04535), about 0.0454.
    K = std::tan (static_cast<float> (static_cast<double> (freq) / (0.5 * static_cast<double> (sampleRate))));
    // gainDb 6 gives V of about 1.995, and -6 about 0.501.
    V = std::pow (10.0f, static_cast<float> (static_cast<double> (gainDb) / 20.0));

    const float K2 = K * K;
    const float den = (1.0f / Q) * K + 1.0f + K2;
    steps.b0 = ((V / Q) * K + 1.0f + K2) / den;
    steps.b1 = 2.0f * (K2 - 1.0f) / den;
    steps.b2 = (-(V / Q) * K + 1.0f + K2) / den;
    steps.a1 = 2.0f * (K2 - 1.0f) / den;
    steps.a2 = (-(1.0f / Q) * K + 1.0f + K2) / den;
}

void PeakFilter::setSampleRate (float rate)
{
    sampleRate = rate;
    // A new rate keeps the frequency but sets 0 dB and Q 1, so the band stays flat until the next
    // set().
    set (frequency, 0.0f, 1.0f);
    clearState();
}

void PeakFilter::clearState()
{
    PeakSteps<float>::eachState ([] (float& x) { x = 0.0f; }, steps);
}

void PeakFilter::processBlock (const float* in, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = process (in[i]);
}

//==============================================================================
OnePoleFilter::OnePoleFilter (float rate, int filterType)
    : sampleRate (rate),
      type (filterType)
{
    // reset zeroes G as well, so the cutoff has to be set after it.
    reset();
    setCutoff (1000.0f);
}

void OnePoleFilter::setSampleRate (float rate)
{
    sampleRate = rate;
    reset();
    // The gain depends on the rate, so it is worked out again from the stored cutoff.
    setCutoff (cutoff);
}

void OnePoleFilter::reset()
{
    s = 0.0f;
    G = 0.0f;
}

void OnePoleFilter::setCutoff (float hz)
{
    cutoff = hz;
    G = gainFor (hz, sampleRate);
}

float OnePoleFilter::gainFor (float hz, float rate)
{
    // wa T / 2 comes down to tan(pi hz / rate), and G = g / (1 + g). At hz = rate / 4, g = 1 and G
    // = 0.5; for cutoffs below half the rate g is positive, so G lies between 0 and 1.
    const float wd = static_cast<float> (2.0 * pi * static_cast<double> (hz));
    const float T = 1.0f / rate;
    const float wa = (2.0f / T) * std::tan (wd * T / 2.0f);
    const float g = wa * T / 2.0f;
    return static_cast<float> (static_cast<double> (g) / (1.0 + static_cast<double> (g)));
}

//==============================================================================
SallenKeyFilter::SallenKeyFilter (float rate)
    : sampleRate (rate)
{
    // Until set() runs, K = 0 makes every output 0, since process scales the second low-pass by K.
    steps.K = 0.0f;
    steps.outputGain = 1.0f;
    steps.saturation = 1.0f;
    clearSections (OnePoleFilter::gainFor (1000.0f, rate));
}

void SallenKeyFilter::clearSections (float gain)
{
    steps.G = gain;
    steps.lowPass2Beta = steps.highPassBeta = 0.0f;
    SallenKeySteps<float>::eachState ([] (float& x) { x = 0.0f; }, steps);
}

void SallenKeyFilter::setSampleRate (float rate)
{
    sampleRate = rate;
    // Both caches depend on the rate, so both are dropped.
    cutoffTermsValid = false;
    settingsValid = false;
    clearSections (OnePoleFilter::gainFor (1000.0f, rate));
}

void SallenKeyFilter::reset()
{
    // The cutoff terms are kept, since they still hold at this rate, so the next set() with the
    // same cutoff skips the tangent; settingsValid is cleared because G and the taps are now zero.
    clearSections (0.0f);
    settingsValid = false;
}

void SallenKeyFilter::set (float cutoff, float feedback, float saturationGain, float)
{
    // The settings of the last call, with nothing cleared since: everything
    // below is already in place (it depends on these and the rate alone).
    if (settingsValid && std::memcmp (&cutoff, &lastCutoff, sizeof (cutoff)) == 0
        && std::memcmp (&feedback, &steps.K, sizeof (feedback)) == 0
        && std::memcmp (&saturationGain, &steps.saturation, sizeof (saturationGain)) == 0)
        return;

    // K does not enter the cutoff terms, so it is stored before them.
    const float K = feedback;
    steps.K = K;

    // memcmp compares bits, so 0.0 and -0.0 differ and a NaN matches itself.
    if (! cutoffTermsValid || std::memcmp (&cutoff, &lastCutoff, sizeof (cutoff)) != 0)
    {
        // g = tan(pi cutoff / fs), worked out in double and rounded to float. At cutoff = fs/4, g
        // = 1, the section gain is 0.5 and the high-pass tap is -0.5.
        const double wd = 2.0 * pi * static_cast<double> (cutoff);
        const double T = 1.0 / static_cast<double> (sampleRate);
        const double wa = (2.0 / T) * std::tan (wd * T / 2.0);
        const float g = static_cast<float> (wa) * static_cast<float> (T) / 2.0f;

        lastCutoff = cutoff;
        lastG = g;
        lastSectionGain = g / (1.0f + g);
        lastHighPassBeta = -1.0f / (1.0f + g);
        cutoffTermsValid = true;
    }

    const float g = lastG;
    const float G = lastSectionGain;

    steps.G = G;
    steps.highPassBeta = lastHighPassBeta;
    // The tap is K (1 - G) / (1 + g): with g = 1, G = 0.5 and K = 2 it is 0.5, and outputGain 0.5
    // undoes process()'s factor K.
    steps.lowPass2Beta = (-K * G + K) / (1.0f + g);
    steps.saturation = saturationGain;
    // A K of zero or below keeps outputGain at 1, so there is no division by zero.
    steps.outputGain = K > 0.0f ? 1.0f / K : 1.0f;
    settingsValid = true;
}

//==============================================================================
LadderFilter::LadderFilter()
{
    reset();
    // A cutoff of 0.47 of the rate gives f = tan(0.47 pi), about 10.6, and resonance 0.01 gives r
    // of about 0.044.
    set (0.47, 0.01);
}

void LadderFilter::set (double cutoff, double resonance)
{
    f = std::tan (pi * cutoff);
    // resonance 0.9 gives r = 4.
    r = (40.0 / 9.0) * resonance;
}

void LadderFilter::reset()
{
    previousInput = 0.0;
    stage[0] = stage[1] = stage[2] = stage[3] = 0.0;
    f = 0.0;
    // With f and r at zero and every state zero, the output stays 0 until set() runs.
    r = 0.0;
}

double LadderFilter::processSample (double x)
{
    // Half-sample average of the input, then the feedback loop solved with
    // the stages' nonlinear gains frozen at their current states.
    const double input = 0.5 * (x + previousInput);
    previousInput = x;

    // Each t is tanh(v)/v at a stage's input or state, which is 1 at zero, so at rest the ladder
    // is linear.
    const double t0 = tanhXdX (input - r * stage[3]);
    const double t1 = tanhXdX (stage[0]);
    const double t2 = tanhXdX (stage[1]);
    const double t3 = tanhXdX (stage[2]);
    const double t4 = tanhXdX (stage[3]);

    const double g0 = 1.0 / (1.0 + f * t1);
    const double g1 = 1.0 / (1.0 + f * t2);
    const double g2 = 1.0 / (1.0 + f * t3);
    const double g3 = 1.0 / (1.0 + f * t4);

    const double f3 = f * t3 * g3;
    const double f2 = f * t2 * g2 * f3;
    const double f1 = f * t1 * g1 * f2;
    const double f0 = f * t0 * g0 * f1;

    // The fourth stage's output is solved in closed form from the four states and this sample's
    // input, so the feedback r y3 uses this sample's own output; moving that term to the left
    // gives the 1 + r f0 divisor.
    const double y3 =
        (g3 * stage[3] + f3 * g2 * stage[2] + f2 * g1 * stage[1] + f1 * g0 * stage[0] + f0 * input) / (1.0 + r * f0);

    const double xx = t0 * (input - r * y3);
    const double y0 = t1 * g0 * (stage[0] + f * xx);
    const double y1 = t2 * g1 * (stage[1] + f * y0);
    const double y2 = t3 * g2 * (stage[2] + f * y1);

    // Each state moves by 2 f times its stage's input minus its output, and only once every output
    // is known.
    stage[0] += 2.0 * f * (xx - y0);
    stage[1] += 2.0 * f * (y0 - y1);
    stage[2] += 2.0 * f * (y1 - y2);
    stage[3] += 2.0 * f * (y2 - t4 * y3);

    return y3;
}

//==============================================================================
DCBlocker::DCBlocker (float rate)
{
    setSampleRate (rate);
}

void DCBlocker::setSampleRate (float rate)
{
    // At 44.1 kHz R is about 0.99433; the history is cleared along with it.
    R = 1.0f - 250.0f / rate;
    x1 = 0.0f;
    y1 = 0.0f;
}

void DCBlocker::processBlock (const float* in, float* out, int n)
{
    // processSample reads x before it writes *out, so in and out may be the same buffer.
    for (int i = 0; i < n; ++i)
        processSample (in[i], &out[i]);
}
