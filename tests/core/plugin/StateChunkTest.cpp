// The host state chunk: a full round trip, the default state JSON, every way a chunk can end
// early, crafted lengths and values (a refused chunk changes nothing), and a bounded mutation fuzz
// of the reader.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "params/ParamIndex.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

using Host = PluginHost<ProbeCorvel9>;
using Bytes = std::vector<std::uint8_t>;

constexpr int kValueBytes = 362 * 8; // 2896

void AppendText(Bytes& b, const std::string& s)
{
  const std::int32_t n = static_cast<std::int32_t>(s.size());
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) >> (8 * i)));
  b.insert(b.end(), s.begin(), s.end());
}

void PutInt32(Bytes& b, std::size_t at, std::int32_t v)
{
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

// A state with every sound and controller parameter away from its default.
void RandomizeParams(Host& host, std::uint32_t seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int i = 0; i < kNumParams; ++i) {
    iplug::IParam* p = host.P().GetParam(i);
    p->SetNormalized(u(rng));
    host.P().OnParamChange(i, iplug::kHost);
  }
}

// The state of host with random values, the bank text and open port names given.
Bytes SavedState(Host& host, std::uint32_t seed, const std::string& bank, const std::string& in, const std::string& out)
{
  RandomizeParams(host, seed);
  host.P().SetBankStateJson(bank);
  host.P().openIn = in;
  host.P().openOut = out;
  return host.SaveState();
}

const char* kDefaultJson =
    "{\"params\":{\"lower.lfo1.sync\":0.0,\"lower.lfo1.syncDiv\":0.38095238095238093,\"patch.lfo2Sync\":0.0,"
    "\"patch.lfo2SyncDiv\":0.38095238095238093,\"patch.lower.lfo2Sync\":0.0,\"patch.lower.lfo2SyncDiv\":"
    "0.38095238095238093,\"upper.lfo1.sync\":0.0,\"upper.lfo1.syncDiv\":0.38095238095238093},\"v\":2}";

TEST(Corvel9State, DefaultStateJson)
{
  Host host;
  EXPECT_EQ(host.P().BuildStateJson(), kDefaultJson);
}

TEST(Corvel9State, RoundTripRestoresEverything)
{
  Host source;
  RandomizeParams(source, 7);
  source.P().SetBankStateJson("{\"expandedTones\":true,\"patch\":{\"name\":\"A\"}}");
  source.P().openIn = "Port In";
  source.P().openOut = "Port Out";
  // Action controllers come in through a state of their own.
  {
    Bytes withActions = source.SaveState();
    const std::string json = source.P().BuildStateJson();
    withActions.resize(withActions.size() - 4 - json.size());
    nlohmann::json j = nlohmann::json::parse(json);
    j["ccActions"] = {{"patchPrev", 20}, {"patchNext", 21}};
    AppendText(withActions, j.dump());
    ASSERT_EQ(source.LoadState(withActions), static_cast<int>(withActions.size()));
  }
  const Bytes saved = source.SaveState();

  Host target;
  target.P().openIn = "Port In";
  target.P().openOut = "Port Out";
  ASSERT_EQ(target.LoadState(saved), static_cast<int>(saved.size()));
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(target.P().GetParam(i)->Value(), source.P().GetParam(i)->Value()) << i;
  EXPECT_EQ(target.P().BankStateJson(), source.P().BankStateJson());
  EXPECT_TRUE(target.P().ExpandedTones());
  EXPECT_EQ(target.P().GetMinHeight(), 1000);
  EXPECT_EQ(target.P().RestoreInName(), "Port In");
  EXPECT_EQ(target.P().RestoreOutName(), "Port Out");
  EXPECT_TRUE(target.P().MidiPortRestorePending());
  EXPECT_EQ(target.P().CcMap().actionCc[0].load(), 20);
  EXPECT_EQ(target.P().CcMap().actionCc[1].load(), 21);
  for (int t = 0; t < kNumSoundParams; ++t)
    EXPECT_EQ(target.P().CcMap().ccForTarget[t].load(), source.P().CcMap().ccForTarget[t].load()) << t;
  EXPECT_EQ(target.P().BuildStateJson(), source.P().BuildStateJson());
  EXPECT_EQ(target.SaveState(), saved);
}

