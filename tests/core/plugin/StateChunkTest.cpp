// The host state chunk: a full round trip, the default state JSON, every way a chunk can end
// early, crafted lengths and values, and a bounded mutation fuzz of the reader.
#include <gtest/gtest.h>

#include <cstring>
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

// A full chunk cut at each field boundary (and inside fields).
TEST(Corvel9State, TruncationTable)
{
  Host source;
  RandomizeParams(source, 11);
  source.P().SetBankStateJson("{\"expandedTones\":true}");
  source.P().openIn = "In A";
  source.P().openOut = "Out B";
  const Bytes full = source.SaveState();
  const std::string bank = "{\"expandedTones\":true}";
  const std::size_t afterBank = kValueBytes + 4 + bank.size();
  const std::size_t afterIn = afterBank + 4 + 4;
  const std::size_t afterOut = afterIn + 4 + 5;

  enum Ports { kUntouched, kCleared, kInOnly, kBoth };
  struct Case {
    std::size_t size;
    int result;
    bool bank;
    Ports ports;
    bool syncRestored;
  } cases[] = {
      // Values cut short: the earlier bank text stays, as does everything after the values.
      {0, -1, true, kUntouched, false},
      {kValueBytes - 1, -1, true, kUntouched, false},
      {kValueBytes, kValueBytes, false, kUntouched, false},
      {kValueBytes + 3, kValueBytes, false, kUntouched, false},
      {kValueBytes + 10, kValueBytes, false, kUntouched, false}, // the text runs past the end
      {afterBank, static_cast<int>(afterBank), true, kCleared, false},
      {afterBank + 2, static_cast<int>(afterBank), true, kCleared, false},
      {afterIn, -1, true, kInOnly, false},
      {afterOut, static_cast<int>(afterOut), true, kBoth, false},
      {afterOut + 6, static_cast<int>(afterOut), true, kBoth, false},
      {full.size(), static_cast<int>(full.size()), true, kBoth, true},
  };
  for (const Case& c : cases) {
    Host host;
    // Earlier restore state that the short chunks must leave alone.
    {
      Bytes seed(full.begin(), full.begin() + static_cast<long>(afterBank));
      AppendText(seed, "Old In");
      AppendText(seed, "Old Out");
      ASSERT_EQ(host.LoadState(seed), static_cast<int>(seed.size()));
    }
    const Bytes cut(full.begin(), full.begin() + static_cast<long>(c.size));
    EXPECT_EQ(host.LoadState(cut), c.result) << c.size;
    EXPECT_EQ(host.P().BankStateJson(), c.bank ? bank : "") << c.size;
    EXPECT_EQ(host.P().GetMinHeight(), c.bank ? 1000 : 650) << c.size;
    if (c.result == -1 && c.size < kValueBytes)
      continue; // nothing after the values is touched
    switch (c.ports) {
    case kUntouched:
      EXPECT_EQ(host.P().RestoreInName(), "Old In") << c.size;
      break;
    case kCleared:
      EXPECT_EQ(host.P().RestoreInName(), "") << c.size;
      EXPECT_FALSE(host.P().MidiPortRestorePending()) << c.size;
      break;
    case kInOnly:
      EXPECT_EQ(host.P().RestoreInName(), "In A") << c.size;
      EXPECT_EQ(host.P().RestoreOutName(), "") << c.size;
      EXPECT_TRUE(host.P().MidiPortRestorePending()) << c.size;
      break;
    case kBoth:
      EXPECT_EQ(host.P().RestoreInName(), "In A") << c.size;
      EXPECT_EQ(host.P().RestoreOutName(), "Out B") << c.size;
      EXPECT_TRUE(host.P().MidiPortRestorePending()) << c.size;
      break;
    }
    const int sync = kParamUpperLfoSyncDiv;
    EXPECT_EQ(host.P().GetParam(sync)->Value(),
              c.syncRestored ? source.P().GetParam(sync)->Value() : host.P().GetParam(sync)->GetDefault())
        << c.size;
    for (int i = 0; i < 181; ++i)
      ASSERT_EQ(host.P().GetParam(i)->Value(), source.P().GetParam(i)->Value()) << c.size << " param " << i;
  }
}

