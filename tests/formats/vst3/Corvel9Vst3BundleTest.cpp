// Corvel9.vst3 and Corvel9FX.vst3 as a host loads them: factory identity, parameters, sound,
// automation, controllers through IMidiMapping (to the plug-in and to its CC map), state, and the
// two editions side by side.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "core/iparams/ParamDeclarations.h"
#include "params/ParamIndex.h"
#include "tests/core/plugin/StateValueBlock.h"
#include "tests/formats/vst3/Corvel9Vst3TestSupport.h"

namespace cv9::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// One row per edition: a function returning the string that LoadedBundle opens, the four bytes
// that end the class ID, and the class name and subcategories the factory must report.
struct EditionCase {
  const char* name;
  std::string (*binary)();
  std::uint8_t lastIdBytes[4];
  const char* className;
  const char* subCategories;
};

// Both rows share every other expectation in the factory test, so the editions differ only in the
// last four class-ID bytes, the name and the subcategories.
const EditionCase kEditions[] = {
    {"Instrument", InstrumentBinary, {0x43, 0x72, 0x76, 0x39}, "Corvel-9", "Instrument|Synth"},
    {"Fx", FxBinary, {0x43, 0x39, 0x66, 0x78}, "Corvel-9 FX", "Fx"},
};

// Each edition is loaded in its own sandbox; the test checks the factory info, the single class in
// both its ASCII and Unicode forms, that the exported entry point hands back the same factory, and
// that an instance can be built.
TEST(Corvel9Vst3, FactoryIdentityOfBothEditions)
{
  for (const EditionCase& k : kEditions) {
    SCOPED_TRACE(k.name);
    iplug::test::TestSandbox sandbox;
    LoadedBundle bundle(k.binary());
    ASSERT_TRUE(bundle.Ok()) << bundle.Error();

    PFactoryInfo fi;
    ASSERT_EQ(bundle.Factory()->getFactoryInfo(&fi), kResultOk);
    EXPECT_STREQ(fi.vendor, "Veltrane");
    EXPECT_STREQ(fi.url, "https://veltrane.example");
    EXPECT_STREQ(fi.email, "");
    EXPECT_EQ(fi.flags, 16);
    ASSERT_EQ(bundle.Factory()->countClasses(), 1);

    FUnknownPtr<IPluginFactory3> f3(bundle.Factory());
    ASSERT_TRUE(f3);
    PClassInfo2 ci;
    ASSERT_EQ(f3->getClassInfo2(0, &ci), kResultOk);
    // Twelve bytes common to both editions, followed by the edition's own four from the table
    // above.
    const std::uint8_t idBytes[16] = {0xF2,
                                      0xAE,
                                      0xE7,
                                      0x0D,
                                      0x00,
                                      0xDE,
                                      0x4F,
                                      0x4E,
                                      0x56,
                                      0x6C,
                                      0x74,
                                      0x72,
                                      k.lastIdBytes[0],
                                      k.lastIdBytes[1],
                                      k.lastIdBytes[2],
                                      k.lastIdBytes[3]};
    EXPECT_EQ(std::memcmp(ci.cid, idBytes, 16), 0);
    EXPECT_EQ(ci.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(ci.category, "Audio Module Class");
    EXPECT_STREQ(ci.name, k.className);
    EXPECT_EQ(ci.classFlags, 2u);
    EXPECT_STREQ(ci.subCategories, k.subCategories);
    EXPECT_STREQ(ci.vendor, "");
    EXPECT_STREQ(ci.version, "1.0.23");
    EXPECT_STREQ(ci.sdkVersion, "VST 3.8.0");

    PClassInfoW wi;
    ASSERT_EQ(f3->getClassInfoUnicode(0, &wi), kResultOk);
    EXPECT_EQ(std::memcmp(wi.cid, idBytes, 16), 0);
    EXPECT_EQ(iplug::test::Ascii(wi.name), k.className);

    // A second call to the exported GetPluginFactory must return the very same factory object; the
    // release balances the reference that call hands out.
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(bundle.Symbol("GetPluginFactory"));
    IPluginFactory* again = getFactory();
    EXPECT_EQ(again, bundle.Factory());
    again->release();

    TestHostContext context;
    PluginInstance plug(bundle, &context);
    EXPECT_TRUE(plug.Ok());
  }
}

TEST(Corvel9Vst3, ParametersAreThoseOfTheParameterModel)
{
  // The model is filled by the same declaration function the plug-in uses, so every hosted row is
  // compared with what that function declares for its index.
  std::vector<iplug::IParam> model(kNumParams);
  cv9::DeclareParams([&](int i) -> iplug::IParam& { return model[static_cast<std::size_t>(i)]; });

  HostedCorvel9 h(InstrumentBinary());
  ASSERT_TRUE(h.plug.Ok());
  const auto rows = h.plug.VisibleParams();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kNumParams));
  for (int i = 0; i < kNumParams; ++i) {
    const iplug::IParam& p = model[static_cast<std::size_t>(i)];
    const auto& row = rows[static_cast<std::size_t>(i)];
    // Hosted IDs must equal model indexes in order; the row for index i is expected at position i.
    ASSERT_EQ(row.id, static_cast<ParamID>(i));
    EXPECT_EQ(row.title, p.GetName()) << i;
    EXPECT_EQ(row.units, p.GetLabel()) << i;
    EXPECT_NEAR(row.defaultNormalized, p.GetDefault(true), 1e-12) << i;
    // Display text is compared at both ends and at one inner point of the normalized range, each
    // converted through the model's own FromNormalized.
    for (double n : {0.0, 0.37, 1.0})
      EXPECT_EQ(h.plug.DisplayText(row.id, n), p.GetDisplayForValue(p.FromNormalized(n))) << i << " at " << n;
  }
  // Beyond them only the hidden controller parameters.
  EXPECT_EQ(h.plug.Controller()->getParameterCount(), kNumParams + 16 * 130);
}

