// A small framework plug-in built into the adapter's test bundles (instrument and effect): a
// sine voice or a gain, MIDI thru, and a few idle-tick actions that the tests trigger by MIDI.
//   controller 118: a gesture on "Level" (begin, set 0.25, end), as an editor knob would do;
//   controller 119: "Mode" set to "B" outside a gesture, as a patch load would do;
//   controller 117: every parameter re-sent to the host (DirtyParametersFromUI);
//   controller 114: "Cutoff" and "Gain" set to the controller's value / 127 as a change that
//   started on the audio thread (ChangesFromProcessor), as a controller mapped to them would;
//   controller 116: the editor asks the host for 500 x 400 (instrument);
//   controller 115 (value 64 or more: on): every tick marks itself as a begin and end of an edit
//   of "Cutoff" to the host, and sends the SysEx message F0 7D c s F7 (c: 1 when the tick runs
//   on the thread that made the instance, the host's; s: 1 when on the same thread as the tick
//   before), so the test sees which thread ticks and how often;
//   SysEx in: sent back to the host on the next tick.
// The instrument has an editor (400 x 300, 200..800 by 150..600) in a web view that shows nothing,
// and an out-of-process editor connection on a pipe that nothing writes to (its descriptor is
// what the host's run loop watches).
// Its state cannot be saved while "Locked" is at 1.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

#include "framework/base/IPlugQueue.h"
#include "framework/formats/IPlugVST3.h"
#include "framework/plugin/MakePlug.h"
#include "framework/vst3/Vst3ModuleDescription.h"
#include "framework/web/IWebView.h"
#include "tests/framework/testhost/TestPlugConfig.h"
#include "tests/framework/testhost/TestPlugState.h"

namespace {

using namespace iplug;

#ifdef CV9_VST3_TEST_EFFECT
constexpr bool kInstrument = false;
#else
constexpr bool kInstrument = true;
#endif

enum ETestParam { kLevel, kMode, kCutoff, kGain, kLocked, kNumParams };

Config MakeConfig()
{
  Config c = test::TestPlugBaseConfig(kInstrument, kNumParams);
  c.pluginName = kInstrument ? "VST3 Test Synth" : "VST3 Test FX";
  c.productName = c.pluginName;
  c.vendorVersion = 0x00010203;
  c.uniqueID = MakeFourCC(kInstrument ? "TsIn" : "TsFx");
  c.mfrID = MakeFourCC("TsMk");
  c.plugHasUI = kInstrument;
  return c;
}

// An editor connection with nothing on the other end.
class PipeConnection final : public IVst3EditorConnection {
public:
  PipeConnection()
  {
    if (::pipe2(mPipe, O_CLOEXEC | O_NONBLOCK) != 0)
      mPipe[0] = mPipe[1] = -1;
  }
  ~PipeConnection() override
  {
    for (int fd : mPipe)
      if (fd >= 0)
        ::close(fd);
  }
  int Descriptor() const override { return mPipe[0]; }
  bool Drain() override
  {
    char buffer[256];
    while (::read(mPipe[0], buffer, sizeof buffer) > 0) {}
    return true;
  }

private:
  int mPipe[2];
};

// A web view that shows nothing; its handle is the parent window.
class BlankWebView final : public IWebViewPlatform {
public:
  explicit BlankWebView(void* parent) : mParent(parent) {}
  void* GetHandle() override { return mParent; }
  void SetEnableDevTools(bool) override {}
  void LoadFile(const std::string&, const std::string&) override {}
  void LoadHTML(const std::string&) override {}
  void EvaluateJavaScript(const std::string&, Completion completion) override
  {
    if (completion)
      completion(nullptr);
  }
  void SetBounds(float, float, float, float, float) override {}

private:
  void* mParent;
};

class Vst3TestPlug final : public IPlugVST3 {
public:
  explicit Vst3TestPlug(const InstanceInfo& info) : IPlugVST3(info, MakeConfig())
  {
    GetParam(kLevel)->InitDouble("Level", 0.5, 0.0, 1.0, 0.01, "", 0, "Main");
    GetParam(kMode)->InitEnum("Mode", 0, 3, "", 0, "Main", {"A", "B", "C"});
    GetParam(kCutoff)->InitDouble("Cutoff", 1000.0, 20.0, 20000.0, 1.0, "Hz", 0, "Filter", IParam::ShapeLinear(),
                                  kUnitFrequency);
    GetParam(kGain)->InitGain("Gain", 0.0, -60.0, 12.0);
    GetParam(kLocked)->InitDouble("Locked", 0.0, 0.0, 1.0, 0.001, "", kFlagCannotAutomate);
    for (int i = 0; i < kNumParams; ++i)
      GetParam(i)->SetToDefault();
    if (kInstrument)
      SetEditorConnection(std::make_unique<PipeConnection>());
    if (kInstrument)
      SetWebViewFactory([](IWebView&, void* parent, float, float, float, float, float) {
        return std::unique_ptr<IWebViewPlatform>(new BlankWebView(parent));
      });
  }

