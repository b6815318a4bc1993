// Two threads listing and installing into one library at once, as two plug-in instances on
// different threads do: the process-wide cache, installer state and factory path set are shared.
// Tag merges racing saves of the same file. Run under ThreadSanitizer in CI.
#include "presets/FactoryPresets.h"
#include "presets/PatchDocument.h"
#include "presets/PatchFiles.h"
#include "presets/PatchTags.h"
#include "presets/PresetLibrary.h"
#include "tests/presets/PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <barrier>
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

// The factory tag merge and setTags read a file and write it back; a save of the same file may land
// at any moment in between (the lock is shared by threads as by processes). Whatever the order,
// the saved sound stays and the tags arrive: no write-back of what was read before a save.
TEST(PresetThreads, TagWriteBacksNeverUndoASave)
{
  cv9::testing::PresetsSandbox sandbox;
  const fs::path rel = "lib/Bass/Deep.cvp";
  const fs::path file = sandbox / rel;
  const std::string factoryText = cv9::testing::FileText(cv9::testing::TaggedPatch({"Bass"}));
  const FactoryPreset row{"Bass/Deep.cvp", factoryText};
  const nlohmann::json oldSound = cv9::testing::PatchWithParams({{"patch.tune", 0.0}});
  const nlohmann::json newSound = cv9::testing::PatchWithParams({{"patch.tune", 0.5}});
  // Without coordination about half the tries lose the sound or the tags; each try costs two
  // flushed writes.
  constexpr int kTries = 60;

  std::barrier step(2);
  std::thread merger([&] {
    for (int i = 0; i < kTries; ++i) {
      step.arrive_and_wait();
      std::string error;
      if (i % 2 == 0)
        FactoryPresets::AddTagsToExisting(file, row);
      else
        WritePatchFileTags(file, TagList{"Bass"}, error);
      step.arrive_and_wait();
    }
  });
  int lostSounds = 0;
  int lostTags = 0;
  for (int i = 0; i < kTries; ++i) {
    sandbox.WriteText(rel, cv9::testing::FileText(oldSound));
    step.arrive_and_wait();
    std::string error;
    EXPECT_TRUE(SavePatchDocument(file, newSound, error)) << error;
    step.arrive_and_wait();
    const nlohmann::json now = nlohmann::json::parse(sandbox.ReadText(rel), nullptr, false);
    lostSounds += ObjectMember(ObjectMember(now, "patch"), "params").value("patch.tune", -1.0) != 0.5;
    lostTags += ParsePatchInfo(now).tags != TagList{"Bass"};
  }
  merger.join();
  EXPECT_EQ(lostSounds, 0) << "of " << kTries;
  EXPECT_EQ(lostTags, 0) << "of " << kTries;
}

} // namespace
} // namespace cv9
