// Whole files for the cv9-mks commands, with the reason on stderr when they fail.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/mks/ToolCommands.h"

namespace cv9::mks {

bool ReadToolFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cv9-mks: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "cv9-mks: cannot read %s\n", path.c_str());
    return false;
  }
  return true;
}

bool WriteToolFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cv9-mks: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

} // namespace cv9::mks