TEST(Corvel9State, ValuesCutShortKeepWhatWasReadAndResend)
{
  Host source;
  RandomizeParams(source, 3);
  const Bytes full = source.SaveState();
  Host host;
  host.OpenEditor();
  host.Tick();
  const Bytes cut(full.begin(), full.begin() + 8 * 100 + 5);
  EXPECT_EQ(host.LoadState(cut), -1);
  EXPECT_EQ(host.P().GetParam(99)->Value(), source.P().GetParam(99)->Value());
  EXPECT_EQ(host.P().GetParam(100)->Value(), host.P().GetParam(100)->GetDefault());
  host.Page().Clear();
  host.Tick();
  EXPECT_EQ(host.Page().OfKind("SPVFD").size(), 378u);
}

// A crafted length must never reach past the chunk: it ends the reading as if the field were missing.
TEST(Corvel9State, BadTextLengthsEndTheReading)
{
  Host source;
  source.P().SetBankStateJson("{\"expandedTones\":true}");
  source.P().openIn = "In";
  source.P().openOut = "Out";
  const Bytes full = source.SaveState();
  const std::size_t bankAt = kValueBytes;
  const std::size_t inAt = bankAt + 4 + 22;
  const std::size_t outAt = inAt + 4 + 2;
  const std::size_t jsonAt = outAt + 4 + 3;
  struct Case {
    std::size_t at;
    std::int32_t length;
    int result;
  } cases[] = {
      {bankAt, -1, kValueBytes},
      {bankAt, INT32_MIN, kValueBytes},
      {bankAt, INT32_MAX, kValueBytes},
      {inAt, -5, static_cast<int>(inAt)},
      {inAt, 1 << 30, static_cast<int>(inAt)},
      {outAt, INT32_MAX - 3, -1},
      {jsonAt, static_cast<std::int32_t>(full.size()), static_cast<int>(jsonAt)},
      {jsonAt, -1, static_cast<int>(jsonAt)},
  };
  for (const Case& c : cases) {
    Bytes crafted = full;
    PutInt32(crafted, c.at, c.length);
    Host host;
    EXPECT_EQ(host.LoadState(crafted), c.result) << c.at << " " << c.length;
    EXPECT_LE(host.LoadState(crafted), static_cast<int>(crafted.size()));
  }
}

TEST(Corvel9State, NonFiniteAndOutOfRangeValues)
{
  Host source;
  Bytes chunk = source.SaveState();
  const double values[] = {std::nan(""), INFINITY, -INFINITY, 1e300};
  const int params[] = {kParamMaster, kParamTune, kParamBalance, kParamSplitPoint};
  for (int k = 0; k < 4; ++k)
    std::memcpy(chunk.data() + 8 * params[k], &values[k], 8);
  Host host;
  host.SetPlain(kParamMaster, 3.0);
  ASSERT_EQ(host.LoadState(chunk), static_cast<int>(chunk.size()));
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(host.P().GetParam(params[k])->Value(), host.P().GetParam(params[k])->GetDefault()) << params[k];
  EXPECT_EQ(host.P().GetParam(kParamSplitPoint)->Value(), host.P().GetParam(kParamSplitPoint)->GetMax());
  EXPECT_TRUE(std::isfinite(host.P().OutputGainTarget()));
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
    const int result = host.LoadState(b);
    ASSERT_TRUE(result == -1 || (result >= 0 && result <= static_cast<int>(b.size()))) << iteration;
    for (int i = 0; i < kNumParams; ++i)
      ASSERT_TRUE(std::isfinite(host.P().GetParam(i)->Value())) << iteration;
  }
}

} // namespace
} // namespace cv9::test
