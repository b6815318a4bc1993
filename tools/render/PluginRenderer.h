// Offline rendering through the plug-in class itself, in the headless host: what a render measures
// is what a user hears. The instrument edition plays a performance (MIDI messages at their sample
// offsets); the effect-only edition runs recorded audio. Parameters are set as a host restores
// them before it starts the plug-in; the transport runs at the given tempo from the first frame.
#pragma once

#include "params/ParamIndex.h"
#include "tools/render/Performance.h"
#include "tools/render/WavReader.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace cv9::render {

struct RenderSetup {
  double rate = 48000.0;                          // host sample rate (the effect-only render takes the input's)
  int oversampling = 0;                           // 1, 2 or 4; 0 leaves the "Oversampling" parameter as set
  std::vector<std::pair<int, double>> sets;       // parameter index and normalized value, in order
  std::optional<int> slotTypes[kNumFxSlots] = {}; // after the sets: the type of each slot given
  double tempo = 120.0;
};

// The host's block size for renders.
inline constexpr int kRenderBlockFrames = 256;

// The instrument edition: seconds of output while the performance plays.
StereoAudio renderInstrument(const Performance& performance, double seconds, const RenderSetup& setup);

// One instrument instance for several renders, as a host that restarts the plug-in between them
// (a new sample rate or oversampling factor, another sound restored): each render prepares the
// instance again and starts the transport from the beginning. Cheaper than a new instance per
// render.
class InstrumentSession {
public:
  explicit InstrumentSession(const RenderSetup& setup);
  ~InstrumentSession();
  InstrumentSession(const InstrumentSession&) = delete;
  InstrumentSession& operator=(const InstrumentSession&) = delete;

  // Parameter values (index, normalized) set as a host restores them; the next render starts the
  // instance with them.
  void set(const std::vector<std::pair<int, double>>& sets);
  // oversampling 1, 2 or 4; 0 leaves the "Oversampling" parameter as it is.
  StereoAudio render(const Performance& performance, double seconds, double rate, int oversampling);

private:
  struct Host;
  std::unique_ptr<Host> mHost;
  double mTempo;
};

// The effect-only edition: the input through its effects and output stage, as long as the input.
StereoAudio renderEffects(const StereoAudio& input, const RenderSetup& setup);

} // namespace cv9::render
