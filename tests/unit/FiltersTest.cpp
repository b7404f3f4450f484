/*
 * Checks the filters of Filters.h against closed-form designs by measuring their impulse
 * responses. MeasuredResponse feeds one filter an impulse through a per-sample callback and keeps
 * the scaled response. It then sums that response as a discrete-time Fourier transform, so each
 * test can compare gains in dB with a bilinear-transform model. Other tests pin exact float
 * equalities: in place against separate buffers, two filters in one loop against one after the
 * other, and a filter set again after a reset or a new rate against a fresh one. Every filter
 * keeps state between calls, so each measurement starts from a freshly set filter.
 */
#include "Filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;
using cd = std::complex<double>;

// Frequency response of a linear single-sample processor from its impulse
// response (the impulse is scaled by amp; the response is divided by it).
struct MeasuredResponse
{
    // Samples h[n] of the response, each divided by amp, so a linear filter gives the same h for
    // any amp; the small-signal tests pass 1e-4 to keep their saturating filters near their linear
    // region.
    std::vector<double> impulse;

    // Calls step once per sample in order, amp first and then zeros, so the filter's state must be
    // clear beforehand; length must let the response decay, since any tail cut off is missing from
    // every sum below.
    MeasuredResponse (const std::function<float (float)>& step, int length, float amp = 1.0f)
    {
        for (int n = 0; n < length; ++n)
            impulse.push_back (static_cast<double> (step (n == 0 ? amp : 0.0f)) / static_cast<double> (amp));
    }

    // Sums h[n]·e^(-j2πfn/fs) by turning z one step of w per sample. At f = 0, w = 1 and the
    // result is the plain sum of h, the DC gain; at f = fs/2, w = -1 and the sum alternates,
    // giving the gain at Nyquist.
    cd at (double f, double fs) const
    {
        cd sum = 0.0;
        const cd w = std::polar (1.0, -2.0 * pi * f / fs);
        cd z = 1.0;

        for (double h : impulse)
        {
            sum += h * z;
            z *= w;
        }

        return sum;
    }

    // A response of exactly zero gives minus infinity.
    double dbAt (double f, double fs) const { return 20.0 * std::log10 (std::abs (at (f, fs))); }
};

double db (double magnitude)
{
    return 20.0 * std::log10 (magnitude);
}

// All below the Nyquist frequency of every rate used here, the lowest being 44.1 kHz.
const double testFrequencies[] = { 5.0, 15.0, 50.0, 200.0, 1000.0, 3000.0, 8000.0, 15000.0, 21000.0 };

// type is the numeric code that BiquadFilter takes and biquadTypeName names: 1 low-pass, 2
// high-pass, 3 band-pass, 4 band-reject.
struct BiquadCase
{
    int type;
    float fs, fc, resonance;
};

const char* biquadTypeName (int type)
{
    switch (type)
    {
        case 1:
            return "LowPass";
        case 2:
            return "HighPass";
        case 3:
            return "BandPass";
        case 4:
            return "BandReject";
        default:
            return "Type";
    }
}

// For example LowPass1000HzAt48000Res0p7.
std::string biquadCaseName (const BiquadCase& c)
{
    // std::to_string prints six decimals, so 0.7f gives "0.700000", cut to "0.7" and made "0p7",
    // since gtest parameter names allow only letters, digits and underscores.
    auto resonance = std::to_string (c.resonance).substr (0, 3);
    std::replace (resonance.begin(), resonance.end(), '.', 'p');
    // { 2, 48000, 300, 0.7 } gives HighPass300HzAt48000Res0p7; cutoff and rate are truncated to
    // whole numbers.
    return biquadTypeName (c.type) + std::to_string ((int) c.fc) + "HzAt" + std::to_string ((int) c.fs) + "Res"
           + resonance;
}

// gtest calls this to print a failing case's parameter by name rather than as raw bytes.
void PrintTo (const BiquadCase& c, std::ostream* os)
{
    *os << biquadCaseName (c);
}

class BiquadResponse : public ::testing::TestWithParam<BiquadCase>
{
};

