// Rational tanh approximation shared by the voice, the ladder filter and the effects.
// Exact +-1 beyond |x| > 9.2; error below about 2e-8 inside.
#pragma once

namespace cv9::dsp {

// The rational alone, for any type with double arithmetic (a scalar or the lanes of a vector), so
// that every form computes the same operations in the same order.
template <class T>
inline T fastTanhRational(T x)
{
  const T s = x * x;
  const T n = 0.9999999173136686 +
              s * (-0.15887602595266753 +
                   s * (0.031431905001797635 +
                        s * (0.007935085524027437 +
                             s * (0.00022387569687472905 + s * (1.3093187746573975e-06 + s * 8.110041249675959e-10)))));
  const T d =
      1.0 + s * (0.17445681841092459 +
                 s * (-0.043748293050045635 +
                      s * (0.024058910143815344 +
                           s * (0.001622692815109229 + s * (2.1088905383828075e-05 + s * 4.846420359472248e-08)))));
  return x * n / d;
}

inline double fastTanh(double x)
{
  if (x > 9.2)
    return 1.0;
  if (x < -9.2)
    return -1.0;
  return fastTanhRational(x);
}

} // namespace cv9::dsp
