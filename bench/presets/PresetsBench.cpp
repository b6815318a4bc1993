// The library listing end to end: SendPresetLibrary (scan, cache lookups, entries, sort, factory
// check, message text, and the hand-over to the web view as a script) on a headless instance with
// the editor open, over 5000 patch files written by the product's writer with random values
// (fixed seed; about 8 KB each): 20 per folder in 10 top folders of 25 subfolders, every 7th
// tagged. "cold" empties the patch-information cache before each listing, "warm" lists with it
// filled. Cases: Presets/Listing/{cold,warm}/5000, counter ms (milliseconds per listing).
#include "core/plugin/Corvel9.h"
#include "io/AtomicFile.h"
#include "framework/testhost/FakeParent.h"
#include "framework/testhost/TestSandbox.h"
#include "framework/plugin/MakePlug.h"
#include "presets/PatchDocument.h"
#include "presets/PatchInfoCache.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {
namespace fs = std::filesystem;
using cv9::Corvel9;

constexpr int kTopFolders = 10;
constexpr int kSubFolders = 25;
constexpr int kPerFolder = 20;

// The editor's view without a page: it takes each script as a browser would be handed it.
class CountingWebView final : public iplug::IWebViewPlatform {
public:
  explicit CountingWebView(std::size_t& bytes) : mBytes(bytes) {}
  void* GetHandle() override { return this; }
  void SetEnableDevTools(bool) override {}
  void LoadFile(const std::string&, const std::string&) override {}
  void LoadHTML(const std::string&) override {}
  void EvaluateJavaScript(const std::string& script, Completion completion) override
  {
    mBytes += script.size();
    if (completion)
      completion(nullptr);
  }
  void SetBounds(float, float, float, float, float) override {}

private:
  std::size_t& mBytes;
};

// One instance and its library, made once per process.
class ListingRig {
public:
  static ListingRig& Instance()
  {
    static ListingRig rig;
    return rig;
  }

  void List() { mPlug->SendPresetLibrary(); }
  std::size_t ScriptBytes() const { return mScriptBytes; }

private:
  ListingRig()
  {
    WriteLibrary(mSandbox.Documents() / "Corvel-9");
    mPlug.reset(iplug::ConstructPlugLocked<Corvel9>(iplug::InstanceInfo{}));
    mPlug->SetWebViewFactory([this](iplug::IWebView&, void*, float, float, float, float, float) {
      return std::make_unique<CountingWebView>(mScriptBytes);
    });
    mPlug->OpenWindow(&mParent);
    mPlug->OnWebViewReady();
    mPlug->OnWebContentLoaded(); // the push lists the library once: the factory set is installed
  }

  // Written directly, without a flush to the disk per file.
  static void WriteLibrary(const fs::path& root)
  {
    std::mt19937 rng(5000);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    int n = 0;
    for (int top = 0; top < kTopFolders; ++top) {
      for (int sub = 0; sub < kSubFolders; ++sub) {
        char folder[32];
        std::snprintf(folder, sizeof folder, "Top %02d/Sub %02d", top, sub);
        fs::create_directories(root / folder);
        for (int i = 0; i < kPerFolder; ++i, ++n) {
          nlohmann::json document = cv9::BuildPatchDocument([&](int) { return uniform(rng); }, "1.0.23");
          if (n % 7 == 0)
            document["meta"] = {{"tags", {"Bench", "Tag " + std::to_string(n % 5)}}};
          char name[32];
          std::snprintf(name, sizeof name, "Patch %04d.cvp", n);
          std::ofstream(root / folder / name, std::ios::binary) << cv9::DumpJsonPretty(document);
        }
      }
    }
  }

  iplug::test::TestSandbox mSandbox;
  iplug::test::FakeParent mParent{1180, 760, 1.0};
  std::unique_ptr<Corvel9> mPlug;
  std::size_t mScriptBytes = 0;
};

void BM_Listing(benchmark::State& state, bool cold)
{
  ListingRig& rig = ListingRig::Instance();
  rig.List(); // the cache filled, whatever ran before
  double totalMs = 0.0;
  const std::size_t before = rig.ScriptBytes();
  for (auto _ : state) {
    if (cold)
      cv9::PatchInfoCache::Instance().ClearForTest();
    const auto start = std::chrono::steady_clock::now();
    rig.List();
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ms"] = benchmark::Counter(totalMs / static_cast<double>(state.iterations()));
  state.counters["script_kb"] = benchmark::Counter(static_cast<double>(rig.ScriptBytes() - before) / 1024.0 /
                                                   static_cast<double>(state.iterations()));
}

BENCHMARK_CAPTURE(BM_Listing, cold, true)
    ->Name("Presets/Listing/cold/5000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Listing, warm, false)
    ->Name("Presets/Listing/warm/5000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