TEST_P (BiquadResponse, MatchesBilinearButterworthFamily)
{
    const auto c = GetParam();
    // Built at 44.1 kHz, then prepared at the case's rate before set, so the response matches only
    // if the coefficients follow the rate given to prepare.
    BiquadFilter filter (44100.0f, c.type);
    filter.prepare (c.fs);
    filter.set (c.fc, c.resonance, 2, 0.0f, true);
    const MeasuredResponse response (
        [&] (float x)
        {
            float y;
            y = filter.process (x);
            return y;
        },
        1 << 17);

    // Damping of the analog prototype 1/(s² + r s + 1): √2 at resonance 0, the Butterworth case,
    // falling linearly; 0.7 gives 0.4955 and 1.0 gives 0.1018, a gain of about 19.8 dB at the
    // corner.
    const double r = std::sqrt (2.0) - 0.928 * std::sqrt (2.0) * static_cast<double> (c.resonance);
    // Prewarping: the bilinear transform maps the analog corner tan(π fc/fs) onto exactly fc.
    const double warpedCut = std::tan (pi * static_cast<double> (c.fc / c.fs));

    for (double f : testFrequencies)
    {
        // Normalised warped frequency: 1 at fc, 0 at DC, growing without bound towards Nyquist.
        const double omega = std::tan (pi * f / static_cast<double> (c.fs)) / warpedCut;
        // |H(jΩ)| of the prototype; at Ω = 1 it is 1/r, so r = √2 gives 0.7071.
        const double lowPass = 1.0 / std::sqrt (std::pow (1.0 - omega * omega, 2.0) + r * r * omega * omega);
        // Any type other than 1 is treated as high-pass, whose response is the low-pass's times
        // Ω²; only types 1 and 2 are instantiated.
        const double expected = c.type == 1 ? lowPass : lowPass * omega * omega;

        // Deep in the stop band single-precision rounding dominates.
        if (db (expected) > -40.0)
        {
            EXPECT_NEAR (response.dbAt (f, static_cast<double> (c.fs)), db (expected), 0.01) << f;
        }
    }

    // The bilinear transform maps s = 0 to z = 1 and s = ∞ to z = -1, so the high-pass has no gain
    // at DC and unity at Nyquist, and the low-pass unity at DC.
    if (c.type == 2)
    {
        EXPECT_NEAR (std::abs (response.at (0.0, static_cast<double> (c.fs))), 0.0, 1e-4);
        EXPECT_NEAR (std::abs (response.at (static_cast<double> (c.fs) / 2, static_cast<double> (c.fs))), 1.0, 1e-5);
    }
    else
    {
        EXPECT_NEAR (std::abs (response.at (0.0, static_cast<double> (c.fs))), 1.0, 1e-5);
    }

    if (c.resonance == 0.0f)
    {
        // 20·log10(1/√2) = -3.0103 dB, the Butterworth corner gain.
        EXPECT_NEAR (response.dbAt (static_cast<double> (c.fc), static_cast<double> (c.fs)), -3.0103, 0.01);
    }
}

// The generator names each case with biquadCaseName, so that must give a different name for every
// case listed.
INSTANTIATE_TEST_SUITE_P (Filters, BiquadResponse,
                          ::testing::Values (BiquadCase { 2, 48000.0f, 1000.0f, 0.0f },
                                             BiquadCase { 2, 48000.0f, 300.0f, 0.7f },
                                             BiquadCase { 1, 48000.0f, 1000.0f, 0.0f },
                                             BiquadCase { 1, 96000.0f, 12000.0f, 1.0f }),
                          [] (const auto& testCase) { return biquadCaseName (testCase.param); });

// The chain's corners (15 Hz at the host rate, 20 Hz oversampled) sit so
// close to DC that the single-precision coefficients move the poles: the
// response near the corner departs from the design (up to about 0.7 dB at
// 8x 44.1 kHz) while the pass band stays exact.
TEST (BiquadFilter, ChainHighPassCorners)
{
    for (const auto& [fs, fc] : { std::pair { 44100.0f, 15.0f }, std::pair { 192000.0f, 15.0f },
                                  std::pair { 176400.0f, 20.0f }, std::pair { 352800.0f, 20.0f } })
    {
        BiquadFilter filter (44100.0f, 2);
        filter.prepare (fs);
        filter.set (fc, 0.0f, 2, 0.0f, true);
        const MeasuredResponse response (
            [&] (float x)
            {
                float y;
                y = filter.process (x);
                return y;
            },
            1 << 18);
        const double rate = static_cast<double> (fs);

        // One decibel either way of -3, for the pole movement described above.
        EXPECT_NEAR (response.dbAt (static_cast<double> (fc), rate), -3.0, 1.0) << fs;
        // Two octaves below the corner an ideal second-order high-pass is down about 24 dB; this
        // bound only checks that the response falls steeply.
        EXPECT_LT (response.dbAt (static_cast<double> (fc) / 4.0, rate), -12.0) << fs;

        for (double f : { 200.0, 1000.0, 10000.0, 20000.0 })
            EXPECT_NEAR (response.dbAt (f, rate), 0.0, 0.05) << fs << " " << f;

        EXPECT_NEAR (std::abs (response.at (rate / 2.0, rate)), 1.0, 1e-5) << fs;
    }
}

