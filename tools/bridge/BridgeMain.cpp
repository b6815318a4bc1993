// cv9-bridge and cv9-bridge-fx: the real plug-in (standalone configuration of the instrument or the
// effect-only edition) speaking the page bridge as JSON lines on standard input and output, so
// that the built page can run in a browser against the real message dispatcher. Audio runs in step
// with the clock (48 kHz, 64-frame blocks, outputs measured and discarded); the editor is open in
// a stand-in main window. See README.md for the protocol. For tests, --simulated-mks80 puts the
// plug-in's MIDI ports on in-process fake ports with a simulated MKS-80 attached.
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "io/BoundedJson.h"
#include "io/WholeFile.h"
#include "core/plugin/Corvel9.h"
#include "framework/testhost/HeadlessHost.h"
#include "framework/web/LineReader.h"
#include "framework/web/RemoteWebView.h"
#include "midi/ports/FakeMidiPorts.h"
#include "midi/ports/MidiPortBackend.h"
#include "tools/bridge/BridgeOptions.h"
#include "tools/bridge/BridgePlatform.h"
#include "tools/mks/SimOnFakePorts.h"

namespace cv9::bridge {
namespace {

using nlohmann::json;
using Host = iplug::test::HeadlessHost<Corvel9>;

constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 64;
constexpr int kFramesPerMs = 48;
constexpr int kTickMs = iplug::IPlugAPIBase::kTimerPeriodMs;
// Without the manual clock: how far the bridge catches up after a stall before it skips ahead.
constexpr int kMaxCatchUpMs = 200;

std::int64_t RealMs()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A member of the given kind, or nothing.
const json* Member(const json& line, const char* name)
{
  const auto it = line.find(name);
  return it == line.end() ? nullptr : &*it;
}

std::optional<std::int64_t> IntMember(const json& line, const char* name, std::int64_t lo, std::int64_t hi)
{
  const json* m = Member(line, name);
  if (!m || !m->is_number_integer())
    return std::nullopt;
  const std::int64_t v = m->is_number_unsigned() && m->get<std::uint64_t>() > static_cast<std::uint64_t>(hi)
                             ? hi + 1
                             : m->get<std::int64_t>();
  return v >= lo && v <= hi ? std::optional(v) : std::nullopt;
}

class Session {
public:
  Session(const BridgeOptions& options, std::optional<mks::SimOptions> unit, int inFd, int outFd)
      : mOptions(options), mChannel(outFd), mReader(inFd), mPlatform([this](json n) { mChannel.Send(n); })
  {
    if (unit) {
      // Before the plug-in exists: every MIDI port it opens is one of the fake system's.
      midi::SetMidiPortBackendFactory([system = mFakeMidi] { return system->MakeBackend(); });
      mUnit.emplace(*mFakeMidi, std::move(*unit));
    }
    iplug::test::HeadlessHostOptions o;
    o.hostName = "standalone";
    o.sandbox = false;
    o.manualClock = options.manualClock;
    o.webViewFactory = mChannel.Factory();
    mHost.emplace(std::move(o));
    mHost->Prepare(kSampleRate, kBlock);
    Plug().SetEditorPlatform(mPlatform.Facilities(&mHost->Windows()));
    mSilence.assign(static_cast<std::size_t>(kBlock), 0.0);
    mInputs.assign(static_cast<std::size_t>(Plug().NInChannels()), std::span<iplug::sample>(mSilence));
    // The main window exists before the editor opens in it: its client area is the editor size in
    // physical pixels, as a new window on a scaled screen is.
    mChannel.Send({{"kind", "hello"}, {"edition", kCorvel9FxEdition ? "fx" : "instrument"}, {"format", "app"}});
    mHost->OpenEditor(iplug::test::FakeParent{Plug().GetEditorWidth(), Plug().GetEditorHeight(), options.scale}, false);
  }

  ~Session()
  {
    // The main window closes as the program ends (a pending window size is written then); the
    // plug-in goes before the channel it still writes to.
    if (mChannel.HasView())
      mHost->CloseEditor();
    mHost.reset();
    if (mUnit)
      midi::SetMidiPortBackendFactory({});
  }