struct SetupCase {
  double rate;
  int block;
  bool doublePrecision;
};

void PrintTo(const SetupCase& k, std::ostream* os)
{
  *os << k.rate << " Hz, " << k.block << " frames, " << (k.doublePrecision ? "double" : "float");
}

// Parameterized over SetupCase; PrintTo above gives gtest a readable description of each case in
// failure output.
class Corvel9Vst3Setups : public ::testing::TestWithParam<SetupCase> {};

TEST_P(Corvel9Vst3Setups, NotesGiveFiniteStereoSound)
{
  const SetupCase k = GetParam();
  HostedCorvel9 h(InstrumentBinary());
  ASSERT_EQ(h.plug.Setup(k.rate, k.block, k.doublePrecision), kResultOk);
  iplug::test::TestEventList events;
  events.AddNoteOn(0, 0, 60, 0.9f);
  events.AddNoteOn(0, 0, 64, 0.9f);
  double peak[2] = {0.0, 0.0};
  // Whole blocks only: 48 kHz with 64 frames gives 9600 / 64 = 150 blocks, while 44.1 kHz with 512
  // frames gives 8820 / 512, truncated to 17 blocks (8704 samples).
  const int blocks = static_cast<int>(0.2 * k.rate) / k.block; // 200 ms of sound
  for (int b = 0; b < blocks; ++b) {
    // The two note-ons go in the first block only; later blocks pass no event list, so the notes
    // keep sounding.
    ASSERT_EQ(h.plug.Process(k.block, b == 0 ? &events : nullptr), kResultOk);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < k.block; ++i) {
        const double s = h.plug.Out()[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
        ASSERT_TRUE(std::isfinite(s));
        peak[c] = std::max(peak[c], std::fabs(s));
      }
  }
  // Both channels must carry sound, not just one.
  EXPECT_GT(peak[0], 1e-3);
  EXPECT_GT(peak[1], 1e-3);
}

// Four combinations cover both rates, both block sizes and both precisions; the name generator
// turns a case into a name such as "48000Hz_64_float".
INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, Corvel9Vst3Setups,
                         ::testing::Values(SetupCase{48000.0, 64, false}, SetupCase{48000.0, 512, true},
                                           SetupCase{44100.0, 64, true}, SetupCase{44100.0, 512, false}),
                         [](const ::testing::TestParamInfo<SetupCase>& info) {
                           return std::to_string(static_cast<int>(info.param.rate)) + "Hz_" +
                                  std::to_string(info.param.block) +
                                  (info.param.doublePrecision ? "_double" : "_float");
                         });