TEST (BiquadFilter, BandPassAndBandRejectAreComplementary)
{
    const float fs = 48000.0f, centre = 2000.0f, bandwidth = 400.0f;
    BiquadFilter bandPass (fs, 3), bandReject (fs, 4);

    // Here set comes before prepare, at the rate the filters were built with; the checks below
    // need that order to give the same design as the reverse.
    for (auto* f : { &bandPass, &bandReject })
    {
        f->set (centre, 0.0f, 0, bandwidth, true);
        f->prepare (fs);
    }

    const MeasuredResponse bp (
        [&] (float x)
        {
            float y;
            y = bandPass.process (x);
            return y;
        },
        1 << 15);
    const MeasuredResponse br (
        [&] (float x)
        {
            float y;
            y = bandReject.process (x);
            return y;
        },
        1 << 15);

    EXPECT_NEAR (std::abs (bp.at (centre, fs)), 1.0, 1e-4);
    EXPECT_NEAR (std::abs (br.at (centre, fs)), 0.0, 1e-4);
    EXPECT_NEAR (std::abs (bp.at (0.0, fs)), 0.0, 1e-5);
    EXPECT_NEAR (std::abs (br.at (0.0, fs)), 1.0, 1e-5);

    // Power complementary: |BP|² + |BR|² = 1 at every frequency tried, from 100 Hz up in steps of
    // 731 Hz.
    for (double f = 100.0; f < 24000.0; f += 731.0)
        EXPECT_NEAR (std::norm (bp.at (f, fs)) + std::norm (br.at (f, fs)), 1.0, 1e-4) << f;

    // The half-power points lie one bandwidth apart.
    auto halfPower = [&] (double lo, double hi)
    {
        // Bisection for where |BP|² crosses 0.5 between lo and hi; rising records whether lo lies
        // below half power, so one loop serves both flanks of the band.
        const bool rising = std::norm (bp.at (lo, fs)) < 0.5;
        // Fifty halvings shrink a 2000 Hz interval to under 2e-12 Hz.
        for (int i = 0; i < 50; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            ((std::norm (bp.at (mid, fs)) < 0.5) == rising ? lo : hi) = mid;
        }
        return lo;
    };
    // The upper point minus the lower must equal the 400 Hz bandwidth setting within 2 Hz.
    EXPECT_NEAR (halfPower (centre, 4000.0) - halfPower (1000.0, centre), bandwidth, 2.0);
}

TEST (BiquadFilter, InPlaceBlockEqualsSeparateBuffers)
{
    BiquadFilter a (48000.0f, 2), b (48000.0f, 2);
    std::vector<float> in (300), out (300);

    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin (0.05f * static_cast<float> (i)) + 0.3f;

    auto buffer = in;
    // b reads and writes one buffer; for the outputs to match exactly, processBlock may not read
    // an input sample after writing the output at that index.
    a.processBlock (in.data(), out.data(), 300);
    b.processBlock (buffer.data(), buffer.data(), 300);
    EXPECT_EQ (out, buffer);
}

// The output's two high-pass filters in one loop give the floats, and leave
// the states, of one filter after the other (checked over two blocks).
TEST (BiquadFilter, InSeriesEqualsOneAfterTheOther)
{
    BiquadFilter first (48000.0f, 2), second (48000.0f, 2);
    first.set (15.0f, 0.0f, 2, 0.0f, true);
    second.set (300.0f, 0.7f, 2, 0.0f, true);
    // Copies made after set, so each pair starts with the same coefficients and the same state.
    BiquadFilter firstAlone = first, secondAlone = second;

    std::vector<float> in (300);

    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin (0.05f * static_cast<float> (i)) + 0.3f;

    auto inSeries = in, alone = in;

    // Two blocks, samples 0 to 36 and 37 to 299, so the second starts from the states the first
    // left behind.
    for (int start : { 0, 37 })
    {
        const int n = start == 0 ? 37 : 263;
        BiquadFilter::processInSeries (first, second, inSeries.data() + start, n);
        firstAlone.processBlock (alone.data() + start, alone.data() + start, n);
        secondAlone.processBlock (alone.data() + start, alone.data() + start, n);
    }

    EXPECT_EQ (inSeries, alone);
}

