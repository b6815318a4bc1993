// Per-test sandbox folder.
#include "tests/platform/SandboxFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace cv9::testing {
namespace fs = std::filesystem;

SandboxFolder::SandboxFolder()
{
  // mkdtemp replaces the six X's in place with unique characters, which is why the writable buffer
  // of the string is passed.
  std::string pattern = (fs::temp_directory_path() / "cv9-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot create a sandbox folder");
  // Stores the resolved path, so Path() and operator/ still give the real location when the
  // temporary folder is reached through a symbolic link.
  mPath = fs::canonical(pattern);
}

SandboxFolder::~SandboxFolder()
{
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind without a report.
  fs::remove_all(mPath, ec);
}

void SandboxFolder::WriteText(const fs::path& rel, const std::string& text) const
{
  const fs::path path = mPath / rel;
  // For a name with no folder part, the parent is the sandbox itself, which already exists.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void SandboxFolder::Age(const fs::path& rel, int seconds) const
{
  // Access and modification times are both set to now minus seconds, with zero nanoseconds.
  const struct timespec then = {::time(nullptr) - seconds, 0};
  const struct timespec times[2] = {then, then};
  // mPath is absolute, so AT_FDCWD does not make the result depend on the working directory.
  if (::utimensat(AT_FDCWD, (mPath / rel).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot date " + (mPath / rel).string());
}

std::string SandboxFolder::ReadText(const fs::path& rel) const
{
  std::ifstream in(mPath / rel, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace cv9::testing
