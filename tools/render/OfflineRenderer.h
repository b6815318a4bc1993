// Renders both tone engines offline the way the plug-in's block loop does: notes routed by key
// mode at host frames, shared noise, oversampled engines mixed by balance (or kept apart), then
// the half-band decimators and the output gain and DC blocker (no effect rack yet); denormals
// flushed to zero.
#pragma once

#include "engine/HalfbandDecimator.h"
#include "engine/Oscillator.h"
#include "engine/ToneEngine.h"
#include "tools/render/NoteEvent.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace cv9::render {

// Sound parameters 0..188 (the controller map above them does not reach the engines).
inline constexpr int kRenderParamCount = 189;

// Normalized value whose plain value is the descriptor's default.
double defaultNormalized(int index);

class OfflineRenderer {
public:
  // oversampling 1, 2 or 4, or 0 to take it from the "Oversampling" parameter.
  OfflineRenderer(double hostRate, int oversampling);

  // Stores a normalized value for a sound parameter (takes effect in prepare). False for an index
  // outside 0..188 or a value outside 0..1.
  bool setParameter(int index, double normalized, std::string& error);

  // Prepares the engines at the oversampled rate and applies every stored parameter.
  void prepare();

  // Host tempo for tempo-synced LFOs (after prepare; 120 until set).
  void setTempo(double bpm);

  // Renders seconds of audio (interleaved stereo) for the performance: renderEngines, then
  // applyOutputStage.
  std::vector<float> render(const Performance& performance, double seconds);

  // The two steps of render, so that an effects rack can run between them as in the plug-in:
  // the decimated engine mix per channel at the host rate, then master and patch gain and the DC
  // blocker, as interleaved floats.
  void renderEngines(const Performance& performance, double seconds, std::vector<double>& left,
                     std::vector<double>& right);
  std::vector<float> applyOutputStage(const std::vector<double>& left, const std::vector<double>& right);

  int oversampling() const { return mOversampling; }
  double hostRate() const { return mHostRate; }
  dsp::ToneEngine& upper() { return *mUpper; }
  dsp::ToneEngine& lower() { return *mLower; }

private:
  void applyParameter(int index);
  void noteOn(const NoteEvent& note);
  void noteOff(int note);

  double mHostRate;
  int mRequestedOversampling;
  int mOversampling = 1;
  std::array<double, kRenderParamCount> mNormalized{};
  std::unique_ptr<dsp::ToneEngine> mUpper;
  std::unique_ptr<dsp::ToneEngine> mLower;
  dsp::Oscillator mNoise;
  dsp::HalfbandDecimator mDecimatorL;
  dsp::HalfbandDecimator mDecimatorR;
  int mKeyMode = 0;
  int mSplitPoint = 60;
  double mBalance = 0.5;
  int mStereoMode = 0;
  double mMasterGain = 1.0;
  double mPatchGain = 1.0;
  double mDcCoefficient = 0.0;
  double mDcX[2] = {0.0, 0.0};
  double mDcY[2] = {0.0, 0.0};
};

// Render length for a performance when none is given: its last note end plus two seconds.
double defaultRenderSeconds(const Performance& performance);

} // namespace cv9::render
