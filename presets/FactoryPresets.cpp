// The factory installer on POSIX calls: flock on the manifest's lock file between processes, a
// mutex between the instances of this process, and no-replace installs for every new file.
#include "presets/FactoryPresets.h"

#include "io/AtomicFile.h"
#include "io/BoundedJson.h"
#include "io/Logger.h"
#include "io/WholeFile.h"
#include "io/WriteLock.h"
#include "platform/Folders.h"
#include "presets/PatchPaths.h"
#include "presets/PatchTags.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <unordered_map>

namespace cv9 {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::error_code Errno(int value = errno) { return {value, std::generic_category()}; }

std::mutex& gFactoryPresetsMutex()
{
  static std::mutex mutex;
  return mutex;
}

// Library folder key -> version, the folders handled in this process. Guarded by the mutex above.
std::map<std::string, std::string>& gFactoryPresetsSyncedRoots()
{
  static std::map<std::string, std::string> roots;
  return roots;
}

// The lock file, held exclusively for the life of the object. flock locks the whole file and is
// released only by closing this descriptor, so no other descriptor of the file can drop it.
// Another process installing holds it for the whole installation: waited for (within the bound),
// so that process's set is found installed instead of reported missing.
class ManifestLock {
public:
  explicit ManifestLock(const fs::path& lockPath)
  {
    mFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (mFd < 0) {
      mError = Errno();
      return;
    }
    LockWithinBound(mFd, mError);
  }
  ~ManifestLock()
  {
    if (mFd >= 0)
      ::close(mFd);
  }
  ManifestLock(const ManifestLock&) = delete;
  ManifestLock& operator=(const ManifestLock&) = delete;

  const std::error_code& Error() const { return mError; }

private:
  int mFd = -1;
  std::error_code mError;
};

// Reads the manifest: a missing file gives null (no document); an unreadable one an error.
bool ReadManifest(const fs::path& path, json& manifest, std::error_code& error)
{
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT)
      return true;
    error = Errno();
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = MakeWriteError(WriteError::kNotRegularFile);
    return false;
  }
  std::string text;
  if (!ReadTextFile(path, text, kSettingsFileCap)) {
    error = Errno(EIO);
    return false;
  }
  ParseJsonBounded(text, manifest);
  return true;
}

bool IsValidManifest(const json& manifest)
{
  if (!manifest.is_object())
    return false;
  const auto schema = manifest.find("schemaVersion");
  const auto roots = manifest.find("roots");
  return schema != manifest.end() && schema->is_number() &&
         schema->get<double>() == FactoryPresets::kManifestSchemaVersion && roots != manifest.end() &&
         roots->is_object();
}

// The row's folder part ("" at the top) and file name.
std::pair<std::string_view, std::string_view> SplitRow(std::string_view relativePath)
{
  const std::size_t slash = relativePath.rfind('/');
  if (slash == std::string_view::npos)
    return {{}, relativePath};
  return {relativePath.substr(0, slash), relativePath.substr(slash + 1)};
}

// Resolves the folders of the rows, each once per call.
class FolderCache {
public:
  FolderCache(const fs::path& base, bool create) : mBase(base), mCreate(create) {}

  // The resolved folder of a row, or empty with the error and the joined folder set.
  fs::path Resolve(std::string_view folderPart, fs::path& joined, std::error_code& error)
  {
    const std::string key(folderPart);
    if (const auto it = mResolved.find(key); it != mResolved.end())
      return it->second;
    joined = folderPart.empty() ? mBase : mBase / fs::path(key);
    fs::path resolved = ResolveFolderPath(joined, mCreate, error);
    if (!resolved.empty()) {
      // Installing sweeps each folder it writes into once for what killed writers left there.
      if (mCreate && !folderPart.empty())
        RemoveStaleInstallFolders(resolved);
      mResolved.emplace(key, resolved);
    }
    return resolved;
  }

private:
  fs::path mBase;
  bool mCreate;
  std::unordered_map<std::string, fs::path> mResolved;
};

