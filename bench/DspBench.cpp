// Per-sub-block cost of the DSP building blocks: one call processes what the
// chain does for one channel and one 32-sample sub-block, at 4x (arg 4) or
// 8x (arg 8). Figures only; nothing here fails on time.

#include "DriveStage.h"
#include "FastExp.h"
#include "Filters.h"
#include "ResamplerKernels.h"
#include "Resamplers.h"
#include "TransientShaper.h"
#include "Waveshapers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// One host-rate sub-block is 32 samples; at the oversampled rate that is 128 samples at 4x and 256
// at 8x.
constexpr int subBlock = 32;

std::vector<float> noise (std::size_t n)
{
    // A fixed seed gives every run and every benchmark the same input.
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v (n);

    for (auto& x : v)
        x = dist (rng);

    return v;
}

int factorOf (const benchmark::State& state)
{
    // Argument 0 is the oversampling factor wherever it is registered. BM_TransientShaper takes no
    // arguments and never calls this.
    return static_cast<int> (state.range (0));
}

std::size_t oversampled (const benchmark::State& state)
{
    return static_cast<std::size_t> (subBlock * factorOf (state));
}

void BM_Upsampler (benchmark::State& state)
{
    Upsampler up;
    // These are the same preparation arguments as BM_DownsamplerFft's, so the two resamplers are
    // timed on equal terms.
    up.prepare (factorOf (state), 9, subBlock, true);
    const auto in = noise (subBlock);
    std::vector<float> out (oversampled (state));

    for (auto _ : state)
    {
        up.process (in.data(), out.data());
        benchmark::DoNotOptimize (out.data());
    }
}

void BM_DownsamplerFft (benchmark::State& state)
{
    Downsampler down;
    down.prepare (factorOf (state), 9, subBlock, true);
    const auto in = noise (oversampled (state));
    std::vector<float> out (subBlock);

    for (auto _ : state)
    {
        // Unlike the upsampler, this call writes its output into the vector itself.
        down.process (in.data(), out);
        benchmark::DoNotOptimize (out.data());
    }
}

// Reference: a direct polyphase decimator that computes only the samples it
// keeps, y[m] = gain * sum_k h[k] x[mL - k], with the same kernel and gain.
class DirectDecimator
{
public:
    // The buffer holds length - 1 samples of history followed by one oversampled sub-block.
    DirectDecimator (int factorIn, const float* kernelIn, int lengthIn, float gainIn)
        : factor (factorIn),
          kernel (kernelIn),
          length (lengthIn),
          gain (gainIn),
          buffer (static_cast<std::size_t> (length - 1 + subBlock * factorIn), 0.0f)
    {
    }

    void process (const float* src, float* dst)
    {
        const int n = subBlock * factor;
        const int history = length - 1;
        // The new input goes after the history, so that x[-k] in the loop below can reach back
        // into the previous call.
        std::copy (src, src + n, buffer.begin() + history);

        for (int m = 0; m < subBlock; ++m)
        {
            // With length 37 and factor 4, m = 0 reads x[0] down to x[-36], which is buffer[0],
            // the oldest history sample.
            const float* x = buffer.data() + history + m * factor;
            float sum = 0.0f;

            for (int k = 0; k < length; ++k)
                sum += kernel[k] * x[-k];

            dst[m] = gain * sum;
        }

        // The last length - 1 samples of this block become the history for the next call.
        std::copy (buffer.begin() + n, buffer.begin() + n + history, buffer.begin());
    }

private:
    int factor;
    const float* kernel;
    int length;
    float gain;
    std::vector<float> buffer;
};

void BM_DownsamplerDirect (benchmark::State& state)
{
    // The 8x branch uses the 73-tap kernel and exactly half the 4x gain.
    const bool eight = factorOf (state) == 8;
    DirectDecimator down (factorOf (state),
                          eight ? ResamplerKernels::kernel73.data() : ResamplerKernels::kernel37.data(),
                          eight ? 73 : 37, eight ? 0.2911547f : 0.5823094f);
    const auto in = noise (oversampled (state));
    std::vector<float> out (subBlock);

    for (auto _ : state)
    {
        down.process (in.data(), out.data());
        benchmark::DoNotOptimize (out.data());
    }
}

void BM_TransientShaper (benchmark::State& state)
{
    // The detector runs at host rate, so this benchmark is timed only on one 32-sample sub-block.
    TransientShaper shaper;
    shaper.setSampleRate (44100.0f);
    shaper.setGains (0.5f, -0.5f);
    const auto in = noise (subBlock);

    for (auto _ : state)
    {
        // Calling setSpeed on every pass puts its four std::exp calls, through applyTimes, into
        // the timed cost of each sub-block.
        shaper.setSpeed (0.3f);
        float sum = 0.0f;

        // Summing the outputs keeps every result live for DoNotOptimize.
        for (float x : in)
            sum += shaper.processSample (x);

        benchmark::DoNotOptimize (sum);
    }
}