TEST (PeakFilter, BoostBandPeaksAtTwoOverPiOfTheSetting)
{
    const float fs = 176400.0f;
    PeakFilter filter;
    filter.setSampleRate (fs);
    // Q 0.15 is the one the analytic check below uses.
    filter.set (1000.0f, 12.0f, 0.15f);
    const MeasuredResponse response ([&] (float x) { return filter.process (x); }, 1 << 14);

    double bestF = 0.0, best = -100.0;

    // The 1000 Hz setting puts the peak at 2000/π ≈ 636.6 Hz: the prewarp uses tan(2f/fs) where a
    // design at the setting would use tan(πf/fs), and the two agree where πf = 2·1000.
    for (double f = 400.0; f < 900.0; f += 0.5)
        if (const double g = response.dbAt (f, fs); g > best)
            best = g, bestF = f;

    EXPECT_NEAR (bestF, 2000.0 / pi, 1.0);
    EXPECT_NEAR (best, 12.0, 0.01);
    // Unity at DC and Nyquist, which a bilinear peaking section keeps.
    EXPECT_NEAR (response.dbAt (0.0, fs), 0.0, 0.01);
    EXPECT_NEAR (response.dbAt (fs / 2, fs), 0.0, 0.01);

    // Analytic: bilinear peaking section prewarped with tan(2 f / fs).
    const double K = std::tan (2.0 * 1000.0 / fs), V = std::pow (10.0, 12.0 / 20.0), Q = 0.15;

    for (double f : testFrequencies)
    {
        const double w = std::tan (pi * f / fs) / K;
        // |H|² of the peaking section; at w = 1 the (1 - w²) terms vanish and num/den = V², that
        // is 12 dB.
        const double num = std::pow (1 - w * w, 2) + std::pow (V * w / Q, 2);
        const double den = std::pow (1 - w * w, 2) + std::pow (w / Q, 2);
        EXPECT_NEAR (response.dbAt (f, fs), 10.0 * std::log10 (num / den), 0.01) << f;
    }
}

TEST (PeakFilter, ZeroDecibelsPassesTheInput)
{
    // At 0 dB, V is 1 in the analytic form above, numerator equals denominator, and the output
    // must follow the input within 1e-6.
    PeakFilter filter (48000.0f, 3000.0f, 0.0f, 0.15f);

    for (int i = 0; i < 200; ++i)
    {
        const float x = std::sin (0.3f * static_cast<float> (i));
        ASSERT_NEAR (filter.process (x), x, 1e-6f) << i;
    }
}

TEST (OnePoleFilter, ResponsesAndComplementaryOutputs)
{
    const float fs = 48000.0f, fc = 2500.0f;
    OnePoleFilter lp (fs, 1), hp (fs, 2);
    lp.setCutoff (fc);
    hp.setCutoff (fc);

    for (int i = 0; i < 100; ++i)
    {
        const float x = std::sin (0.1f * static_cast<float> (i)) + 0.5f;
        // Each filter advances its own state, yet their sum must rebuild the input on every
        // sample.
        const float sum = lp.processSample (x) + hp.processSample (x);
        ASSERT_NEAR (sum, x, 1e-6f);
    }

    // The measurement below needs both filters free of the state left by the loop above and still
    // at fc; the test relies on setSampleRate at the same rate giving that.
    lp.setSampleRate (fs);
    hp.setSampleRate (fs);
    const MeasuredResponse lowPass ([&] (float x) { return lp.processSample (x); }, 1 << 14);
    const MeasuredResponse highPass ([&] (float x) { return hp.processSample (x); }, 1 << 14);
    // Prewarped cutoff; at f = fc, w2 = 1 and both outputs are 3.01 dB down.
    const double g = std::tan (pi * fc / fs);

    for (double f : testFrequencies)
    {
        const double w2 = std::pow (std::tan (pi * f / fs) / g, 2.0);
        EXPECT_NEAR (lowPass.dbAt (f, fs), 10.0 * std::log10 (1.0 / (1.0 + w2)), 0.01) << f;
        EXPECT_NEAR (highPass.dbAt (f, fs), 10.0 * std::log10 (w2 / (1.0 + w2)), 0.01) << f;
    }
}