void InstallRows(const fs::path& folder, std::span<const FactoryPreset> rows, FactoryInstallResult& result)
{
  RemoveStaleInstallFolders(folder);
  FolderCache folders(folder, /*create=*/true);
  for (const FactoryPreset& row : rows) {
    if (!IsLibraryRelativePath(row.relativePath) || SplitRow(row.relativePath).second.empty()) {
      result.RecordError(row.relativePath, Errno(EINVAL));
      continue;
    }
    const auto [folderPart, fileName] = SplitRow(row.relativePath);
    fs::path joined;
    std::error_code ec;
    const fs::path rowFolder = folders.Resolve(folderPart, joined, ec);
    if (rowFolder.empty()) {
      result.RecordError(joined, ec);
      continue;
    }
    const fs::path destination = rowFolder / fs::path(std::string(fileName));
    struct stat st {};
    if (::lstat(destination.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        result.RecordError(destination, Errno());
        continue;
      }
      if (InstallFileAtomically(destination, row.text, /*replace=*/false, ec))
        ++result.copied;
      else if (ec == std::errc::file_exists)
        ++result.kept;
      else
        result.RecordError(destination, ec);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      result.RecordError(destination, Errno(EISDIR));
      continue;
    }
    ++result.kept;
    if (S_ISREG(st.st_mode)) {
      const int tagged = FactoryPresets::AddTagsToExisting(destination, row);
      result.tagged += tagged > 0;
      result.tagFailed += tagged < 0;
    }
  }
}

} // namespace

void FactoryInstallResult::RecordError(const fs::path& path, const std::error_code& error)
{
  RecordError(std::string_view(PathText(path)), error);
}

void FactoryInstallResult::RecordError(std::string_view path, const std::error_code& error)
{
  ++failed;
  if (firstError.empty())
    firstError = std::string(path) + ": " + error.message();
}

fs::path ResolveFolderPath(const fs::path& folder, bool createMissing, std::error_code& error)
{
  fs::path prefix;
  for (const fs::path& element : folder) {
    prefix /= element;
    struct stat st {};
    if (::lstat(prefix.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        error = Errno();
        return {};
      }
      if (!createMissing) {
        error = Errno(ENOENT);
        return {};
      }
      // Another process may create it at the same moment: that is as good.
      if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
        error = Errno();
        return {};
      }
    }
    if (::stat(prefix.c_str(), &st) != 0) {
      error = Errno();
      return {};
    }
    if (!S_ISDIR(st.st_mode)) {
      error = Errno(ENOTDIR);
      return {};
    }
  }
  fs::path canonical = fs::canonical(folder.empty() ? fs::path(".") : folder, error);
  return error ? fs::path() : canonical;
}

