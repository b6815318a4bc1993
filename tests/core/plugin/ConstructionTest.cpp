// Construction in each of the six builds (this file is compiled once per format and edition):
// configuration, constructor log lines, once-per-process set-up, the fresh CC map, the page
// loaded on each opening of the editor, and the standalone dump request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/crash/AppCrashHandler.h"
#include "params/ParamIndex.h"
#include "editor/page/PageLoader.h"
#include "midi/ports/MidiStackProbe.h"
#include "platform/Folders.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

using Host = PluginHost<Corvel9>;

struct EditionExpectation {
  const char* io;
  const char* name;
  const char* code;
  bool midi;
  iplug::EPlugType type;
  int width, height, minW, maxW, minH, maxH;
};

constexpr EditionExpectation kInstrument{"0-2", "Corvel-9", "Crv9", true,  iplug::kPlugTypeInstrument, 1180, 760,
                                         910,   100000,     650,    100000};
constexpr EditionExpectation kEffect{"2-2", "Corvel-9 FX", "C9fx", false, iplug::kPlugTypeEffect, 900, 200,
                                     900,   900,           200,    200};

const char* ExpectedApi()
{
  return kCorvel9API == iplug::kAPIAPP ? "APP" : kCorvel9API == iplug::kAPIVST3 ? "VST3" : "AAX";
}

TEST(Corvel9Construction, ConfigurationFollowsTheEdition)
{
  Host host(Host::Unprepared{});
  const EditionExpectation& e = kCorvel9FxEdition ? kEffect : kInstrument;
  const iplug::Config& c = host.P().GetConfig();
  EXPECT_EQ(c.nParams, 378);
  EXPECT_EQ(c.nPresets, 1);
  EXPECT_EQ(c.channelIOStr, e.io);
  EXPECT_EQ(c.pluginName, e.name);
  EXPECT_EQ(c.productName, e.name);
  EXPECT_EQ(c.mfrName, "Veltrane");
  EXPECT_EQ(c.vendorVersion, 0x00010017);
  EXPECT_EQ(host.P().GetPluginVersionStr(), "1.0.23");
  EXPECT_EQ(c.uniqueID, (int(e.code[0]) << 24) | (int(e.code[1]) << 16) | (int(e.code[2]) << 8) | int(e.code[3]));
  EXPECT_EQ(c.mfrID, iplug::MakeFourCC("Vltr"));
  EXPECT_EQ(c.plugDoesMidiIn, e.midi);
  EXPECT_EQ(c.plugDoesMidiOut, e.midi);
  EXPECT_FALSE(c.plugDoesMPE);
  EXPECT_EQ(c.plugType, e.type);
  EXPECT_TRUE(c.plugHasUI);
  EXPECT_TRUE(c.hostResize);
  EXPECT_EQ(c.latency, 0);
  EXPECT_EQ(host.P().GetEditorWidth(), e.width);
  EXPECT_EQ(host.P().GetEditorHeight(), e.height);
  EXPECT_EQ(host.P().GetMinWidth(), e.minW);
  EXPECT_EQ(host.P().GetMaxWidth(), e.maxW);
  EXPECT_EQ(host.P().GetMinHeight(), e.minH);
  EXPECT_EQ(host.P().GetMaxHeight(), e.maxH);
  EXPECT_EQ(host.P().GetAPI(), kCorvel9API);
  EXPECT_EQ(host.P().Build().fxEdition, kCorvel9FxEdition);
}

