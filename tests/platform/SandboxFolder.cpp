// Per-test sandbox folder.
#include "tests/platform/SandboxFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace cv9::testing {
namespace fs = std::filesystem;

SandboxFolder::SandboxFolder()
{
  std::string pattern = (fs::temp_directory_path() / "cv9-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot create a sandbox folder");
  mPath = fs::canonical(pattern);
}

SandboxFolder::~SandboxFolder()
{
  std::error_code ec;
  fs::remove_all(mPath, ec);
}

void SandboxFolder::WriteText(const fs::path& rel, const std::string& text) const
{
  const fs::path path = mPath / rel;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string SandboxFolder::ReadText(const fs::path& rel) const
{
  std::ifstream in(mPath / rel, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace cv9::testing