  int Run()
  {
    std::int64_t next = RealMs() + kTickMs;
    while (!mQuit && !mChannel.Broken()) {
      const int timeout = mOptions.manualClock ? -1 : static_cast<int>(std::max<std::int64_t>(0, next - RealMs()));
      mReader.WaitReadable(timeout);
      std::vector<std::string> lines;
      const iplug::LineReader::EStatus status = mReader.ReadAvailable(lines);
      for (const std::string& line : lines) {
        HandleLine(line);
        if (mQuit)
          break;
      }
      if (mReader.DroppedLines() > mReportedDrops) {
        mReportedDrops = mReader.DroppedLines();
        Error("line too long, dropped");
      }
      if (status != iplug::LineReader::EStatus::kOpen)
        break;
      if (!mOptions.manualClock) {
        const std::int64_t now = RealMs();
        if (now - next > kMaxCatchUpMs)
          next = now - kMaxCatchUpMs;
        while (now >= next) {
          Advance(kTickMs);
          next += kTickMs;
        }
      }
      PumpUnit();
      FlushHostEvents();
    }
    if (!WriteUnitRecord())
      return 1;
    return mChannel.Broken() ? 1 : 0;
  }

private:
  Corvel9& Plug() { return mHost->GetPlug(); }

  void Error(const std::string& text) { mChannel.Send({{"kind", "error"}, {"text", text}}); }

  // The simulated MKS-80's side: its time moves on, what it sent reaches the plug-in's input on
  // the next tick, and each of its report lines goes out.
  void PumpUnit()
  {
    if (!mUnit)
      return;
    mUnit->Pump();
    for (; mUnitLinesSent < mUnit->lines.size(); ++mUnitLinesSent)
      mChannel.Send({{"kind", "mks80"}, {"line", mUnit->lines[mUnitLinesSent]}});
  }

  // Every message the simulated unit received, one after another, to the --simulated-mks80-record file.
  bool WriteUnitRecord() const
  {
    if (!mUnit || mOptions.simulatedMks80Record.empty())
      return true;
    std::vector<std::uint8_t> all;
    for (const auto& m : mUnit->sim.Received())
      all.insert(all.end(), m.begin(), m.end());
    std::string error;
    if (WriteFileBytes(mOptions.simulatedMks80Record, all.data(), all.size(), error))
      return true;
    std::fprintf(stderr, "cv9-bridge: %s\n", error.c_str());
    return false;
  }

  // Audio for ms milliseconds in 64-frame blocks, then the clock and the idle tick.
  void Advance(int ms)
  {
    while (ms > 0) {
      const int step = std::min(ms, kTickMs - mSinceTick);
      mFramesOwed += step * kFramesPerMs;
      while (mFramesOwed >= kBlock) {
        RenderBlock();
        mFramesOwed -= kBlock;
      }
      mHost->Advance(step);
      mSinceTick = (mSinceTick + step) % kTickMs;
      ms -= step;
    }
  }

  void RenderBlock()
  {
    const auto& out = mHost->Process(kBlock, mMidi, {}, mAutomation, mInputs);
    mMidi.clear();
    mAutomation.clear();
    for (std::size_t c = 0; c < out.size() && c < 2; ++c)
      for (const double v : out[c])
        mPeak[c] = std::max(mPeak[c], std::fabs(v));
  }

  // What the plug-in told its host (edits from the page): one notice each.
  void FlushHostEvents()
  {
    using Kind = iplug::test::RecordingBinding::EKind;
    for (const auto& e : mHost->Binding().Events()) {
      const char* edit = e.kind == Kind::kBegin    ? "begin"
                         : e.kind == Kind::kEnd    ? "end"
                         : e.kind == Kind::kInform ? "value"
                                                   : nullptr;
      if (edit) {
        json n = {{"kind", "notice"}, {"what", "host-edit"}, {"edit", edit}, {"paramIdx", e.paramIdx}};
        if (e.kind == Kind::kInform)
          n["normalized"] = e.value;
        mChannel.Send(n);
      } else if (e.kind == Kind::kResize) {
        mChannel.Send({{"kind", "notice"}, {"what", "host-resize"}, {"width", e.width}, {"height", e.height}});
      }
    }
    mHost->Binding().Clear();
  }

