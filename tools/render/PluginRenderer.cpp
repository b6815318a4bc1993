// Renders through the plug-in class in the headless host, block by block as a host runs it.
#include "tools/render/PluginRenderer.h"

#include "core/plugin/Corvel9.h"
#include "framework/testhost/HeadlessHost.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace cv9::render {

namespace {

// The two editions of this program's build of the plug-in class.
class InstrumentEdition final : public Corvel9 {
public:
  explicit InstrumentEdition(const iplug::InstanceInfo& info) : Corvel9(info, false) {}
};

class EffectEdition final : public Corvel9 {
public:
  explicit EffectEdition(const iplug::InstanceInfo& info) : Corvel9(info, true) {}
};

struct TimedMidi {
  long long frame;
  iplug::test::HostMidi message;
};

// "Oversampling" choices 0, 1 and 2 are 1x, 2x and 4x.
int oversamplingChoice(int factor) { return factor == 4 ? 2 : factor == 2 ? 1 : 0; }

void setPlain(Corvel9& plug, int paramIdx, double plain)
{
  plug.SetParameterValue(paramIdx, plug.GetParam(paramIdx)->ToNormalized(plain));
}

// Makes the host and sets the parameters as a host restores them, before it starts the plug-in.
template <class Plug>
std::unique_ptr<iplug::test::HeadlessHost<Plug>> makeHost(const RenderSetup& setup)
{
  iplug::test::HeadlessHostOptions options;
  options.hostName = "cv9-render";
  auto host = std::make_unique<iplug::test::HeadlessHost<Plug>>(options);
  Plug& plug = host->GetPlug();
  for (const auto& [index, normalized] : setup.sets)
    plug.SetParameterValue(index, normalized);
  for (int s = 0; s < kNumFxSlots; ++s)
    if (setup.slotTypes[s])
      setPlain(plug, FxTypeParam(s), *setup.slotTypes[s]);
  return host;
}

// (Re)starts the plug-in at the rate and oversampling factor.
template <class Plug>
void prepare(iplug::test::HeadlessHost<Plug>& host, double rate, int oversampling)
{
  if (oversampling)
    setPlain(host.GetPlug(), kParamOversampling, oversamplingChoice(oversampling));
  host.Prepare(rate, kRenderBlockFrames);
}

// Runs frames in blocks: each block's MIDI at its offsets (midi in frame order), the input when
// there is one, the transport at the tempo, and the plug-in's idle tick every 20 ms of audio.
template <class Plug>
StereoAudio run(iplug::test::HeadlessHost<Plug>& host, double rate, double tempo, long long frames,
                const std::vector<TimedMidi>& midi, const StereoAudio* input)
{
  StereoAudio out;
  out.sampleRate = static_cast<int>(rate);
  out.left.reserve(static_cast<std::size_t>(frames));
  out.right.reserve(static_cast<std::size_t>(frames));
  std::vector<iplug::test::HostMidi> blockMidi;
  std::vector<iplug::sample> inLeft(kRenderBlockFrames), inRight(kRenderBlockFrames);
  const long long framesPerTick = std::max(1LL, std::llround(rate * iplug::IPlugAPIBase::kTimerPeriodMs / 1000.0));
  long long sinceTick = 0;
  std::size_t next = 0;
  for (long long start = 0; start < frames; start += kRenderBlockFrames) {
    const int n = static_cast<int>(std::min<long long>(kRenderBlockFrames, frames - start));
    blockMidi.clear();
    for (; next < midi.size() && midi[next].frame < start + n; ++next) {
      iplug::test::HostMidi m = midi[next].message;
      m.offset = static_cast<int>(midi[next].frame - start);
      blockMidi.push_back(m);
    }
    std::vector<std::span<iplug::sample>> inputs;
    if (input) {
      for (int i = 0; i < n; ++i) {
        inLeft[static_cast<std::size_t>(i)] = input->left[static_cast<std::size_t>(start + i)];
        inRight[static_cast<std::size_t>(i)] = input->right[static_cast<std::size_t>(start + i)];
      }
      inputs = {std::span(inLeft.data(), static_cast<std::size_t>(n)),
                std::span(inRight.data(), static_cast<std::size_t>(n))};
    }
    host.SetTimeInfo(tempo, static_cast<double>(start) / rate * tempo / 60.0, true);
    const auto& block = host.Process(n, blockMidi, {}, {}, inputs);
    out.left.insert(out.left.end(), block[0].begin(), block[0].begin() + n);
    out.right.insert(out.right.end(), block[1].begin(), block[1].begin() + n);
    sinceTick += n;
    for (; sinceTick >= framesPerTick; sinceTick -= framesPerTick)
      host.Tick();
  }
  return out;
}

} // namespace

struct InstrumentSession::Host {
  std::unique_ptr<iplug::test::HeadlessHost<InstrumentEdition>> host;
};

InstrumentSession::InstrumentSession(const RenderSetup& setup)
    : mHost(std::make_unique<Host>(Host{makeHost<InstrumentEdition>(setup)})), mTempo(setup.tempo)
{}

InstrumentSession::~InstrumentSession() = default;

void InstrumentSession::set(const std::vector<std::pair<int, double>>& sets)
{
  for (const auto& [index, normalized] : sets)
    mHost->host->GetPlug().SetParameterValue(index, normalized);
}

StereoAudio InstrumentSession::render(const Performance& performance, double seconds, double rate, int oversampling)
{
  rate = rate > 0.0 ? rate : 48000.0;
  const long long frames = std::max(0LL, std::llround(seconds * rate));
  std::vector<TimedMidi> midi;
  for (const MidiEvent& e : performance.events) {
    const long long frame = std::llround(e.time * rate);
    if (frame >= 0 && frame < frames)
      midi.push_back({frame, {0, e.status, e.data1, e.data2}});
  }
  // At the same frame, in the order given.
  std::stable_sort(midi.begin(), midi.end(), [](const TimedMidi& a, const TimedMidi& b) { return a.frame < b.frame; });
  prepare(*mHost->host, rate, oversampling);
  return run(*mHost->host, rate, mTempo, frames, midi, nullptr);
}

StereoAudio renderInstrument(const Performance& performance, double seconds, const RenderSetup& setup)
{
  return InstrumentSession(setup).render(performance, seconds, setup.rate, setup.oversampling);
}

StereoAudio renderEffects(const StereoAudio& input, const RenderSetup& setup)
{
  const double rate = input.sampleRate > 0 ? input.sampleRate : 48000.0;
  const long long frames = static_cast<long long>(std::min(input.left.size(), input.right.size()));
  auto host = makeHost<EffectEdition>(setup);
  prepare(*host, rate, setup.oversampling);
  return run(*host, rate, setup.tempo, frames, {}, &input);
}

} // namespace cv9::render
