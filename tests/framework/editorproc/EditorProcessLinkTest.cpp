// The plug-in's side of the editor process, against a stand-in editor at the other end of a
// socket pair (lines written before the plug-in reads them are what the process would send), and
// the child process's start, stop and reaping with real programs.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/editorproc/EditorProcessLink.h"
#include "framework/web/LineReader.h"
#include "tests/framework/web/LogCapture.h"

namespace iplug::test {
namespace {

using nlohmann::json;

// The page's side as the plug-in sees it: posts are recorded; the post "dialog" opens a file
// dialog through the link, as the plug-in's dialog operations do.
class RecordingClient final : public IWebView {
public:
  explicit RecordingClient(EditorProcessLink& link) : mLink(link) {}
  void OnWebViewReady() override { ready++; }
  void OnMessageFromWebView(const char* text) override
  {
    posts.emplace_back(text);
    if (posts.back() == "\"dialog\"") {
      std::string path;
      dialogResult = mLink.Dialogs().RunFileDialog(nullptr, 0, false, "/tmp", "", path);
      dialogPath = path;
      posts.emplace_back("dialog closed");
    }
  }
  using IWebView::OpenWebView;

  int ready = 0;
  std::vector<std::string> posts;
  bool dialogResult = false;
  std::string dialogPath;

private:
  EditorProcessLink& mLink;
};

// A launcher that starts a shell running `script` as the editor process.
EditorProcessLink::Launcher ShellEditor(std::string script)
{
  return [script](void*, ChildProcess& child, std::string& error) -> int {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
      return -1;
    const bool started = child.Start("/bin/sh", {"-c", script}, sv[1], {}, error);
    ::close(sv[1]);
    if (!started) {
      ::close(sv[0]);
      return -1;
    }
    return sv[0];
  };
}

// Opens the client's view through the link; the editor process's id, or -1.
pid_t OpenEditorProcess(EditorProcessLink& link, RecordingClient& client)
{
  client.SetWebViewFactory(link.Factory());
  int parent = 0;
  return client.OpenWebView(&parent, 0, 0, 100, 100, 1.f) ? link.EditorPid() : -1;
}

// Whether pid is a child of this process that has not been reaped.
bool ChildExists(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

// A link whose "process" is the test: editor() is the other end of the connection.
struct StandInEditor {
  StandInEditor()
      : link([this](void* parent, ChildProcess&, std::string& error) -> int {
          if (!parent) {
            error = "no parent";
            return -1;
          }
          int sv[2];
          if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            return -1;
          editorFd = sv[1];
          return sv[0];
        }),
        client(link)
  {
    client.SetWebViewFactory(link.Factory());
  }
  ~StandInEditor()
  {
    client.CloseWebView();
    if (editorFd >= 0)
      ::close(editorFd);
  }
  bool Open()
  {
    int parent = 0;
    return client.OpenWebView(&parent, 0, 0, 100, 100, 1.f) != nullptr;
  }
  void Say(const std::string& line) { ASSERT_TRUE(WriteLine(editorFd, line)); }
  // The lines the plug-in sent, parsed (without the devtools setting every opening sends).
  std::vector<json> Heard()
  {
    LineReader reader(editorFd);
    std::vector<std::string> lines;
    reader.ReadAvailable(lines);
    std::vector<json> out;
    for (const auto& l : lines)
      if (json line = json::parse(l); line["kind"] != "devtools")
        out.push_back(line);
    return out;
  }

  LogCapture log;
  int editorFd = -1;
  EditorProcessLink link;
  RecordingClient client;
};

TEST(EditorProcessLink, PageMessagesThatArriveDuringADialogAreHandledAfterItInOrder)
{
  StandInEditor e;
  ASSERT_TRUE(e.Open());
  ASSERT_GE(e.link.Descriptor(), 0);
  // What the editor process sends: the page opens a dialog and, while it is open, two more page
  // messages come before the answer (the request the plug-in sends is its first, id 1).
  e.Say(R"({"kind":"ready"})");
  e.Say(R"({"kind":"post","json":"\"dialog\""})");
  e.Say(R"({"kind":"post","json":"\"first\""})");
  e.Say(R"({"kind":"post","json":"\"second\""})");
  e.Say(R"({"kind":"answer","id":1,"ok":true,"text":"/home/u/a.cv9p"})");
  EXPECT_TRUE(e.link.Drain());
  EXPECT_EQ(e.client.ready, 1);
  EXPECT_TRUE(e.client.dialogResult);
  EXPECT_EQ(e.client.dialogPath, "/home/u/a.cv9p");
  EXPECT_EQ(e.client.posts, (std::vector<std::string>{"\"dialog\"", "dialog closed", "\"first\"", "\"second\""}));
  const auto heard = e.Heard();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0]["kind"], "file-dialog");
  EXPECT_EQ(heard[0]["id"], 1);
  EXPECT_EQ(heard[0]["folder"], "/tmp");
}