  void HandleLine(const std::string& text)
  {
    json line;
    if (!ParseJsonBounded(text, line) || !line.is_object()) {
      Error("not a JSON object");
      return;
    }
    const json* kind = Member(line, "kind");
    if (!kind || !kind->is_string()) {
      Error("no \"kind\"");
      return;
    }
    std::string error;
    switch (mChannel.Dispatch(line, error)) {
    case iplug::RemoteWebViewChannel::EDispatch::kHandled:
      FlushHostEvents();
      return;
    case iplug::RemoteWebViewChannel::EDispatch::kBad:
      Error(error);
      return;
    case iplug::RemoteWebViewChannel::EDispatch::kNotMine:
      break;
    }
    if (const std::optional<std::string> problem = Command(kind->get<std::string>(), line))
      Error(*problem);
    FlushHostEvents();
  }

  // The bridge's own commands; the problem with the line, or nothing.
  std::optional<std::string> Command(const std::string& kind, const json& line)
  {
    const auto param = [&]() { return IntMember(line, "paramIdx", 0, Plug().NParams() - 1); };
    if (kind == "get") {
      const auto idx = param();
      if (!idx)
        return "get: needs \"paramIdx\" of an existing parameter";
      const iplug::IParam& p = *Plug().GetParam(static_cast<int>(*idx));
      mChannel.Send({{"kind", "value"},
                     {"paramIdx", *idx},
                     {"normalized", p.GetNormalized()},
                     {"plain", p.Value()},
                     {"display", p.GetDisplay()}});
      return std::nullopt;
    }
    if (kind == "automate") {
      const auto idx = param();
      const json* v = Member(line, "normalized");
      if (!idx || !v || !v->is_number() || !std::isfinite(v->get<double>()))
        return "automate: needs \"paramIdx\" and a finite \"normalized\"";
      mAutomation.push_back({static_cast<int>(*idx), 0, std::clamp(v->get<double>(), 0.0, 1.0)});
      return std::nullopt;
    }
    if (kind == "midi")
      return QueueMidi(line);
    if (kind == "advance") {
      if (!mOptions.manualClock)
        return "advance: only with --manual-clock";
      const auto ms = IntMember(line, "ms", 0, 3'600'000);
      if (!ms)
        return "advance: needs \"ms\" from 0 to 3600000";
      Advance(static_cast<int>(*ms));
      return std::nullopt;
    }
    if (kind == "resize") {
      const auto w = IntMember(line, "width", 1, 400000);
      const auto h = IntMember(line, "height", 1, 400000);
      if (!w || !h)
        return "resize: needs \"width\" and \"height\" from 1 to 400000";
      mHost->ResizeParent(static_cast<int>(*w), static_cast<int>(*h));
      return std::nullopt;
    }
    if (kind == "editor") {
      const auto& window = mHost->Parent();
      mChannel.Send({{"kind", "editor"},
                     {"editorWidth", Plug().GetEditorWidth()},
                     {"editorHeight", Plug().GetEditorHeight()},
                     {"clientWidth", window.width},
                     {"clientHeight", window.height},
                     {"minWidth", Plug().GetMinWidth()},
                     {"minHeight", Plug().GetMinHeight()},
                     {"maxWidth", Plug().GetMaxWidth()},
                     {"maxHeight", Plug().GetMaxHeight()},
                     {"scale", window.dpi}});
      return std::nullopt;
    }
    if (kind == "level") {
      mChannel.Send({{"kind", "level"}, {"peakL", mPeak[0]}, {"peakR", mPeak[1]}});
      mPeak[0] = mPeak[1] = 0.0;
      return std::nullopt;
    }
    if (kind == "clipboard") {
      const json* t = Member(line, "text");
      if (!t || !t->is_string())
        return "clipboard: needs \"text\"";
      mPlatform.SetClipboard(t->get<std::string>());
      return std::nullopt;
    }
    if (kind == "dialog-answer") {
      const json* path = Member(line, "path");
      if (!path || !(path->is_string() || path->is_null()))
        return "dialog-answer: needs \"path\" (a text or null)";
      mPlatform.QueueDialogAnswer(path->is_string() ? std::optional(path->get<std::string>()) : std::nullopt);
      return std::nullopt;
    }
    if (kind == "close-editor") {
      if (!mChannel.HasView())
        return "close-editor: the editor is closed";
      mHost->CloseEditor();
      return std::nullopt;
    }
    if (kind == "open-editor") {
      if (mChannel.HasView())
        return "open-editor: the editor is open";
      mHost->OpenEditor(mHost->Parent(), false);
      return std::nullopt;
    }
    if (kind == "mks80-load") {
      if (!mUnit)
        return "mks80-load: only with --simulated-mks80";
      mUnit->sim.StartPanelLoad(platform::SteadyMs());
      return std::nullopt;
    }
    if (kind == "quit") {
      mQuit = true;
      return std::nullopt;
    }
    return "unknown kind '" + kind + "'";
  }

