// Starting cv9-bridge with pipes, reading its lines with a time limit.
#include "tests/tools/bridge/BridgeProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace cv9::test {

namespace {

// Milliseconds on the steady clock, so deadlines do not move when the wall clock is set.
std::int64_t NowMs()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

BridgeProcess::BridgeProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& root)
{
  // With SIGPIPE ignored, writing to a bridge that has exited fails with an error instead of
  // ending the test program.
  std::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  // O_CLOEXEC keeps all four pipe ends out of the child except the copies dup2 makes on its
  // standard input and output, since dup2 clears the flag on the copy; standard error is
  // inherited.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  for (const char* sub : {"tmp", "home", "config", "state", "data", "documents"})
    std::filesystem::create_directories(root / sub);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    const std::string name = var.substr(0, var.find('='));
    // Drops HOME, TEMP, TMP, TMPDIR and every XDG_ variable; HOME, TEMP and four XDG folders are
    // added back under root, so the bridge's folders all lie in the sandbox.
    if (name != "HOME" && name != "TEMP" && name != "TMP" && name != "TMPDIR" && name.rfind("XDG_", 0) != 0)
      env.push_back(var);
  }
  const auto set = [&env](const std::string& name, const std::filesystem::path& p) {
    env.push_back(name + "=" + p.string());
  };
  set("HOME", root / "home");
  set("TEMP", root / "tmp");
  set("XDG_CONFIG_HOME", root / "config");
  set("XDG_STATE_HOME", root / "state");
  set("XDG_DATA_HOME", root / "data");
  set("XDG_DOCUMENTS_DIR", root / "documents");

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // envp points into env's strings and argv into program and args, so these must stay alive until
  // posix_spawn returns.
  for (std::string& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const int rc = posix_spawn(&mPid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0)
    throw std::runtime_error("cannot start " + program);
  mIn = in[1];
  mOut = out[0];
  mReader.emplace(mOut);
}

BridgeProcess::~BridgeProcess()
{
  // Closing the input first lets a bridge that ends on end of input exit by itself; one still
  // running after 5 s is killed and reaped.
  CloseInput();
  if (!mExit && Wait(5000) < 0 && mPid > 0) {
    ::kill(mPid, SIGKILL);
    ::waitpid(mPid, nullptr, 0);
  }
  if (mOut >= 0)
    ::close(mOut);
}

void BridgeProcess::SendRaw(const std::string& text)
{
  if (mIn >= 0)
    iplug::WriteLine(mIn, text);
}

void BridgeProcess::CloseInput()
{
  if (mIn >= 0)
    ::close(mIn);
  mIn = -1;
}

std::optional<nlohmann::json> BridgeProcess::WaitFor(const std::function<bool(const nlohmann::json&)>& pred,
                                                     int timeoutMs)
{
  const std::int64_t end = NowMs() + timeoutMs;
  for (;;) {
    // mScanned carries over between calls, so each line is offered to a predicate only once: lines
    // passed over by one wait are never seen by the next, though they stay in Lines().
    while (mScanned < mLines.size()) {
      const nlohmann::json& line = mLines[mScanned++];
      if (pred(line))
        return line;
    }
    const std::int64_t left = end - NowMs();
    if (left <= 0)
      return std::nullopt;
    mReader->WaitReadable(static_cast<int>(left));
    std::vector<std::string> texts;
    const auto status = mReader->ReadAvailable(texts);
    for (const std::string& t : texts)
      mLines.push_back(nlohmann::json::parse(t, nullptr, false));
    // Nothing read from a reader that is no longer open means the bridge's output has ended, so
    // waiting longer cannot help.
    if (texts.empty() && status != iplug::LineReader::EStatus::kOpen)
      return std::nullopt;
  }
}

std::optional<nlohmann::json> BridgeProcess::WaitForKind(const std::string& kind, int timeoutMs)
{
  return WaitFor([&kind](const nlohmann::json& l) { return l.is_object() && l.value("kind", "") == kind; }, timeoutMs);
}

int BridgeProcess::Wait(int timeoutMs)
{
  if (mExit)
    return *mExit;
  const std::int64_t end = NowMs() + timeoutMs;
  // Polls every 2 ms with WNOHANG; an exit by signal is recorded as -1, the same value a timeout
  // returns.
  while (NowMs() < end) {
    int status = 0;
    const pid_t r = ::waitpid(mPid, &status, WNOHANG);
    if (r == mPid) {
      mExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return *mExit;
    }
    // Keep its output flowing, so a bridge with much to say is not stuck on a full pipe.
    std::vector<std::string> texts;
    mReader->ReadAvailable(texts);
    for (const std::string& t : texts)
      mLines.push_back(nlohmann::json::parse(t, nullptr, false));
    ::usleep(2000);
  }
  return -1;
}

} // namespace cv9::test
