// Page-bridge codec: every page message kind decoded, every rejection typed, every script exact.
#include "framework/bridge/BridgeCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/Base64.h"
#include "tests/support/GermanLocale.h"

namespace iplug {
namespace {

// With 378 parameters the valid indices are 0..377; the tests use 377 and 378 as the two sides of
// that edge.
constexpr int kParams = 378;

// EXPECT rather than ASSERT lets a failing decode report its error text and the test carry on with
// whatever message came back.
PageMsg DecodeOk(const std::string& json)
{
  const PageMsgDecodeResult r = DecodePageMsg(json, kParams);
  EXPECT_TRUE(r.Ok()) << json << ": " << PageMsgErrorText(r.error);
  return r.msg;
}

TEST(BridgeDecode, EveryKindAsThePagePostsIt)
{
  PageMsg m = DecodeOk(R"({"msg":"SPVFUI","paramIdx":12,"value":0.25})");
  EXPECT_EQ(m.kind, EPageMsgKind::kSPVFUI);
  EXPECT_EQ(m.paramIdx, 12);
  EXPECT_EQ(m.value, 0.25);

  m = DecodeOk(R"({"msg":"BPCFUI","paramIdx":0})");
  EXPECT_EQ(m.kind, EPageMsgKind::kBPCFUI);
  EXPECT_EQ(m.paramIdx, 0);
  m = DecodeOk(R"({"msg":"EPCFUI","paramIdx":377})");
  EXPECT_EQ(m.kind, EPageMsgKind::kEPCFUI);
  EXPECT_EQ(m.paramIdx, 377);

  m = DecodeOk(R"({"msg":"SAMFUI","msgTag":200,"ctrlTag":-1,"data":"eyJhIjoxfQ=="})");
  EXPECT_EQ(m.kind, EPageMsgKind::kSAMFUI);
  EXPECT_EQ(m.msgTag, 200);
  EXPECT_EQ(m.ctrlTag, -1);
  EXPECT_EQ(std::string(m.data.begin(), m.data.end()), R"({"a":1})");
  // The Base64 text decodes to the 7 bytes checked on the line above.
  EXPECT_EQ(m.DataSize(), 7);
  EXPECT_NE(m.DataOrNull(), nullptr);

  m = DecodeOk(R"({"msg":"SMMFUI","statusByte":224,"dataByte1":127,"dataByte2":64})");
  EXPECT_EQ(m.kind, EPageMsgKind::kSMMFUI);
  // The page message has no offset field, so the decoded MIDI message starts at offset 0.
  EXPECT_EQ(m.midi.mOffset, 0);
  EXPECT_EQ(m.midi.mStatus, 224);
  EXPECT_EQ(m.midi.mData1, 127);
  EXPECT_EQ(m.midi.mData2, 64);
}

TEST(BridgeDecode, OptionalAndLenientForms)
{
  struct Case {
    const char* json;
    int msgTag;
    int ctrlTag;
    int size;
  };
  // The cases are: an empty data string, no data, no ctrlTag (defaults to -1), and keys in another
  // order with an unknown extra key and msgTag written as 100.0.
  const Case samfui[] = {
      {R"({"msg":"SAMFUI","msgTag":222,"ctrlTag":-1,"data":""})", 222, -1, 0},
      {R"({"msg":"SAMFUI","msgTag":222,"ctrlTag":-1})", 222, -1, 0},
      {R"({"msg":"SAMFUI","msgTag":210})", 210, -1, 0},
      {R"({"ctrlTag":7,"data":"AAE=","msgTag":100.0,"msg":"SAMFUI","extra":[1]})", 100, 7, 2},
  };
  for (const Case& c : samfui) {
    const PageMsg m = DecodeOk(c.json);
    EXPECT_EQ(m.msgTag, c.msgTag) << c.json;
    EXPECT_EQ(m.ctrlTag, c.ctrlTag) << c.json;
    EXPECT_EQ(m.DataSize(), c.size) << c.json;
    if (c.size == 0) {
      // Empty data is reported as a null pointer, not as a pointer to zero bytes.
      EXPECT_EQ(m.DataOrNull(), nullptr) << c.json << ": no data is a null pointer";
    }
  }

  // Finite values are clamped to 0..1; integral floats count as integers.
  const std::pair<const char*, double> values[] = {
      {R"({"msg":"SPVFUI","paramIdx":1,"value":-0.5})", 0.0},
      {R"({"msg":"SPVFUI","paramIdx":1,"value":1.5e3})", 1.0},
      {R"({"msg":"SPVFUI","paramIdx":1,"value":1})", 1.0},
      {R"({"msg":"SPVFUI","paramIdx":1.0,"value":0.75})", 0.75},
  };
  for (const auto& [json, value] : values)
    EXPECT_EQ(DecodeOk(json).value, value) << json;
}

TEST(BridgeDecode, RejectionsAreTypedAndCarryNothing)
{
  struct Case {
    const char* json;
    EPageMsgError error;
  };
  // Near misses sort into different errors: "eyJhIjoxfQ" lacks its padding; 4294967296 (2^32) and
  // 1e12 are integral, so they count as out of range and do not wrap; 2.5 is not integral, so it
  // is a bad field; "spvfui" shows that kind names match case.
  const Case cases[] = {
      // D12 rejections
      {R"({"msg":"SAMFUI","msgTag":200,"ctrlTag":-1,"data":"eyJhIjoxfQ"})", EPageMsgError::kBadBase64},
      {R"({"msg":"SAMFUI","msgTag":200,"ctrlTag":-1,"data":"ey Jh"})", EPageMsgError::kBadBase64},
      {R"({"msg":"SPVFUI","paramIdx":378,"value":0.5})", EPageMsgError::kParamIdxOutOfRange},
      {R"({"msg":"SPVFUI","paramIdx":-1,"value":0.5})", EPageMsgError::kParamIdxOutOfRange},
      {R"({"msg":"BPCFUI","paramIdx":4294967296})", EPageMsgError::kParamIdxOutOfRange},
      {R"({"msg":"EPCFUI","paramIdx":1e12})", EPageMsgError::kParamIdxOutOfRange},
      {R"({"msg":"SPVFUI","paramIdx":3,"value":null})", EPageMsgError::kValueNotFinite},
      {R"({"msg":"SMMFUI","statusByte":127,"dataByte1":0,"dataByte2":0})", EPageMsgError::kMidiOutOfRange},
      {R"({"msg":"SMMFUI","statusByte":256,"dataByte1":0,"dataByte2":0})", EPageMsgError::kMidiOutOfRange},
      {R"({"msg":"SMMFUI","statusByte":176,"dataByte1":128,"dataByte2":0})", EPageMsgError::kMidiOutOfRange},
      {R"({"msg":"SMMFUI","statusByte":176,"dataByte1":1,"dataByte2":-1})", EPageMsgError::kMidiOutOfRange},
      {R"({"msg":"SMMFUI","statusByte":176,"dataByte1":1,"dataByte2":99999999999})", EPageMsgError::kMidiOutOfRange},
      // malformed
      {"", EPageMsgError::kNotJson},
      {R"({"msg":"SPVFUI","paramIdx":3,"value":0.5)", EPageMsgError::kNotJson},
      {R"({"msg":"SPVFUI","paramIdx":3,"value":NaN})", EPageMsgError::kNotJson},
      {R"({"msg":"SPVFUI","paramIdx":3,"value":1e999})", EPageMsgError::kNotJson}, // overflows the parser
      {"{\"msg\":\"SAMFUI\",\"msgTag\":1,\"data\":\"\xFF\"}", EPageMsgError::kNotJson},
      {R"([1,2])", EPageMsgError::kNotObject},
      {R"("SPVFUI")", EPageMsgError::kNotObject},
      {R"({"paramIdx":3})", EPageMsgError::kUnknownKind},
      {R"({"msg":7})", EPageMsgError::kUnknownKind},
      {R"({"msg":"SKPFUI","keyCode":32})", EPageMsgError::kUnknownKind},
      {R"({"msg":"spvfui","paramIdx":3,"value":0.5})", EPageMsgError::kUnknownKind},
      {R"({"msg":"SPVFUI","value":0.5})", EPageMsgError::kBadField},
      {R"({"msg":"SPVFUI","paramIdx":"3","value":0.5})", EPageMsgError::kBadField},
      {R"({"msg":"SPVFUI","paramIdx":2.5,"value":0.5})", EPageMsgError::kBadField},
      {R"({"msg":"SPVFUI","paramIdx":3})", EPageMsgError::kBadField},
      {R"({"msg":"SPVFUI","paramIdx":3,"value":"0.5"})", EPageMsgError::kBadField},
      {R"({"msg":"SAMFUI","ctrlTag":-1,"data":""})", EPageMsgError::kBadField},
      {R"({"msg":"SAMFUI","msgTag":1,"data":12})", EPageMsgError::kBadField},
      {R"({"msg":"SAMFUI","msgTag":1,"ctrlTag":null})", EPageMsgError::kBadField},
      {R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60})", EPageMsgError::kBadField},
  };
  for (const Case& c : cases) {
    const PageMsgDecodeResult r = DecodePageMsg(c.json, kParams);
    EXPECT_EQ(r.error, c.error) << c.json << " gave " << PageMsgErrorText(r.error);
    // Every rejection leaves no data and paramIdx at -1, whichever field failed.
    EXPECT_TRUE(r.msg.data.empty()) << c.json;
    EXPECT_EQ(r.msg.paramIdx, -1) << c.json;
  }
  // With 0 parameters no index is in range, not even 0.
  EXPECT_EQ(DecodePageMsg(R"({"msg":"BPCFUI","paramIdx":0})", 0).error, EPageMsgError::kParamIdxOutOfRange)
      << "a plug-in without parameters accepts no index";
}

TEST(BridgeDecode, ErrorKindsHaveDistinctTexts)
{
  std::vector<std::string> texts;
  // Each error's text is compared with all earlier ones, so any two equal texts fail the test.
  for (int i = 0; i < kNumPageMsgErrors; ++i) {
    const std::string t = PageMsgErrorText(static_cast<EPageMsgError>(i));
    for (const std::string& other : texts)
      EXPECT_NE(t, other);
    texts.push_back(t);
  }
}

TEST(BridgeEncode, ExactScriptsAndSizeArguments)
{
  const std::uint8_t bytes[] = {'f', 'o', 'o', 'b', 'a'};
  IMidiMsg note;
  note.mStatus = 0x90;
  note.mData1 = 60;
  note.mData2 = 127;
  // Doubles print with six decimals. The size argument is the Base64 length plus one: 5 bytes give
  // 8 characters, so 9. A null pointer, a zero count or a negative count gives 0 and an empty
  // string.
  const std::pair<std::string, const char*> cases[] = {
      {MakeSPVFDScript(3, 0.5), "SPVFD(3, 0.500000)"},
      {MakeSPVFDScript(377, 1.0 / 3.0), "SPVFD(377, 0.333333)"},
      {MakeSCVFDScript(-1, -1.25), "SCVFD(-1, -1.250000)"},
      {MakeSCMFDScript(4, 200, 5, bytes), "SCMFD(4, 200, 9, 'Zm9vYmE=')"},
      {MakeSCMFDScript(4, 200, 0, bytes), "SCMFD(4, 200, 0, '')"},
      {MakeSAMFDScript(203, 3, bytes), "SAMFD(203, 5, 'Zm9v')"},
      {MakeSAMFDScript(203, 1, bytes), "SAMFD(203, 5, 'Zg==')"},
      {MakeSAMFDScript(-1, 0, nullptr), "SAMFD(-1, 0, '')"},
      {MakeSAMFDScript(211, 5, nullptr), "SAMFD(211, 0, '')"},
      {MakeSAMFDScript(211, -4, bytes), "SAMFD(211, 0, '')"},
      {MakeSMMFDScript(note), "SMMFD(144, 60, 127)"},
  };
  for (const auto& [script, expected] : cases)
    EXPECT_EQ(script, expected);

  EXPECT_EQ(ScriptSizeArgument(5, bytes), 9);
  // 5 and 6 bytes both encode to 8 Base64 characters, so both give 9; no bytes gives 0, not 1.
  EXPECT_EQ(ScriptSizeArgument(6, bytes), 9);
  EXPECT_EQ(ScriptSizeArgument(0, bytes), 0);
  EXPECT_EQ(ScriptSizeArgument(3, nullptr), 0);
}

TEST(BridgeEncode, NumbersStayInTheCLocale)
{
  // A German locale writes decimals with a comma; the script text and the decoded value must still
  // use a dot.
  cv9::testing::GermanLocale german;
  CV9_REQUIRE_GERMAN_LOCALE(german);
  EXPECT_EQ(MakeSPVFDScript(3, 0.5), "SPVFD(3, 0.500000)");
  EXPECT_EQ(MakeSCVFDScript(1, 0.25), "SCVFD(1, 0.250000)");
  EXPECT_EQ(DecodeOk(R"({"msg":"SPVFUI","paramIdx":3,"value":0.5})").value, 0.5);
}

TEST(BridgeCodec, PayloadSurvivesTheRoundTripThroughThePage)
{
  // What the plug-in sends as SAMFD, the page can send back as SAMFUI unchanged.
  std::vector<std::uint8_t> payload;
  for (int i = 0; i < 4536; ++i) // the size of the initial ParamRealValue message
    payload.push_back(static_cast<std::uint8_t>(i * 31 + 7));
  const std::string script = MakeSAMFDScript(207, static_cast<int>(payload.size()), payload.data());
  // The Base64 text is the part between the first and last single quote in the script.
  const std::size_t open = script.find('\'');
  const std::size_t close = script.rfind('\'');
  ASSERT_NE(open, close);
  const std::string b64 = script.substr(open + 1, close - open - 1);
  // The size argument must equal the Base64 text's length plus one, the same rule as
  // ScriptSizeArgument.
  EXPECT_EQ(script.substr(0, open), "SAMFD(207, " + std::to_string(b64.size() + 1) + ", ");

  // The encoder's Base64 is fed back as SAMFUI data, so the two sides must agree on the alphabet
  // and padding.
  const PageMsg m = DecodeOk(R"({"msg":"SAMFUI","msgTag":207,"ctrlTag":-1,"data":")" + b64 + "\"}");
  EXPECT_EQ(m.data, payload);
}

} // namespace
} // namespace iplug
