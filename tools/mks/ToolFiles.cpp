// Whole files for the cv9-mks commands, with the reason on stderr when they fail. Input files are
// SysEx or MIDI dump files (kSysExFileCap); outputs are replaced through a temporary file, so a
// failed write (a full disk) leaves any earlier file whole.
#include <cstdio>
#include <string_view>

#include "io/AtomicFile.h"
#include "io/WholeFile.h"
#include "tools/mks/ToolCommands.h"

namespace cv9::mks {

bool ReadToolFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
  std::string error;
  if (ReadFileBytes(path, bytes, error, kSysExFileCap))
    return true;
  std::fprintf(stderr, "cv9-mks: %s\n", error.c_str());
  return false;
}

bool WriteToolFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (WriteTextFileAtomically(path, text, error))
    return true;
  std::fprintf(stderr, "cv9-mks: cannot write %s: %s\n", path.c_str(), error.c_str());
  return false;
}

} // namespace cv9::mks