// A full chunk cut at each field boundary (and inside fields). Chunks of earlier versions end
// after the values, the bank text or the port names and load; a chunk cut inside a field is
// refused and changes nothing.
TEST(Corvel9State, TruncationTable)
{
  Host source;
  const std::string bank = "{\"expandedTones\":true}";
  const Bytes full = SavedState(source, 11, bank, "In A", "Out B");
  const std::size_t afterBank = kValueBytes + 4 + bank.size();
  const std::size_t afterIn = afterBank + 4 + 4;
  const std::size_t afterOut = afterIn + 4 + 5;

  enum Ports { kUntouched, kCleared, kBoth };
  struct Case {
    std::size_t size;
    int result; // -1: refused
    bool bank;
    Ports ports;
    bool syncRestored;
  } cases[] = {
      {0, -1, false, kUntouched, false},
      {8, -1, false, kUntouched, false},
      {kValueBytes - 1, -1, false, kUntouched, false},
      {kValueBytes, kValueBytes, false, kUntouched, false}, // the oldest chunks: values only
      {kValueBytes + 3, kValueBytes, false, kUntouched, false},
      {kValueBytes + 10, -1, false, kUntouched, false}, // the bank text runs past the end
      {afterBank, static_cast<int>(afterBank), true, kCleared, false},
      {afterBank + 2, static_cast<int>(afterBank), true, kCleared, false},
      {afterIn, -1, false, kUntouched, false}, // an input port name without the output's
      {afterOut, static_cast<int>(afterOut), true, kBoth, false},
      {afterOut + 6, -1, false, kUntouched, false}, // the JSON runs past the end
      {full.size(), static_cast<int>(full.size()), true, kBoth, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Host host;
    // An earlier restore of another sound, bank text and ports, which a refused chunk leaves.
    Host other;
    const Bytes seed = SavedState(other, 12, "{\"other\":1}", "Old In", "Old Out");
    ASSERT_EQ(host.LoadState(seed), static_cast<int>(seed.size()));
    const Bytes before = host.SaveState();

    const Bytes cut(full.begin(), full.begin() + static_cast<long>(c.size));
    EXPECT_EQ(host.LoadState(cut), c.result);
    if (c.result < 0) {
      EXPECT_EQ(host.SaveState(), before);
      EXPECT_EQ(host.P().BankStateJson(), "{\"other\":1}");
      EXPECT_EQ(host.P().RestoreInName(), "Old In");
      continue;
    }
    EXPECT_EQ(host.P().BankStateJson(), c.bank ? bank : "");
    EXPECT_EQ(host.P().GetMinHeight(), c.bank ? 1000 : 650);
    switch (c.ports) {
    case kUntouched:
      EXPECT_EQ(host.P().RestoreInName(), "Old In");
      break;
    case kCleared:
      EXPECT_EQ(host.P().RestoreInName(), "");
      EXPECT_FALSE(host.P().MidiPortRestorePending());
      break;
    case kBoth:
      EXPECT_EQ(host.P().RestoreInName(), "In A");
      EXPECT_EQ(host.P().RestoreOutName(), "Out B");
      EXPECT_TRUE(host.P().MidiPortRestorePending());
      break;
    }
    const int sync = kParamUpperLfoSyncDiv;
    EXPECT_EQ(host.P().GetParam(sync)->Value(),
              c.syncRestored ? source.P().GetParam(sync)->Value() : host.P().GetParam(sync)->GetDefault());
    for (int i = 0; i < 181; ++i)
      ASSERT_EQ(host.P().GetParam(i)->Value(), source.P().GetParam(i)->Value()) << " param " << i;
  }
}

TEST(Corvel9State, ARefusedChunkIsNotResentToThePage)
{
  Host source;
  RandomizeParams(source, 3);
  const Bytes full = source.SaveState();
  Host host;
  host.OpenEditor();
  host.Tick();
  const Bytes cut(full.begin(), full.begin() + 8 * 100 + 5);
  EXPECT_EQ(host.LoadState(cut), -1);
  EXPECT_EQ(host.P().GetParam(0)->Value(), host.P().GetParam(0)->GetDefault());
  host.Page().Clear();
  host.Tick();
  EXPECT_TRUE(host.Page().OfKind("SPVFD").empty());
}

// A crafted length must never reach past the chunk: the chunk is refused whole.
TEST(Corvel9State, BadTextLengthsRefuseTheChunk)
{
  Host source;
  source.P().SetBankStateJson("{\"expandedTones\":true}");
  source.P().openIn = "In";
  source.P().openOut = "Out";
  RandomizeParams(source, 4);
  const Bytes full = source.SaveState();
  const std::size_t bankAt = kValueBytes;
  const std::size_t inAt = bankAt + 4 + 22;
  const std::size_t outAt = inAt + 4 + 2;
  const std::size_t jsonAt = outAt + 4 + 3;
  const std::pair<std::size_t, std::int32_t> cases[] = {
      {bankAt, -1},
      {bankAt, INT32_MIN},
      {bankAt, INT32_MAX},
      {inAt, -5},
      {inAt, 1 << 30},
      {outAt, INT32_MAX - 3},
      {jsonAt, static_cast<std::int32_t>(full.size())},
      {jsonAt, -1},
  };
  for (const auto& [at, length] : cases) {
    Bytes crafted = full;
    PutInt32(crafted, at, length);
    Host host;
    const Bytes before = host.SaveState();
    EXPECT_EQ(host.LoadState(crafted), -1) << at << " " << length;
    EXPECT_EQ(host.SaveState(), before) << at << " " << length;
  }
}

// A value that is not finite or lies further outside its parameter's range than the range is wide
// refuses the chunk: a host restoring it is told, and the sound stays as it was. A finite value a
// little outside (a host's rounding, another build's range) is clamped and the rest applies.
TEST(Corvel9State, ValuesOutsideTheRangeAreClampedOrRefuseTheChunk)
{
  Host source;
  const Bytes good = source.SaveState();
  const iplug::IParam& tune = *source.P().GetParam(kParamTune);
  const iplug::IParam& master = *source.P().GetParam(kParamMaster);
  const double tuneMax = tune.GetMax();
  const double masterMin = master.GetMin();
  const double tuneWidth = tuneMax - tune.GetMin();
  const double masterWidth = master.GetMax() - masterMin;
  constexpr double kRefused = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int param;
    double value;
    double expected; // NaN: the chunk is refused
  };
  const Case cases[] = {
      {kParamMaster, std::nan(""), kRefused},
      {kParamTune, INFINITY, kRefused},
      {kParamBalance, -INFINITY, kRefused},
      {kParamSplitPoint, 1e300, kRefused},
      {kParamTune, tuneMax + 1.01 * tuneWidth, kRefused},
      {kParamMaster, masterMin - 1.01 * masterWidth, kRefused},
      {kParamTune, std::nextafter(tuneMax, INFINITY), tuneMax},
      {kParamMaster, std::nextafter(masterMin, -INFINITY), masterMin},
      {kParamTune, tuneMax + 0.5 * tuneWidth, tuneMax},
      {kParamMaster, masterMin - 0.5 * masterWidth, masterMin},
      {kParamTune, tuneMax + tuneWidth, tuneMax},
  };
  for (const auto& [param, value, expected] : cases) {
    Bytes chunk = good;
    std::memcpy(chunk.data() + 8 * param, &value, 8);
    // The chunk also moves another value, so "applied" is seen beside the clamped one.
    const double balance = source.P().GetParam(kParamBalance)->GetMin();
    if (param != kParamBalance)
      std::memcpy(chunk.data() + 8 * kParamBalance, &balance, 8);
    Host host;
    host.SetPlain(kParamSplitPoint, host.P().GetParam(kParamSplitPoint)->GetMin() + 1.0);
    const Bytes before = host.SaveState();
    if (std::isnan(expected)) {
      EXPECT_EQ(host.LoadState(chunk), -1) << param << " " << value;
      EXPECT_EQ(host.SaveState(), before) << param;
      EXPECT_EQ(host.P().GetParam(kParamSplitPoint)->Value(), host.P().GetParam(kParamSplitPoint)->GetMin() + 1.0);
    } else {
      EXPECT_EQ(host.LoadState(chunk), static_cast<int>(chunk.size())) << param << " " << value;
      EXPECT_EQ(host.P().GetParam(param)->Value(), expected) << param << " " << value;
      EXPECT_EQ(host.P().GetParam(kParamBalance)->Value(), balance) << param;
    }
  }
  // The range's ends themselves are values like any other.
  Bytes ends = good;
  const double splitMax = source.P().GetParam(kParamSplitPoint)->GetMax();
  std::memcpy(ends.data() + 8 * kParamSplitPoint, &splitMax, 8);
  Host host;
  ASSERT_EQ(host.LoadState(ends), static_cast<int>(ends.size()));
  EXPECT_EQ(host.P().GetParam(kParamSplitPoint)->Value(), splitMax);
}

