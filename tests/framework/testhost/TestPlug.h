// A small plug-in for the framework's own tests: four parameters, a record of every override the
// framework calls, a state of its parameter values, and an output that shows the "Level" value.
#pragma once

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/formats/IPlugAAX.h"
#include "framework/formats/IPlugAPP.h"
#include "framework/formats/IPlugVST3.h"
#include "framework/plugin/MakePlug.h"
#include "platform/CLocale.h"
#include "tests/framework/testhost/TestPlugConfig.h"
#include "tests/framework/testhost/TestPlugState.h"

namespace iplug::test {

// Each enumerator is the parameter's index, and kNumTestParams is the count passed into the
// Config.
enum ETestParam {
  kLevel,  // double 0..1, step 0.01
  kMode,   // enum of three
  kCutoff, // double 20..20000 Hz, step 1
  kGain,   // gain -60..12 dB
  kNumTestParams
};

// The instrument flag chooses instrument or effect channels, MIDI and type. The rest adds this
// plug-in's names, IDs and UI flag on top of the shared base.
inline Config TestConfig(bool instrument = true)
{
  Config c = TestPlugBaseConfig(instrument, kNumTestParams);
  c.pluginName = "Test Plug";
  c.productName = "Test Plug Product";
  c.vendorVersion = 0x00010017;
  c.uniqueID = MakeFourCC("Tst1");
  c.mfrID = MakeFourCC("TstM");
  c.plugHasUI = true;
  return c;
}

// Values outside the listed sources fall through the switch to "?".
inline const char* SourceName(EParamSource source)
{
  switch (source) {
  case kReset:
    return "kReset";
  case kHost:
    return "kHost";
  case kPresetRecall:
    return "kPresetRecall";
  case kUI:
    return "kUI";
  case kDelegate:
    return "kDelegate";
  case kUnknown:
    return "kUnknown";
  }
  return "?";
}

template <class FormatBase>
class TestPlugT : public FormatBase {
public:
  // Every parameter is set to its default right after init, so a fresh instance starts from the
  // documented defaults. XDG_CONFIG_HOME is read now so the sandbox test can see what existed at
  // construction time.
  explicit TestPlugT(const InstanceInfo& info, const Config& config = TestConfig()) : FormatBase(info, config)
  {
    this->GetParam(kLevel)->InitDouble("Level", 0.5, 0.0, 1.0, 0.01);
    this->GetParam(kMode)->InitEnum("Mode", 0, 3, "", 0, "", {"A", "B", "C"});
    this->GetParam(kCutoff)->InitDouble("Cutoff", 1000.0, 20.0, 20000.0, 1.0, "Hz", 0, "", IParam::ShapeLinear(),
                                        kUnitFrequency);
    this->GetParam(kGain)->InitGain("Gain", 0.0, -60.0, 12.0);
    for (int i = 0; i < kNumTestParams; ++i)
      this->GetParam(i)->SetToDefault();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    mConfigHomeAtConstruction = configHome ? configHome : "";
    // The editor init records before loading HTML; tests check both that it ran and the loaded
    // text.
    this->SetEditorInitFunc([this] {
      Record("EditorInit");
      this->LoadHTML("<html>test</html>");
    });
  }

