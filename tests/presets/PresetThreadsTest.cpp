// Two threads listing and installing into one library at once, as two plug-in instances on
// different threads do: the process-wide cache, installer state and factory path set are shared.
// Run under ThreadSanitizer in CI.
#include "presets/FactoryPresets.h"
#include "presets/PresetLibrary.h"
#include "tests/presets/PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace cv9 {
namespace {
namespace fs = std::filesystem;

TEST(PresetThreads, TwoInstancesListAndInstallIntoOneLibrary)
{
  cv9::testing::PresetsSandbox sandbox;
  const fs::path root = sandbox.Library();
  std::vector<std::string> texts;
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) {
    paths.push_back("F" + std::to_string(i % 3) + "/p" + std::to_string(i) + ".cvp");
    texts.push_back(cv9::testing::FileText(cv9::testing::TaggedPatch({"t" + std::to_string(i)})));
  }
  std::vector<FactoryPreset> rows;
  for (std::size_t i = 0; i < paths.size(); ++i)
    rows.push_back({paths[i], texts[i]});
  const fs::path manifest = sandbox.SettingsFolder() / "factory-presets.json";

  std::vector<std::size_t> listed(2, 0);
  const auto instance = [&](int which) {
    for (int round = 0; round < 8; ++round) {
      FactoryPresets::Install(root, manifest, "1.0.23", rows, round % 2 == 1);
      const LibraryListing listing = PresetLibrary::BuildListing(root, "1.0.23");
      listed[which] = listing.patches.size();
    }
  };
  std::thread other(instance, 1);
  instance(0);
  other.join();

  EXPECT_EQ(listed[0], rows.size() + 1);
  EXPECT_EQ(listed[1], rows.size() + 1);
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(sandbox.ReadText(root / paths[i]), texts[i]);
}

} // namespace
} // namespace cv9
