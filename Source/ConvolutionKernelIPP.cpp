#include "ConvolutionKernelIPP.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <iostream>
#include <mutex>

namespace
{
// FFTW's planner is not thread-safe, also across instances. Only constructors
// and destructors take this lock, never the audio thread. The bundle links its
// own copy of FFTW with hidden symbols rather than the shared library (which
// another plug-in in the host could plan with at the same time, or clean up
// under us), so this lock covers every planner call on that copy.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::size_t count (int n)
{
    return static_cast<std::size_t> (n);
}

template <typename T>
T* allocateCleared (std::size_t n)
{
    auto* p = static_cast<T*> (fftwf_malloc (n * sizeof (T)));
    std::memset (static_cast<void*> (p), 0, n * sizeof (T));
    return p;
}

fftwf_complex* asFftw (CVNFFTIPP::Complex* p)
{
    return reinterpret_cast<fftwf_complex*> (p);
}

// Integer part of log2(n) + 1, with the logarithm in single precision: the
// smallest power of two above n (twice n when n is itself a power of two).
int orderAbove (int n)
{
    return static_cast<int> (std::log2 (static_cast<float> (n))) + 1;
}
} // namespace

//==============================================================================
CVNFFTIPP::CVNFFTIPP (int newOrder)
    : capacityOrder (newOrder)
{
    std::cout << "CVNFFTIPP::CVNFFTIPP()" << std::endl;

    const int capacity = 1 << capacityOrder;
    timeBuffer = allocateCleared<float> (count (capacity));
    spectrum = allocateCleared<Complex> (count (capacity));
    halfSpectrum = allocateCleared<Complex> (count (capacity / 2 + 1));

    forwardPlans.resize (count (capacityOrder + 1));
    inversePlans.resize (count (capacityOrder + 1));

    {
        const std::lock_guard<std::mutex> lock (plannerMutex());

        for (int o = 0; o <= capacityOrder; ++o)
        {
            const int n = 1 << o;
            forwardPlans[count (o)] =
                fftwf_plan_dft_r2c_1d (n, timeBuffer, asFftw (halfSpectrum), FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
            inversePlans[count (o)] =
                fftwf_plan_dft_c2r_1d (n, asFftw (halfSpectrum), timeBuffer, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
        }
    }

    init (capacityOrder);
}

CVNFFTIPP::~CVNFFTIPP()
{
    std::cout << "CVNFFTIPP::~CVNFFTIPP()" << std::endl;

    {
        const std::lock_guard<std::mutex> lock (plannerMutex());

        for (auto* plan : forwardPlans)
            if (plan != nullptr)
                fftwf_destroy_plan (plan);

        for (auto* plan : inversePlans)
            if (plan != nullptr)
                fftwf_destroy_plan (plan);
    }

    fftwf_free (timeBuffer);
    fftwf_free (spectrum);
    fftwf_free (halfSpectrum);
}

void CVNFFTIPP::init (int newOrder)
{
    assert (newOrder >= 0 && newOrder <= capacityOrder);
    order = newOrder;
    size = static_cast<int> (std::pow (2.0f, static_cast<float> (order)));
    halfSize = size / 2 + 1;
    std::fill (timeBuffer, timeBuffer + size, 0.0f);
    std::fill (spectrum, spectrum + size, Complex {});
}

void CVNFFTIPP::forward (const float* src)
{
    // New-array execution needs the arrays aligned as the planned ones.
    if (fftwf_alignment_of (const_cast<float*> (src)) == fftwf_alignment_of (timeBuffer))
    {
        // The plan preserves its input, so src is only read.
        fftwf_execute_dft_r2c (forwardPlans[count (order)], const_cast<float*> (src), asFftw (halfSpectrum));
    }
    else
    {
        std::copy (src, src + size, timeBuffer);
        fftwf_execute_dft_r2c (forwardPlans[count (order)], timeBuffer, asFftw (halfSpectrum));
    }
}

void CVNFFTIPP::conjPerm()
{
    const int half = size / 2;
    std::copy (halfSpectrum, halfSpectrum + std::min (halfSize, size), spectrum);

    for (int k = 1; k < half; ++k)
        spectrum[size - k] = std::conj (halfSpectrum[k]);
}

CVNFFTIPP::Complex* CVNFFTIPP::getSpectrum()
{
    conjPerm();
    return spectrum;
}

void CVNFFTIPP::inverse (const Complex* spectrumIn, float* dst)
{
    std::copy (spectrumIn, spectrumIn + halfSize, halfSpectrum);

    // A real signal's spectrum has real bins at DC and at size / 2.
    halfSpectrum[0].imag (0.0f);
    halfSpectrum[halfSize - 1].imag (0.0f);

    float* target = fftwf_alignment_of (dst) == fftwf_alignment_of (timeBuffer) ? dst : timeBuffer;
    fftwf_execute_dft_c2r (inversePlans[count (order)], asFftw (halfSpectrum), target);

    const float scale = 1.0f / static_cast<float> (size);

    for (int i = 0; i < size; ++i)
        dst[i] = target[i] * scale;
}

//==============================================================================
ConvolutionKernelIPP::ConvolutionKernelIPP()
{
    setLengths (512, 64);
    assert (fftLength < MAX_SUPPORTED_FFT_LENGTH);
    allocate();
}

ConvolutionKernelIPP::ConvolutionKernelIPP (int newInputLength, int newKernelLength)
{
    setLengths (newInputLength, newKernelLength);
    assert (fftLength < MAX_SUPPORTED_FFT_LENGTH);
    allocate();
}

ConvolutionKernelIPP::~ConvolutionKernelIPP()
{
    fft.reset();
    fftwf_free (spectrumA);
    fftwf_free (spectrumB);
    fftwf_free (product);
    fftwf_free (inputBuffer);
    fftwf_free (kernelBuffer);
    fftwf_free (outputBuffer);
}

void ConvolutionKernelIPP::setLengths (int newInputLength, int newKernelLength)
{
    inputLength = newInputLength;
    kernelLength = newKernelLength;
    fullLength = inputLength + kernelLength - 1;
    fftOrder = orderAbove (fullLength);
    halfLength = static_cast<int> (std::pow (2.0, static_cast<double> (fftOrder))) / 2;
    fftLength = 2 * halfLength;
}

void ConvolutionKernelIPP::allocate()
{
    // The capacity is the transform the constructor's lengths need. The
    // downsampler constructs with its largest block, so every later reset
    // and convolve fits; nothing is ever re-allocated.
    capacityOrder = fftOrder;
    capacityLength = fftLength;

    fft = std::make_unique<CVNFFTIPP> (capacityOrder);
    spectrumA = allocateCleared<Complex> (count (capacityLength));
    spectrumB = allocateCleared<Complex> (count (capacityLength));
    product = allocateCleared<Complex> (count (capacityLength));
    inputBuffer = allocateCleared<float> (count (capacityLength));
    kernelBuffer = allocateCleared<float> (count (capacityLength));
    outputBuffer = allocateCleared<float> (count (capacityLength));
}

void ConvolutionKernelIPP::reset (int newInputLength, int newKernelLength)
{
    setLengths (newInputLength, newKernelLength);
    assert (fftLength < MAX_SUPPORTED_FFT_LENGTH);
    assert (fftLength <= capacityLength);

    // Clear what the new lengths use; the capacity stays as it is.
    const auto n = count (std::min (fftLength, capacityLength));
    fft->init (std::min (fftOrder, capacityOrder));
    std::fill (inputBuffer, inputBuffer + n, 0.0f);
    std::fill (kernelBuffer, kernelBuffer + n, 0.0f);
    std::fill (outputBuffer, outputBuffer + n, 0.0f);
    std::fill (spectrumA, spectrumA + n, Complex {});
    std::fill (spectrumB, spectrumB + n, Complex {});
    std::fill (product, product + n, Complex {});
}

void ConvolutionKernelIPP::convolve (const float* x, float* out, const float* h, int hLength, int xLength)
{
    fullLength = xLength + hLength - 1;
    fftOrder = orderAbove (fullLength);
    fftLength = 1 << fftOrder;
    halfLength = fftLength / 2;
    assert (fftLength <= capacityLength);

    const auto n = count (fftLength);
    std::fill (inputBuffer, inputBuffer + n, 0.0f);
    std::fill (kernelBuffer, kernelBuffer + n, 0.0f);
    std::copy (x, x + xLength, inputBuffer);
    std::copy (h, h + hLength, kernelBuffer);

    fft->init (fftOrder);
    fft->forward (inputBuffer);
    const Complex* inputSpectrum = fft->getSpectrum();
    std::copy (inputSpectrum, inputSpectrum + n, spectrumA);

    fft->init (fftOrder);
    fft->forward (kernelBuffer);
    const Complex* kernelSpectrum = fft->getSpectrum();
    std::copy (kernelSpectrum, kernelSpectrum + n, spectrumB);

    for (std::size_t i = 0; i < n; ++i)
        product[i] = spectrumB[i] * spectrumA[i];

    fft->inverse (product, inputBuffer);

    // fftLength exceeds fullLength, so nothing has wrapped around.
    const auto full = count (fullLength);
    std::fill (outputBuffer, outputBuffer + full, 0.0f);
    std::copy (inputBuffer, inputBuffer + full, outputBuffer);
    std::copy (outputBuffer, outputBuffer + full, out);
}

void ConvolutionKernelIPP::setSize (int a, int b)
{
    fullLength = a + b;
    fftOrder = orderAbove (fullLength);
    halfLength = static_cast<int> (std::pow (2.0, static_cast<double> (fftOrder))) / 2;
    fftLength = 2 * halfLength;
    assert (fftOrder <= capacityOrder);
    fft->init (fftOrder);
}
