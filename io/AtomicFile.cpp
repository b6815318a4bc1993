// Atomic file writers on POSIX calls: renameat2(RENAME_NOREPLACE) (or link and unlink where the
// file system refuses the flag) for a move that must not replace, rename(2) after fsync for one that
// replaces. std::filesystem::rename would replace silently, so it is not used here.
#include "io/AtomicFile.h"

#include "io/Logger.h"
#include "io/WriteLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace cv9 {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxInstallNames = 20;
constexpr const char* kInstallPrefix = ".cv9-install-";
constexpr const char* kContentName = "content";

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

// A descriptor of a temporary folder that holds its flock: while it is open, no sweep removes the
// folder. -1 when the folder cannot be opened or locked (it is then protected by its age alone).
int LockInstallFolder(const fs::path& folder)
{
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The marker goes in first, so that a folder of that name is only ever taken for ours when it
// holds the marker: a user's folder with the same name is never swept.
bool MarkInstallFolder(const fs::path& folder, int folderFd, std::error_code& error)
{
  const int fd = folderFd >= 0
                     ? ::openat(folderFd, kInstallMarkerName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                     : ::open((folder / kInstallMarkerName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = Errno();
    return false;
  }
  ::close(fd);
  return true;
}

// Creates a fresh temporary folder in `folder`, locks and marks it; EEXIST after every name was
// taken.
bool MakeInstallFolder(const fs::path& folder, fs::path& made, int& lockFd, std::error_code& error)
{
  for (int attempt = 0; attempt < kMaxInstallNames; ++attempt) {
    const fs::path candidate = folder / NextInstallName();
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      lockFd = LockInstallFolder(candidate);
      if (!MarkInstallFolder(candidate, lockFd, error)) {
        if (lockFd >= 0)
          ::close(lockFd);
        ::rmdir(candidate.c_str());
        return false;
      }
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

// rename(2) replaces whatever has the name: a pipe or a device (even /dev/null through a link)
// would become a regular file. A folder is left to rename, which refuses it (EISDIR).
bool RefuseNonRegular(const fs::path& target, std::error_code& error)
{
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    error = MakeWriteError(WriteError::kNotRegularFile);
    return true;
  }
  return false;
}

bool Move(const fs::path& from, const fs::path& to, bool replace, std::error_code& error)
{
  if (!replace)
    return MoveNoReplace(from, to, error);
  // A move that does not replace loses nothing; one that does waits for a read-modify-write of
  // the folder's files in progress elsewhere.
  const FileWriteLock lock(to);
  if (lock.Busy()) {
    error = MakeWriteError(WriteError::kLibraryBusy);
    return false;
  }
  // Checked again under the lock: the node may have been swapped since the first check.
  if (RefuseNonRegular(to, error))
    return false;
  if (::rename(from.c_str(), to.c_str()) == 0)
    return true;
  error = Errno();
  return false;
}

// The folder's last change lies more than kStaleInstallAgeSeconds in the past.
bool IsOldEnough(const struct stat& st)
{
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t age = static_cast<std::int64_t>(now.tv_sec) - static_cast<std::int64_t>(st.st_mtim.tv_sec);
  return age > kStaleInstallAgeSeconds;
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

// Logs a folder named like our temporary folders that the sweep leaves, once per process.
void LogLeftOnce(const fs::path& path)
{
  static std::mutex mutex;
  static std::set<std::string> logged;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!logged.insert(PathText(path)).second)
      return;
  }
  Logger::Instance().Log("AtomicFile: left %s: it holds more than a writer's temporary files", PathText(path).c_str());
}

// What the temporary folder open at `fd` holds. True when it is empty or holds our marker and at
// most the content file: only then may the sweep remove it.
bool HoldsOnlyOurFiles(int fd)
{
  const int listFd = ::dup(fd);
  if (listFd < 0)
    return false;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return false;
  }
  bool marked = false;
  bool content = false;
  bool other = false;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
      continue;
    struct stat st {};
    const bool regular = ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    if (regular && std::strcmp(name, kInstallMarkerName) == 0)
      marked = true;
    else if (regular && std::strcmp(name, kContentName) == 0)
      content = true;
    else
      other = true;
  }
  ::closedir(dir);
  return !other && (marked || !content);
}

// Sweeps the folder a writer wrote into, at most once per kStaleInstallAgeSeconds per folder: a
// bulk write of many files into one folder reads it once, not once per file.
void SweepWrittenFolder(const fs::path& folder)
{
  static std::mutex mutex;
  static std::map<std::string, std::int64_t> sweptAt;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (sweptAt.size() > 256)
      sweptAt.clear();
    const auto [it, added] = sweptAt.emplace(PathText(folder), now);
    if (!added && now - it->second < kStaleInstallAgeSeconds)
      return;
    it->second = now;
  }
  RemoveStaleInstallFolders(folder);
}

} // namespace