TEST(EditorProcessLink, LinesFromTheEditorProcessAreChecked)
{
  StandInEditor e;
  ASSERT_TRUE(e.Open());
  // Each is dropped with a log line; none reaches the page's handler.
  const std::vector<std::string> bad = {
      "not json",
      "[1,2]",
      R"({"kind":"post","json":5})",
      R"({"kind":"result","id":77,"json":"1"})",
      R"({"kind":"answer","id":9,"ok":true})",
      R"({"kind":"launch","argv":["sh"]})",
      std::string(100, '[') + std::string(100, ']'),
  };
  for (const auto& line : bad)
    e.Say(line);
  e.Say(R"({"kind":"post","json":"\"fine\""})");
  EXPECT_TRUE(e.link.Drain());
  EXPECT_EQ(e.client.posts, std::vector<std::string>{"\"fine\""});
  EXPECT_EQ(e.log.CountContaining("Editor process: dropped"), static_cast<int>(bad.size()));

  // A malformed answer fails the request instead of passing a wrong type on.
  e.Say(R"({"kind":"answer","id":1,"ok":"yes","text":"/x"})");
  std::string path = "unchanged";
  EXPECT_FALSE(e.link.Dialogs().PickFolderDialog(nullptr, "/tmp", "Pick", path));
  EXPECT_EQ(path, "unchanged");
}

// Bounded fuzz (fixed seed): mutated lines of every up kind never break the link, and the page's
// handler gets only texts.
TEST(EditorProcessLink, MutatedLinesNeverBreakIt)
{
  StandInEditor e;
  ASSERT_TRUE(e.Open());
  const std::string seeds[] = {
      R"({"kind":"ready"})",
      R"({"kind":"loaded"})",
      R"({"kind":"post","json":"{\"msg\":\"SPVFUI\",\"paramIdx\":3,\"value\":0.5}"})",
      R"({"kind":"result","id":1,"json":"42"})",
      R"({"kind":"answer","id":1,"ok":true,"text":"/tmp/a"})",
  };
  const char kAlphabet[] = "{}[]\":,.-+e0123456789kindpostanswer \\u\xFF";
  std::mt19937 rng(20261214);
  for (int iter = 0; iter < 3000; ++iter) {
    std::string text = seeds[rng() % std::size(seeds)];
    for (int edits = 1 + static_cast<int>(rng() % 4); edits > 0; --edits) {
      const std::size_t pos = rng() % (text.size() + 1);
      const char c = kAlphabet[rng() % (sizeof kAlphabet - 1)];
      if (rng() % 2 && pos < text.size())
        text[pos] = c;
      else
        text.insert(pos, 1, c);
    }
    e.Say(text);
    ASSERT_TRUE(e.link.Drain()) << text;
  }
  for (const std::string& post : e.client.posts)
    EXPECT_FALSE(post.empty());
}

