/*
 * Transforms in place: samples are first reordered by bit-reversed index, then passes of doubling
 * length combine halves in butterflies, the twiddle w advancing by one multiply per step. Sizes 0
 * and 1 come back unchanged.
 */
#include "dsp/Fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace cv9::dsp {

void fft(std::span<std::complex<double>> a)
{
  const std::size_t n = a.size();
  // j is i bit-reversed: for n = 8, i = 1 pairs with 4.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    if (i < j)
      std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k];
        const std::complex<double> v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

} // namespace cv9::dsp
