// The page loader's file operations on the real disk.
#include "editor/page/PageFileSystem.h"

#include "io/WholeFile.h"

#include <system_error>

namespace cv9 {
namespace {

// Each operation goes to the disk and reports failure by return value, not by exception.
class DiskFileSystem final : public PageFileSystem {
public:
  bool Exists(const std::filesystem::path& path) override
  {
    // The error_code overload returns false instead of throwing when the path cannot be checked.
    std::error_code ec;
    return std::filesystem::exists(path, ec);
  }

  std::optional<std::uintmax_t> FileSize(const std::filesystem::path& path) override
  {
    std::error_code ec;
    // On failure file_size returns static_cast<uintmax_t>(-1); the ec test keeps that out.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
      return std::nullopt;
    return size;
  }

  bool ReadBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error) override
  {
    return ReadFileBytes(path, bytes, error);
  }

  bool WriteBytes(const std::filesystem::path& path, const void* data, std::size_t size, std::string& error) override
  {
    return WriteFileBytes(path, data, size, error);
  }
};

} // namespace

PageFileSystem& DiskPageFileSystem()
{
  // One instance, built on the first call and shared by every caller.
  static DiskFileSystem fs;
  return fs;
}

} // namespace cv9
