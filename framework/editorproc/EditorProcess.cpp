// Starting, stopping and reaping the editor process.
#include "framework/editorproc/EditorProcess.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace iplug {

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Start(const std::string& executable, const std::vector<std::string>& args, int childEnd,
                         const std::vector<std::pair<std::string, std::string>>& setEnv, std::string& error)
{
  if (mPid > 0) {
    error = "a child is already running";
    return false;
  }
  // Above the standard descriptors and kChildFd, so that the dup2 below always copies (and so
  // clears close-on-exec) instead of being a no-op on the same number.
  const int high = ::fcntl(childEnd, F_DUPFD_CLOEXEC, 10);
  if (high < 0) {
    error = std::string("dup: ") + std::strerror(errno);
    return false;
  }

  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : setEnv)
      replaced = replaced || entry.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced)
      env.push_back(entry);
  }
  for (const auto& [name, value] : setEnv)
    env.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argvText{executable};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, high, kChildFd);
  // The child starts with default signal handling and an empty mask, whatever the host set.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  // A group of its own, so that what it leaves behind can be ended with it.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, executable.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(high);
  if (rc != 0) {
    error = "posix_spawn " + executable + ": " + std::strerror(rc);
    return false;
  }
  mPid = pid;
  mStatus = -1;
  return true;
}

bool ChildProcess::Running()
{
  if (mPid <= 0)
    return false;
  // Looked at without reaping first: until it is reaped its group id cannot be anyone else's.
  siginfo_t info{};
  int seen;
  do
    seen = ::waitid(P_PID, static_cast<id_t>(mPid), &info, WEXITED | WNOHANG | WNOWAIT);
  while (seen < 0 && errno == EINTR);
  if (seen == 0 && info.si_pid == 0)
    return true;
  if (seen == 0)
    ::kill(-mPid, SIGKILL);
  int status = 0;
  pid_t r;
  do
    r = ::waitpid(mPid, &status, WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r == 0)
    return true;
  // Reaped now (or already gone: someone else reaped it, nothing more to wait for).
  mStatus = r == mPid ? status : -1;
  mPid = -1;
  return false;
}

bool ChildProcess::WaitFor(int ms)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (Running()) {
    if (std::chrono::steady_clock::now() >= end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void ChildProcess::Stop(int graceMs, int killGraceMs)
{
  if (mPid <= 0 || WaitFor(graceMs))
    return;
  ::kill(mPid, SIGTERM);
  if (WaitFor(killGraceMs))
    return;
  ::kill(-mPid, SIGKILL);
  int status = 0;
  while (::waitpid(mPid, &status, 0) < 0 && errno == EINTR) {}
  mStatus = status;
  mPid = -1;
}

std::string ModuleFolderOf(const void* address)
{
  Dl_info info{};
  if (!::dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
    return {};
  std::string path = info.dli_fname;
  // A program's own name comes as given on its command line; the link tells the real one.
  if (path.find('/') == std::string::npos) {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
      return {};
    path.assign(buffer, static_cast<std::size_t>(n));
  }
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace iplug
