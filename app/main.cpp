// The executable of one edition: "Corvel9" (instrument) or "Corvel9FX" (effect-only). It holds
// SIGTERM, SIGINT and SIGHUP back before anything else and starts the program beside it
// ("Corvel9-program", "Corvel9FX-program") with the same arguments; the program takes them once
// its handlers are in place (see StandaloneMain.h). Only the C library is used here, so that
// nothing else loads first.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// The program in the executable's own folder, wherever it was started from; false when the path
// does not fit.
bool ProgramPath(char* path, std::size_t size)
{
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  char* slash = std::strrchr(self, '/');
  if (slash)
    *slash = '\0';
  const int written = std::snprintf(path, size, "%s/%s", slash ? self : ".", CV9_PROGRAM);
  return written > 0 && static_cast<std::size_t>(written) < size;
}

} // namespace

int main(int, char** argv)
{
  // Blocked signals stay blocked, and pending, across the start of the program.
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGTERM);
  sigaddset(&quit, SIGINT);
  sigaddset(&quit, SIGHUP);
  sigprocmask(SIG_BLOCK, &quit, nullptr);

  char path[4096];
  if (!ProgramPath(path, sizeof path)) {
    std::fprintf(stderr, "Corvel-9: set-up failed: the program's folder name is too long\n");
    return 1;
  }
  ::execv(path, argv);
  std::fprintf(stderr, "Corvel-9: set-up failed: %s could not be started: %s\n", path, std::strerror(errno));
  return 1;
}