// The effect edition is fed a 440 Hz sine at 0.5 on both channels for 20 blocks of 256; the phase
// index b * 256 + i keeps the sine continuous across blocks.
TEST(Corvel9Vst3, EffectEditionProcessesItsInputThroughTheRack)
{
  HostedCorvel9 h(FxBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 256, false), kResultOk);
  std::vector<std::vector<double>> input(2, std::vector<double>(256));
  double peak = 0.0;
  for (int b = 0; b < 20; ++b) {
    for (int i = 0; i < 256; ++i)
      input[0][static_cast<std::size_t>(i)] = input[1][static_cast<std::size_t>(i)] =
          0.5 * std::sin(2.0 * 3.141592653589793 * 440.0 * (b * 256 + i) / 48000.0);
    ASSERT_EQ(h.plug.Process(256, nullptr, nullptr, &input), kResultOk);
    for (int i = 0; i < 256; ++i) {
      ASSERT_TRUE(std::isfinite(h.plug.Out()[0][static_cast<std::size_t>(i)]));
      peak = std::max(peak, std::fabs(h.plug.Out()[0][static_cast<std::size_t>(i)]));
    }
  }
  EXPECT_GT(peak, 0.05);
  // The effect declares an infinite tail to the host.
  EXPECT_EQ(h.plug.Processor()->getTailSamples(), kInfiniteTail);

  // Without an input bus the rack gets silence.
  for (int b = 0; b < 40; ++b)
    ASSERT_EQ(h.plug.Process(256, nullptr, nullptr, nullptr, false), kResultOk);
  // Only the last of the 40 silent blocks is measured: 40 x 256 = 10240 samples, about 213 ms at
  // 48 kHz, for the rack's output to fall below 1e-3.
  double tail = 0.0;
  for (int i = 0; i < 256; ++i)
    tail = std::max(tail, std::fabs(h.plug.Out()[0][static_cast<std::size_t>(i)]));
  EXPECT_LT(tail, 1e-3);
}