TEST(EditorProcessLink, FacilitiesBecomeRequestsAndAnEndedProcessFailsThem)
{
  StandInEditor e;
  EXPECT_FALSE(e.link.Clipboard().WriteText("x")) << "no editor process open";
  ASSERT_TRUE(e.Open());
  EXPECT_TRUE(e.link.Clipboard().WriteText("Bass 1"));
  EXPECT_TRUE(e.link.Shell().OpenUri("https://example.org/manual"));
  cv9::platform::KeyForward key;
  key.vk = 0x41; // A
  key.ctrl = true;
  EXPECT_TRUE(e.link.Keys().DeliverKey(nullptr, key));
  e.Say(R"({"kind":"answer","id":1,"ok":true,"text":"from the clipboard"})");
  EXPECT_EQ(e.link.Clipboard().ReadText(), "from the clipboard");
  const auto heard = e.Heard();
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard[0], (json{{"kind", "clipboard-write"}, {"text", "Bass 1"}}));
  EXPECT_EQ(heard[1]["kind"], "open-uri");
  EXPECT_EQ(heard[2], (json{{"kind", "key"}, {"keysym", 0x61}, {"state", 4}, {"up", false}}));
  EXPECT_EQ(heard[3]["kind"], "clipboard-read");

  // The process goes away: the link says so once, and every request fails at once.
  ::close(e.editorFd);
  e.editorFd = -1;
  EXPECT_FALSE(e.link.Drain());
  EXPECT_EQ(e.log.CountContaining("the editor counts as closed"), 1);
  std::string path;
  EXPECT_FALSE(e.link.Dialogs().RunFileDialog(nullptr, 0, true, "/tmp", "a", path));
  EXPECT_EQ(e.link.Clipboard().ReadText(), "");
  EXPECT_FALSE(e.link.Clipboard().WriteText("y")) << "and no SIGPIPE either";
  EXPECT_FALSE(e.link.Drain());
}

// An editor process that stops reading (here one that never reads): the plug-in's calls return at
// once while what it sends waits in the link; once the process has taken nothing for the stall
// bound, the editor counts as lost (logged once) and later lines fail at once.
TEST(EditorProcessLink, AProcessThatStopsReadingNeverHoldsThePluginsThread)
{
  LogCapture log;
  constexpr int kStallMs = 1500;
  EditorProcessLink link(ShellEditor("exec sleep 30"), kStallMs);
  RecordingClient client(link);
  const pid_t pid = OpenEditorProcess(link, client);
  ASSERT_GT(pid, 0);

  using Clock = std::chrono::steady_clock;
  const auto elapsedMs = [](Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
  };
  // Far more than a socket's buffer holds.
  const std::string script(std::size_t{2} << 20, ' ');
  const auto start = Clock::now();
  client.EvaluateJavaScript(script);
  client.EvaluateJavaScript("after");
  EXPECT_TRUE(link.Drain()) << "busy is not lost";
  EXPECT_LT(elapsedMs(start), kStallMs) << "nothing waited for the process";

  // The ticks drain the link: the process counts as lost once the bound has passed.
  while (link.Drain() && elapsedMs(start) < 10 * kStallMs)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(link.Drain());
  EXPECT_GE(elapsedMs(start), kStallMs);
  EXPECT_EQ(log.CountContaining("stopped reading"), 1);
  const auto again = Clock::now();
  EXPECT_FALSE(link.Clipboard().WriteText("x"));
  EXPECT_EQ(link.Clipboard().ReadText(), "") << "no wait for an answer either";
  EXPECT_LT(elapsedMs(again), 100);
  EXPECT_EQ(log.CountContaining("stopped reading"), 1) << "logged once";

  client.CloseWebView();
  EXPECT_FALSE(link.IsOpen());
  EXPECT_FALSE(ChildExists(pid)) << "stopped and reaped";
}

