#pragma once

#include <array>

// The resamplers' symmetric low-pass kernels, designed by
// scripts/design_kernels.py (which writes ResamplerKernels.cpp).
// Frequencies below are in cycles per oversampled sample.
namespace ResamplerKernels
{
extern const std::array<float, 64> kernel64;  // (8, 8): -6 dB at 0.0475
extern const std::array<float, 73> kernel73a; // not selected by any setting
extern const std::array<float, 73> kernel73;  // (8, 9): -6 dB at 0.0505, -38.6 dB from 0.0655
extern const std::array<float, 32> kernel32;  // (4, 8): -6 dB at 0.118
extern const std::array<float, 37> kernel37;  // (4, 9): -6 dB at 0.105, -25.4 dB from 0.123
extern const std::array<float, 8> kernel8;    // (2, 4): -6 dB at 0.184
} // namespace ResamplerKernels