void BM_PeakFilter (benchmark::State& state)
{
    PeakFilter filter;
    // The filter runs at the oversampled rate.
    filter.setSampleRate (44100.0f * static_cast<float> (factorOf (state)));
    filter.set (1000.0f, 6.0f, 0.15f);
    auto buffer = noise (oversampled (state));

    for (auto _ : state)
    {
        // The buffer is overwritten in place, so each pass filters the previous pass's output.
        for (auto& x : buffer)
            x = filter.process (x) * 0.5f;

        benchmark::DoNotOptimize (buffer.data());
    }
}

void BM_SallenKeyFilter (benchmark::State& state)
{
    const int factor = factorOf (state);
    SallenKeyFilter filter (44100.0f * static_cast<float> (factor));
    auto buffer = noise (oversampled (state));

    for (auto _ : state)
    {
        for (std::size_t i = 0; i < buffer.size(); ++i)
        {
            // set() once per host-rate sample, as the chain does.
            if (i % static_cast<std::size_t> (factor) == 0)
                filter.set (2000.0f + static_cast<float> (i), 1.2f, 1.5f, 1.0f);

            buffer[i] = filter.processSaturated (buffer[i]);
        }

        benchmark::DoNotOptimize (buffer.data());
    }
}

void BM_BiquadHighPass (benchmark::State& state)
{
    // The filter is built at host rate, then prepared for the oversampled one.
    BiquadFilter filter (44100.0f, 2);
    filter.prepare (44100.0f * static_cast<float> (factorOf (state)));
    filter.set (20.0f, 0.0f, 2, 0.0f, true);
    auto buffer = noise (oversampled (state));

    for (auto _ : state)
    {
        filter.processBlock (buffer.data(), buffer.data(), static_cast<int> (buffer.size()));
        benchmark::DoNotOptimize (buffer.data());
    }
}

void BM_TransistorShaper (benchmark::State& state)
{
    const auto in = noise (oversampled (state));
    std::vector<float> out (in.size());

    for (auto _ : state)
    {
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            const float x = in[i];
            // The phase is formed in double and then narrowed. Since cos(1.5x + π/2) = -sin(1.5x),
            // the -0.4 * fold term approximates 0.4 sin(1.5x).
            const float fold = fastCos (static_cast<float> (0.5 * 3.0 * static_cast<double> (x) + 1.5707963267948966));
            // Mind the argument order: 0.8 is the positive-side factor and 4 is the gain.
            out[i] = 0.6f * asymmetricAlgebraicClip (x, 0.8f, 4.0f) - 0.4f * fold;
        }

        benchmark::DoNotOptimize (out.data());
    }
}

// Both channels' transistor stage over a sub-block: each channel's shaper
// (one per host-rate sample, the two channels set differently) sample by
// sample, or both on two lanes. Args: factor, stage (0 first, 1 second),
// "Alt." (0, 1), form (0 two scalar calls, 1 Lane::Two).
void BM_TransistorPair (benchmark::State& state)
{
    using DriveStage::TransistorShaper;
    using DriveStage::TransistorTerms;
    const int factor = factorOf (state);
    const bool second = state.range (1) != 0, alt = state.range (2) != 0, lanes = state.range (3) != 0;
    // Only the firstStage variant with this flag false is timed.
    const bool x2 = false;
    // A single draw is split into two halves so the left and right channels get different inputs.
    const auto in = noise (2 * oversampled (state));
    std::vector<float> left (in.begin(), in.begin() + static_cast<long> (oversampled (state))),
        right (in.begin() + static_cast<long> (oversampled (state)), in.end());
    std::vector<TransistorShaper> shapersLeft (subBlock), shapersRight (subBlock);

    for (int k = 0; k < subBlock; ++k)
    {
        // t runs from 0 to 31/32, so each channel's settings ramp across the sub-block in opposite
        // directions.
        const float t = static_cast<float> (k) / subBlock;
        auto& l = shapersLeft[static_cast<std::size_t> (k)];
        auto& r = shapersRight[static_cast<std::size_t> (k)];
        l.A = 4.0f + t, l.B = 3.0f + t, l.P = 0.8f;
        l.setMorph (0.4f + 0.1f * t);
        r.A = 3.0f - t, r.B = 5.0f - t, r.P = 0.6f;
        r.setMorph (0.7f - 0.1f * t);
    }

    // These are working copies, refilled on every pass so that each pass shapes the same input
    // rather than the last output.
    auto l = left, r = right;

    for (auto _ : state)
    {
        std::copy (left.begin(), left.end(), l.begin());
        std::copy (right.begin(), right.end(), r.begin());

        for (int k = 0; k < subBlock; ++k)
        {
            const auto& sl = shapersLeft[static_cast<std::size_t> (k)];
            const auto& sr = shapersRight[static_cast<std::size_t> (k)];

            if (lanes)
            {
                // The terms for both channels are built once per host-rate sample and then reused
                // for all factor oversampled samples.
                const auto terms = TransistorTerms<Lane::Two>::of (sl, sr);

                for (int s = 0; s < factor; ++s)
                {
                    const auto i = static_cast<std::size_t> (k * factor + s);
                    const Lane::Two x (l[i], r[i]);
                    const Lane::Two y = second ? terms.secondStage (x, alt) : terms.firstStage (x, alt, x2);
                    l[i] = Lane::lane0 (y);
                    r[i] = Lane::lane1 (y);
                }
            }
            else
            {
                for (int s = 0; s < factor; ++s)
                {
                    const auto i = static_cast<std::size_t> (k * factor + s);
                    l[i] = second ? sl.secondStage (l[i], alt) : sl.firstStage (l[i], alt, x2);
                    r[i] = second ? sr.secondStage (r[i], alt) : sr.firstStage (r[i], alt, x2);
                }
            }
        }

        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
    }
}