  std::optional<std::string> QueueMidi(const json& line)
  {
    const json* bytes = Member(line, "bytes");
    if (!bytes || !bytes->is_array() || bytes->empty() || bytes->size() > 3)
      return "midi: needs \"bytes\", one to three numbers";
    int b[3] = {0, 0, 0};
    for (std::size_t i = 0; i < bytes->size(); ++i) {
      const json& v = (*bytes)[i];
      const int hi = i == 0 ? 0xEF : 127;
      const int lo = i == 0 ? 0x80 : 0;
      if (!v.is_number_integer() || v.get<std::int64_t>() < lo || v.get<std::int64_t>() > hi)
        return "midi: a channel message (status 0x80..0xEF, data 0..127)";
      b[i] = static_cast<int>(v.get<std::int64_t>());
    }
    mMidi.push_back(
        {0, static_cast<std::uint8_t>(b[0]), static_cast<std::uint8_t>(b[1]), static_cast<std::uint8_t>(b[2])});
    return std::nullopt;
  }

  BridgeOptions mOptions;
  std::shared_ptr<midi::FakeMidiSystem> mFakeMidi = midi::FakeMidiSystem::Make();
  std::optional<mks::SimOnFakePorts> mUnit;
  std::size_t mUnitLinesSent = 0;
  iplug::RemoteWebViewChannel mChannel;
  iplug::LineReader mReader;
  BridgePlatform mPlatform;
  std::optional<Host> mHost;
  std::vector<iplug::test::HostMidi> mMidi;
  std::vector<iplug::test::HostAutomation> mAutomation;
  std::vector<iplug::sample> mSilence;
  std::vector<std::span<iplug::sample>> mInputs;
  double mPeak[2] = {0.0, 0.0};
  int mFramesOwed = 0;
  int mSinceTick = 0;
  int mReportedDrops = 0;
  bool mQuit = false;
};

} // namespace
} // namespace cv9::bridge

int main(int argc, char** argv)
{
  // A driver that goes away must not kill the bridge in the middle of a write.
  std::signal(SIGPIPE, SIG_IGN);
  std::string error;
  const auto options = cv9::bridge::ParseBridgeOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "cv9-bridge: %s\n%s\n", error.c_str(), cv9::bridge::kBridgeUsage);
    return 2;
  }
  if (options->help) {
    std::printf("%s\n", cv9::bridge::kBridgeUsage);
    return 0;
  }
  std::optional<cv9::mks::SimOptions> unit;
  if (!options->simulatedMks80Bank.empty()) {
    std::vector<std::uint8_t> bytes;
    if (!cv9::ReadFileBytes(options->simulatedMks80Bank, bytes, error, cv9::kSysExFileCap)) {
      std::fprintf(stderr, "cv9-bridge: %s\n", error.c_str());
      return 2;
    }
    unit.emplace();
    unit->bank = cv9::mks::DatMessagesOf(bytes);
    unit->haveBank = !unit->bank.empty();
    if (!unit->haveBank) {
      std::fprintf(stderr, "cv9-bridge: %s holds no DAT messages\n", options->simulatedMks80Bank.c_str());
      return 2;
    }
  }
  cv9::bridge::Session session(*options, std::move(unit), 0, 1);
  return session.Run();
}
