// The clipboard on the X server's CLIPBOARD selection, checked against a second X client (xclip):
// what we write, another program reads; what another program writes, we read.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

#include "platform/gtk/GtkEditorPlatform.h"
#include "tests/platform/gtk/GtkTestSupport.h"

namespace cv9::platform {
namespace {

const std::string kText = "Effect chain 日本語 🎹 \"quoted\"\ttab\nsecond line";

// Runs xclip with args, writes input to it and collects its output while our main loop serves the
// selection. Nothing when it does not end in time.
std::optional<std::string> RunXclip(std::vector<std::string> args, const std::string& input, bool waitForExit = true,
                                    GPid* keep = nullptr)
{
  std::vector<char*> argv{const_cast<char*>("xclip")};
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  GPid pid = 0;
  gint in = -1, out = -1;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                nullptr, &pid, &in, &out, nullptr, &error)) {
    ADD_FAILURE() << "xclip: " << (error ? error->message : "?");
    if (error)
      g_error_free(error);
    return std::nullopt;
  }
  if (!input.empty()) {
    EXPECT_EQ(write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  }
  close(in);
  // Read while the main loop runs: xclip waits for our answer meanwhile.
  fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
  if (keep)
    *keep = pid;
  if (!waitForExit) {
    close(out);
    return std::string();
  }
  bool exited = false;
  g_child_watch_add(
      pid, [](GPid, gint, gpointer done) { *static_cast<bool*>(done) = true; }, &exited);
  std::string output;
  const bool ended = test::RunUntil([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(out, buffer, sizeof buffer)) > 0)
      output.append(buffer, static_cast<std::size_t>(n));
    return exited;
  });
  close(out);
  g_spawn_close_pid(pid);
  return ended ? std::optional(output) : std::nullopt;
}

class GtkClipboardTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(test::StartGtk()) << "needs a display"; }
  GtkClipboardText clipboard;
};

TEST_F(GtkClipboardTest, AnotherProgramReadsWhatWeWrite)
{
  ASSERT_TRUE(clipboard.WriteText(kText));
  EXPECT_EQ(RunXclip({"-selection", "clipboard", "-t", "UTF8_STRING", "-o"}, ""), kText);
  ASSERT_TRUE(clipboard.WriteText(""));
  EXPECT_EQ(RunXclip({"-selection", "clipboard", "-t", "UTF8_STRING", "-o"}, ""), "") << "an empty text";
}

TEST_F(GtkClipboardTest, WeReadWhatAnotherProgramWrites)
{
  GPid xclip = 0;
  ASSERT_TRUE(RunXclip({"-selection", "clipboard", "-i", "-quiet"}, kText, false, &xclip));
  std::string read;
  EXPECT_TRUE(test::RunUntil([&] { return (read = clipboard.ReadText()) == kText; })) << read;
  kill(xclip, SIGTERM);
  g_spawn_close_pid(xclip);
}

} // namespace
} // namespace cv9::platform