TEST(Corvel9State, SyncSettingsTravelOnlyInTheJson)
{
  Host source;
  source.SetPlain(kParamLfo2Sync, 1);
  source.SetPlain(kParamLfo2SyncDiv, 5);
  source.SetPlain(CcMapParam(kParamLfo2SyncDiv), 33);
  const Bytes full = source.SaveState();
  const std::string json = source.P().BuildStateJson();
  EXPECT_NE(json.find("\"ccMap\":{\"patch.lfo2SyncDiv\":33}"), std::string::npos) << json;

  Host restored;
  ASSERT_EQ(restored.LoadState(full), static_cast<int>(full.size()));
  EXPECT_EQ(restored.P().GetParam(kParamLfo2SyncDiv)->Value(), 5.0);
  EXPECT_EQ(restored.P().CcMap().ccForTarget[kParamLfo2SyncDiv].load(), 33);

  // The same chunk with a JSON that lacks "params": defaults.
  Bytes noParams(full.begin(), full.end() - static_cast<long>(4 + json.size()));
  AppendText(noParams, "{\"v\":2}");
  Host other;
  ASSERT_EQ(other.LoadState(noParams), static_cast<int>(noParams.size()));
  EXPECT_EQ(other.P().GetParam(kParamLfo2SyncDiv)->Value(), other.P().GetParam(kParamLfo2SyncDiv)->GetDefault());
  EXPECT_EQ(other.P().GetParam(CcMapParam(kParamLfo2SyncDiv))->Value(), -1.0);

  // Malformed members are ignored one by one.
  Bytes odd(full.begin(), full.end() - static_cast<long>(4 + json.size()));
  AppendText(odd,
             "{\"params\":{\"patch.lfo2SyncDiv\":7.5,\"patch.lfo2Sync\":\"x\"},\"ccMap\":{\"patch.lfo2SyncDiv\":200},"
             "\"ccActions\":{\"patchPrev\":119,\"patchNext\":120}}");
  ASSERT_EQ(other.LoadState(odd), static_cast<int>(odd.size()));
  EXPECT_EQ(other.P().GetParam(kParamLfo2SyncDiv)->GetNormalized(), 1.0);
  EXPECT_EQ(other.P().GetParam(kParamLfo2Sync)->Value(), other.P().GetParam(kParamLfo2Sync)->GetDefault());
  EXPECT_EQ(other.P().GetParam(CcMapParam(kParamLfo2SyncDiv))->Value(), -1.0);
  EXPECT_EQ(other.P().CcMap().actionCc[0].load(), 119);
  EXPECT_EQ(other.P().CcMap().actionCc[1].load(), -1);
}