// Whether pid is a zombie of this process (ended, not reaped); looks without reaping it.
bool IsZombie(pid_t pid)
{
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// An editor process whose connection ends before the process does (a killed process closes its
// descriptors just before it exits, and the host's run loop reacts to the end at once): the ticks
// that drain the link afterwards reap it, so no zombie waits for the host to close the view.
TEST(EditorProcessLink, AProcessThatEndsAfterItsConnectionIsReapedByTheTicks)
{
  LogCapture log;
  EditorProcessLink link(ShellEditor("exec 3>&-; exec sleep 30"));
  RecordingClient client(link);
  const pid_t pid = OpenEditorProcess(link, client);
  ASSERT_GT(pid, 0);
  // The end of the connection, seen while the process still runs.
  for (int i = 0; i < 250 && link.Drain(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(link.Drain());
  ASSERT_FALSE(IsZombie(pid));
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  for (int i = 0; i < 250 && !IsZombie(pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(IsZombie(pid));
  EXPECT_FALSE(link.Drain()); // the next tick
  EXPECT_FALSE(IsZombie(pid)) << "reaped";
  EXPECT_EQ(link.EditorPid(), -1);
  client.CloseWebView();
}

// A process that reads, slowly: everything it is sent arrives, whole and in order.
TEST(EditorProcessLink, LinesWaitingForABusyProcessArriveWholeAndInOrder)
{
  StandInEditor e;
  ASSERT_TRUE(e.Open());
  const std::string big(std::size_t{1} << 20, 'x');
  for (int i = 0; i < 4; ++i)
    e.client.EvaluateJavaScript(big + std::to_string(i));
  EXPECT_TRUE(e.link.Clipboard().WriteText("last"));
  std::vector<json> heard;
  LineReader reader(e.editorFd, std::size_t{4} << 20);
  for (int round = 0; round < 500 && (heard.empty() || heard.back()["kind"] != "clipboard-write"); ++round) {
    std::vector<std::string> lines;
    reader.WaitReadable(10);
    reader.ReadAvailable(lines);
    for (const auto& l : lines)
      if (json line = json::parse(l); line["kind"] != "devtools")
        heard.push_back(line);
    e.link.Drain();
  }
  ASSERT_EQ(heard.size(), 5u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(heard[static_cast<std::size_t>(i)]["text"], big + std::to_string(i));
  EXPECT_EQ(heard[4]["text"], "last");
}

TEST(EditorProcessLink, AProgramThatCannotStartLeavesNoView)
{
  LogCapture log;
  EditorProcessLink link(EditorProcessLink::SpawnX11Editor("/nonexistent/corvel9-editor"));
  RecordingClient client(link);
  client.SetWebViewFactory(link.Factory());
  EXPECT_EQ(client.OpenWebView(reinterpret_cast<void*>(std::uintptr_t{0x400001}), 0, 0, 10, 10, 1.f), nullptr);
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(log.CountContaining("Editor process failed to start"), 1);
  EXPECT_EQ(client.OpenWebView(nullptr, 0, 0, 10, 10, 1.f), nullptr) << "no window id";
}

TEST(ChildProcess, StopEndsAndReapsEvenAProgramThatIgnoresSigterm)
{
  struct Case {
    const char* script;
    bool needsKill;
  };
  // exec: the program itself is the child, so no orphan outlives the test holding its output open.
  for (const Case& c :
       {Case{"exit 0", false}, Case{"exec sleep 30", false}, Case{"trap '' TERM; exec sleep 30", true}}) {
    SCOPED_TRACE(c.script);
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", c.script}, sv[1], {{"CV9_CHILD_TEST", "1"}}, error)) << error;
    ::close(sv[1]);
    const pid_t pid = child.Pid();
    child.Stop(100, 300);
    EXPECT_FALSE(ChildExists(pid)) << "reaped, no zombie";
    EXPECT_EQ(child.Pid(), -1);
    if (c.needsKill) {
      EXPECT_TRUE(WIFSIGNALED(child.ExitStatus()) && WTERMSIG(child.ExitStatus()) == SIGKILL);
    }
    ::close(sv[0]);
  }
}

TEST(ChildProcess, TheChildGetsItsDescriptorAndTheEnvironment)
{
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start("/bin/sh", {"-c", "echo \"$GDK_BACKEND\" >&3"}, sv[1], {{"GDK_BACKEND", "x11"}}, error));
  ::close(sv[1]);
  LineReader reader(sv[0]);
  std::vector<std::string> lines;
  while (reader.WaitReadable(5000) && reader.ReadAvailable(lines) == LineReader::EStatus::kOpen && lines.empty()) {}
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "x11");
  child.Stop();
  ::close(sv[0]);
}

} // namespace
} // namespace iplug::test
