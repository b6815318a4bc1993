// One running copy of a standalone program per user and bundle name. The first start holds an
// exclusive flock on "<bundle>.lock" (the kernel drops it when the process ends, also on a crash)
// and listens on the UNIX socket "<bundle>.sock" beside it; a second start finds the lock taken,
// asks the first to present its window through the socket and ends. The files live in
// $XDG_RUNTIME_DIR, else in the temporary folder with the user id in their names
// ("<bundle>-<uid>.lock"), since that folder is shared by every user.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cv9::platform {

struct SingleInstancePaths {
  std::filesystem::path lock;
  std::filesystem::path socket;
};

SingleInstancePaths SingleInstancePathsFor(std::string_view bundleName);

class SingleInstance {
public:
  // Takes the lock when it is free. A lock file that cannot be opened at all leaves this start
  // the first one (a program that cannot guard itself still runs), with Problem() saying why.
  explicit SingleInstance(std::string_view bundleName);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool IsFirst() const { return mFirst; }
  const SingleInstancePaths& Paths() const { return mPaths; }
  // Why the lock or the socket could not be used; empty when all went well.
  const std::string& Problem() const { return mProblem; }

  // Second start: asks the first one to present its window. False when it could not be reached
  // (it may still be starting).
  bool NotifyFirst();

  // First start: listens on the socket, replacing a stale one of ours. Returns the descriptor to
  // watch for readability, -1 when listening is not possible (see Problem).
  int Listen();
  // First start, when the descriptor is readable: takes one connection and answers whether it
  // came from this user and asked for the window ("present\n").
  bool AcceptPresentRequest();

private:
  SingleInstancePaths mPaths;
  int mLockFd = -1;
  int mListenFd = -1;
  bool mFirst = true;
  std::string mProblem;
};

} // namespace cv9::platform
