// The twelve MKS-80 value converters: one table of (x -> byte -> x') round trips and byte decodes,
// including the ends, values outside 0..1 and the bytes the unit may send that we never write.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "midi/mks/MksConverters.h"
#include "midi/mks/MksTypes.h"

namespace cv9::mks {
namespace {

// Checks each converter pair two ways: a table of rows fixing the byte an input must encode to and
// the value that byte must decode to, and a sweep of all 128 seven-bit bytes holding every decoder
// to 0..1 and every encoder to a stable re-encoding. The rows and the sweep share only the
// converter functions, reached through the EncodeFn and DecodeFn pointer types, and no state
// passes between rows. kNaN feeds the Percent row that pins NaN to byte 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
  const char* name;
  EncodeFn encode; // null: decode only, starting from byte
  DecodeFn decode;
  double x;
  int byte;
  // Differs from x where encoding loses detail, e.g. Percent 0.994 -> 99.4 rounded to 99 -> 0.99,
  // or where x lay outside 0..1 and was clamped.
  double back;
};

// Reversed converters count down: FourStepReversed maps 0, 1/3, 2/3, 1 to bytes 3, 2, 1, 0 and
// decodes the byte mod 4, so byte 6 acts as 2 and gives 1/3. LfoWave is not one-to-one: 0.25 and
// 0.5 both give byte 2, which decodes to 0.25. SwitchReversed decodes by parity, even bytes to 1
// and odd to 0.
const Case kCases[] = {
    {"Percent 0", encodePercent, decodePercent, 0.0, 0, 0.0},
    {"Percent 0.5", encodePercent, decodePercent, 0.5, 50, 0.5},
    {"Percent 0.37", encodePercent, decodePercent, 0.37, 37, 0.37},
    {"Percent 0.994 rounds down", encodePercent, decodePercent, 0.994, 99, 0.99},
    {"Percent 1", encodePercent, decodePercent, 1.0, 100, 1.0},
    {"Percent below 0", encodePercent, decodePercent, -0.3, 0, 0.0},
    {"Percent above 1", encodePercent, decodePercent, 1.7, 100, 1.0},
    {"Percent NaN is the lowest", encodePercent, decodePercent, kNaN, 0, 0.0},
    {"Percent byte 127 decodes to 1", nullptr, decodePercent, 0, 127, 1.0},

    {"FourStepReversed 0", encodeFourStepReversed, decodeFourStepReversed, 0.0, 3, 0.0},
    {"FourStepReversed 1/3", encodeFourStepReversed, decodeFourStepReversed, 1.0 / 3, 2, 1.0 / 3},
    {"FourStepReversed 2/3", encodeFourStepReversed, decodeFourStepReversed, 2.0 / 3, 1, 2.0 / 3},
    {"FourStepReversed 1", encodeFourStepReversed, decodeFourStepReversed, 1.0, 0, 1.0},
    {"FourStepReversed above 1", encodeFourStepReversed, decodeFourStepReversed, 3.0, 0, 1.0},
    {"FourStepReversed byte 6 (mod 4)", nullptr, decodeFourStepReversed, 0, 6, 1.0 / 3},

    {"ThreeStepReversed 0", encodeThreeStepReversed, decodeThreeStepReversed, 0.0, 2, 0.0},
    {"ThreeStepReversed 0.5", encodeThreeStepReversed, decodeThreeStepReversed, 0.5, 1, 0.5},
    {"ThreeStepReversed 0.74", encodeThreeStepReversed, decodeThreeStepReversed, 0.74, 1, 0.5},
    {"ThreeStepReversed 1", encodeThreeStepReversed, decodeThreeStepReversed, 1.0, 0, 1.0},
    {"ThreeStepReversed below 0", encodeThreeStepReversed, decodeThreeStepReversed, -1.0, 2, 0.0},
    {"ThreeStepReversed byte 3", nullptr, decodeThreeStepReversed, 0, 3, 0.0},

    {"SwitchReversed 0", encodeSwitchReversed, decodeSwitchReversed, 0.0, 1, 0.0},
    {"SwitchReversed 0.49", encodeSwitchReversed, decodeSwitchReversed, 0.49, 1, 0.0},
    {"SwitchReversed 0.5", encodeSwitchReversed, decodeSwitchReversed, 0.5, 0, 1.0},
    {"SwitchReversed 1", encodeSwitchReversed, decodeSwitchReversed, 1.0, 0, 1.0},
    {"SwitchReversed above 1", encodeSwitchReversed, decodeSwitchReversed, 2.0, 0, 1.0},
    {"SwitchReversed byte 2 is even", nullptr, decodeSwitchReversed, 0, 2, 1.0},
    {"SwitchReversed byte 127 is odd", nullptr, decodeSwitchReversed, 0, 127, 0.0},

    {"LfoWave 0", encodeLfoWave, decodeLfoWave, 0.0, 3, 0.0},
    {"LfoWave 0.25", encodeLfoWave, decodeLfoWave, 0.25, 2, 0.25},
    {"LfoWave 0.5 shares byte 2", encodeLfoWave, decodeLfoWave, 0.5, 2, 0.25},
    {"LfoWave 0.75", encodeLfoWave, decodeLfoWave, 0.75, 1, 0.75},
    {"LfoWave 1", encodeLfoWave, decodeLfoWave, 1.0, 0, 1.0},
    {"LfoWave below 0", encodeLfoWave, decodeLfoWave, -0.5, 3, 0.0},

    {"SyncMode 0", encodeSyncMode, decodeSyncMode, 0.0, 1, 0.0},
    {"SyncMode 0.5", encodeSyncMode, decodeSyncMode, 0.5, 2, 0.5},
    {"SyncMode 1", encodeSyncMode, decodeSyncMode, 1.0, 0, 1.0},
    {"SyncMode above 1", encodeSyncMode, decodeSyncMode, 1.5, 0, 1.0},
    {"SyncMode byte 3", nullptr, decodeSyncMode, 0, 3, 0.0},

    {"Vco1Range 0", encodeVco1Range, decodeVco1Range, 0.0, 36, 0.0},
    {"Vco1Range 0.25", encodeVco1Range, decodeVco1Range, 0.25, 48, 0.25},
    {"Vco1Range 0.5", encodeVco1Range, decodeVco1Range, 0.5, 60, 0.5},
    {"Vco1Range 0.75", encodeVco1Range, decodeVco1Range, 0.75, 72, 0.75},
    {"Vco1Range 1", encodeVco1Range, decodeVco1Range, 1.0, 84, 1.0},
    {"Vco1Range below 0", encodeVco1Range, decodeVco1Range, -2.0, 36, 0.0},
    {"Vco1Range semitone 41 snaps down", nullptr, decodeVco1Range, 0, 41, 0.0},
    {"Vco1Range semitone 53 snaps down", nullptr, decodeVco1Range, 0, 53, 0.25},
    {"Vco1Range byte 35", nullptr, decodeVco1Range, 0, 35, 0.0},
    {"Vco1Range byte 127", nullptr, decodeVco1Range, 0, 127, 1.0},

    {"Vco2Range 0", encodeVco2Range, decodeVco2Range, 0.0, 0, 0.0},
    {"Vco2Range 1/6", encodeVco2Range, decodeVco2Range, 1.0 / 6, 36, 1.0 / 6},
    {"Vco2Range 2/6", encodeVco2Range, decodeVco2Range, 2.0 / 6, 48, 2.0 / 6},
    {"Vco2Range 3/6", encodeVco2Range, decodeVco2Range, 3.0 / 6, 60, 3.0 / 6},
    {"Vco2Range 4/6", encodeVco2Range, decodeVco2Range, 4.0 / 6, 72, 4.0 / 6},
    {"Vco2Range 5/6", encodeVco2Range, decodeVco2Range, 5.0 / 6, 84, 5.0 / 6},
    {"Vco2Range 1", encodeVco2Range, decodeVco2Range, 1.0, 100, 1.0},
    {"Vco2Range above 1", encodeVco2Range, decodeVco2Range, 4.0, 100, 1.0},
    {"Vco2Range byte 1", nullptr, decodeVco2Range, 0, 1, 1.0 / 6},
    {"Vco2Range byte 96 (n = 5)", nullptr, decodeVco2Range, 0, 96, 5.0 / 6},
    {"Vco2Range byte 99", nullptr, decodeVco2Range, 0, 99, 5.0 / 6},
    {"Vco2Range byte 127", nullptr, decodeVco2Range, 0, 127, 1.0},

    {"KeyMode byte 0", nullptr, decodeKeyMode, 0, 0, 1.0},
    {"KeyMode byte 1", nullptr, decodeKeyMode, 0, 1, 2.0 / 3},
    {"KeyMode byte 2", nullptr, decodeKeyMode, 0, 2, 1.0 / 3},
    {"KeyMode byte 3", nullptr, decodeKeyMode, 0, 3, 0.0},
    {"KeyMode byte 5 (mod 4)", nullptr, decodeKeyMode, 0, 5, 2.0 / 3},
    {"KeyMode sent as FourStepReversed 2/3", encodeFourStepReversed, decodeKeyMode, 2.0 / 3, 1, 2.0 / 3},

    {"SplitPoint 0", encodeSplitPoint, decodeSplitPoint, 0.0, 21, 0.0},
    {"SplitPoint 39/87", encodeSplitPoint, decodeSplitPoint, 39.0 / 87, 60, 39.0 / 87},
    {"SplitPoint 1", encodeSplitPoint, decodeSplitPoint, 1.0, 108, 1.0},
    {"SplitPoint below 0", encodeSplitPoint, decodeSplitPoint, -1.0, 21, 0.0},
    {"SplitPoint byte 20", nullptr, decodeSplitPoint, 0, 20, 0.0},
    {"SplitPoint byte 0", nullptr, decodeSplitPoint, 0, 0, 0.0},
    {"SplitPoint byte 120", nullptr, decodeSplitPoint, 0, 120, 1.0},

    {"FiveStep 0", encodeFiveStep, decodeFiveStep, 0.0, 0, 0.0},
    {"FiveStep 0.25", encodeFiveStep, decodeFiveStep, 0.25, 1, 0.25},
    {"FiveStep 0.6", encodeFiveStep, decodeFiveStep, 0.6, 2, 0.5},
    {"FiveStep 1", encodeFiveStep, decodeFiveStep, 1.0, 4, 1.0},
    {"FiveStep above 1", encodeFiveStep, decodeFiveStep, 1.01, 4, 1.0},
    {"FiveStep byte 9", nullptr, decodeFiveStep, 0, 9, 1.0},

    {"HoldMode 0", encodeHoldMode, decodeHoldMode, 0.0, 2, 0.0},
    {"HoldMode 0.5", encodeHoldMode, decodeHoldMode, 0.5, 1, 0.5},
    {"HoldMode 1", encodeHoldMode, decodeHoldMode, 1.0, 0, 1.0},
    {"HoldMode below 0", encodeHoldMode, decodeHoldMode, -0.1, 2, 0.0},
    {"HoldMode byte 3", nullptr, decodeHoldMode, 0, 3, 0.0},
    {"HoldMode byte 4 (mod 4)", nullptr, decodeHoldMode, 0, 4, 1.0},
};

// Vco1Range puts 0..1 at bytes 36..84 in steps of 12 and decodes down to the step below, so 53 ->
// 48 -> 0.25; Vco2Range puts 0 at byte 0, k/6 at 24 + 12k for k = 1..5 and 1 at 100; SplitPoint
// spreads 0..1 over bytes 21..108, so 39/87 -> 21 + 39 = 60.
TEST(MksConverters, RoundTripTable)
{
  // SCOPED_TRACE tags failures with the row name, and EXPECT lets the loop go on past a failing
  // row.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.encode != nullptr) {
      EXPECT_EQ(c.encode(c.x), c.byte);
    }
    // The 1e-12 tolerance covers thirds and sixths, which a double holds only approximately, while
    // encoder bytes above are compared exactly.
    EXPECT_NEAR(c.decode(static_cast<std::uint8_t>(c.byte)), c.back, 1e-12);
  }
}