// One change to parameter 5 at sample offset 0 must reach the saved state as the plain value the
// controller maps 0.25 to.
TEST(Corvel9Vst3, AParameterPointMovesTheParameter)
{
  HostedCorvel9 h(InstrumentBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
  iplug::test::TestParameterChanges changes;
  changes.Add(5, 0, 0.25); // "Balance"
  ASSERT_EQ(h.plug.Process(64, nullptr, &changes), kResultOk);
  const auto state = h.plug.GetState();
  // The state must hold at least 362 eight-byte values before StateValue reads index 5 from it.
  ASSERT_GE(state.size(), 362u * 8u);
  EXPECT_DOUBLE_EQ(StateValue(state, 5), h.plug.Controller()->normalizedParamToPlain(5, 0.25));
}

// Peak of the second 100 ms after a chord, with controller 7 sent through its mapped parameter
// before the chord.
double PeakWithVolumeController(double cc7Normalized, std::vector<std::string>* thru)
{
  HostedCorvel9 h(InstrumentBinary());
  EXPECT_EQ(h.plug.Setup(48000.0, 480, true), kResultOk);
  // The component is asked through IMidiMapping which parameter carries controller 7 on bus 0,
  // channel 0; the value is then sent as a change of that parameter at sample 3 of the first
  // block, ahead of the note at offset 10.
  FUnknownPtr<IMidiMapping> mapping(h.plug.Component());
  ParamID cc7 = 0;
  EXPECT_TRUE(mapping && mapping->getMidiControllerAssignment(0, 0, 7, cc7) == kResultTrue);
  iplug::test::TestParameterChanges changes;
  changes.Add(cc7, 3, cc7Normalized);
  iplug::test::TestEventList notes;
  notes.AddNoteOn(10, 0, 60, 1.0f);
  double peak = 0.0;
  for (int block = 0; block < 20; ++block) {
    EXPECT_EQ(h.plug.Process(480, block == 0 ? &notes : nullptr, block == 0 ? &changes : nullptr), kResultOk);
    // The first block's legacy MIDI CC output events are recorded as "offset:controller=value"
    // strings so the caller can compare them directly.
    if (block == 0 && thru)
      for (const Event& e : h.plug.OutEvents().Events())
        if (e.type == Event::kLegacyMIDICCOutEvent)
          thru->push_back(std::to_string(e.sampleOffset) + ":" + std::to_string(e.midiCCOut.controlNumber) + "=" +
                          std::to_string(e.midiCCOut.value));
    // Blocks are 480 frames, 10 ms at 48 kHz, so blocks 10 to 19 are the second 100 ms after the
    // note.
    if (block >= 10)
      for (int c = 0; c < 2; ++c)
        for (double v : h.plug.Out()[static_cast<std::size_t>(c)])
          peak = std::max(peak, std::fabs(v));
  }
  return peak;
}

TEST(Corvel9Vst3, ControllerThroughMidiMappingReachesThePlugIn)
{
  // The controller arrives as MIDI: the plug-in passes it through to its output unchanged...
  std::vector<std::string> thru;
  const double quiet = PeakWithVolumeController(0.0, &thru);
  // Exactly one event: at the same offset 3 as the parameter change, controller 7, value 0.
  EXPECT_EQ(thru, std::vector<std::string>{"3:7=0"});
  // ...and acts on it: controller 7 at 0 is the volume curve's floor, 0.002039 of full level.
  const double loud = PeakWithVolumeController(1.0, nullptr);
  ASSERT_GT(loud, 1e-3);
  EXPECT_NEAR(quiet / loud, 0.002039, 0.0002);
}

TEST(Corvel9Vst3, ControllerThroughMidiMappingReachesTheCcMap)
{
  constexpr ParamID kBalance = 5;
  // The CC-map entry for balance sits 189 indexes past it: 189 + 5 = 194.
  constexpr ParamID kBalanceController = 189 + kBalance; // its CC-map parameter
  HostedCorvel9 h(InstrumentBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
  FUnknownPtr<IMidiMapping> mapping(h.plug.Component());
  ParamID cc20 = 0;
  ASSERT_TRUE(mapping && mapping->getMidiControllerAssignment(0, 0, 20, cc20) == kResultTrue);

  iplug::test::TestParameterChanges assign;
  // The normalized value (20 + 1) / 128 is the one the controller maps back to a plain 20, checked
  // below; timers are fired after each process call and before each controller read, and the
  // checks depend on that order.
  assign.Add(kBalanceController, 0, (20 + 1) / 128.0);
  ASSERT_EQ(h.plug.Process(64, nullptr, &assign), kResultOk);
  h.runLoop.FireTimers();
  EXPECT_NEAR(h.plug.Controller()->normalizedParamToPlain(kBalanceController,
                                                          h.plug.Controller()->getParamNormalized(kBalanceController)),
              20.0, 1e-9);
  const double before = h.plug.Controller()->getParamNormalized(kBalance);
  ASSERT_LT(before, 1.0);
  // Recorded handler calls are discarded here so that the final loop sees only calls caused by the
  // two controller messages.
  h.plug.Handler().Take();

  // The default knob mode scales: the first message only records where the knob is...
  iplug::test::TestParameterChanges knob;
  // 64 / 127 is controller value 64 on the mapped parameter.
  knob.Add(cc20, 0, 64 / 127.0);
  ASSERT_EQ(h.plug.Process(64, nullptr, &knob), kResultOk);
  h.runLoop.FireTimers();
  // After this first message the balance parameter has not moved.
  EXPECT_EQ(h.plug.Controller()->getParamNormalized(kBalance), before);
  // ...and 127 after 64 takes the parameter to its maximum.
  knob.Clear();
  knob.Add(cc20, 0, 1.0);
  ASSERT_EQ(h.plug.Process(64, nullptr, &knob), kResultOk);
  h.runLoop.FireTimers();
  EXPECT_DOUBLE_EQ(h.plug.Controller()->getParamNormalized(kBalance), 1.0);
  EXPECT_DOUBLE_EQ(StateValue(h.plug.GetState(), static_cast<int>(kBalance)),
                   h.plug.Controller()->normalizedParamToPlain(kBalance, 1.0));
  // A controller's move is no edit of the host's.
  for (const std::string& call : h.plug.Handler().Take())
    EXPECT_TRUE(call != "begin(5)" && call.rfind("perform(5,", 0) != 0) << call;
}

TEST(Corvel9Vst3, StateRestoresEveryParameterOnAFreshInstance)
{
  HostedCorvel9 a(InstrumentBinary());
  ASSERT_EQ(a.plug.Setup(48000.0, 64, true), kResultOk);
  std::mt19937 rng(9101);
  iplug::test::TestParameterChanges changes;
  std::vector<double> sent;
  // Every model parameter gets a random normalized value, all at offset 0, delivered by one
  // zero-frame process call.
  for (ParamID p = 0; p < static_cast<ParamID>(kNumParams); ++p) {
    sent.push_back(std::uniform_real_distribution<double>(0.0, 1.0)(rng));
    changes.Add(p, 0, sent.back());
  }
  ASSERT_EQ(a.plug.Process(0, nullptr, &changes), kResultOk);
  const auto state = a.plug.GetState();
  ASSERT_FALSE(state.empty());

  LoadedBundle& bundle = a.bundle;
  TestRunLoop runLoop;
  TestHostContext context(&runLoop);
  // A second instance on the same loaded bundle, with its own run loop and host context.
  PluginInstance b(bundle, &context);
  ASSERT_EQ(b.Setup(48000.0, 64, true), kResultOk);
  // Calls made during setup are dropped so that only those caused by SetState are searched for
  // "restart(4)".
  b.Handler().Take();
  ASSERT_EQ(b.SetState(state), kResultOk);
  const auto calls = b.Handler().Take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "restart(4)"), calls.end());
  // Saving right after the restore gives back the same bytes.
  EXPECT_EQ(b.GetState(), state);
  // What the controller reports follows the restored values.
  // Parameters 0..180 against the state's value block, the others against what the host sent
  // (on a stepped parameter the nearest step; the sync settings' controller numbers are whole).
  IEditController* c = b.Controller();
  for (ParamID p = 0; p < static_cast<ParamID>(kNumParams); ++p) {
    ParameterInfo info{};
    ASSERT_EQ(c->getParameterInfo(static_cast<int32>(p), info), kResultOk);
    ASSERT_EQ(info.id, p);
    const double steps = info.stepCount;
    // On a stepped parameter the expected value snaps to the nearest step: with stepCount 4 and
    // 0.6 sent, round(2.4) / 4 = 0.5.
    const double n = steps > 0 ? std::round(sent[p] * steps) / steps : sent[p];
    // Indexes up to 180 are compared with the value stored in the state; the rest with what was
    // sent, converted by the controller.
    double plain = p <= 180 ? StateValue(state, static_cast<int>(p)) : c->normalizedParamToPlain(p, n);
    // From the CC-map entry of the upper LFO sync onward the expected plain values are rounded to
    // whole controller numbers.
    if (p >= static_cast<ParamID>(cv9::CcMapParam(cv9::kParamUpperLfoSync)))
      plain = std::round(plain);
    EXPECT_NEAR(c->normalizedParamToPlain(p, c->getParamNormalized(p)), plain, 1e-9) << p;
  }
}