void BM_TubeShaper (benchmark::State& state)
{
    const auto in = noise (oversampled (state));
    std::vector<float> out (in.size());

    for (auto _ : state)
    {
        for (std::size_t i = 0; i < in.size(); ++i)
            out[i] = tubeTransfer (tubeTransfer (in[i], 10.0f, 0.9f, -5.0f), 1.0f, -0.9f, -5.0f);

        benchmark::DoNotOptimize (out.data());
    }
}

void BM_PowerSoftClip (benchmark::State& state)
{
    const auto in = noise (oversampled (state));
    std::vector<float> out (in.size());

    for (auto _ : state)
    {
        for (std::size_t i = 0; i < in.size(); ++i)
            out[i] = powerSoftClip (in[i], 4.0f, 0.8f, 2.5f);

        benchmark::DoNotOptimize (out.data());
    }
}

// The tube curve's exponential: the library's expf one value at a time,
// FastExp's one and four at a time, over arguments the curve sees.
std::vector<float> tubeArguments (std::size_t n)
{
    // The input lies in [-1, 1], so 8x + 6 lies in [-2, 14] and the arguments lie in [-16.8, 2.4].
    auto v = noise (n);

    for (auto& x : v)
        x = -1.2f * (8.0f * x + 6.0f);

    return v;
}

void BM_ExpLibrary (benchmark::State& state)
{
    const auto in = tubeArguments (oversampled (state));
    std::vector<float> out (in.size());

    for (auto _ : state)
    {
        for (std::size_t i = 0; i < in.size(); ++i)
            out[i] = std::exp (in[i]);

        benchmark::DoNotOptimize (out.data());
    }
}

void BM_FastExp (benchmark::State& state)
{
    const auto in = tubeArguments (oversampled (state));
    std::vector<float> out (in.size());

    for (auto _ : state)
    {
        for (std::size_t i = 0; i < in.size(); ++i)
            out[i] = FastExp::fastExp (in[i]);

        benchmark::DoNotOptimize (out.data());
    }
}

void BM_FastExp4 (benchmark::State& state)
{
    const auto in = tubeArguments (oversampled (state));
    std::vector<float> out (in.size());

    for (auto _ : state)
    {
        // The loop steps by four. 128 and 256 are both multiples of 4, so no tail is left out.
        for (std::size_t i = 0; i + 4 <= in.size(); i += 4)
            FastExp::fastExp4 (in.data() + i, out.data() + i);

        benchmark::DoNotOptimize (out.data());
    }
}

void factors (benchmark::internal::Benchmark* b)
{
    // These become range(0), the factor that factorOf reads.
    b->Arg (4)->Arg (8);
}
} // namespace

BENCHMARK (BM_Upsampler)->Apply (factors);
BENCHMARK (BM_DownsamplerFft)->Apply (factors);
BENCHMARK (BM_DownsamplerDirect)->Apply (factors);
BENCHMARK (BM_TransientShaper);
BENCHMARK (BM_PeakFilter)->Apply (factors);
BENCHMARK (BM_SallenKeyFilter)->Apply (factors);
BENCHMARK (BM_BiquadHighPass)->Apply (factors);
BENCHMARK (BM_TransistorShaper)->Apply (factors);
// The product gives 2 × 2 × 2 × 2 = 16 runs, one for each combination of factor, stage, alt and
// lanes.
BENCHMARK (BM_TransistorPair)
    ->ArgNames ({ "factor", "stage", "alt", "lanes" })
    ->ArgsProduct ({ { 4, 8 }, { 0, 1 }, { 0, 1 }, { 0, 1 } });
BENCHMARK (BM_TubeShaper)->Apply (factors);
BENCHMARK (BM_PowerSoftClip)->Apply (factors);
BENCHMARK (BM_ExpLibrary)->Apply (factors);
BENCHMARK (BM_FastExp)->Apply (factors);
BENCHMARK (BM_FastExp4)->Apply (factors);
