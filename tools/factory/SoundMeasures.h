// Measures of a rendered stereo sound that the factory report and the factory-set test judge the set
// by: loudness as ears weigh it (ITU-R BS.1770 integrated loudness), true peak, stereo width, the
// energy oversampling removes, the pitch of a note, and how far apart two patches sound.
#pragma once

#include "tools/render/WavReader.h"

#include <complex>
#include <functional>
#include <span>
#include <vector>

namespace cv9::factory {

using Audio = render::StereoAudio;

// Power spectra of the mono mix with a Hann window: `frame` samples (a power of two) hopped by
// `hop`, over the samples [from, to); each unscaled spectrum is handed to visit.
void ForEachMonoSpectrum(const Audio& audio, std::size_t from, std::size_t to, std::size_t frame, std::size_t hop,
                         const std::function<void(std::span<const std::complex<double>>)>& visit);

// ITU-R BS.1770-4 integrated loudness in LUFS: K-weighting (the shelf and the high-pass of the
// standard, designed for the audio's rate), 400 ms blocks every 100 ms, the -70 LUFS absolute gate
// and the -10 LU relative gate, both channels weighted 1. -300 when no block passes the gates.
double IntegratedLoudness(const Audio& audio);

// Highest sample of either channel after 4x oversampling (the standard's true-peak meter), in dBTP.
double TruePeakDb(const Audio& audio);

// Pearson correlation of the left and right channels over the whole render: 1 for a mono sound
// (identical channels, or silence), lower the wider the image.
double ChannelCorrelation(const Audio& audio);

// How much quieter the mono sum (L + R) / 2 is than the stereo sound ((L² + R²) / 2), in dB over the
// whole render: 0 for a mono sound, 3 where the channels are unrelated (the side as strong as the
// mid), more where they cancel. 0 for silence.
double MonoLossDb(const Audio& audio);

// Share of the energy above 15 kHz in the mono mix, in dB of the whole (-300 when there is none):
// the 4x render's figure minus the 1x render's shows what oversampling removes or adds up there.
double HighBandShareDb(const Audio& audio);

// Cents from `hz` to the pitch centre of the partial nearest it in the mono mix between `from` and
// `to` seconds: the strongest peak within a semitone of `hz`, then the power-weighted mean pitch of
// the spectrum within 25 cents of that peak, so that a detuned pair or a vibrato reads its middle.
// NaN when the span is too short to resolve it or nothing sounds there.
double PitchCentreCents(const Audio& audio, double hz, double from, double to);

// The pitch centre in Hz of the strongest partial of the mono mix between `from` and `to` seconds
// (above 20 Hz): the highest peak of the spectrum, then the power-weighted mean pitch within 25 cents
// of it, as PitchCentreCents reads a partial. NaN as PitchCentreCents.
double StrongestPartialHz(const Audio& audio, double from, double to);

// The frequency of the strongest bin of each frame of 4096 samples (every 2048, above 20 Hz) whose
// level is within `withinDb` of the loudest frame's: where the sound's spectral peak lies while it
// sounds.
std::vector<double> LoudFramePeaksHz(const Audio& audio, double withinDb);

// A coarse log-frequency spectrogram: what two patches are compared by. Frames of 2048 samples every
// 1024 (43 ms every 21 ms at 48 kHz) are short enough that a tremolo or an echo's repeats show as
// level changes from frame to frame; 32 bands between 50 Hz and 20 kHz (about a quarter of an octave
// each, a little finer than the ear's critical bands); -90 dBFS counts as silence, so two short hits
// that fade at different speeds differ in their tails. The mono mix leaves out the stereo image.
struct Fingerprint {
  std::vector<float> cells; // frames x bands, dB
};
Fingerprint MakeFingerprint(const Audio& audio);
// RMS difference of two fingerprints in dB (of equal renders; the shorter one decides the frames).
double FingerprintDistance(const Fingerprint& a, const Fingerprint& b);

} // namespace cv9::factory