// A state the plug-in refuses leaves the instance as it was and tells the host nothing; chunks of
// earlier versions (ending after the values, the bank text or the port names) still load.
TEST(Corvel9Vst3, ARefusedStateChangesNothing)
{
  HostedCorvel9 h(InstrumentBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
  // The instance's sound, and another one to restore.
  const auto soundOf = [&](std::uint32_t seed) {
    std::mt19937 rng(seed);
    iplug::test::TestParameterChanges changes;
    for (ParamID p = 0; p < 181; ++p)
      changes.Add(p, 0, std::uniform_real_distribution<double>(0.0, 1.0)(rng));
    EXPECT_EQ(h.plug.Process(0, nullptr, &changes), kResultOk);
    return h.plug.GetState();
  };
  const auto other = soundOf(31);
  const auto current = soundOf(109);
  ASSERT_NE(other, current);
  // Size of the state's value block, the reference point for every truncation below.
  const std::size_t values = kStateValueBlockBytes;

  std::vector<std::vector<std::uint8_t>> refused;
  // Refused truncations: 8 bytes, 1000 bytes, one byte short of the value block, ten bytes past
  // it, and one byte short of the whole chunk.
  for (const std::size_t size : {std::size_t{8}, std::size_t{1000}, values - 1, values + 10, other.size() - 1})
    refused.emplace_back(other.begin(), other.begin() + static_cast<long>(size));
  // Each bad double overwrites the sixth eight-byte value (offset 40, parameter 5) of an otherwise
  // valid chunk.
  for (const double bad : {std::nan(""), double{INFINITY}, 1e300, -1e300}) {
    refused.push_back(other);
    std::memcpy(refused.back().data() + 8 * 5, &bad, 8);
  }
  std::mt19937 rng(1169);
  // Twenty chunks of random bytes, each between values and values + 199 bytes long.
  for (int i = 0; i < 20; ++i) {
    refused.emplace_back(values + rng() % 200);
    for (auto& b : refused.back())
      b = static_cast<std::uint8_t>(rng());
  }
  h.plug.Handler().Take();
  for (const auto& bytes : refused) {
    EXPECT_EQ(h.plug.SetState(bytes), kResultFalse) << bytes.size();
    EXPECT_TRUE(h.plug.Handler().Take().empty()) << bytes.size();
    // A refused chunk leaves the saved state exactly as it was, and the controller's parameter 5
    // still matches it.
    ASSERT_EQ(h.plug.GetState(), current) << bytes.size();
    EXPECT_DOUBLE_EQ(h.plug.Controller()->normalizedParamToPlain(5, h.plug.Controller()->getParamNormalized(5)),
                     StateValue(current, 5));
  }

  // Earlier versions' chunks: the values alone, then with the (empty) bank text, then with the
  // (empty) port names; each loads the sound.
  for (const std::size_t size : {values, values + 4, values + 12}) {
    // The instance goes back to `current` before each attempt, so a passing check reflects the
    // older chunk and not the previous iteration.
    ASSERT_EQ(h.plug.SetState(current), kResultOk);
    const std::vector<std::uint8_t> older(other.begin(), other.begin() + static_cast<long>(size));
    EXPECT_EQ(h.plug.SetState(older), kResultOk) << size;
    const auto now = h.plug.GetState();
    // Only the value block is compared; bytes after it may differ from the shortened chunk.
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + static_cast<long>(values), other.begin())) << size;
  }
}

