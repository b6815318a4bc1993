// The file operations the page loader needs, behind an interface so tests can stand in for the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cv9 {

class PageFileSystem {
public:
  virtual ~PageFileSystem() = default;
  virtual bool Exists(const std::filesystem::path& path) = 0;
  // The file's size, or nothing when it cannot be had.
  virtual std::optional<std::uintmax_t> FileSize(const std::filesystem::path& path) = 0;
  virtual bool ReadBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& error) = 0;
  // Creates the missing parent folders, then replaces the file.
  virtual bool WriteBytes(const std::filesystem::path& path, const void* data, std::size_t size,
                          std::string& error) = 0;
};

// The real disk, through the whole-file functions.
PageFileSystem& DiskPageFileSystem();

} // namespace cv9
