// Radix-2 FFT for the measurements of rendered sound (tests, the factory audition): in place, any
// power-of-two size, forward (e^-i), unscaled.
#pragma once

#include <complex>
#include <span>

namespace cv9::dsp {

// a.size() must be a power of two.
void fft(std::span<std::complex<double>> a);

} // namespace cv9::dsp