  // --- Overrides, each recorded.
  void OnParamChange(int paramIdx) override { Record(cv9::platform::FormatC("OnParamChange(%d)", paramIdx)); }
  void OnParamChangeUI(int paramIdx, EParamSource source) override
  {
    Record(cv9::platform::FormatC("OnParamChangeUI(%d,%s)", paramIdx, SourceName(source)));
  }
  void OnParamReset(EParamSource source) override
  {
    Record(cv9::platform::FormatC("OnParamReset(%s)", SourceName(source)));
    // The base reset runs after recording, so the record shows the call even if the base changes
    // parameters.
    FormatBase::OnParamReset(source);
  }
  bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* pData) override
  {
    // Record takes mMutex itself, so it must run before the lock below; taking the non-recursive
    // mutex twice would deadlock.
    Record(cv9::platform::FormatC("OnMessage(%d,%d,%d,%s)", msgTag, ctrlTag, dataSize, pData ? "data" : "null"));
    std::lock_guard<std::mutex> lock(mMutex);
    const auto* bytes = static_cast<const std::uint8_t*>(pData);
    // Only a non-null pointer with a positive size is copied; otherwise mLastMessage becomes
    // empty.
    mLastMessage.assign(bytes, bytes + (pData && dataSize > 0 ? dataSize : 0));
    return true;
  }
  void OnIdle() override
  {
    // The page size is asked for only while the web view is open; otherwise 0 is recorded.
    Record(cv9::platform::FormatC("OnIdle(page=%zu)", this->IsWebViewOpen() ? mPageLogSize() : 0));
  }
  void OnUIOpen() override { Record("OnUIOpen"); }
  void OnUIClose() override { Record("OnUIClose"); }
  void OnReset() override
  {
    // %.0f prints the rate without decimals, as in "OnReset(96000,128)".
    Record(cv9::platform::FormatC("OnReset(%.0f,%d)", this->GetSampleRate(), this->GetBlockSize()));
  }
  void OnActivate(bool active) override { Record(cv9::platform::FormatC("OnActivate(%d)", active ? 1 : 0)); }
  void ProcessMidiMsg(const IMidiMsg& msg) override
  {
    Record(cv9::platform::FormatC("Midi(%d,%02X,%d,%d)", msg.mOffset, msg.mStatus, msg.mData1, msg.mData2));
  }
  void ProcessSysEx(const ISysEx& msg) override
  {
    Record(cv9::platform::FormatC("SysEx(%d,%d)", msg.mOffset, msg.mSize));
  }
  void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override
  {
    (void)inputs;
    Record(cv9::platform::FormatC("ProcessBlock(%d)", nFrames));
    // Level is read once per block, so a change arriving mid-block shows from the next block on.
    const double level = this->GetParam(kLevel)->Value();
    // Every output channel, whatever their number, gets the same constant level.
    for (int c = 0; c < this->NOutChannels(); ++c)
      for (int i = 0; i < nFrames; ++i)
        outputs[c][i] = level;
  }

  // The state is the marker "test-state" followed by each parameter's value in index order;
  // reading checks the same marker.
  bool SerializeState(IByteChunk& chunk) const override { return WriteTestPlugState(*this, "test-state", chunk); }
  int UnserializeState(const IByteChunk& chunk, int startPos) override
  {
    return ReadTestPlugState(*this, "test-state", chunk, startPos);
  }

  // --- Record access (any thread).
  std::vector<std::string> Calls() const
  {
    // Copies are returned under the lock so callers on any thread never see a vector being
    // appended.
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
  }
  void ClearCalls()
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.clear();
  }
  std::vector<std::uint8_t> LastMessage() const
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLastMessage;
  }
  const std::string& ConfigHomeAtConstruction() const { return mConfigHomeAtConstruction; }

  // From now on every recorded call that starts with `callPrefix` throws "test fault" once recorded
  // (as a plug-in with a fault would); empty: none.
  void ThrowIn(const std::string& callPrefix)
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // An empty prefix disables throwing, since Record tests the prefix only when it is non-empty.
    mThrowIn = callPrefix;
  }

  // Tests that want OnIdle to note how far the page log had grown set this.
  std::function<std::size_t()> mPageLogSize = [] { return std::size_t(0); };

private:
  // The call is stored before the throw check, so a faulting call still appears in Calls.
  void Record(const std::string& call)
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(call);
    // rfind(prefix, 0) == 0 tests that the call starts with the prefix; the lock_guard releases
    // the mutex as the exception leaves.
    if (!mThrowIn.empty() && call.rfind(mThrowIn, 0) == 0)
      throw std::runtime_error("test fault");
  }

  // Mutable so the const accessors can lock; it guards every field below except the
  // construction-time config home.
  mutable std::mutex mMutex;
  std::vector<std::string> mCalls;
  std::string mThrowIn;
  std::vector<std::uint8_t> mLastMessage;
  std::string mConfigHomeAtConstruction;
};

using TestPlugVST3 = TestPlugT<IPlugVST3>;
using TestPlugAPP = TestPlugT<IPlugAPP>;
using TestPlugAAX = TestPlugT<IPlugAAX>;

} // namespace iplug::test
