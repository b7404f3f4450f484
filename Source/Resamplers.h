#pragma once

#include "ConvolutionKernelIPP.h"
#include "ResamplerKernels.h"

#include <array>
#include <memory>
#include <vector>

// The six kernel tables that every resampler holds its own copy of, and the
// selection by (factor, taps) that both resamplers share.
struct ResamplerKernelSet
{
    std::array<float, 64> kernel64 = ResamplerKernels::kernel64;
    std::array<float, 73> kernel73a = ResamplerKernels::kernel73a;
    std::array<float, 73> kernel73 = ResamplerKernels::kernel73;
    std::array<float, 32> kernel32 = ResamplerKernels::kernel32;
    std::array<float, 37> kernel37 = ResamplerKernels::kernel37;
    std::array<float, 8> kernel8 = ResamplerKernels::kernel8;
};

// Windowed sinc of n points and a zero crossings (tables off only).
std::vector<float> windowedSinc (int n, int a, bool window);
std::vector<float> blackmanHarrisWindow (int n);

// Polyphase FIR interpolator: blockSize host-rate samples in, blockSize *
// factor samples out per call. Arrays are allocated once, by the constructor:
// at most 4096 samples per call, blockSize * factor <= 32768 and taps no more
// than the constructor's.
class Upsampler
{
public:
    Upsampler();
    Upsampler (int factor, int taps, int blockSize, bool useTables);

    Upsampler (const Upsampler&) = delete;
    Upsampler& operator= (const Upsampler&) = delete;

    void prepare (int factor, int taps, int blockSize, bool useTables);
    void selectKernel();

    // Reads blockSize samples, writes blockSize * factor.
    void process (const float* src, float* dst) { process (src, dst, blockSize); }

    // Any numSamples up to blockSize: the output is one continuous stream, so
    // a signal split into runs of any lengths gives the same samples.
    void process (const float* src, float* dst, int numSamples);

    int getFactor() const { return factor; }
    int getTaps() const { return taps; }
    int getBlockSize() const { return blockSize; }
    int getOutputLength() const { return outputLength; }
    int getKernelLength() const { return kernelLength; }
    float getGain() const { return gain; }
    const float* getKernel() const { return kernel; }

private:
    const float* kernel = nullptr;
    int factor = 8;
    int designTaps = 9;
    int taps = 9;
    std::vector<float> branchCoefs;
    int kernelLength = 73;
    int blockSize = 512;
    int halfTaps = 4;
    int startIndex = 9;
    int branchIndex = 0;
    float phase = 0.0f;
    float gain = 1.0f;
    int historyEnd = 521;
    std::vector<float> history;
    int outputLength = 4096;
    bool useTables = true;
    ResamplerKernelSet tables;
    std::vector<float> designedKernel;
    int capacityTaps = 9;

    void updateBranchTable();
    void processFrames (const float* src, float* dst, int numSamples);
    std::array<float, 128> branchTable {};
    // The same coefficients tap by tap: entry k * factor + j is tap k of the
    // branch that output j of every frame uses.
    std::array<float, 128> interleavedTable {};
    bool tableValid = false;
};

// Decimator: filters blockSize * factor oversampled samples with its low-pass
// kernel by FFT convolution, adds the previous runs' filter tail (overlap-add)
// and keeps every factor-th sample.
//
// Built with Path::direct it only decimates directly (processDirect): it then
// holds no FFT convolution and no overlap-add arrays, and its arrays are sized
// for the constructor's blockSize * factor oversampled samples per call.
class Downsampler
{
public:
    enum class Path
    {
        fft,   // process() by FFT convolution; processDirect() works too
        direct // processDirect() only; process() decimates directly
    };

    Downsampler();
    Downsampler (int factor, int taps, int blockSize, bool useTables, Path path = Path::fft);

    Downsampler (const Downsampler&) = delete;
    Downsampler& operator= (const Downsampler&) = delete;

    void prepare (int factor, int taps, int blockSize, bool useTables);
    void selectKernel();

    // Reads blockSize * factor samples and writes blockSize to dst.
    void process (const float* src, std::vector<float>& dst) { process (src, dst.data(), blockSize); }
    void process (const float* src, float* dst) { process (src, dst, blockSize); }

    // numSamples host-rate samples (up to blockSize) from numSamples * factor
    // inputs. Runs of any lengths continue one stream: splitting a signal
    // differently changes the output only by float rounding.
    void process (const float* src, std::vector<float>& dst, int numSamples) { process (src, dst.data(), numSamples); }
    void process (const float* src, float* dst, int numSamples);

    // The same filter and decimation computed directly, y[m] = gain *
    // sum_k kernel[k] x[mL - k], over a history of the last kernelLength - 1
    // inputs. Each output is the same sum however the stream is split into
    // runs, so the result is bit-identical for any run lengths (the FFT path
    // differs in the last bits, which the chain's low-cut filters amplify).
    void processDirect (const float* src, float* dst, int numSamples);

    Path getPath() const { return path; }
    int getFactor() const { return factor; }
    int getTaps() const { return taps; }
    int getBlockSize() const { return blockSize; }
    int getInputLength() const { return inputLength; }
    int getKernelLength() const { return kernelLength; }
    float getGain() const { return gain; }
    const float* getKernel() const { return kernel; }

private:
    static constexpr int maxInputLength = 32768;
    static constexpr int maxOutputLength = 4096;
    static constexpr int maxConvolutionLength = 32768 + 73 - 1;
    static constexpr int maxKernelLength = 73;

    Path path = Path::fft;
    // Oversampled samples per call that the arrays hold.
    int inputCapacity = maxInputLength;
    const float* kernel = nullptr;
    std::vector<float> convolutionOutput;
    int factor = 8;
    int taps = 9;
    int designTaps = 9;
    int kernelLength = 73;
    int blockSize = 512;
    int inputLength = 4096;
    int outputLength = 512;
    std::vector<float> inputCopy;
    std::vector<float> overlap;
    std::vector<float> output;
    std::unique_ptr<ConvolutionKernelIPP> convolution;
    std::vector<float> directHistory;
    // processDirect's stream split into its factor phases, for runs of up to
    // maxDirectRun outputs (longer runs or kernels take the plain loop).
    static constexpr int maxDirectRun = 64;
    std::vector<float> directPhases;
    float gain = 1.0f;
    bool useTables = true;
    ResamplerKernelSet tables;
    std::vector<float> designedKernel;
};
