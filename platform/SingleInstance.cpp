// The lock and the socket of the single-instance rule.
#include "platform/SingleInstance.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Environment.h"
#include "platform/Folders.h"

namespace cv9::platform {
namespace {

// The exact bytes a later instance sends and the first one expects; the terminating null is never
// sent or read, hence sizeof - 1 everywhere.
constexpr char kPresent[] = "present\n";
// How long the first instance waits for the words of a connection it accepted.
constexpr int kReadTimeoutMs = 200;

// Reads errno when called, so it has to follow the failing call directly.
std::string ErrnoText(const char* what, const std::filesystem::path& path)
{
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// sun_path must also hold the terminating null, so a path as long as sun_path is refused; callers
// then fail instead of using a truncated path.
bool MakeAddress(const std::filesystem::path& path, sockaddr_un& address)
{
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

} // namespace

SingleInstancePaths SingleInstancePathsFor(std::string_view bundleName)
{
  const std::string bundle(bundleName);
  // Under XDG_RUNTIME_DIR the bundle name alone is used. In the shared temporary folder the user
  // id is appended, so "Corvel-9" with uid 1000 gives Corvel-9-1000.lock and Corvel-9-1000.sock.
  if (const std::string runtime = GetEnv("XDG_RUNTIME_DIR"); !runtime.empty())
    return {std::filesystem::path(runtime) / (bundle + ".lock"), std::filesystem::path(runtime) / (bundle + ".sock")};
  const std::string stem = bundle + "-" + std::to_string(getuid());
  return {TempFilePath(stem + ".lock"), TempFilePath(stem + ".sock")};
}

SingleInstance::SingleInstance(std::string_view bundleName) : mPaths(SingleInstancePathsFor(bundleName))
{
  // O_NOFOLLOW refuses a symbolic link at the lock path, and a created file is readable and
  // writable by its owner only.
  mLockFd = open(mPaths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (mLockFd < 0) {
    mProblem = ErrnoText("cannot open", mPaths.lock);
    return;
  }
  // Non-blocking, so a lock held elsewhere fails at once with EWOULDBLOCK. Only that case marks
  // this instance as not first; any other error is recorded as a problem. The lock lasts while
  // mLockFd stays open.
  if (flock(mLockFd, LOCK_EX | LOCK_NB) == 0)
    return;
  if (errno == EWOULDBLOCK)
    mFirst = false;
  else
    mProblem = ErrnoText("cannot lock", mPaths.lock);
}

SingleInstance::~SingleInstance()
{
  // Only the instance that bound the socket in Listen removes its file, so a later instance never
  // deletes the first one's socket.
  if (mListenFd >= 0) {
    close(mListenFd);
    unlink(mPaths.socket.c_str());
  }
  if (mLockFd >= 0)
    close(mLockFd);
}

bool SingleInstance::NotifyFirst()
{
  sockaddr_un address;
  if (!MakeAddress(mPaths.socket, address))
    return false;
  // Non-blocking, so connect and send return at once instead of waiting on a busy first instance.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return false;
  const bool told = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                    send(fd, kPresent, sizeof kPresent - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kPresent - 1);
  close(fd);
  return told;
}

int SingleInstance::Listen()
{
  // A non-first instance gets mListenFd back without binding, and repeated calls return the same
  // descriptor.
  if (!mFirst || mListenFd >= 0)
    return mListenFd;
  sockaddr_un address;
  if (!MakeAddress(mPaths.socket, address)) {
    mProblem = "socket path too long: " + mPaths.socket.string();
    return -1;
  }
  // Only a socket of ours is stale: anything else at that path is left alone.
  struct stat st;
  if (lstat(mPaths.socket.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid()) {
      mProblem = "not replacing " + mPaths.socket.string() + ": not a socket of this user";
      return -1;
    }
    // A leftover socket of this user is removed so that bind can take the path again.
    unlink(mPaths.socket.c_str());
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    mProblem = ErrnoText("cannot create a socket for", mPaths.socket);
    return -1;
  }
  // umask 0077 around bind leaves the socket file to its owner only; the mask is process-wide, so
  // it is restored right after.
  const mode_t previous = umask(0077);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  umask(previous);
  if (!bound || listen(fd, 4) != 0) {
    mProblem = ErrnoText("cannot listen on", mPaths.socket);
    close(fd);
    return -1;
  }
  mListenFd = fd;
  return mListenFd;
}

bool SingleInstance::AcceptPresentRequest()
{
  if (mListenFd < 0)
    return false;
  // The listening socket is non-blocking, so with no pending connection this returns false at
  // once. The accepted socket is made without SOCK_NONBLOCK, so the poll below bounds the wait.
  const int fd = accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0)
    return false;
  ucred peer{};
  socklen_t size = sizeof peer;
  bool asked = false;
  // Only a peer running as the same user is read; any other is closed unread.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid()) {
    pollfd p{fd, POLLIN, 0};
    char buffer[sizeof kPresent] = {};
    if (poll(&p, 1, kReadTimeoutMs) == 1) {
      // A single recv of exactly eight bytes; a message split across two writes, or any other
      // text, counts as no request.
      const ssize_t n = recv(fd, buffer, sizeof kPresent - 1, 0);
      asked = n == static_cast<ssize_t>(sizeof kPresent - 1) && std::memcmp(buffer, kPresent, n) == 0;
    }
  }
  close(fd);
  return asked;
}

} // namespace cv9::platform