namespace FactoryPresets {

FactoryInstallResult Install(const fs::path& libraryFolder, const fs::path& manifestPath, std::string_view version,
                             std::span<const FactoryPreset> rows, bool force)
{
  std::lock_guard<std::mutex> lock(gFactoryPresetsMutex());
  FactoryInstallResult result;
  try {
    std::error_code resolveError;
    const fs::path folder = ResolveFolderPath(libraryFolder, /*createMissing=*/true, resolveError);
    const std::string key = PathText(folder.empty() ? libraryFolder : folder);
    auto& synced = gFactoryPresetsSyncedRoots();
    if (!force && synced.count(key))
      return result;
    synced[key] = std::string(version);

    result.attempted = true;
    if (folder.empty()) {
      result.RecordError(libraryFolder, resolveError);
      return result;
    }
    std::error_code ec;
    fs::create_directories(manifestPath.parent_path(), ec);
    if (ec) {
      result.RecordError(manifestPath, ec);
      return result;
    }
    fs::path lockPath = manifestPath;
    lockPath += ".lock";
    const ManifestLock manifestLock(lockPath);
    if (manifestLock.Error()) {
      result.RecordError(manifestPath, manifestLock.Error());
      return result;
    }
    // What a killed settings or map write left beside the manifest.
    RemoveStaleInstallFolders(manifestPath.parent_path());
    json manifest;
    if (!ReadManifest(manifestPath, manifest, ec)) {
      result.RecordError(manifestPath, ec);
      return result;
    }
    if (!IsValidManifest(manifest))
      manifest = {{"roots", json::object()}, {"schemaVersion", kManifestSchemaVersion}};
    json& roots = manifest["roots"];
    if (!force) {
      const auto it = roots.find(key);
      if (it != roots.end() && it->is_string() && it->get_ref<const std::string&>() == version) {
        result.attempted = false;
        return result;
      }
    }
    // An installation that stops part-way leaves the folder unmarked.
    if (roots.erase(key) > 0 && !WriteJsonFileAtomically(manifestPath, manifest, ec)) {
      result.RecordError(manifestPath, ec);
      return result;
    }
    InstallRows(folder, rows, result);
    if (result.failed == 0) {
      roots[key] = std::string(version);
      if (!WriteJsonFileAtomically(manifestPath, manifest, ec))
        result.RecordError(manifestPath, ec);
    }
  } catch (...) {
    // Only an allocation can throw here.
    result.RecordError(libraryFolder, std::make_error_code(std::errc::not_enough_memory));
  }
  return result;
}

FactoryInstallResult Sync(const fs::path& libraryFolder, bool force, std::string_view version,
                          std::span<const FactoryPreset> rows)
{
  const fs::path manifest = platform::GetSettingsFolder() / std::string(kManifestName);
  const FactoryInstallResult result = Install(libraryFolder, manifest, version, rows, force);
  if (result.attempted)
    Logger::Instance().Log("FactoryPresets: copied=%zu kept=%zu failed=%zu tagged=%zu tagFailed=%zu root=%s error=%s",
                           result.copied, result.kept, result.failed, result.tagged, result.tagFailed,
                           PathText(libraryFolder).c_str(), result.firstError.c_str());
  return result;
}

bool AnyMissing(const fs::path& libraryFolder, std::span<const FactoryPreset> rows)
{
  FolderCache folders(libraryFolder, /*create=*/false);
  for (const FactoryPreset& row : rows) {
    const auto [folderPart, fileName] = SplitRow(row.relativePath);
    fs::path joined;
    std::error_code ec;
    const fs::path folder = folders.Resolve(folderPart, joined, ec);
    if (folder.empty())
      return true;
    struct stat st {};
    if (::stat((folder / fs::path(std::string(fileName))).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return true;
  }
  return false;
}

const std::unordered_set<std::string>& PathSet()
{
  static const std::unordered_set<std::string> paths = [] {
    std::unordered_set<std::string> set;
    for (const FactoryPreset& row : kFactoryPresets)
      set.emplace(row.relativePath);
    return set;
  }();
  return paths;
}

int AddTagsToExisting(const fs::path& file, const FactoryPreset& row)
{
  if (!IsFactoryPatchPath(row.relativePath) || row.text.find("\"meta\"") == std::string_view::npos)
    return 0;
  json factory;
  json existing;
  std::string text;
  // A save of this file elsewhere waits until the tags are written back, and one made before the
  // lock is what the tags are added to.
  const FileWriteLock lock(file);
  if (lock.Busy())
    return -1;
  if (!ParseJsonBounded(row.text, factory) || !ReadTextFile(file, text, kPatchDocumentCap) ||
      !ParseJsonBounded(text, existing))
    return 0;
  if (!CopyTagsIfMissing(existing, factory))
    return 0;
  std::error_code ec;
  return WriteTextFileAtomically(file, DumpJsonPretty(existing), ec) ? 1 : -1;
}

namespace test {
void ForgetSyncedRoots()
{
  std::lock_guard<std::mutex> lock(gFactoryPresetsMutex());
  gFactoryPresetsSyncedRoots().clear();
}
} // namespace test

} // namespace FactoryPresets
} // namespace cv9