TEST(Corvel9Construction, LogsItselfAndSetsUpTheProcessOnce)
{
  // Another test of this program may have set the process up already.
  const bool installedBefore = AppCrashHandler::DumpPath()[0] != '\0';
  const bool probedBefore = midi::MidiStackProbesRun() > 0;
  Host first(Host::Unprepared{});
  {
    // A second instance in the same process (the log is the same file).
    iplug::test::HeadlessHost<Corvel9> second;
  }
  const std::vector<std::string> log = first.LogMessages();
  const std::string version =
      std::string("ctor: ") + (kCorvel9FxEdition ? "Corvel-9 FX" : "Corvel-9") + " v1.0.23 " + ExpectedApi();
  EXPECT_EQ(std::count(log.begin(), log.end(), "ctor: kNumParams=378, maxJSStringLength=262144"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), version), 2);
  const auto handlerLines = std::count_if(log.begin(), log.end(), [](const std::string& m) {
    return m.rfind("AppCrashHandler installed (v1.0.23, dump: ", 0) == 0;
  });
  EXPECT_EQ(handlerLines, kCorvel9API == iplug::kAPIAPP && !installedBefore ? 1 : 0);
  if (kCorvel9API == iplug::kAPIAPP) {
    EXPECT_NE(AppCrashHandler::DumpPath()[0], '\0');
  }
  // The two ctor lines in their order, before anything else the instance logs but its hardware
  // MIDI ports (created with the members, before the constructor's steps).
  std::vector<std::string> own;
  for (const std::string& m : log)
    if (m.rfind("=====", 0) != 0 && m.rfind("MidiPortIo", 0) != 0)
      own.push_back(m);
  ASSERT_GE(own.size(), 2u);
  EXPECT_EQ(own[0], "ctor: kNumParams=378, maxJSStringLength=262144");
  EXPECT_EQ(own[1], version);

  // The MIDI stack probe: once per process (none here when another test of this program ran it
  // first), never for the second instance.
  const auto count = [&](const char* start) {
    return std::count_if(log.begin(), log.end(), [&](const std::string& m) { return m.rfind(start, 0) == 0; });
  };
  const auto probes = count("MidiStack: RtMidi ");
  EXPECT_EQ(probes, probedBefore ? 0 : 1);
  EXPECT_EQ(midi::MidiStackProbesRun(), 1);
  for (const char* line : {"MidiStack: Linux ", "MidiStack: ALSA sequencer: ", "MidiStack: JACK server '",
                           "MidiStack: RtMidi 5.0.0, compiled APIs: alsa, jack", "MidiStack: hardware MIDI ports use "})
    EXPECT_EQ(count(line), probes) << line;
}

TEST(Corvel9Construction, OnlyTheInstrumentStartsWithTheDefaultMidiMap)
{
  Host host(Host::Unprepared{}, [](const iplug::test::TestSandbox& box) {
    const std::filesystem::path path = box.ConfigHome() / "Corvel-9" / "default-midi-map.cvm";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path)
        << R"({"kind":"midi-map","assignments":[{"paramIdx":29,"cc":74},{"action":"patchPrev","cc":9}]})";
  });
  const auto log = host.LogMessages();
  const bool applied = std::any_of(log.begin(), log.end(), [](const std::string& m) {
    return m.rfind("MidiMap: applied default map (2 assignments) from ", 0) == 0;
  });
  EXPECT_EQ(applied, !kCorvel9FxEdition);
  EXPECT_EQ(host.P().CcMap().ccForTarget[29].load(), kCorvel9FxEdition ? -1 : 74);
  EXPECT_EQ(host.P().CcMap().actionCc[0].load(), kCorvel9FxEdition ? -1 : 9);
}

TEST(Corvel9Construction, FreshInstanceHasNoControllersAndAQuietPage)
{
  Host host(Host::Unprepared{});
  for (int t = 0; t < kNumSoundParams; ++t) {
    EXPECT_EQ(host.P().CcMap().ccForTarget[t].load(), -1) << t;
    EXPECT_EQ(host.P().CcMap().lastCcValue[t].load(), -1) << t;
    EXPECT_EQ(host.P().GetParam(CcMapParam(t))->Value(), -1.0) << t;
  }
  EXPECT_EQ(host.P().CcMap().actionCc[0].load(), -1);
  EXPECT_EQ(host.P().CcMap().actionCc[1].load(), -1);
  EXPECT_EQ(host.P().GetMaxJSStringLength(), 262144);
  EXPECT_FALSE(host.P().GetEnableDevTools());
  // Silent until reset: the output gain's target is 0.
  EXPECT_EQ(host.P().OutputGainTarget(), 0.0);
}

