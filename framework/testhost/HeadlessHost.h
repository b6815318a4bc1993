// Runs one plug-in instance without a GUI, an audio device or a DAW: a private sandbox for its
// files, a manual clock, a recording host binding and a fake web view; audio blocks go through the
// same BlockDriver the format adapters use. Single-threaded unless a test drives Process from a
// second thread itself (Process on one thread; everything else on the other).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/formats/IPlugFormatBase.h"
#include "framework/plugin/MakePlug.h"
#include "framework/testhost/FakeParent.h"
#include "framework/testhost/FakeParentWindows.h"
#include "framework/testhost/FakeWebView.h"
#include "framework/testhost/HostBuffers.h"
#include "framework/testhost/RecordingBinding.h"
#include "framework/testhost/TestSandbox.h"
#include "platform/Clock.h"

namespace iplug::test {

// Start of the manual clock; any fixed value far from 0 will do.
constexpr std::int64_t kHeadlessClockStartMs = 1'000'000;

struct HostMidi {
  int offset;
  std::uint8_t status, data1, data2;
};

struct HostSysEx {
  int offset;
  std::vector<std::uint8_t> bytes;
};

struct HostAutomation {
  int paramIdx;
  int offset;
  double normalized;
};

struct HeadlessHostOptions {
  // What the host calls itself at initialization ("standalone" for the standalone program).
  std::string hostName;
  // Runs in the sandbox before the plug-in is constructed (to pre-seed settings files).
  std::function<void(const TestSandbox&)> seed;
  InstanceInfo instanceInfo;
  // Tools that run the plug-in for a user (cv9-bridge) keep the real folders and the real clock,
  // and bring their own web view.
  bool sandbox = true;
  bool manualClock = true;
  WebViewFactory webViewFactory;
  // The blocks are an offline render (as cv9-render's are): nothing runs beside them in real time.
  // Tests of the real-time audio thread switch it off (SetRenderingOffline).
  bool renderingOffline = true;
};

template <class Plug>
class HeadlessHost {
public:
  // Largest number of host events one Process call takes without allocating.
  static constexpr std::size_t kReservedEvents = 1024;

  explicit HeadlessHost(HeadlessHostOptions options = {}) : mOptions(std::move(options))
  {
    if (mOptions.manualClock)
      cv9::platform::test::SetSteadyMs(kHeadlessClockStartMs);
    if (mOptions.sandbox) {
      mSandbox.emplace();
      if (mOptions.seed)
        mOptions.seed(*mSandbox);
    }
    mPlug.reset(ConstructPlugLocked<Plug>(mOptions.instanceInfo));
    mPlug->SetHostBinding(&mBinding);
    mPlug->SetWebViewFactory(mOptions.webViewFactory ? mOptions.webViewFactory : mView.Factory());
    mWindows.Attach(&mParent);
    mEvents.reserve(kReservedEvents);
  }

  ~HeadlessHost()
  {
    mPlug.reset();
    if (mOptions.manualClock)
      cv9::platform::test::UseRealSteadyClock();
  }

  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  Plug& GetPlug() { return *mPlug; }
  RecordingBinding& Binding() { return mBinding; }
  FakeWebView& View() { return mView; }
  PageLog& Page() { return mView.Page(); }
  // Only with the sandbox option (the default).
  const TestSandbox& Sandbox() const { return *mSandbox; }

  // --- Audio.
  // Initialization (OnParamReset(kReset) the first time), rendering mode, sample rate and block
  // size, activation (OnActivate(true), OnReset). Output buffers for maxBlock frames are made here.
  void Prepare(double sampleRate, int maxBlock)
  {
    mSampleRate = sampleRate;
    mMaxBlock = maxBlock;
    mPlug->InitializeFromHost(mOptions.hostName);
    mPlug->SetRenderingOffline(mOptions.renderingOffline);
    mPlug->SetupProcessing(sampleRate, maxBlock);
    mBuffers.Allocate(mPlug->NInChannels(), mPlug->NOutChannels(), maxBlock);
    mPlug->SetActive(true);
  }

  // Between blocks: the following blocks render offline, or in real time.
  void SetRenderingOffline(bool offline)
  {
    mOptions.renderingOffline = offline;
    mPlug->SetRenderingOffline(offline);
  }

  void SetTimeInfo(double tempo, double ppqPos, bool transportIsRunning)
  {
    ITimeInfo info;
    info.mTempo = tempo;
    info.mPPQPos = ppqPos;
    info.mTransportIsRunning = transportIsRunning;
    mPlug->SetTimeInfo(info);
  }

