// A helper program started by the plug-in and stopped by it: posix_spawn with a fixed argument
// vector (never a shell, never a PATH lookup), one end of a socket pair as descriptor 3, the
// environment inherited plus the given variables. The plug-in always reaps what it started, so no
// zombie is left in the host.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace iplug {

class ChildProcess {
public:
  // The descriptor number the child finds its end of the connection at.
  static constexpr int kChildFd = 3;

  ChildProcess() = default;
  // Stops a child still running (Stop with the default grace).
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts executable with argv = {executable, args...}; childEnd becomes the child's descriptor
  // kChildFd (the caller closes its copy afterwards). setEnv: NAME, value pairs replacing or adding
  // to the inherited environment. False, with the reason, when nothing was started.
  bool Start(const std::string& executable, const std::vector<std::string>& args, int childEnd,
             const std::vector<std::pair<std::string, std::string>>& setEnv, std::string& error);

  // True while the child runs; reaps it once it has ended. The child leads a process group of its
  // own, and what it started and left running (an editor's web processes) is ended with SIGKILL
  // before it is reaped: left alone, they may abort themselves once they find it gone.
  bool Running();
  // Waits up to graceMs for the child to end on its own, then SIGTERM, then after killGraceMs
  // SIGKILL; always reaps it (and ends its group, as Running does). Nothing when no child runs.
  void Stop(int graceMs = 1000, int killGraceMs = 500);
  pid_t Pid() const { return mPid; }
  // Takes over other's child (other is left without one); this one must have none.
  void Adopt(ChildProcess& other)
  {
    mPid = other.mPid;
    mStatus = other.mStatus;
    other.mPid = -1;
  }
  // How the child ended (waitpid status), once reaped; -1 before.
  int ExitStatus() const { return mStatus; }

private:
  bool WaitFor(int ms);

  pid_t mPid = -1;
  int mStatus = -1;
};

// The folder of the loaded module (shared library or program) that holds the given address, with
// a trailing '/'; "" when it cannot be found.
std::string ModuleFolderOf(const void* address);

} // namespace iplug
