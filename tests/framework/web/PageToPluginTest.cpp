// Page messages through the web-view delegate: each kind reaches its plug-in call, and every
// rejected message reaches nothing and is logged once per kind of rejection.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/bridge/BridgeCodec.h"
#include "framework/testhost/HeadlessHost.h"
#include "tests/framework/testhost/TestPlug.h"
#include "tests/framework/web/LogCapture.h"

namespace iplug::test {
namespace {

using Host = HeadlessHost<TestPlugVST3>;
using Kind = RecordingBinding::EKind;

// Each test starts with a prepared host and an open editor, with recorded calls and binding events
// cleared so the setup's own calls don't count.
class PageToPlugin : public ::testing::Test {
protected:
  void SetUp() override
  {
    mHost.Prepare(48000.0, 32);
    mHost.OpenEditor();
    mHost.GetPlug().ClearCalls();
    mHost.Binding().Clear();
  }
  Host mHost;
};

// Gesture begin and end reach only the binding; each value reaches the plug-in as OnParamChange
// followed by OnParamChangeUI, and the host is informed with the normalized value.
TEST_F(PageToPlugin, ParameterValueAndGestures)
{
  mHost.View().Post(R"({"msg":"BPCFUI","paramIdx":2})");
  mHost.View().Post(R"({"msg":"SPVFUI","paramIdx":2,"value":0.25})");
  mHost.View().Post(R"({"msg":"SPVFUI","paramIdx":0,"value":1.5})"); // clamped to 1
  mHost.View().Post(R"({"msg":"EPCFUI","paramIdx":2})");

  const std::vector<std::string> calls = {"OnParamChange(2)", "OnParamChangeUI(2,kUI)", "OnParamChange(0)",
                                          "OnParamChangeUI(0,kUI)"};
  EXPECT_EQ(mHost.GetPlug().Calls(), calls);
  // Parameter 0 ends at 1.0, so an out-of-range value is clamped rather than refused.
  EXPECT_DOUBLE_EQ(mHost.GetPlug().GetParam(kLevel)->Value(), 1.0);
  const auto events = mHost.Binding().Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, Kind::kBegin);
  EXPECT_EQ(events[1].kind, Kind::kInform);
  EXPECT_DOUBLE_EQ(events[1].value, mHost.GetPlug().GetParam(kCutoff)->GetNormalized());
  EXPECT_EQ(events[2].kind, Kind::kInform);
  EXPECT_EQ(events[3].kind, Kind::kEnd);
  EXPECT_EQ(events[3].paramIdx, 2);
}

TEST_F(PageToPlugin, ArbitraryMessageWithAndWithoutData)
{
  // Eighteen characters, but one takes two bytes, so the size reported is 19.
  const std::string payload = "{\"op\":\"x\",\"t\":\"\xC3\xA9\"}";
  mHost.View().Msg(202, payload);
  EXPECT_EQ(mHost.GetPlug().Calls().back(), "OnMessage(202,-1,19,data)"); // 19 UTF-8 bytes
  const auto bytes = mHost.GetPlug().LastMessage();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), payload);

  struct Case {
    const char* json;
    const char* call;
  };
  // An empty data string and a missing one both give size 0 and no data; "AQIDBA==" decodes to the
  // four bytes checked below.
  const Case cases[] = {
      {R"({"msg":"SAMFUI","msgTag":222,"ctrlTag":-1,"data":""})", "OnMessage(222,-1,0,null)"},
      {R"({"msg":"SAMFUI","msgTag":210,"ctrlTag":-1})", "OnMessage(210,-1,0,null)"},
      {R"({"msg":"SAMFUI","msgTag":100,"ctrlTag":7,"data":"AQIDBA=="})", "OnMessage(100,7,4,data)"},
  };
  for (const Case& c : cases) {
    mHost.View().Post(c.json);
    EXPECT_EQ(mHost.GetPlug().Calls().back(), c.call) << c.json;
  }
  EXPECT_EQ(mHost.GetPlug().LastMessage(), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST_F(PageToPlugin, MidiGoesToTheAudioThreadAtOffsetZero)
{
  // Page MIDI is queued, not delivered on this thread.
  mHost.View().Midi(0xE1, 0, 64);
  mHost.View().Midi(0xB0, 7, 127);
  EXPECT_TRUE(mHost.GetPlug().Calls().empty()) << "nothing runs on the UI thread";
  const HostMidi hostNote[] = {{0, 0x90, 60, 100}};
  mHost.Process(32, hostNote);
  // The queued page messages come first in posting order, then the host's note, all at offset 0
  // and before the block.
  const std::vector<std::string> calls = {"Midi(0,E1,0,64)", "Midi(0,B0,7,127)", "Midi(0,90,60,100)",
                                          "ProcessBlock(32)"};
  EXPECT_EQ(mHost.GetPlug().Calls(), calls);
}

TEST_F(PageToPlugin, RejectedMessagesReachNothingAndAreLoggedOncePerKind)
{
  struct Case {
    const char* json;
    EPageMsgError error;
  };
  // A valid message padded beyond the cap: refused for its size alone.
  std::string padded = R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60,"dataByte2":100})";
  // Spaces keep the JSON valid and bring it to one byte over the cap, so size is the only reason
  // to refuse it.
  padded.append(kMaxPageMsgBytes + 1 - padded.size(), ' ');
  const char* tooLarge = padded.c_str();
  // "AQI" is not a multiple of four characters, "AQ=D" has padding before the end, 127 is below
  // any status byte, 128 needs eight bits, and 1e999 cannot be held as a finite double; the valid
  // case between them shows rejections don't block later messages.
  const Case cases[] = {
      {"not json at all", EPageMsgError::kNotJson},
      {"[1,2]", EPageMsgError::kNotObject},
      {R"({"msg":"SKPFUI","keyCode":65})", EPageMsgError::kUnknownKind},
      {R"({"msg":"SPVFUI","value":0.5})", EPageMsgError::kBadField},
      {R"({"msg":"SPVFUI","paramIdx":4,"value":0.5})", EPageMsgError::kParamIdxOutOfRange},
      {R"({"msg":"BPCFUI","paramIdx":-1})", EPageMsgError::kParamIdxOutOfRange},
      {R"({"msg":"SPVFUI","paramIdx":0,"value":null})", EPageMsgError::kValueNotFinite},
      {R"({"msg":"SPVFUI","paramIdx":0,"value":1e999})", EPageMsgError::kValueNotFinite},
      {R"({"msg":"SAMFUI","msgTag":202,"ctrlTag":-1,"data":"AQID"})", EPageMsgError::kNone}, // valid control
      {R"({"msg":"SAMFUI","msgTag":202,"ctrlTag":-1,"data":"AQI"})", EPageMsgError::kBadBase64},
      {R"({"msg":"SAMFUI","msgTag":202,"ctrlTag":-1,"data":"AQ=D"})", EPageMsgError::kBadBase64},
      {R"({"msg":"SMMFUI","statusByte":127,"dataByte1":0,"dataByte2":0})", EPageMsgError::kMidiOutOfRange},
      {R"({"msg":"SMMFUI","statusByte":144,"dataByte1":128,"dataByte2":0})", EPageMsgError::kMidiOutOfRange},
      {tooLarge, EPageMsgError::kTooLarge},
  };

  const std::vector<double> before = {mHost.GetPlug().GetParam(0)->Value(), mHost.GetPlug().GetParam(1)->Value()};
  LogCapture log;
  // Two rounds send every kind of rejection twice, to show the second is not logged.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      mHost.GetPlug().ClearCalls();
      mHost.View().Post(c.json);
      if (c.error == EPageMsgError::kNone) {
        EXPECT_EQ(mHost.GetPlug().Calls().size(), 1u);
        continue;
      }
      EXPECT_TRUE(mHost.GetPlug().Calls().empty()) << c.json;
      EXPECT_EQ(mHost.Binding().Count(Kind::kInform) + mHost.Binding().Count(Kind::kBegin), 0) << c.json;
    }
  }
  EXPECT_EQ(mHost.GetPlug().GetParam(0)->Value(), before[0]);
  EXPECT_EQ(mHost.GetPlug().GetParam(1)->Value(), before[1]);
  mHost.GetPlug().ClearCalls();
  // A block flushes anything queued, so seeing only ProcessBlock proves no rejected MIDI was
  // queued.
  mHost.Process(32);
  EXPECT_EQ(mHost.GetPlug().Calls(), std::vector<std::string>{"ProcessBlock(32)"}) << "no MIDI got through";

  // One line per kind of rejection, however often and in whatever form it came.
  for (int e = 1; e < kNumPageMsgErrors; ++e)
    EXPECT_EQ(log.CountContaining(PageMsgErrorText(static_cast<EPageMsgError>(e))), 1)
        << PageMsgErrorText(static_cast<EPageMsgError>(e));
  // Nothing else was logged, including nothing for the valid message.
  EXPECT_EQ(log.Lines().size(), static_cast<std::size_t>(kNumPageMsgErrors - 1));
}

// The once-per-kind record belongs to each instance, so three bad posts on each of two hosts give
// two lines.
TEST(PageToPluginPerInstance, RejectionsAreLoggedOncePerInstance)
{
  LogCapture log;
  Host a, b;
  a.OpenEditor();
  b.OpenEditor();
  for (int i = 0; i < 3; ++i) {
    a.View().Post("{");
    b.View().Post("{");
  }
  EXPECT_EQ(log.CountContaining(PageMsgErrorText(EPageMsgError::kNotJson)), 2);
}

} // namespace
} // namespace iplug::test
