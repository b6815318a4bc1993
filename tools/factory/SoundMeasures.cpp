// Loudness, true peak, width, high-band energy, pitch and distance of rendered sound.
#include "tools/factory/SoundMeasures.h"

#include "dsp/Biquad.h"
#include "dsp/Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace cv9::factory {
namespace {

// Converts power to dB with a floor of -300 at or below 1e-30, so silence yields a finite value
// instead of minus infinity.
double PowerDb(double power) { return power > 1e-30 ? 10.0 * std::log10(power) : -300.0; }

// The two K-weighting stages, from the analogue prototypes the standard's 48 kHz coefficients come
// from, so that another rate weighs the same frequencies.
void DesignKWeighting(double rate, dsp::Biquad& shelf, dsp::Biquad& highPass)
{
  {
    // k is the bilinear transform's prewarped tangent of the design frequency, so the filter keeps
    // that frequency at any rate. vh is the shelf's gain of about +4 dB as a linear factor, and
    // vb, about its square root, sets the numerator's middle terms.
    const double k = std::tan(std::numbers::pi * 1681.974450955533 / rate);
    const double q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    shelf.b0 = (vh + vb * k / q + k * k) / a0;
    shelf.b1 = 2.0 * (k * k - vh) / a0;
    shelf.b2 = (vh - vb * k / q + k * k) / a0;
    shelf.a1 = 2.0 * (k * k - 1.0) / a0;
    shelf.a2 = (1.0 - k / q + k * k) / a0;
  }
  const double k = std::tan(std::numbers::pi * 38.13547087602444 / rate);
  const double q = 0.5003270373238773;
  const double a0 = 1.0 + k / q + k * k;
  // The high-pass numerator is 1, -2, 1, putting both zeros at DC.
  highPass.b0 = 1.0;
  highPass.b1 = -2.0;
  highPass.b2 = 1.0;
  highPass.a1 = 2.0 * (k * k - 1.0) / a0;
  highPass.a2 = (1.0 - k / q + k * k) / a0;
}

std::vector<double> KWeighted(const std::vector<double>& channel, double rate)
{
  // Fresh filters for each call, so each channel starts from rest and the two channels share no
  // filter state.
  dsp::Biquad shelf, highPass;
  DesignKWeighting(rate, shelf, highPass);
  std::vector<double> out(channel.size());
  for (std::size_t i = 0; i < channel.size(); ++i)
    out[i] = highPass.process(shelf.process(channel[i]));
  return out;
}

// -0.691 is the standard's constant in the block loudness formula, added to the power in dB.
double BlockLoudness(double power) { return -0.691 + PowerDb(power); }

constexpr std::size_t kPrintFrame = 2048;
constexpr int kPrintBands = 32;
constexpr double kPrintLowHz = 50.0;
constexpr double kPrintHighHz = 20000.0;
constexpr double kPrintFloorDb = -90.0; // quieter than this counts as silence, whatever its colour

} // namespace

// Only whole frames are analysed: they start at from, from + hop and so on while start + frame <=
// to. A tail shorter than a frame is dropped, and a span shorter than a frame makes no call at
// all. The buffer is reused, so visit must copy anything it keeps.
void ForEachMonoSpectrum(const Audio& audio, std::size_t from, std::size_t to, std::size_t frame, std::size_t hop,
                         const std::function<void(std::span<const std::complex<double>>)>& visit)
{
  std::vector<std::complex<double>> buffer(frame);
  for (std::size_t start = from; start + frame <= to; start += hop) {
    for (std::size_t i = 0; i < frame; ++i) {
      // A periodic Hann window (divided by frame, not frame - 1), applied to the mono mix (L + R)
      // / 2.
      const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / frame);
      buffer[i] = w * 0.5 * (audio.left[start + i] + audio.right[start + i]);
    }
    dsp::fft(buffer);
    visit(buffer);
  }
}

