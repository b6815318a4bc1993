// Bounded fuzz of the page-message decoder (fixed seed).
#include "framework/bridge/BridgeCodec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace iplug {
namespace {

// Mutated and random page messages: the decoder must never crash, and whatever it accepts must
// satisfy the checks the framework relies on.
TEST(BridgeDecodeFuzz, MutatedMessagesNeverBreakTheInvariants)
{
  // One valid message per kind the decoder knows, so a few small edits often still leave a message
  // that decodes.
  const std::string seeds[] = {
      R"({"msg":"SPVFUI","paramIdx":12,"value":0.25})",
      R"({"msg":"BPCFUI","paramIdx":0})",
      R"({"msg":"EPCFUI","paramIdx":9})",
      R"({"msg":"SAMFUI","msgTag":200,"ctrlTag":-1,"data":"eyJhIjoxfQ=="})",
      R"({"msg":"SMMFUI","statusByte":176,"dataByte1":7,"dataByte2":100})",
  };
  const char kAlphabet[] = "{}[]\":,.-+e0123456789=/AZaz \\u\xFF\x00";
  constexpr int kParams = 16;
  // A fixed seed makes every run repeat the same 5000 inputs, so a failing text printed by an
  // assertion can be reproduced.
  std::mt19937 rng(20261213);
  int accepted = 0;
  for (int iter = 0; iter < 5000; ++iter) {
    std::string text = seeds[rng() % std::size(seeds)];
    // Each message gets between 1 and 4 edits (rng() % 4 gives 0..3, plus one).
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const std::size_t pos = text.empty() ? 0 : rng() % (text.size() + 1);
      // sizeof counts the literal's terminating NUL, so subtracting one keeps the pick among the
      // written characters, the embedded \x00 included.
      const char c = kAlphabet[rng() % (sizeof kAlphabet - 1)];
      // The four edits are: insert one character, overwrite one, erase 1 to 4 characters, and copy
      // a substring of up to 7 characters to pos.
      switch (rng() % 4) {
      case 0:
        text.insert(pos, 1, c);
        break;
      case 1:
        if (pos < text.size())
          text[pos] = c;
        break;
      case 2:
        if (pos < text.size())
          text.erase(pos, 1 + rng() % 4);
        break;
      default:
        text.insert(pos, text.substr(rng() % text.size(), rng() % 8));
        break;
      }
    }
    // Every tenth iteration throws the mutated text away for 0 to 39 random bytes, which are
    // mostly not JSON at all.
    if (iter % 10 == 0) // pure noise now and then
    {
      text.clear();
      for (int i = static_cast<int>(rng() % 40); i > 0; --i)
        text += static_cast<char>(rng() & 0xFF);
    }

    const PageMsgDecodeResult r = DecodePageMsg(text, kParams);
    if (!r.Ok()) {
      // A rejected result must not carry a decoded payload.
      ASSERT_TRUE(r.msg.data.empty()) << text;
      continue;
    }
    ++accepted;
    const PageMsg& m = r.msg;
    switch (m.kind) {
    case EPageMsgKind::kSPVFUI:
      ASSERT_GE(m.value, 0.0) << text;
      ASSERT_LE(m.value, 1.0) << text;
      // After its value check, SPVFUI shares the index range check with the two kinds below.
      [[fallthrough]];
    case EPageMsgKind::kBPCFUI:
    case EPageMsgKind::kEPCFUI:
      ASSERT_GE(m.paramIdx, 0) << text;
      ASSERT_LT(m.paramIdx, kParams) << text;
      break;
    case EPageMsgKind::kSMMFUI:
      ASSERT_GE(m.midi.mStatus, 0x80) << text;
      ASSERT_LE(m.midi.mData1, 0x7F) << text;
      ASSERT_LE(m.midi.mData2, 0x7F) << text;
      break;
    case EPageMsgKind::kSAMFUI:
      // The payload pointer is null exactly when the payload is empty, in both directions.
      ASSERT_EQ(m.DataOrNull() == nullptr, m.DataSize() == 0) << text;
      break;
    }
  }
  EXPECT_GT(accepted, 50) << "the mutations should leave some messages valid, or the fuzz proves little";
}

} // namespace
} // namespace iplug