TEST(Corvel9Construction, FirstBlocksAfterPrepareAreFinite)
{
  Host host;
  const auto& out = host.Process(256);
  for (const auto& channel : out)
    for (int i = 0; i < 256; ++i)
      ASSERT_TRUE(std::isfinite(channel[i]));
}

// The effect-only edition runs the output stage on its input; the instrument ignores its input.
TEST(Corvel9Construction, InputReachesTheOutputOnlyInTheEffectEdition)
{
  Host host(48000.0, 512);
  host.SetPlain(kParamMaster, 0.0);
  for (int slot = 0; slot < kNumFxSlots; ++slot)
    host.SetPlain(FxTypeParam(slot), 0);
  host.P().OnReset();
  std::vector<iplug::sample> left(512), right(512);
  const std::span<iplug::sample> inputs[] = {left, right};
  double err = 0.0, level = 0.0;
  for (int b = 0; b < 4; ++b) {
    for (int i = 0; i < 512; ++i) {
      left[i] = 0.5 * std::sin(2.0 * 3.141592653589793 * 1000.0 * (b * 512 + i) / 48000.0);
      right[i] = -left[i];
    }
    const auto& out = host.Process(512, {}, {}, {}, inputs);
    if (b < 2)
      continue; // start-up duck and DC blocker settle
    for (int i = 0; i < 512; ++i) {
      err = std::max(err, std::fabs(out[0][i] - left[i]) + std::fabs(out[1][i] - right[i]));
      level = std::max(level, std::fabs(out[0][i]));
    }
  }
  if (kCorvel9FxEdition) {
    // The 18 Hz blocker shifts a 1 kHz tone by about 1 percent of its level.
    EXPECT_LT(err, 0.03);
    EXPECT_GT(host.P().PeakL(), 0.4f);
  } else {
    EXPECT_EQ(level, 0.0);
  }
}

// Every opening of the editor puts the page in front of the new view, from its cached copy.
TEST(Corvel9Construction, EachEditorOpeningLoadsThePage)
{
  Host host(Host::Unprepared{});
  EXPECT_TRUE(host.View().Loads().empty());
  const PageResourceLookup page = FindIndexHtmlResource();
  const std::filesystem::path copy = platform::GetSettingsFolder() / "web" / CachedPageFileName(PageHash(page.bytes));
  for (int opening = 1; opening <= 2; ++opening) {
    host.OpenEditor();
    ASSERT_EQ(host.View().Loads().size(), static_cast<std::size_t>(opening));
    const iplug::test::FakeWebView::Load& load = host.View().Loads().back();
    EXPECT_TRUE(load.isFile);
    EXPECT_EQ(std::filesystem::path(load.text), copy);
    EXPECT_EQ(load.bundleID, host.P().GetBundleID());
    EXPECT_EQ(std::filesystem::file_size(copy), page.bytes.size());
    host.CloseEditor();
  }
}

#if defined(CV9_FORMAT_APP)
// Asking for a description makes the standalone program write it and leave before any setting
// is read.
TEST(Corvel9ConstructionDeathTest, DumpRequestWritesTheFileAndExits)
{
  // Forked without re-running the test body, so the child writes where this test looks.
  GTEST_FLAG_SET(death_test_style, "fast");
  iplug::test::TestSandbox sandbox;
  const std::filesystem::path curves = sandbox.Temp() / "curves.json";
  setenv("CV9_DUMP_CURVES_PATH", curves.c_str(), 1);
  EXPECT_EXIT(
      {
        iplug::test::HeadlessHost<Corvel9> host;
        std::_Exit(3); // not reached: the constructor exits
      },
      ::testing::ExitedWithCode(0), "");
  unsetenv("CV9_DUMP_CURVES_PATH");
  EXPECT_TRUE(std::filesystem::exists(curves));
  EXPECT_GT(std::filesystem::file_size(curves), 1000u);
}
#endif

} // namespace
} // namespace cv9::test
