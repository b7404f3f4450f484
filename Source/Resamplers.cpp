#include "Resamplers.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr int maxBlockSize = 4096;
constexpr int maxOversampledLength = 32768;

std::size_t idx (int i)
{
    return static_cast<std::size_t> (i);
}

// Kernel, length and gains by (factor, taps); false for any other pair.
struct TableChoice
{
    const float* kernel;
    int length;
    float upsamplerGain;
    float downsamplerGain;
    bool setsUpsamplerGain;
};

bool chooseTable (const ResamplerKernelSet& t, int factor, int taps, TableChoice& choice)
{
    if (factor == 8 && taps == 8)
        choice = { t.kernel64.data(), 64, 1.0f, 1.0f, true };
    else if (factor == 8 && taps == 9)
        choice = { t.kernel73.data(), 73, 0.49496302f, 0.2911547f, true };
    else if (factor == 4 && taps == 8)
        choice = { t.kernel32.data(), 32, 1.2f, 1.2f, true };
    else if (factor == 4 && taps == 9)
        choice = { t.kernel37.data(), 37, 0.49496302f, 0.5823094f, true };
    else if (factor == 2 && taps == 4)
        choice = { t.kernel8.data(), 8, 0.0f, 1.2f, false };
    else
        return false;

    return true;
}
} // namespace

std::vector<float> blackmanHarrisWindow (int n)
{
    std::vector<float> w (idx (n));
    const double m = static_cast<double> (n - 1);

    for (int i = 0; i < n; ++i)
    {
        const double di = static_cast<double> (i);
        w[idx (i)] =
            static_cast<float> (0.35875 - 0.48829 * std::cos (2.0 * pi * di / m)
                                + 0.14128 * std::cos (4.0 * pi * di / m) - 0.01168 * std::cos (6.0 * pi * di / m));
    }

    return w;
}

std::vector<float> windowedSinc (int n, int a, bool window)
{
    std::vector<float> h (idx (n));
    const float halfLength = static_cast<float> (n) / 2.0f;

    for (int i = 0; i < n; ++i)
    {
        const float x = static_cast<float> (pi * static_cast<double> (static_cast<float> (i) - halfLength)
                                            * static_cast<double> (a) / static_cast<double> (n));
        h[idx (i)] = std::sin (x) / x;
    }

    h[idx (n / 2)] = 1.0f;

    if (window)
    {
        const auto w = blackmanHarrisWindow (n);

        for (int i = 0; i < n; ++i)
            h[idx (i)] *= w[idx (i)];
    }

    return h;
}

//==============================================================================
Upsampler::Upsampler()
    : Upsampler (8, 9, 512, true)
{
}

Upsampler::Upsampler (int newFactor, int newTaps, int newBlockSize, bool tablesOn)
    : factor (newFactor),
      designTaps (newTaps),
      taps (newTaps),
      useTables (tablesOn),
      capacityTaps (newTaps)
{
    branchCoefs.assign (idx (taps), 0.0f);
    selectKernel();
    blockSize = newBlockSize;
    historyEnd = blockSize + taps;
    outputLength = blockSize * factor;
    history.assign (idx (taps + maxBlockSize), 0.0f);
    branchIndex = 0;
    phase = 0.0f;
    halfTaps = taps % 2 == 1 ? (taps - 1) / 2 : taps / 2;
    startIndex = taps;
    gain = 1.0f;
    updateBranchTable();
}

void Upsampler::selectKernel()
{
    if (useTables)
    {
        TableChoice choice {};

        if (chooseTable (tables, factor, taps, choice))
        {
            kernel = choice.kernel;
            kernelLength = choice.length;

            if (choice.setsUpsamplerGain)
                gain = choice.upsamplerGain;
        }

        return;
    }

    // Never with the processor's settings; may allocate.
    kernelLength = factor * designTaps + 1;
    designedKernel = windowedSinc (kernelLength, designTaps, true);
    kernel = designedKernel.data();
}

void Upsampler::prepare (int newFactor, int newTaps, int newBlockSize, bool tablesOn)
{
    assert (newTaps <= capacityTaps);
    assert (newBlockSize <= maxBlockSize && newBlockSize * newFactor <= maxOversampledLength);

    factor = newFactor;
    taps = newTaps;
    useTables = tablesOn;
    selectKernel();
    std::fill (branchCoefs.begin(), branchCoefs.begin() + taps, 0.0f);
    blockSize = newBlockSize;
    historyEnd = blockSize + taps;
    // Only the first taps samples carry over into a run; the rest of the
    // history is written by process before it is read.
    std::fill (history.begin(), history.begin() + taps, 0.0f);
    outputLength = blockSize * factor;
    branchIndex = 0;
    phase = 0.0f;
    halfTaps = taps % 2 == 1 ? (taps - 1) / 2 : taps / 2;
    startIndex = taps;
    updateBranchTable();
}