  // One block of nFrames (at most the maxBlock of Prepare): host automation points first, then the
  // BlockDriver (editor MIDI, host MIDI and SysEx by offset, ProcessBlock). Inputs: one span per
  // input channel, each nFrames long; a missing or empty one arrives as nullptr. Returns the
  // outputs, nFrames valid samples per channel.
  const std::vector<std::vector<sample>>& Process(int nFrames, std::span<const HostMidi> midi = {},
                                                  std::span<const HostSysEx> sysEx = {},
                                                  std::span<const HostAutomation> automation = {},
                                                  std::span<const std::span<sample>> inputs = {})
  {
    for (const HostAutomation& a : automation)
      mPlug->ProcessParamPoint(a.paramIdx, a.normalized, a.offset);

    mEvents.clear();
    for (const HostMidi& m : midi) {
      IMidiMsg msg;
      msg.mOffset = m.offset;
      msg.mStatus = m.status;
      msg.mData1 = m.data1;
      msg.mData2 = m.data2;
      mEvents.push_back(BlockEvent::Midi(msg));
    }
    for (const HostSysEx& s : sysEx) {
      ISysEx msg;
      msg.mOffset = s.offset;
      msg.mData = s.bytes.data();
      msg.mSize = static_cast<int>(s.bytes.size());
      mEvents.push_back(BlockEvent::SysEx(msg));
    }
    mPlug->ProcessHostBlock(mEvents, mBuffers.Inputs(inputs), mBuffers.Outputs(), nFrames);
    return mBuffers.OutputChannels();
  }

  // Runs round(seconds x sample rate) frames without events, in blocks of the prepared maximum size,
  // and answers each output channel whole. Empty before Prepare.
  std::vector<std::vector<sample>> Render(double seconds)
  {
    std::vector<std::vector<sample>> rendered(mBuffers.OutputChannels().size());
    long long remaining = mMaxBlock > 0 ? std::llround(seconds * mSampleRate) : 0;
    for (auto& channel : rendered)
      channel.reserve(static_cast<std::size_t>(std::max(remaining, 0LL)));
    while (remaining > 0) {
      const int n = static_cast<int>(std::min<long long>(remaining, mMaxBlock));
      const auto& out = Process(n);
      for (std::size_t c = 0; c < rendered.size(); ++c)
        rendered[c].insert(rendered[c].end(), out[c].begin(), out[c].begin() + n);
      remaining -= n;
    }
    return rendered;
  }

  // --- Idle and clock. The plug-in's 20 ms timer runs each time 20 ms of manual time have passed;
  // the stand-in window delivers its pending resizes just before it. Without the manual clock the
  // caller has let the time pass itself.
  void Tick(int ticks = 1) { Advance(ticks * IPlugAPIBase::kTimerPeriodMs); }
  void Advance(int ms)
  {
    while (ms > 0) {
      const int step = std::min(ms, IPlugAPIBase::kTimerPeriodMs - mSinceTick);
      if (mOptions.manualClock)
        cv9::platform::test::AdvanceSteadyMs(step);
      mSinceTick += step;
      ms -= step;
      if (mSinceTick == IPlugAPIBase::kTimerPeriodMs) {
        mSinceTick = 0;
        DeliverWindowEvents();
        mPlug->OnTimer();
      }
    }
  }

  // --- State, as the host saves and restores it. SaveState answers empty bytes when the plug-in
  // could not write its state.
  std::vector<std::uint8_t> SaveState()
  {
    IByteChunk chunk;
    if (!mPlug->GetState(chunk))
      return {};
    return std::vector<std::uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
  }
  int LoadState(const std::vector<std::uint8_t>& bytes)
  {
    IByteChunk chunk;
    chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
    return mPlug->SetState(chunk);
  }

  // --- Editor. Opens it in a stand-in parent (the handle OpenWindow gets points at the FakeParent),
  // lets the view become ready (the editor-init function runs) and, unless told otherwise, reports
  // the page as loaded. The window reports its size on the next tick, as a new window does.
  void* OpenEditor(FakeParent parent, bool loadPage = true)
  {
    mParent = parent;
    void* handle = mPlug->OpenWindow(&mParent);
    mWindows.QueueSizeNotification(&mParent);
    mView.Ready();
    if (loadPage)
      mView.PageLoaded();
    return handle;
  }
  // A parent as large as the plug-in's editor, at scale 1.
  void* OpenEditor(bool loadPage = true)
  {
    return OpenEditor(FakeParent{mPlug->GetEditorWidth(), mPlug->GetEditorHeight(), 1.0}, loadPage);
  }
  // The user resized the parent's client area: the stand-in parent takes it, then the plug-in hears
  // of it.
  void ResizeParent(int width, int height)
  {
    mParent.width = width;
    mParent.height = height;
    mPlug->OnParentWindowResize(width, height);
  }
  const FakeParent& Parent() const { return mParent; }
  // The parent itself, to change it behind the plug-in's back (a host's silent resize).
  FakeParent& Parent() { return mParent; }
  // The stand-in window system of the parent (for the plug-in's platform).
  FakeParentWindows& Windows() { return mWindows; }
  // Delivers the stand-in window's pending resizes now (the next tick would).
  void DeliverWindowEvents()
  {
    mWindows.Deliver([this](FakeParent& w) { mPlug->OnParentWindowResize(w.width, w.height); });
  }
  void CloseEditor() { mPlug->CloseWindow(); }

private:
  HeadlessHostOptions mOptions;
  std::optional<TestSandbox> mSandbox;
  RecordingBinding mBinding;
  FakeWebView mView; // outlives the plug-in, which may hold one of its views
  std::unique_ptr<Plug> mPlug;
  FakeParent mParent; // the stand-in parent window
  FakeParentWindows mWindows;
  int mSinceTick = 0;
  double mSampleRate = 0.0;
  int mMaxBlock = 0;
  std::vector<BlockEvent> mEvents;
  HostBuffers mBuffers;
};

} // namespace iplug::test