// Small-signal z-domain model of the resonant low-pass: two trapezoidal
// one-pole low-passes, the loop closed through the states of the second
// section and of the high-pass section, one sample late.
cd sallenKeyModel (double f, double fs, double cutoff, double K)
{
    // tan computed in double and rounded to single precision, so the model's coefficient carries a
    // float's rounding.
    const double g = static_cast<double> (static_cast<float> (std::tan (pi * cutoff / fs)));
    const double G = g / (1.0 + g);
    const cd zi = std::polar (1.0, -2.0 * pi * f / fs);
    // Trapezoidal one-pole low-pass G(1 + z⁻¹)/(1 − (1 − 2G)z⁻¹): at DC, z⁻¹ = 1 gives 2G/2G = 1.
    const cd lp = G * (1.0 + zi) / (1.0 - (1.0 - 2.0 * G) * zi);
    const cd stateGain = 2.0 * zi / (1.0 + zi);
    // With K = 0 both loop terms vanish and the model is just two one-pole low-passes in series.
    const double betaHigh = -1.0 / (1.0 + g), betaLow = K * (1.0 - G) / (1.0 + g);
    return lp * lp / (1.0 - stateGain * lp * (betaLow + betaHigh * K * lp));
}

TEST (SallenKeyFilter, SmallSignalResponseMatchesModel)
{
    const float fs = 192000.0f;

    for (const auto& [cutoff, K] :
         { std::pair { 1000.0f, 1.0f }, std::pair { 5000.0f, 1.9f }, std::pair { 12000.0f, 0.019f } })
    {
        SallenKeyFilter filter (fs);
        filter.set (cutoff, K, 1.0f, 1.0f);
        // An impulse of 1e-4 keeps the soft clips near their linear region, the only region the
        // model describes.
        const MeasuredResponse response ([&] (float x) { return filter.process (x); }, 1 << 15, 1e-4f);

        for (double f : testFrequencies)
            EXPECT_NEAR (response.dbAt (f, fs), db (std::abs (sallenKeyModel (f, fs, cutoff, K))), 0.02)
                << cutoff << " " << f;
    }
}

TEST (SallenKeyFilter, BoundsAndSilentStates)
{
    SallenKeyFilter filter (96000.0f);
    filter.set (3000.0f, 1.9f, 4.0f, 1.0f);

    // The soft clips keep the second section's input within (-1, 1), so its
    // low-pass output (the filter's output) cannot leave that range.
    for (int i = 0; i < 5000; ++i)
    {
        // Inputs up to 1000 drive both paths far into their clips.
        const float x = 1000.0f * std::sin (0.02f * static_cast<float> (i));
        ASSERT_LT (std::fabs (filter.process (x)), 1.0f);
        ASSERT_LT (std::fabs (filter.processSaturated (x)), 1.0f);
    }

    // After reset the first output must be exactly zero, so the input reaches the output no sooner
    // than one sample later.
    filter.reset();
    EXPECT_EQ (filter.process (0.7f), 0.0f);

    // With the second setting at 0, a steady input must give exact zeros.
    filter.set (3000.0f, 0.0f, 1.5f, 1.0f);

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (filter.process (0.5f), 0.0f);
}