// Every byte the unit can send decodes into 0..1, and re-encoding a decoded value is stable.
TEST(MksConverters, DecodeStaysInRangeAndReencodesStably)
{
  // KeyMode has no encoder of its own and is paired with encodeFourStepReversed, as in the table's
  // last KeyMode row.
  const struct {
    const char* name;
    DecodeFn decode;
    EncodeFn encode;
  } pairs[] = {
      {"Percent", decodePercent, encodePercent},
      {"FourStepReversed", decodeFourStepReversed, encodeFourStepReversed},
      {"ThreeStepReversed", decodeThreeStepReversed, encodeThreeStepReversed},
      {"SwitchReversed", decodeSwitchReversed, encodeSwitchReversed},
      {"LfoWave", decodeLfoWave, encodeLfoWave},
      {"SyncMode", decodeSyncMode, encodeSyncMode},
      {"Vco1Range", decodeVco1Range, encodeVco1Range},
      {"Vco2Range", decodeVco2Range, encodeVco2Range},
      {"KeyMode", decodeKeyMode, encodeFourStepReversed},
      {"SplitPoint", decodeSplitPoint, encodeSplitPoint},
      {"FiveStep", decodeFiveStep, encodeFiveStep},
      {"HoldMode", decodeHoldMode, encodeHoldMode},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.name);
    // Every seven-bit byte, including ones the table's encoders never produce, such as Percent 127
    // or Vco1Range 35.
    for (int b = 0; b < 128; ++b) {
      const double x = p.decode(static_cast<std::uint8_t>(b));
      ASSERT_GE(x, 0.0) << b;
      ASSERT_LE(x, 1.0) << b;
      // Stability means decode(encode(decode(b))) equals decode(b): Vco1Range byte 53 decodes to
      // 0.25, which encodes to 48 and decodes to 0.25 again. The re-encoded byte must also stay
      // below 0x80.
      const std::uint8_t canonical = p.encode(x);
      ASSERT_LT(canonical, 0x80) << b;
      EXPECT_NEAR(p.decode(canonical), x, 1e-12) << b;
    }
  }
}

} // namespace
} // namespace cv9::mks