double IntegratedLoudness(const Audio& audio)
{
  const double rate = audio.sampleRate;
  // At 48 kHz a block is 19200 samples and the step 4800, so neighbouring blocks overlap by 75%.
  const std::size_t block = static_cast<std::size_t>(std::lround(0.4 * rate));
  const std::size_t step = static_cast<std::size_t>(std::lround(0.1 * rate));
  // A render shorter than one block has no block to gate, so it returns the silence value.
  if (audio.left.size() < block || block == 0)
    return -300.0;
  const std::vector<double> left = KWeighted(audio.left, rate);
  const std::vector<double> right = KWeighted(audio.right, rate);
  std::vector<double> powers; // sum over channels of each block's mean square
  for (std::size_t start = 0; start + block <= left.size(); start += step) {
    double sum = 0.0;
    for (std::size_t i = start; i < start + block; ++i)
      sum += left[i] * left[i] + right[i] * right[i];
    powers.push_back(sum / static_cast<double>(block));
  }
  // The mean power of the blocks whose own loudness is strictly above gate; 0 when none is, which
  // the caller treats as silence.
  const auto gatedMean = [&powers](double gate) {
    double sum = 0.0;
    int count = 0;
    for (double p : powers)
      if (BlockLoudness(p) > gate) {
        sum += p;
        ++count;
      }
    return count > 0 ? sum / count : 0.0;
  };
  const double absolute = gatedMean(-70.0);
  if (absolute <= 0.0)
    return -300.0;
  // The relative gate sits 10 LU below the loudness of the absolutely gated mean: a mean of -20
  // LUFS drops blocks at or below -30. The max keeps the gate no lower than -70.
  const double relativeGate = BlockLoudness(absolute) - 10.0;
  return BlockLoudness(gatedMean(std::max(-70.0, relativeGate)));
}

double TruePeakDb(const Audio& audio)
{
  // Four phases of a 48-tap windowed-sinc interpolator (12 taps each), as the standard's annex
  // sketches; the sample itself is phase 0.
  constexpr int kPhases = 4;
  constexpr int kTaps = 12;
  double taps[kPhases][kTaps];
  for (int p = 0; p < kPhases; ++p)
    for (int k = 0; k < kTaps; ++k) {
      // Phase p estimates the signal p/4 of a sample after x[i]: tap k weights x[i + k - 5] by the
      // sinc of its distance from that point, so phase 2 reads halfway between x[i] and x[i + 1].
      const double t = (k - kTaps / 2 + 1) - static_cast<double>(p) / kPhases; // in input samples
      const double sinc = t == 0.0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
      // A raised-cosine window over the ±6-sample span, falling to zero at its ends.
      const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * t / (kTaps / 2.0));
      taps[p][k] = sinc * w;
    }
  double peak = 0.0;
  for (const std::vector<double>* channel : {&audio.left, &audio.right}) {
    const std::vector<double>& x = *channel;
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(x.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      // Phase 0 is the sample itself, so the true peak is never below the sample peak.
      peak = std::max(peak, std::abs(x[static_cast<std::size_t>(i)]));
      for (int p = 1; p < kPhases; ++p) {
        double y = 0.0;
        for (int k = 0; k < kTaps; ++k) {
          const std::ptrdiff_t j = i + (k - kTaps / 2 + 1);
          // Samples beyond either end count as zero.
          if (j >= 0 && j < n)
            y += taps[p][k] * x[static_cast<std::size_t>(j)];
        }
        peak = std::max(peak, std::abs(y));
      }
    }
  }
  return peak > 0.0 ? 20.0 * std::log10(peak) : -300.0;
}

double ChannelCorrelation(const Audio& audio)
{
  double lr = 0.0, ll = 0.0, rr = 0.0;
  for (std::size_t i = 0; i < audio.left.size(); ++i) {
    lr += audio.left[i] * audio.right[i];
    ll += audio.left[i] * audio.left[i];
    rr += audio.right[i] * audio.right[i];
  }
  // If either channel is silent the result is 1, which avoids dividing by zero.
  return ll > 0.0 && rr > 0.0 ? lr / std::sqrt(ll * rr) : 1.0;
}

double MonoLossDb(const Audio& audio)
{
  double stereo = 0.0, mid = 0.0;
  for (std::size_t i = 0; i < audio.left.size(); ++i) {
    stereo += 0.5 * (audio.left[i] * audio.left[i] + audio.right[i] * audio.right[i]);
    mid += 0.25 * (audio.left[i] + audio.right[i]) * (audio.left[i] + audio.right[i]);
  }
  // The negated test also returns 0 for NaN energy. Non-zero stereo energy with a zero mid, where
  // L = -R throughout, reads as 300 dB.
  if (!(stereo > 0.0))
    return 0.0;
  return mid > 0.0 ? 10.0 * std::log10(stereo / mid) : 300.0;
}

