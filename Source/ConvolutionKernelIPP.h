#pragma once

#include <fftw3.h>

#include <complex>
#include <memory>
#include <vector>

// Real FFT of every order up to a fixed capacity, on FFTW (single precision).
// All plans and buffers are made by the constructor, which is the only place
// that touches FFTW's planner; init() just selects the order in force, so the
// transforms are safe to run on the audio thread.
class CVNFFTIPP
{
public:
    using Complex = std::complex<float>;

    explicit CVNFFTIPP (int order);
    ~CVNFFTIPP();

    CVNFFTIPP (const CVNFFTIPP&) = delete;
    CVNFFTIPP& operator= (const CVNFFTIPP&) = delete;

    // Selects the transform of 2^order points (order <= the capacity) and
    // clears the work buffers.
    void init (int order);

    // Unscaled forward transform of size samples of src.
    void forward (const float* src);

    // Expands the last forward transform into the full conjugate-symmetric
    // spectrum of size bins.
    void conjPerm();
    Complex* getSpectrum();

    // Inverse transform, scaled by 1/size, of the first size/2 + 1 bins of a
    // spectrum; writes size samples to dst.
    void inverse (const Complex* spectrumIn, float* dst);

    int getOrder() const { return order; }
    int getSize() const { return size; }
    int getCapacityOrder() const { return capacityOrder; }

private:
    float* timeBuffer = nullptr;
    Complex* spectrum = nullptr;
    Complex* halfSpectrum = nullptr;
    int capacityOrder = 0;
    int order = 0;
    int size = 1;
    int halfSize = 1;
    std::vector<fftwf_plan> forwardPlans, inversePlans; // indexed by order
};

// Full linear convolution by FFT. Its buffers are sized once, by the
// constructor, for the transform that its lengths need; reset() and
// convolve() work inside them and never allocate, plan or lock.
class ConvolutionKernelIPP
{
public:
    using Complex = CVNFFTIPP::Complex;

    static constexpr int MAX_SUPPORTED_FFT_LENGTH = 262144;

    ConvolutionKernelIPP();
    ConvolutionKernelIPP (int inputLength, int kernelLength);
    ~ConvolutionKernelIPP();

    ConvolutionKernelIPP (const ConvolutionKernelIPP&) = delete;
    ConvolutionKernelIPP& operator= (const ConvolutionKernelIPP&) = delete;

    // New lengths within the capacity; clears the buffers they use.
    void reset (int inputLength, int kernelLength);

    // Writes the inputLength + kernelLength - 1 samples of x * h to out.
    // inputLength + kernelLength - 1 must stay below getCapacity().
    void convolve (const float* x, float* out, const float* h, int kernelLength, int inputLength);

    void setSize (int a, int b);

    // Largest transform length the instance holds buffers for.
    int getCapacity() const { return capacityLength; }

private:
    void setLengths (int newInputLength, int newKernelLength);
    void allocate();

    std::unique_ptr<CVNFFTIPP> fft;
    Complex* spectrumA = nullptr;
    Complex* spectrumB = nullptr;
    Complex* product = nullptr;
    int inputLength = 0;
    int fullLength = 0;
    int fftOrder = 0;
    int fftLength = 0;
    int kernelLength = 0;
    int halfLength = 0;
    float* inputBuffer = nullptr;
    float* kernelBuffer = nullptr;
    float* outputBuffer = nullptr;
    int capacityOrder = 0;
    int capacityLength = 0;
};