TEST(Corvel9Vst3, TruncatedAndGarbageStatesNeverCrash)
{
  HostedCorvel9 h(InstrumentBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
  const auto good = h.plug.GetState();
  ASSERT_FALSE(good.empty());
  std::mt19937 rng(1109);
  for (int iteration = 0; iteration < 1500; ++iteration) {
    std::vector<std::uint8_t> bytes = good;
    // Three kinds of damage in rotation: truncation to anywhere from 0 bytes to the full size, 1
    // to 16 random byte overwrites, or a random buffer of up to 4095 bytes.
    switch (iteration % 3) {
    case 0:
      bytes.resize(rng() % (good.size() + 1));
      break;
    case 1:
      for (int flips = 1 + static_cast<int>(rng() % 16); flips > 0; --flips)
        bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
      break;
    default:
      bytes.resize(rng() % 4096);
      for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
      break;
    }
    // The result is ignored; surviving the call is what counts here.
    h.plug.SetState(bytes);
    // Every 50th iteration processes a block and fires timers, so audio and timer work run on
    // whatever state last got through.
    if (iteration % 50 == 0) {
      ASSERT_EQ(h.plug.Process(64), kResultOk);
      h.runLoop.FireTimers();
    }
  }
  // Still a working instrument afterwards.
  ASSERT_EQ(h.plug.SetState(good), kResultOk);
  ASSERT_EQ(h.plug.Process(64), kResultOk);
  for (int c = 0; c < 2; ++c)
    for (double s : h.plug.Out()[static_cast<std::size_t>(c)])
      ASSERT_TRUE(std::isfinite(s));
}

TEST(Corvel9Vst3, BothEditionsAndTwoInstancesLiveInOneProcess)
{
  // Baseline thread count before either module is loaded.
  const int threadsBefore = iplug::test::ThreadCount();
  {
    iplug::test::TestSandbox sandbox;
    LoadedBundle instrument(InstrumentBinary());
    LoadedBundle fx(FxBinary());
    ASSERT_TRUE(instrument.Ok() && fx.Ok());
    TestHostContext noRunLoop; // ticks on the shared thread of each module
    PluginInstance a(instrument, &noRunLoop);
    PluginInstance b(instrument, &noRunLoop);
    PluginInstance c(fx, &noRunLoop);
    ASSERT_TRUE(a.Ok() && b.Ok() && c.Ok());
    ASSERT_EQ(a.Setup(48000.0, 128, true), kResultOk);
    ASSERT_EQ(b.Setup(44100.0, 128, false), kResultOk);
    ASSERT_EQ(c.Setup(48000.0, 128, false), kResultOk);
    iplug::test::TestEventList notes;
    notes.AddNoteOn(0, 0, 57, 1.0f);
    const std::vector<std::vector<double>> input(2, std::vector<double>(128, 0.25));
    for (int block = 0; block < 50; ++block) {
      ASSERT_EQ(a.Process(128, block == 0 ? &notes : nullptr), kResultOk);
      ASSERT_EQ(b.Process(128), kResultOk);
      ASSERT_EQ(c.Process(128, nullptr, nullptr, &input), kResultOk);
    }
    // While both modules are loaded, the process runs more threads than at the baseline.
    EXPECT_GT(iplug::test::ThreadCount(), threadsBefore);
  }
  // Unloading both modules leaves no thread of theirs running.
  EXPECT_EQ(iplug::test::ThreadCount(), threadsBefore);
}

// Each bundle links its own logger; loaded together they write one log, and the log of the host's
// previous run stays in "corvel9-prev.log".
TEST(Corvel9Vst3, BothEditionsInOneHostWriteOneLogAndKeepThePreviousOne)
{
  iplug::test::TestSandbox sandbox;
  std::filesystem::create_directories(sandbox.Temp());
  const auto read = [&](const char* name) {
    std::ifstream in(sandbox.Temp() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // A log left by an earlier run; loading the bundles must move it to "corvel9-prev.log" intact.
  std::ofstream(sandbox.Temp() / "corvel9.log", std::ios::binary) << "previous run\n";
  {
    LoadedBundle instrument(InstrumentBinary());
    TestHostContext noRunLoop;
    PluginInstance a(instrument, &noRunLoop);
    LoadedBundle fx(FxBinary());
    PluginInstance b(fx, &noRunLoop);
    ASSERT_TRUE(a.Ok() && b.Ok());
    ASSERT_EQ(a.Setup(48000.0, 64, true), kResultOk);
    ASSERT_EQ(b.Setup(48000.0, 64, true), kResultOk);
  }
  EXPECT_EQ(read("corvel9-prev.log"), "previous run\n");
  const std::string log = read("corvel9.log");
  EXPECT_NE(log.find("ctor: Corvel-9 v"), std::string::npos) << log;
  // Resets are counted only after the effect's constructor line, so both counted lines come after
  // its logger joined the file.
  const std::size_t fxStart = log.find("ctor: Corvel-9 FX v");
  ASSERT_NE(fxStart, std::string::npos) << log;
  // Both instances reset after the effect's logger joined the file; both lines are here.
  int resets = 0;
  // Each search starts one character past the last match, so every occurrence is counted once.
  for (std::size_t at = log.find("OnReset: done", fxStart); at != std::string::npos;
       at = log.find("OnReset: done", at + 1))
    ++resets;
  EXPECT_GE(resets, 2) << log;
}

} // namespace
} // namespace cv9::test