double HighBandShareDb(const Audio& audio)
{
  constexpr std::size_t kFrame = 2048;
  double high = 0.0, total = 0.0;
  // The first bin at or above 15 kHz: at 48 kHz, 15000 × 2048 / 48000 = 640 exactly. The sums run
  // over bins 1 to 1023, leaving out DC and Nyquist.
  const std::size_t first = static_cast<std::size_t>(std::ceil(15000.0 * kFrame / audio.sampleRate));
  ForEachMonoSpectrum(audio, 0, audio.left.size(), kFrame, kFrame / 2, [&](auto bins) {
    for (std::size_t k = 1; k < kFrame / 2; ++k) {
      total += std::norm(bins[k]);
      if (k >= first)
        high += std::norm(bins[k]);
    }
  });
  return total > 0.0 && high > 0.0 ? PowerDb(high / total) : -300.0;
}

namespace {

// The power spectrum of the mono mix between `from` and `to` seconds, averaged over half-overlapping
// frames of the longest power of two that fits (up to 32768 samples); empty when that is under 4096.
std::vector<double> SpanSpectrum(const Audio& audio, double from, double to, double& binHz)
{
  const double rate = audio.sampleRate;
  // Seconds become sample indices, clamped to the render's length; negative times become 0.
  const std::size_t a = std::min(audio.left.size(), static_cast<std::size_t>(std::max(0.0, from) * rate));
  const std::size_t b = std::min(audio.left.size(), static_cast<std::size_t>(std::max(0.0, to) * rate));
  std::size_t frame = 1;
  // frame becomes the largest power of two not above the span, capped at 32768: a 0.5 s span at 48
  // kHz (24000 samples) gives 16384, with bins 2.93 Hz apart.
  while (b > a && frame * 2 <= b - a && frame < 32768)
    frame *= 2;
  if (frame < 4096)
    return {};
  std::vector<double> power(frame / 2, 0.0);
  // Frame powers are added bin by bin, which scales every bin alike; the callers use only relative
  // sizes and the peak's position.
  ForEachMonoSpectrum(audio, a, b, frame, frame / 2, [&](auto bins) {
    for (std::size_t k = 0; k < frame / 2; ++k)
      power[k] += std::norm(bins[k]);
  });
  binHz = rate / static_cast<double>(frame);
  return power;
}

// The bins within `cents` of `centre`, and at least three bins either side: the whole main lobe of a
// Hann-windowed partial, whose power-weighted mean is its frequency wherever it falls between bins.
void BinSpan(const std::vector<double>& power, double binHz, double centre, double cents, std::size_t& first,
             std::size_t& last)
{
  // For example, centre 440 Hz, 100 cents and 2.93 Hz bins give a reach of 440 × (2^(1/12) - 1) ≈
  // 26.2 Hz, wider than the three-bin minimum of 8.8 Hz, so the bins run from 141 to 160. first is
  // at least 1 to skip DC, and last at most the top bin.
  const double reach = std::max(centre * (std::exp2(cents / 1200.0) - 1.0), 3.0 * binHz);
  first = static_cast<std::size_t>(std::max(1.0, std::floor((centre - reach) / binHz)));
  last = std::min(power.size() - 1, static_cast<std::size_t>(std::ceil((centre + reach) / binHz)));
}

// The power-weighted mean frequency within 25 cents of the peak bin.
double CentreAround(const std::vector<double>& power, double binHz, std::size_t peak)
{
  std::size_t first = 0, last = 0;
  BinSpan(power, binHz, static_cast<double>(peak) * binHz, 25.0, first, last);
  double weighted = 0.0, total = 0.0;
  // Weighting by power makes two equal peaks read their midpoint.
  for (std::size_t k = first; k <= last; ++k) {
    weighted += power[k] * static_cast<double>(k) * binHz;
    total += power[k];
  }
  return total > 0.0 ? weighted / total : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

double PitchCentreCents(const Audio& audio, double hz, double from, double to)
{
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  double binHz = 0.0;
  const std::vector<double> power = SpanSpectrum(audio, from, to, binHz);
  if (power.empty() || !(hz > 0.0))
    return kNaN;
  std::size_t first = 0, last = 0;
  // Searches a semitone either side of the target for the strongest bin.
  BinSpan(power, binHz, hz, 100.0, first, last);
  // This happens when hz lies above the spectrum, where last is clamped below first.
  if (first >= last)
    return kNaN;
  std::size_t peak = first;
  for (std::size_t k = first; k <= last; ++k)
    if (power[k] > power[peak])
      peak = k;
  // Positive when the partial is sharp of hz: a centre of 442 Hz against 440 reads about +7.9
  // cents. A NaN centre gives NaN.
  return 1200.0 * std::log2(CentreAround(power, binHz, peak) / hz);
}

double StrongestPartialHz(const Audio& audio, double from, double to)
{
  double binHz = 0.0;
  const std::vector<double> power = SpanSpectrum(audio, from, to, binHz);
  // Bins below 20 Hz are skipped; an empty spectrum leaves first equal to its size of 0 and
  // returns NaN.
  const std::size_t first = power.empty() ? 0 : static_cast<std::size_t>(std::ceil(20.0 / binHz));
  if (first >= power.size())
    return std::numeric_limits<double>::quiet_NaN();
  const std::size_t peak = static_cast<std::size_t>(
      std::max_element(power.begin() + static_cast<std::ptrdiff_t>(first), power.end()) - power.begin());
  // An all-zero spectrum returns NaN rather than a centre read from silence.
  return power[peak] > 0.0 ? CentreAround(power, binHz, peak) : std::numeric_limits<double>::quiet_NaN();
}

std::vector<double> LoudFramePeaksHz(const Audio& audio, double withinDb)
{
  constexpr std::size_t kFrame = 4096;
  const double binHz = audio.sampleRate / static_cast<double>(kFrame);
  // At 48 kHz the bins are 11.7 Hz apart and the search starts at bin 2.
  const std::size_t first = static_cast<std::size_t>(std::ceil(20.0 / binHz));
  std::vector<std::pair<double, double>> frames; // power, peak Hz
  ForEachMonoSpectrum(audio, 0, audio.left.size(), kFrame, kFrame / 2, [&](auto bins) {
    double total = 0.0;
    // peak moves only on a strictly larger bin, so ties keep the lower frequency; the reported Hz
    // is the bin's own frequency, not a refined centre.
    std::size_t peak = first;
    for (std::size_t k = first; k < kFrame / 2; ++k) {
      total += std::norm(bins[k]);
      if (std::norm(bins[k]) > std::norm(bins[peak]))
        peak = k;
    }
    frames.emplace_back(total, static_cast<double>(peak) * binHz);
  });
  double loudest = 0.0;
  for (const auto& [power, hz] : frames)
    loudest = std::max(loudest, power);
  std::vector<double> out;
  for (const auto& [power, hz] : frames)
    if (loudest > 0.0 && power >= loudest * std::pow(10.0, -withinDb / 10.0))
      out.push_back(hz);
  return out;
}

Fingerprint MakeFingerprint(const Audio& audio)
{
  Fingerprint print;
  const double binHz = audio.sampleRate / static_cast<double>(kPrintFrame);
  ForEachMonoSpectrum(audio, 0, audio.left.size(), kPrintFrame, kPrintFrame / 2, [&](auto bins) {
    double bands[kPrintBands] = {};
    for (std::size_t k = 1; k < kPrintFrame / 2; ++k) {
      const double hz = static_cast<double>(k) * binHz;
      if (hz < kPrintLowHz || hz >= kPrintHighHz)
        continue;
      // The band index grows with log frequency: 1000 Hz gives 32 × ln 20 / ln 400 ≈ 16.0, so band
      // 16. The clamp guards against rounding at the edges.
      const int band =
          static_cast<int>(kPrintBands * std::log(hz / kPrintLowHz) / std::log(kPrintHighHz / kPrintLowHz));
      bands[std::clamp(band, 0, kPrintBands - 1)] += std::norm(bins[k]);
    }
    for (double band : bands)
      print.cells.push_back(static_cast<float>(
          std::max(kPrintFloorDb, PowerDb(band / (static_cast<double>(kPrintFrame) * kPrintFrame)))));
  });
  return print;
}

double FingerprintDistance(const Fingerprint& a, const Fingerprint& b)
{
  // Compares only the common prefix, meaning the frames both prints have; two empty prints are 0
  // apart.
  const std::size_t n = std::min(a.cells.size(), b.cells.size());
  if (n == 0)
    return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(a.cells[i]) - b.cells[i];
    sum += d * d;
  }
  // The root of the mean squared dB difference, so a uniform 3 dB offset in every cell gives 3.
  return std::sqrt(sum / static_cast<double>(n));
}

} // namespace cv9::factory
