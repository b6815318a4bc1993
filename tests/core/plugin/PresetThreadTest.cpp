// The audio thread renders notes while the UI thread loads patches and tones and restores a
// snapshot; a save waits for a locked library on its own thread while the page is answered: run
// under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "io/WriteLock.h"
#include "platform/fake/FakeEditorPlatform.h"
#include "presets/PatchDocument.h"
#include "tests/core/plugin/PresetTestSupport.h"
#include "tests/platform/StoppedLockHolder.h"

namespace cv9::test {
namespace {
namespace fs = std::filesystem;
using iplug::test::HostMidi;
using nlohmann::json;

TEST(PresetThreads, AudioRunsWhilePatchesAndTonesLoad)
{
  PresetHost<PresetCorvel9> host;
  for (int i = 0; i < 3; ++i)
    host.WritePatch("p" + std::to_string(i) + ".cvp",
                    BuildPatchDocument([i](int idx) { return std::fmod(0.17 * (idx + i), 1.0); }, "1.0.23"));
  host.Request(json{{"operation", "captureSnapshot"}});
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    const std::vector<HostMidi> notes{{0, 0x90, 60, 100}, {8, 0x90, 64, 90}};
    const std::vector<HostMidi> offs{{0, 0x80, 60, 0}, {8, 0x80, 64, 0}};
    bool finite = true;
    while (!stop.load()) {
      const auto& out = host.Process(64, blocks.load() % 3 ? notes : offs);
      finite = finite && std::isfinite(out[0][0]) && std::isfinite(out[1][63]);
      blocks.fetch_add(1);
    }
    EXPECT_TRUE(finite);
  });
  for (int round = 0; round < 12; ++round) {
    const std::string path = "p" + std::to_string(round % 3) + ".cvp";
    EXPECT_EQ(host.Reply({{"operation", "loadPatch"}, {"path", path}})["status"], "ok");
    EXPECT_EQ(host.Reply({{"operation", "loadTone"}, {"slot", "lower"}, {"path", path}})["status"], "ok");
    EXPECT_EQ(host.Reply({{"operation", "restoreSnapshot"}})["status"], "ok");
    host.Tick();
  }
  while (blocks.load() < 30)
    std::this_thread::yield();
  stop.store(true);
  audio.join();
}

// Another program holds the library folder's lock and is stopped (a debugger, a frozen host) while
// the page saves, as the page sends it. The holder is declared before the host, so it outlives the
// instance and any save still waiting.
class WaitingSaveTest : public ::testing::Test {
protected:
  WaitingSaveTest()
  {
    mHost->P().SetEditorPlatform({.dialogs = &mDialogs});
    fs::create_directories(mHost->Library());
  }
  ~WaitingSaveTest() override { SetLockWaitMs(-1); }

  void HoldLibrary(int waitMs)
  {
    SetLockWaitMs(waitMs);
    mHolder.emplace(mHost->Library());
    ASSERT_TRUE(mHolder->Stopped());
  }
  // What the page gets at once for one message.
  std::vector<PageMessage> Send(const json& request)
  {
    mHost->Page().Clear();
    EXPECT_TRUE(mHost->View().Msg(kMsgTagPresetAction, request.dump()));
    return mHost->Sent();
  }
  std::vector<PageMessage> SendSave(const std::string& name)
  {
    mDialogs.QueueAnswer(Lib(name));
    return Send({{"operation", "savePatch"}});
  }
  // Idle ticks until the page gets something, for at most `limitMs` of real time: the waiting save
  // runs on a real thread against the real lock.
  std::vector<PageMessage> TickUntilAnswered(int limitMs)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    mHost->Page().Clear();
    for (;;) {
      mHost->Tick();
      auto sent = mHost->Sent();
      if (!sent.empty() || std::chrono::steady_clock::now() >= end)
        return sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::string Lib(const std::string& rel) const { return (mHost->Library() / rel).string(); }
  static json Busy(const std::string& path)
  {
    return {{"operation", "savePatch"}, {"status", "error"}, {"message", "The library is busy: " + path}};
  }

  platform::fake::ScriptedFileDialogs mDialogs;
  std::optional<cv9::testing::StoppedLockHolder> mHolder;
  std::optional<PresetHost<PresetCorvel9>> mHost{std::in_place};
};

TEST_F(WaitingSaveTest, ThePageIsAnsweredWhileTheSaveWaitsThenTheBusyErrorComes)
{
  constexpr int kWaitMs = 300;
  HoldLibrary(kWaitMs);
  EXPECT_TRUE(SendSave("Held.cvp").empty()) << "the save waits for the lock, and the next messages are answered";

  const auto check = Send({{"operation", "checkFactoryPresets"}});
  ASSERT_EQ(check.size(), 1u);
  EXPECT_EQ(check[0].second["status"], "ok");
  const auto listing = Send({{"operation", "refreshLibrary"}});
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_EQ(listing[0].first, kMsgTagPresetLibrary);
  EXPECT_EQ(SendSave("Other.cvp"), (std::vector<PageMessage>{{kMsgTagPresetActionResult, Busy(Lib("Other.cvp"))}}))
      << "one waiting save at a time: a second is refused at once";

  // The bound plus scheduling on a loaded machine.
  EXPECT_EQ(TickUntilAnswered(kWaitMs + 3000),
            (std::vector<PageMessage>{{kMsgTagPresetActionResult, Busy(Lib("Held.cvp"))}}));
  EXPECT_FALSE(fs::exists(Lib("Held.cvp")));
  EXPECT_FALSE(fs::exists(Lib("Other.cvp")));
  EXPECT_EQ(mHost->P().CurrentPatchPath(), "");
  EXPECT_TRUE(TickUntilAnswered(0).empty()) << "answered once";

  mHolder.reset();
  const auto saved = SendSave("Held.cvp");
  ASSERT_EQ(saved.size(), 2u) << "the holder gone, the save goes through at once";
  EXPECT_EQ(saved[0].second["status"], "ok");
}

TEST_F(WaitingSaveTest, AHolderThatLetsGoWithinTheBoundLetsTheSaveLand)
{
  constexpr int kWaitMs = 5000;
  HoldLibrary(kWaitMs);
  const json sound = mHost->P().MakePatchDocument();
  EXPECT_TRUE(SendSave("Held").empty());
  mHolder.reset();

  const auto sent = TickUntilAnswered(kWaitMs);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(
      sent[0].second,
      (json{{"operation", "savePatch"}, {"status", "ok"}, {"fileRef", {{"name", "Held"}, {"path", "Held.cvp"}}}}));
  EXPECT_EQ(sent[1].first, kMsgTagPresetLibrary) << "the reply first, then the listing, as a save at once";
  EXPECT_EQ(mHost->P().CurrentPatchPath(), "Held.cvp");
  std::ifstream in(Lib("Held.cvp"));
  EXPECT_EQ(json::parse(in), sound);
}

TEST_F(WaitingSaveTest, AnInstanceClosedWhileTheSaveWaitsEndsWithinTheBound)
{
  constexpr int kWaitMs = 200;
  HoldLibrary(kWaitMs);
  EXPECT_TRUE(SendSave("Held.cvp").empty());
  const auto start = std::chrono::steady_clock::now();
  mHost.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kWaitMs + 3000));
}

} // namespace
} // namespace cv9::test