// Every branch's coefficients, (10 kernel[b + kL]) gain, worked out once
// instead of for every output sample: the same values, so the same output.
void Upsampler::updateBranchTable()
{
    tableValid = factor * taps <= static_cast<int> (branchTable.size()) && kernel != nullptr;

    if (! tableValid)
        return;

    for (int b = 0; b < factor; ++b)
        for (int k = 0; k < taps; ++k)
            branchTable[idx (b * taps + k)] = (10.0f * kernel[b + k * factor]) * gain;

    for (int j = 0; j < factor; ++j)
        for (int k = 0; k < taps; ++k)
            interleavedTable[idx (k * factor + j)] = branchTable[idx ((factor - 1 - j) * taps + k)];
}

namespace
{
// Four floats as one SSE/NEON register. Element-wise + and * are the same
// single-precision operations as scalar code, so results do not change.
using Float4 = float __attribute__ ((vector_size (16)));

Float4 load4 (const float* p)
{
    Float4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

void store4 (float* p, Float4 v)
{
    std::memcpy (p, &v, sizeof (v));
}

Float4 broadcast4 (float x)
{
    return Float4 { x, x, x, x };
}

// One frame's L outputs at once: output j of a frame uses branch L - 1 - j, so
// with the branch table laid out tap by tap (coefs[k L + j]) the L sums run
// side by side. Each sum still adds its taps in order from 0, so every output
// is the same float as the one-sum-at-a-time loop gives.
template <int L>
void interpolateFrames (const float* history, const float* coefs, int taps, int firstFrame, int numFrames, float* dst)
{
    constexpr int vectors = L / 4;

    for (int frame = firstFrame; frame < numFrames; ++frame)
    {
        const float* in = history + frame;
        Float4 sum[static_cast<std::size_t> (vectors)] = {};

        for (int k = 0; k < taps; ++k)
        {
            const Float4 h = broadcast4 (in[k]);

            for (int v = 0; v < vectors; ++v)
                sum[v] += h * load4 (coefs + k * L + 4 * v);
        }

        for (int v = 0; v < vectors; ++v)
            store4 (dst + L * frame + 4 * v, sum[v]);
    }
}
// 4 V outputs of the direct decimator from the stream's phases (phase p at
// phases + p * phaseLength, output 0's sample of each phase at index 0).
template <int V>
void decimateRun (const float* phases, int phaseLength, const float* kernel, int K, int L, float gain, float* dst)
{
    Float4 sum[static_cast<std::size_t> (V)] = {};
    int q = 0, p = 0; // mL - k = (m - q) L + p, 0 <= p < L

    for (int k = 0; k < K; ++k)
    {
        const float* in = phases + p * phaseLength - q;
        const Float4 c = broadcast4 (kernel[k]);

        for (int v = 0; v < V; ++v)
            sum[v] += c * load4 (in + 4 * v);

        if (--p < 0)
        {
            p += L;
            ++q;
        }
    }

    for (int v = 0; v < V; ++v)
        store4 (dst + 4 * v, broadcast4 (gain) * sum[v]);
}
} // namespace

void Upsampler::process (const float* src, float* dst, int numSamples)
{
    if (numSamples <= 0)
        return;

    // Between frames the phase always sits on a whole number (0 right after
    // prepare, then 1), so every frame walks the branches from L - 1 down.
    const bool wholePhase = phase == 0.0f || phase == 1.0f;

    if (tableValid && wholePhase && (factor == 4 || factor == 8))
    {
        processFrames (src, dst, numSamples);
        return;
    }

    const int L = factor;
    const int T = taps;
    const int n = numSamples;
    const float step = 1.0f / static_cast<float> (L);

    // The input is in the history before any output is written, so dst
    // may be src.
    std::copy (src, src + n, history.begin() + T);
    std::fill (dst, dst + n * L, 0.0f);

    // After prepare the stream starts with startIndex - halfTaps silent frames,
    // however the first runs are split.
    const int silentFrames = startIndex - halfTaps;
    const int firstFrame = std::min (silentFrames, n);

    for (int frame = firstFrame; frame < n; ++frame)
    {
        for (int j = 0; j < L; ++j)
        {
            const float fraction = phase - std::floor (phase);
            const float position = static_cast<float> (L - 1) - static_cast<float> (L) * fraction;
            branchIndex = static_cast<int> (std::floor (static_cast<double> (position)));

            const float* coefs = branchTable.data() + branchIndex * T;

            if (! tableValid)
            {
                for (int k = 0; k < T; ++k)
                    branchCoefs[idx (k)] = (10.0f * kernel[branchIndex + k * L]) * gain;

                coefs = branchCoefs.data();
            }

            const float* in = history.data() + frame;
            float sum = 0.0f;

            for (int k = 0; k < T; ++k)
                sum += in[k] * coefs[k];

            dst[L * frame + j] = sum;

            phase = static_cast<float> (static_cast<double> (phase) + static_cast<double> (step));

            if (phase > 1.0f)
                phase -= 1.0f;
        }
    }

    // Keep the last T inputs for the next run.
    std::copy (history.begin() + n, history.begin() + n + T, history.begin());

    startIndex = halfTaps + (silentFrames - firstFrame);
}

void Upsampler::processFrames (const float* src, float* dst, int numSamples)
{
    const int L = factor;
    const int T = taps;
    const int n = numSamples;

    std::copy (src, src + n, history.begin() + T);

    const int silentFrames = startIndex - halfTaps;
    const int firstFrame = std::min (silentFrames, n);
    std::fill (dst, dst + firstFrame * L, 0.0f);

    if (L == 8)
        interpolateFrames<8> (history.data(), interleavedTable.data(), T, firstFrame, n, dst);
    else
        interpolateFrames<4> (history.data(), interleavedTable.data(), T, firstFrame, n, dst);

    if (firstFrame < n)
    {
        // Where the per-output walk would leave it: the last branch of the
        // last frame, and a phase of exactly 1.
        branchIndex = 0;
        phase = 1.0f;
    }

    std::copy (history.begin() + n, history.begin() + n + T, history.begin());
    startIndex = halfTaps + (silentFrames - firstFrame);
}

//==============================================================================
Downsampler::Downsampler()
    : Downsampler (8, 9, 512, true)
{
}

Downsampler::Downsampler (int newFactor, int newTaps, int newBlockSize, bool tablesOn, Path newPath)
    : path (newPath),
      factor (newFactor),
      taps (newTaps),
      designTaps (newTaps),
      useTables (tablesOn)
{
    selectKernel();
    blockSize = newBlockSize;
    inputLength = blockSize * factor;
    outputLength = blockSize;

    if (path == Path::fft)
    {
        inputCopy.assign (idx (maxInputLength), 0.0f);
        output.assign (idx (maxOutputLength), 0.0f);
        convolutionOutput.assign (idx (maxConvolutionLength), 0.0f);
        overlap.assign (idx (maxConvolutionLength), 0.0f);
        // Sized for the largest block the arrays allow, so that prepare never
        // has to grow it.
        convolution = std::make_unique<ConvolutionKernelIPP> (maxInputLength, 73);
        convolution->reset (maxInputLength, 73);
    }
    else
    {
        inputCapacity = inputLength;
    }

    directHistory.assign (idx (path == Path::fft ? maxConvolutionLength : inputCapacity + maxKernelLength - 1), 0.0f);
    directPhases.assign (idx (8 * (maxDirectRun + 73 + 1)), 0.0f);
    gain = 1.0f;
}

void Downsampler::selectKernel()
{
    if (useTables)
    {
        TableChoice choice {};

        if (chooseTable (tables, factor, taps, choice))
        {
            kernel = choice.kernel;
            kernelLength = choice.length;
            gain = choice.downsamplerGain;
        }

        return;
    }

    // Never with the processor's settings; may allocate.
    kernelLength = factor * designTaps + 1;
    designedKernel = windowedSinc (kernelLength, designTaps, true);
    kernel = designedKernel.data();
}

void Downsampler::prepare (int newFactor, int newTaps, int newBlockSize, bool tablesOn)
{
    assert (newBlockSize <= maxOutputLength && newBlockSize * newFactor <= inputCapacity);

    // Beyond what the arrays hold, also where assert is compiled out: refused,
    // the previous settings stay.
    if (newBlockSize > maxOutputLength || newBlockSize * newFactor > inputCapacity)
        return;

    factor = newFactor;
    taps = newTaps;
    designTaps = newTaps;
    useTables = tablesOn;
    selectKernel();
    assert (newBlockSize * newFactor + kernelLength - 1 <= maxConvolutionLength);

    assert (path == Path::fft || kernelLength <= maxKernelLength);

    blockSize = newBlockSize;
    inputLength = blockSize * factor;
    outputLength = blockSize;
    // The direct path reads only the last kernelLength - 1 inputs of earlier
    // runs; the rest of its history is written before it is read.
    std::fill (directHistory.begin(), directHistory.begin() + (kernelLength - 1), 0.0f);

    if (path == Path::fft)
    {
        std::fill (inputCopy.begin(), inputCopy.end(), 0.0f);
        std::fill (output.begin(), output.end(), 0.0f);
        std::fill (convolutionOutput.begin(), convolutionOutput.end(), 0.0f);
        std::fill (overlap.begin(), overlap.end(), 0.0f);
        convolution->reset (inputLength, kernelLength);
    }
}

void Downsampler::process (const float* src, float* dst, int numSamples)
{
    if (path == Path::direct)
    {
        processDirect (src, dst, numSamples);
        return;
    }

    assert (numSamples <= maxOutputLength && numSamples * factor <= inputCapacity);

    if (numSamples <= 0 || numSamples > maxOutputLength || numSamples * factor > inputCapacity)
        return;

    const int L = factor;
    const int K = kernelLength;
    const int N = numSamples * L;
    const auto fullLength = idx (N + K - 1);

    std::copy (src, src + N, inputCopy.begin());
    convolution->convolve (inputCopy.data(), convolutionOutput.data(), kernel, K, N);

    for (std::size_t i = 0; i < fullLength; ++i)
        overlap[i] += convolutionOutput[i];

    for (int m = 0; m < numSamples; ++m)
        output[idx (m)] = gain * overlap[idx (m * L)];

    // Move the pending tail (K - 1 samples, possibly longer than this run) to
    // the front; what lies beyond it has not been reached by any input yet.
    std::copy (overlap.begin() + N, overlap.begin() + N + K - 1, overlap.begin());
    std::fill (overlap.begin() + K - 1, overlap.begin() + N + K - 1, 0.0f);

    std::copy (output.begin(), output.begin() + numSamples, dst);
}

void Downsampler::processDirect (const float* src, float* dst, int numSamples)
{
    assert (numSamples * factor <= inputCapacity);

    // The history holds the kernel's length - 1 plus inputCapacity inputs.
    if (numSamples <= 0 || numSamples * factor > inputCapacity)
        return;

    const int L = factor;
    const int K = kernelLength;
    const int N = numSamples * L;
    float* x = directHistory.data() + (K - 1);

    std::copy (src, src + N, x);

    // Output m needs x[mL - k]: for a given tap k those inputs lie L apart,
    // one phase of the stream. With the stream split into its L phases, the
    // outputs read neighbouring samples for each tap and eight sums run side
    // by side. Each sum still adds its taps in order from 0: the same floats
    // as one output at a time.
    const int lead = (K - 1 + L - 1) / L + 1; // phase samples before output 0
    const int phaseLength = lead + numSamples;
    const bool split = numSamples <= maxDirectRun && static_cast<std::size_t> (L * phaseLength) <= directPhases.size();
    const int vectorEnd = split ? numSamples / 8 * 8 : 0;

    if (vectorEnd > 0)
    {
        for (int p = 0; p < L; ++p)
        {
            float* phaseSamples = directPhases.data() + p * phaseLength;

            for (int i = 0; i < phaseLength; ++i)
            {
                const int at = (i - lead) * L + p;
                phaseSamples[i] = at >= -(K - 1) ? x[at] : 0.0f;
            }
        }
    }

    for (int m0 = 0; m0 < vectorEnd;)
    {
        if (m0 + 16 <= vectorEnd)
        {
            decimateRun<4> (directPhases.data() + lead + m0, phaseLength, kernel, K, L, gain, dst + m0);
            m0 += 16;
        }
        else
        {
            decimateRun<2> (directPhases.data() + lead + m0, phaseLength, kernel, K, L, gain, dst + m0);
            m0 += 8;
        }
    }

    for (int m = vectorEnd; m < numSamples; ++m)
    {
        const float* frame = x + m * L;
        float sum = 0.0f;

        for (int k = 0; k < K; ++k)
            sum += kernel[k] * frame[-k];

        dst[m] = gain * sum;
    }

    // Keep the last K - 1 inputs for the next run.
    std::copy (directHistory.begin() + N, directHistory.begin() + N + K - 1, directHistory.begin());
}