// set() with the settings it was last given skips its work: after a reset or
// a new rate (which clear some of them) it must still give what a new filter
// gives, and a change of any one setting must take effect.
TEST (SallenKeyFilter, SettingAgainAfterResetOrNewRateAsNew)
{
    struct Case
    {
        const char* name;
        std::function<void (SallenKeyFilter&)> between;
        bool clears; // the state starts afresh
        float rate, cutoff, K, saturation;
    };

    const float rate = 96000.0f;
    const auto nothing = [] (SallenKeyFilter&) {};
    const auto reset = [] (SallenKeyFilter& f) { f.reset(); };

    for (const auto& c : { Case { "nothing between", nothing, false, rate, 3000.0f, 1.2f, 1.5f },
                           Case { "reset", reset, true, rate, 3000.0f, 1.2f, 1.5f },
                           Case { "same rate again", [] (SallenKeyFilter& f) { f.setSampleRate (96000.0f); }, true,
                                  rate, 3000.0f, 1.2f, 1.5f },
                           Case { "new rate", [] (SallenKeyFilter& f) { f.setSampleRate (48000.0f); }, true, 48000.0f,
                                  3000.0f, 1.2f, 1.5f },
                           Case { "new cutoff", nothing, false, rate, 2000.0f, 1.2f, 1.5f },
                           Case { "new resonance", nothing, false, rate, 3000.0f, 0.5f, 1.5f },
                           Case { "new saturation", nothing, false, rate, 3000.0f, 1.2f, 3.0f } })
    {
        SCOPED_TRACE (c.name);
        // Sets the filter and runs 200 saturated samples, so it carries state and last settings
        // into the case.
        auto history = [] (SallenKeyFilter& f)
        {
            f.set (3000.0f, 1.2f, 1.5f, 1.0f);

            for (int i = 0; i < 200; ++i)
                f.processSaturated (0.8f * std::sin (0.05f * static_cast<float> (i)));
        };

        SallenKeyFilter used (rate);
        history (used);
        c.between (used);
        // The second call repeats the first's settings, so it takes set()'s skipping path.
        used.set (c.cutoff, c.K, c.saturation, 1.0f);
        used.set (c.cutoff, c.K, c.saturation, 1.0f);

        // The same state, set last to something else, so that it works out
        // every setting.
        SallenKeyFilter fresh (c.rate);

        // When the step between keeps the state, the fresh filter gets the same history; otherwise
        // it starts blank, as the used one must after a reset or a new rate.
        if (! c.clears)
            history (fresh);

        fresh.set (1000.0f, 0.3f, 0.7f, 1.0f);
        fresh.set (c.cutoff, c.K, c.saturation, 1.0f);

        for (int i = 0; i < 300; ++i)
        {
            // 1 at sample 0, then a small sine; the outputs must be equal floats throughout.
            const float x = i == 0 ? 1.0f : 0.3f * std::sin (0.01f * static_cast<float> (i));
            ASSERT_EQ (used.processSaturated (x), fresh.processSaturated (x)) << "sample " << i;
        }
    }
}

TEST (LadderFilter, SmallSignalResponse)
{
    LadderFilter ladder;
    // With fs = 1, frequencies here are in cycles per sample; the cutoff 0.05 matches f0 =
    // tan(π·0.05) below.
    ladder.set (0.05, 0.5);
    const double fs = 1.0;
    const MeasuredResponse response ([&] (float x) { return static_cast<float> (ladder.processSample (x)); }, 1 << 14,
                                     1e-4f);
    const double f0 = std::tan (pi * 0.05), r = 40.0 / 9.0 * 0.5;

    for (double f : { 0.0, 0.01, 0.04, 0.05, 0.06, 0.1, 0.15 })
    {
        const cd zi = std::polar (1.0, -2.0 * pi * f);
        const cd stage = f0 * (1.0 + zi) / ((1.0 + f0) - (1.0 - f0) * zi);
        // Four identical stages in a loop of gain r ≈ 2.222, times 0.5(1 + z⁻¹); at DC every stage
        // is 1, giving 1/(1 + 2.222) ≈ 0.310, about -10.16 dB.
        const cd expected = 0.5 * (1.0 + zi) * std::pow (stage, 4) / (1.0 + r * std::pow (stage, 4));
        EXPECT_NEAR (response.dbAt (f, fs), db (std::abs (expected)), 0.01) << f;
    }

    ladder.reset();
    EXPECT_EQ (ladder.processSample (1.0), 0.0);
}

TEST (DCBlocker, Response)
{
    const float fs = 48000.0f;
    DCBlocker blocker (fs);
    const MeasuredResponse response (
        [&] (float x)
        {
            float y;
            blocker.processSample (x, &y);
            return y;
        },
        1 << 14);
    // Pole radius computed in float (0.994792 at 48 kHz), then widened for the model.
    const double R = static_cast<double> (1.0f - 250.0f / fs);

    for (double f : testFrequencies)
    {
        const cd zi = std::polar (1.0, -2.0 * pi * f / fs);
        // First-order DC blocker (1 − z⁻¹)/(1 − R z⁻¹): no gain at DC, with its corner near
        // 250/(2π) ≈ 40 Hz.
        EXPECT_NEAR (response.dbAt (f, fs), db (std::abs ((1.0 - zi) / (1.0 - R * zi))), 0.01) << f;
    }
}
} // namespace
