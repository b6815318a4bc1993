// Atomic file writers on POSIX calls: renameat2(RENAME_NOREPLACE) (or link and unlink where the
// file system refuses the flag) for a move that must not replace, rename(2) after fsync for one that
// replaces. std::filesystem::rename would replace silently, so it is not used here.
#include "io/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>

namespace cv9 {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxInstallNames = 20;
constexpr const char* kInstallPrefix = ".cv9-install-";

std::atomic<test::InstallNameSource> gNameSource{nullptr};

std::string NextInstallName()
{
  if (const test::InstallNameSource source = gNameSource.load())
    return source();
  static std::atomic<std::uint64_t> counter{0};
  const std::int64_t ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  return kInstallPrefix + std::to_string(ns) + "-" + std::to_string(counter.fetch_add(1));
}

std::error_code Errno(int value = errno) { return {value, std::generic_category()}; }

std::string PathText(const fs::path& path)
{
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Creates a fresh temporary folder in `folder`; EEXIST after every name was taken.
bool MakeInstallFolder(const fs::path& folder, fs::path& made, std::error_code& error)
{
  for (int attempt = 0; attempt < kMaxInstallNames; ++attempt) {
    const fs::path candidate = folder / NextInstallName();
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      made = candidate;
      return true;
    }
    if (errno != EEXIST) {
      error = Errno();
      return false;
    }
  }
  error = Errno(EEXIST);
  return false;
}

bool WriteAll(int fd, std::string_view text, std::error_code& error)
{
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      error = Errno();
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the content file. `mode` is applied when not negative (the permission bits of the file
// being replaced); `sync` flushes it to the disk before it is closed.
bool WriteContent(const fs::path& path, std::string_view text, int mode, bool sync, std::error_code& error)
{
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = Errno();
    return false;
  }
  bool ok = WriteAll(fd, text, error);
  if (ok && mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    error = Errno();
    ok = false;
  }
  if (ok && sync && ::fsync(fd) != 0) {
    error = Errno();
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = Errno(EIO);
    ok = false;
  }
  return ok;
}

bool MoveNoReplace(const fs::path& from, const fs::path& to, std::error_code& error)
{
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    error = Errno();
    return false;
  }
  // The file system does not know the flag: a hard link never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0) {
    error = Errno();
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

bool Move(const fs::path& from, const fs::path& to, bool replace, std::error_code& error)
{
  if (!replace)
    return MoveNoReplace(from, to, error);
  if (::rename(from.c_str(), to.c_str()) == 0)
    return true;
  error = Errno();
  return false;
}

bool CreateParentFolders(const fs::path& path, std::error_code& error)
{
  const fs::path parent = path.parent_path();
  if (parent.empty())
    return true;
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) {
    error = ec;
    return false;
  }
  return true;
}

std::string WriteFailedText(const fs::path& path, const std::error_code& ec)
{
  return "Failed to write file: " + PathText(path) + " (" + ec.message() + ")";
}

} // namespace

bool InstallFileAtomically(const fs::path& destination, std::string_view text, bool replace, std::error_code& error)
{
  try {
    int keepMode = -1;
    if (replace) {
      // rename(2) replaces a read-only file, which the user meant to protect; the mode bits decide,
      // so this holds for root too.
      struct stat st {};
      if (::stat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
          error = Errno(EACCES);
          return false;
        }
        keepMode = static_cast<int>(st.st_mode & 07777);
      }
    }
    fs::path folder = destination.parent_path();
    if (folder.empty())
      folder = ".";
    fs::path temporary;
    if (!MakeInstallFolder(folder, temporary, error))
      return false;
    const fs::path content = temporary / "content";
    const bool ok = WriteContent(content, text, keepMode, replace, error) && Move(content, destination, replace, error);
    std::error_code ignored;
    fs::remove_all(temporary, ignored);
    return ok;
  } catch (...) {
    // Only an allocation can throw here.
    error = std::make_error_code(std::errc::not_enough_memory);
    return false;
  }
}

bool WriteTextFileAtomically(const fs::path& path, std::string_view text, std::error_code& error)
{
  return InstallFileAtomically(path, text, /*replace=*/true, error);
}

bool WriteJsonFileAtomically(const fs::path& path, const nlohmann::json& json, std::error_code& error)
{
  try {
    return CreateParentFolders(path, error) && WriteTextFileAtomically(path, DumpJsonPretty(json), error);
  } catch (...) {
    error = std::make_error_code(std::errc::not_enough_memory);
    return false;
  }
}

bool WriteTextFileAtomically(const fs::path& path, std::string_view text, std::string& error)
{
  std::error_code ec;
  if (WriteTextFileAtomically(path, text, ec))
    return true;
  error = WriteFailedText(path, ec);
  return false;
}

bool WriteJsonFileAtomically(const fs::path& path, const nlohmann::json& json, std::string& error)
{
  std::error_code ec;
  if (!CreateParentFolders(path, ec)) {
    error = "Failed to create destination folder: " + PathText(path.parent_path());
    return false;
  }
  try {
    return WriteTextFileAtomically(path, DumpJsonPretty(json), error);
  } catch (...) {
    error = WriteFailedText(path, std::make_error_code(std::errc::not_enough_memory));
    return false;
  }
}

std::string DumpJsonPretty(const nlohmann::json& json)
{
  std::string text = json.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
  text += '\n';
  return text;
}

namespace test {
void SetInstallNameSource(InstallNameSource source) { gNameSource.store(source); }
} // namespace test

} // namespace cv9
