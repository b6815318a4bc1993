// The SDK-free format bases: API names, host identification and start-up order, MIDI and SysEx
// towards the host per format, and the host state chunk.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testhost/RecordingBinding.h"
#include "tests/framework/testhost/TestPlug.h"

namespace iplug::test {
namespace {

using Kind = RecordingBinding::EKind;

// Construction holds MakePlugMutex; each plug gets a default InstanceInfo and the default
// TestConfig unless one is passed.
template <class Plug>
std::unique_ptr<Plug> Make(const Config& config = TestConfig())
{
  std::lock_guard<std::mutex> lock(MakePlugMutex());
  return std::make_unique<Plug>(InstanceInfo{}, config);
}

TEST(FormatBases, IdentityPerFormat)
{
  auto app = Make<TestPlugAPP>();
  auto vst3 = Make<TestPlugVST3>();
  auto aax = Make<TestPlugAAX>();
  EXPECT_STREQ(app->GetAPIString(), "APP");
  EXPECT_STREQ(vst3->GetAPIString(), "VST3");
  EXPECT_STREQ(aax->GetAPIString(), "AAX");
  // These identity values come from the shared config, so they must match in all three formats.
  for (const IPluginBase* p : {static_cast<IPluginBase*>(app.get()), static_cast<IPluginBase*>(vst3.get()),
                               static_cast<IPluginBase*>(aax.get())}) {
    EXPECT_EQ(p->GetPluginVersionStr(), "1.0.23");
    EXPECT_STREQ(p->GetPluginName(), "Test Plug");
    EXPECT_TRUE(p->IsInstrument());
    EXPECT_TRUE(p->GetHostResizeEnabled());
    EXPECT_EQ(p->GetUniqueID(), 0x54737431); // "Tst1"
  }
  // Each of the low three bytes prints in decimal: 0x0A, 0x0B and 0x0C give "10.11.12".
  EXPECT_EQ(IPluginBase::VersionText(0x000A0B0C), "10.11.12");
  EXPECT_EQ(aax->GetAAXViewInterface(), nullptr);
}

TEST(FormatBases, ChannelLayoutPerEdition)
{
  // TestConfig(true) builds the instrument edition (0 in, 2 out); TestConfig(false) builds the
  // effect (2 in, 2 out).
  auto instrument = Make<TestPlugVST3>(TestConfig(true));
  auto effect = Make<TestPlugVST3>(TestConfig(false));
  EXPECT_EQ(instrument->NInChannels(), 0);
  EXPECT_EQ(instrument->NOutChannels(), 2);
  EXPECT_EQ(effect->NInChannels(), 2);
  EXPECT_EQ(effect->NOutChannels(), 2);

  struct Case {
    const char* text;
    bool ok;
    int in, out;
  };
  // Only "digits-digits" parses. Bare, half or suffixed forms fail, and the outputs, which start
  // at -1, are then expected to be 0.
  const Case cases[] = {{"0-2", true, 0, 2}, {"2-2", true, 2, 2},  {"1-1", true, 1, 1},  {"2", false, 0, 0},
                        {"2-", false, 0, 0}, {"a-2", false, 0, 0}, {"2-2x", false, 0, 0}};
  for (const Case& c : cases) {
    int in = -1, out = -1;
    EXPECT_EQ(IPlugProcessor::ParseChannelIO(c.text, in, out), c.ok) << c.text;
    EXPECT_EQ(in, c.in) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
  }
}

TEST(FormatBases, InitializeIdentifiesTheHostAndResetsOnce)
{
  struct Case {
    const char* hostName;
    EHost host;
  };
  const Case cases[] = {{"standalone", kHostStandalone},
                        {"Bitwig Studio", kHostBitwig},
                        {"Logic Pro X", kHostLogic},
                        {"Some DAW", kHostUnknown}};
  for (const Case& c : cases) {
    auto plug = Make<TestPlugVST3>();
    plug->InitializeFromHost(c.hostName);
    // Only the first call counts: host, name and the reset below all stay as the first call left
    // them.
    plug->InitializeFromHost("Bitwig Studio"); // a second call changes nothing
    EXPECT_EQ(plug->GetHost(), c.host) << c.hostName;
    EXPECT_EQ(plug->GetHostName(), c.hostName);
    const auto calls = plug->Calls();
    // The reset runs once, first, followed by one call for each test parameter.
    ASSERT_EQ(calls.size(), 1u + kNumTestParams);
    EXPECT_EQ(calls[0], "OnParamReset(kReset)");
  }
}

TEST(FormatBases, ActivationRunsResetAfterTheRateAndBlockSize)
{
  auto plug = Make<TestPlugVST3>();
  plug->SetupProcessing(44100.0, 512);
  plug->SetActive(true);
  plug->SetActive(false);
  // OnReset comes after activation and carries the rate and block size given to SetupProcessing
  // before it.
  EXPECT_EQ(plug->Calls(), (std::vector<std::string>{"OnActivate(1)", "OnReset(44100,512)", "OnActivate(0)"}));
}

TEST(FormatBases, MidiOutPerFormat)
{
  IMidiMsg msg;
  msg.mOffset = 12;
  msg.mStatus = 0x90;
  msg.mData1 = 60;
  msg.mData2 = 90;
  // Each plug has its own recording binding, so each count shows only that plug's output.
  RecordingBinding appBinding, vstBinding, fxBinding, aaxBinding;
  auto app = Make<TestPlugAPP>();
  auto vst3 = Make<TestPlugVST3>();
  auto fx = Make<TestPlugVST3>(TestConfig(false));
  auto aax = Make<TestPlugAAX>();
  app->SetHostBinding(&appBinding);
  vst3->SetHostBinding(&vstBinding);
  fx->SetHostBinding(&fxBinding);
  aax->SetHostBinding(&aaxBinding);

  EXPECT_TRUE(app->SendMidiMsg(msg));
  EXPECT_TRUE(vst3->SendMidiMsg(msg));
  EXPECT_FALSE(fx->SendMidiMsg(msg)) << "an effect has no MIDI output";
  EXPECT_FALSE(aax->SendMidiMsg(msg));
  ASSERT_EQ(vstBinding.Count(Kind::kMidiOut), 1);
  // The sample offset reaches the VST3 binding unchanged.
  EXPECT_EQ(vstBinding.EventsOfKind(Kind::kMidiOut)[0].midi.mOffset, 12);
  EXPECT_EQ(appBinding.Count(Kind::kMidiOut), 1);
  EXPECT_TRUE(fxBinding.Events().empty());
  EXPECT_TRUE(aaxBinding.Events().empty());
}

TEST(FormatBases, SysExOutPerFormat)
{
  const std::uint8_t bytes[] = {0xF0, 0x41, 0x35, 0x00, 0xF7};
  ISysEx sx;
  sx.mData = bytes;
  sx.mSize = 5;

  // Standalone: to the MIDI output at once.
  RecordingBinding appBinding;
  auto app = Make<TestPlugAPP>();
  app->SetHostBinding(&appBinding);
  EXPECT_TRUE(app->SendSysEx(sx));
  ASSERT_EQ(appBinding.Count(Kind::kSysExOut), 1);
  EXPECT_EQ(appBinding.EventsOfKind(Kind::kSysExOut)[0].sysEx, std::vector<std::uint8_t>(bytes, bytes + 5));

  // VST3: held for the next process call, never handed to the binding from the UI thread.
  RecordingBinding vstBinding;
  auto vst3 = Make<TestPlugVST3>();
  vst3->SetHostBinding(&vstBinding);
  EXPECT_TRUE(vst3->SendSysEx(sx));
  EXPECT_TRUE(vstBinding.Events().empty());
  // PopSysExForHost takes the held message out; a second pop finds nothing left.
  SysExData data;
  ASSERT_TRUE(vst3->PopSysExForHost(data));
  EXPECT_EQ(data.mSize, 5);
  EXPECT_EQ(std::vector<std::uint8_t>(data.mData, data.mData + 5), std::vector<std::uint8_t>(bytes, bytes + 5));
  EXPECT_FALSE(vst3->PopSysExForHost(data));

  // Refused: empty, too long, no data; and a full ring drops the newest.
  std::vector<std::uint8_t> big(kSysExDataMaxBytes + 1, 0x11);
  ISysEx tooLong{0, big.data(), static_cast<int>(big.size())};
  ISysEx empty{0, bytes, 0};
  ISysEx none{0, nullptr, 5};
  EXPECT_FALSE(vst3->SendSysEx(tooLong));
  EXPECT_FALSE(vst3->SendSysEx(empty));
  EXPECT_FALSE(vst3->SendSysEx(none));
  // The size limit is inclusive: exactly kSysExDataMaxBytes bytes is accepted. This message and
  // the capacity-1 sends after it fill the ring.
  ISysEx exactly{0, big.data(), kSysExDataMaxBytes};
  EXPECT_TRUE(vst3->SendSysEx(exactly));
  for (int i = 1; i < IPlugVST3::kSysExToHostCapacity; ++i)
    EXPECT_TRUE(vst3->SendSysEx(sx));
  EXPECT_FALSE(vst3->SendSysEx(sx)) << "ring full";
  int popped = 0;
  while (vst3->PopSysExForHost(data))
    ++popped;
  // The refused send was not stored, so exactly the capacity comes back out.
  EXPECT_EQ(popped, IPlugVST3::kSysExToHostCapacity);

  // An effect and the AAX build send none.
  auto fx = Make<TestPlugVST3>(TestConfig(false));
  auto aax = Make<TestPlugAAX>();
  EXPECT_FALSE(fx->SendSysEx(sx));
  EXPECT_FALSE(aax->SendSysEx(sx));
}

TEST(FormatBases, StateChunkIsExactlyThePluginsBytes)
{
  auto plug = Make<TestPlugVST3>();
  plug->GetParam(kCutoff)->Set(440.0);
  IByteChunk mine;
  ASSERT_TRUE(plug->SerializeState(mine));
  IByteChunk state;
  ASSERT_TRUE(plug->GetState(state));
  ASSERT_EQ(state.Size(), mine.Size()) << "no framework header or trailer";
  EXPECT_EQ(std::vector<std::uint8_t>(state.GetData(), state.GetData() + state.Size()),
            std::vector<std::uint8_t>(mine.GetData(), mine.GetData() + mine.Size()));

  // Read from position 0; bytes after the plug-in's own are ignored.
  auto other = Make<TestPlugVST3>();
  const std::uint8_t trailer[3] = {1, 2, 3};
  // Three extra bytes after the plug-in's own data; SetState still reports only the bytes the
  // plug-in read.
  state.PutBytes(trailer, 3);
  EXPECT_EQ(other->SetState(state), mine.Size());
  EXPECT_DOUBLE_EQ(other->GetParam(kCutoff)->Value(), 440.0);

  // A chunk the plug-in cannot read is reported as the plug-in reports it.
  IByteChunk garbage;
  garbage.PutBytes(trailer, 3);
  // Three bytes alone cannot be read, and the plug-in's -1 is returned as it is.
  EXPECT_EQ(other->SetState(garbage), -1);
}

class ViewPlug : public TestPlugAAX, public IPlugAAXView_Interface {
public:
  explicit ViewPlug(const InstanceInfo& info)
      : TestPlugAAX(info), IPlugAAXView_Interface(static_cast<IEditorDelegate&>(*this))
  {}
  IPlugAAXView_Interface* GetAAXViewInterface() override { return this; }
};

TEST(FormatBases, AaxViewInterfaceFromThePlugin)
{
  // ConstructPlugLocked is used here instead of Make, because ViewPlug takes no Config argument.
  std::unique_ptr<ViewPlug> plug(ConstructPlugLocked<ViewPlug>(InstanceInfo{}));
  IPlugAAX& base = *plug;
  EXPECT_EQ(base.GetAAXViewInterface(), static_cast<IPlugAAXView_Interface*>(plug.get()));
}

} // namespace
} // namespace iplug::test
