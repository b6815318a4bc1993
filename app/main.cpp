// The program of one edition: "Corvel9" (instrument) or "Corvel9FX" (effect-only). It notes
// SIGTERM, SIGINT and SIGHUP before anything else, then loads the library beside it that holds the
// program (see StandaloneMain.h) and runs it; a signal noted meanwhile ends the program with 0.
// Only the C library is used here, so that the executable itself loads nothing else first.
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/StandaloneMain.h"

namespace {

volatile std::sig_atomic_t gQuitSignal = 0;

void NoteQuitSignal(int) { gQuitSignal = 1; }

// The library in the executable's own folder, wherever it was started from; false when the path
// does not fit.
bool LibraryPath(char* path, std::size_t size)
{
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  char* slash = std::strrchr(self, '/');
  if (slash)
    *slash = '\0';
  const int written = std::snprintf(path, size, "%s/%s", slash ? self : ".", CV9_PROGRAM_LIBRARY);
  return written > 0 && static_cast<std::size_t>(written) < size;
}

} // namespace

int main(int argc, char** argv)
{
  struct sigaction action {};
  action.sa_handler = &NoteQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (const int signal : signals)
    sigaction(signal, &action, nullptr);

  char path[4096];
  if (!LibraryPath(path, sizeof path)) {
    std::fprintf(stderr, "Corvel-9: set-up failed: the program's folder name is too long\n");
    return 1;
  }
  void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "Corvel-9: set-up failed: %s\n", ::dlerror());
    return 1;
  }
  const auto run = reinterpret_cast<cv9::StandaloneEntry>(::dlsym(library, cv9::kStandaloneEntryName));
  if (!run) {
    std::fprintf(stderr, "Corvel-9: set-up failed: %s has no entry %s\n", path, cv9::kStandaloneEntryName);
    return 1;
  }
  return run(argc, argv, &gQuitSignal);
}