  void ProcessMidiMsg(const IMidiMsg& msg) override
  {
    SendMidiMsg(msg);
    switch (msg.StatusMsg()) {
    case IMidiMsg::kNoteOn:
      if (msg.mData2 > 0) {
        mNote = msg.mData1;
        mPhase = 0.0;
        break;
      }
      [[fallthrough]];
    case IMidiMsg::kNoteOff:
      if (msg.mData1 == mNote)
        mNote = -1;
      break;
    case IMidiMsg::kControlChange:
      if (msg.mData1 == 118)
        mGestureRequested.store(true);
      if (msg.mData1 == 119)
        mLoadRequested.store(true);
      if (msg.mData1 == 117)
        mDirtyRequested.store(true);
      if (msg.mData1 == 116)
        mResizeRequested.store(true);
      if (msg.mData1 == 115)
        mTickProbe.store(msg.mData2 >= 64);
      if (msg.mData1 == 114)
        mFromProcessor.store(msg.mData2);
      break;
    default:
      break;
    }
  }

  void ProcessSysEx(const ISysEx& msg) override
  {
    SysExData data;
    data.mSize = std::min(msg.mSize, kSysExDataMaxBytes);
    std::memcpy(data.mData, msg.mData, static_cast<std::size_t>(data.mSize));
    mSysExIn.Push(data);
  }

  void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override
  {
    const double level = GetParam(kLevel)->Value();
    const double step =
        mNote >= 0 ? 2.0 * std::numbers::pi * 440.0 * std::exp2((mNote - 69) / 12.0) / GetSampleRate() : 0.0;
    for (int i = 0; i < nFrames; ++i) {
      if (kInstrument) {
        const double s = mNote >= 0 ? level * std::sin(mPhase) : 0.0;
        mPhase += step;
        outputs[0][i] = s;
        outputs[1][i] = s;
      } else {
        outputs[0][i] = level * inputs[0][i];
        outputs[1][i] = level * (inputs[1] ? inputs[1][i] : inputs[0][i]);
      }
    }
  }

  void OnReset() override
  {
    mNote = -1;
    mPhase = 0.0;
  }

  void OnIdle() override
  {
    SysExData data;
    while (mSysExIn.Pop(data)) {
      ISysEx msg;
      msg.mData = data.mData;
      msg.mSize = data.mSize;
      SendSysEx(msg);
    }
    if (mGestureRequested.exchange(false)) {
      BeginInformHostOfParamChangeFromUI(kLevel);
      SetParameterValue(kLevel, 0.25);
      EndInformHostOfParamChangeFromUI(kLevel);
    }
    if (mLoadRequested.exchange(false))
      SetParameterValue(kMode, 0.5);
    if (mDirtyRequested.exchange(false))
      DirtyParametersFromUI();
    if (const int value = mFromProcessor.exchange(-1); value >= 0) {
      const ChangesFromProcessor fromProcessor(*this);
      SetParameterValue(kCutoff, value / 127.0);
      SetParameterValue(kGain, value / 127.0);
    }
    if (mResizeRequested.exchange(false))
      EditorResizeFromUI(500, 400, true);
    if (mTickProbe.load()) {
      BeginInformHostOfParamChangeFromUI(kCutoff);
      EndInformHostOfParamChangeFromUI(kCutoff);
      const auto self = std::this_thread::get_id();
      std::uint8_t mark[] = {0xF0, 0x7D, self == mCreator, self == mLastTick, 0xF7};
      mLastTick = self;
      ISysEx msg;
      msg.mData = mark;
      msg.mSize = sizeof mark;
      SendSysEx(msg);
    }
  }

  bool SerializeState(IByteChunk& chunk) const override
  {
    return GetParam(kLocked)->Value() != 1.0 && test::WriteTestPlugState(*this, "vst3-test", chunk);
  }
  int UnserializeState(const IByteChunk& chunk, int startPos) override
  {
    return test::ReadTestPlugState(*this, "vst3-test", chunk, startPos);
  }

private:
  int mNote = -1;
  double mPhase = 0.0;
  std::atomic<bool> mGestureRequested{false};
  std::atomic<bool> mLoadRequested{false};
  std::atomic<bool> mDirtyRequested{false};
  std::atomic<bool> mResizeRequested{false};
  std::atomic<bool> mTickProbe{false};
  std::atomic<int> mFromProcessor{-1};
  const std::thread::id mCreator = std::this_thread::get_id();
  std::thread::id mLastTick;
  IPlugQueue<SysExData> mSysExIn{4};
};

} // namespace

namespace iplug {

IPlugAPIBase* MakePlug(const InstanceInfo& info) { return ConstructPlugLocked<Vst3TestPlug>(info); }

const Vst3ModuleDescription& GetVst3ModuleDescription()
{
  static const Vst3ModuleDescription description = [] {
    Vst3ModuleDescription d;
    d.vendor = "Test Maker";
    d.url = "https://maker.example";
    d.email = "info@maker.example";
    d.factoryFlags = 16;
    d.classId[0] = 0x01234567;
    d.classId[1] = 0x89ABCDEF;
    d.classId[2] = static_cast<std::uint32_t>(MakeFourCC("TsMk"));
    d.classId[3] = static_cast<std::uint32_t>(MakeFourCC(kInstrument ? "TsIn" : "TsFx"));
    d.cardinality = 0x7FFFFFFF;
    d.category = "Audio Module Class";
    d.className = kInstrument ? "VST3 Test Synth" : "VST3 Test FX";
    d.classFlags = 2;
    d.subCategories = kInstrument ? "Instrument|Synth" : "Fx";
    d.version = "1.2.3";
    d.sdkVersion = "VST 3.8.0";
    d.tailSamples = kInstrument ? 0u : 0xFFFFFFFFu;
    return d;
  }();
  return description;
}

} // namespace iplug