// Random mutations of a valid chunk: no crash, no sanitizer report, a sane position.
TEST(Corvel9State, MutationFuzz)
{
  Host source;
  RandomizeParams(source, 5);
  source.P().SetBankStateJson("{\"expandedTones\":false,\"x\":[1,2,3]}");
  source.P().openIn = "In";
  source.P().openOut = "Out";
  const Bytes full = source.SaveState();
  Host host;
  std::mt19937 rng(1234);
  for (int iteration = 0; iteration < 1500; ++iteration) {
    Bytes b = full;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 4) {
      case 0:
        b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
        break;
      case 1:
        b.resize(rng() % (b.size() + 1));
        break;
      case 2:
        if (b.size() >= 4)
          PutInt32(b, kValueBytes <= b.size() - 4 ? kValueBytes + rng() % (b.size() - 4 - kValueBytes + 1) : 0,
                   static_cast<std::int32_t>(rng()));
        break;
      default:
        b.push_back(static_cast<std::uint8_t>(rng()));
        break;
      }
      if (b.empty())
        break;
    }
    const Bytes before = host.SaveState();
    const int result = host.LoadState(b);
    ASSERT_TRUE(result == -1 || (result >= 0 && result <= static_cast<int>(b.size()))) << iteration;
    if (result == -1) {
      ASSERT_EQ(host.SaveState(), before) << iteration;
    }
    for (int i = 0; i < kNumParams; ++i)
      ASSERT_TRUE(std::isfinite(host.P().GetParam(i)->Value())) << iteration;
  }
}

} // namespace
} // namespace cv9::test