bool InstallFileAtomically(const fs::path& destination, std::string_view text, bool replace, std::error_code& error)
{
  try {
    int keepMode = -1;
    fs::path target = destination;
    if (replace) {
      if (!ResolveWriteTarget(destination, target, error) || RefuseNonRegular(target, error))
        return false;
      // rename(2) replaces a read-only file, which the user meant to protect; the mode bits decide,
      // so this holds for root too.
      struct stat st {};
      if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
          error = Errno(EACCES);
          return false;
        }
        keepMode = static_cast<int>(st.st_mode & 07777);
      }
    }
    fs::path folder = target.parent_path();
    if (folder.empty())
      folder = ".";
    fs::path temporary;
    int lockFd = -1;
    if (!MakeInstallFolder(folder, temporary, lockFd, error))
      return false;
    const fs::path content = temporary / kContentName;
    const bool ok = WriteContent(content, text, keepMode, replace, error) && Move(content, target, replace, error);
    std::error_code ignored;
    fs::remove_all(temporary, ignored);
    if (lockFd >= 0)
      ::close(lockFd);
    SweepWrittenFolder(folder);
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
  error = WriteErrorText(path, ec);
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
    error = WriteErrorText(path, std::make_error_code(std::errc::not_enough_memory));
    return false;
  }
}

std::string DumpJsonPretty(const nlohmann::json& json)
{
  std::string text = json.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
  text += '\n';
  return text;
}

bool IsInstallFolderName(std::string_view name)
{
  const std::string_view prefix = kInstallPrefix;
  if (!name.starts_with(prefix))
    return false;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  const auto digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dash != std::string_view::npos && digits(name.substr(0, dash)) && digits(name.substr(dash + 1));
}

bool RemoveStaleInstallFolder(const fs::path& path)
{
  try {
    if (!IsInstallFolderName(PathText(path.filename())))
      return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !IsOldEnough(st))
      return false;
    const int lockFd = LockInstallFolder(path);
    if (lockFd < 0)
      return false; // a writer still holds it (or it cannot be opened: not ours to judge)
    bool removed = false;
    // Only what our writer puts there is removed, by name inside the folder that was checked.
    if (HoldsOnlyOurFiles(lockFd)) {
      ::unlinkat(lockFd, kContentName, 0);
      ::unlinkat(lockFd, kInstallMarkerName, 0);
      removed = ::rmdir(path.c_str()) == 0; // fails when anything came in meanwhile
    }
    ::close(lockFd);
    if (!removed)
      LogLeftOnce(path);
    return removed;
  } catch (...) {
    return false;
  }
}

void RemoveStaleInstallFolders(const fs::path& folder)
{
  DIR* dir = ::opendir(folder.c_str());
  if (!dir)
    return;
  std::vector<std::string> names;
  try {
    while (const dirent* entry = ::readdir(dir))
      if (IsInstallFolderName(entry->d_name))
        names.emplace_back(entry->d_name);
    for (const std::string& name : names)
      RemoveStaleInstallFolder(folder / name);
  } catch (...) {
    // Only an allocation can throw: the sweep is best effort.
  }
  ::closedir(dir);
}

namespace test {
void SetInstallNameSource(InstallNameSource source) { gNameSource.store(source); }
} // namespace test

} // namespace cv9
