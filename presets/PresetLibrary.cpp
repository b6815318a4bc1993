// The library scan and the listing.
#include "presets/PresetLibrary.h"

#include "io/AtomicFile.h"
#include "io/Logger.h"
#include "io/WholeFile.h"
#include "platform/Folders.h"
#include "presets/FactoryPresets.h"
#include "presets/PatchDocument.h"
#include "presets/PatchPaths.h"
#include "presets/Utf8Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_set>

namespace cv9 {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The stamp is the size and the modification time in nanoseconds; 2 s plus 5 ns gives
// 2'000'000'005, so a rewrite within the same second still changes it.
FileStamp StampOf(const struct stat& st)
{
  return {static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Logs why a file was skipped, once per line in this process: listings repeat.
void LogSkippedOnce(const std::string& line)
{
  // Process-wide state shared by every caller, guarded by the mutex; the set grows with each
  // distinct line and is never cleared.
  static std::mutex mutex;
  static std::unordered_set<std::string> logged;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The lock covers only the insert, so the logger is never called while it is held.
    if (!logged.insert(line).second)
      return;
  }
  Logger::Instance().Log("PresetLibrary: %s", line.c_str());
}

void LogSkippedName(const std::string& relativePath)
{
  // The escaped form writes bad bytes as \xNN, so the log line names the entry without carrying
  // its raw bytes.
  LogSkippedOnce("skipped a name that is not UTF-8: " + EscapeInvalidUtf8(relativePath));
}

// A folder waiting in the breadth-first queue: the full path to open it, and the '/'-joined path
// below the root that its entries' paths extend.
struct QueuedFolder {
  fs::path path;
  std::string relativePath;
};

// One folder's entries: sub-folders queued, patch files recorded. Each entry costs one status
// query, links followed, which gives its type, its identity and the stamp the cache compares.
void ScanOneFolder(const QueuedFolder& folder, VisitedFolders& visited, std::deque<QueuedFolder>& queue,
                   std::vector<PresetFileRecord>& records)
{
  // A folder that cannot be opened (no permission, removed since it was queued) is skipped without
  // a log line.
  DIR* dir = ::opendir(folder.path.c_str());
  if (!dir)
    return;
  // The status queries below resolve names against this open descriptor rather than the full path.
  const int dirFd = ::dirfd(dir);
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, reset here, tells the two
    // apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry)
      break; // the end, or an error that ends this folder
    const char* name = entry->d_name;
    // These are skipped before the status query; the visited set would reject them anyway, but
    // only after a query each.
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
      continue;
    // A writer's temporary folder holds no patch; one a killed writer left is removed here.
    if (IsInstallFolderName(name)) {
      RemoveStaleInstallFolder(folder.path / name);
      continue;
    }
    struct stat st {};
    // Flags 0 follow links; a dangling link, or an entry removed since it was read, fails here and
    // is skipped.
    if (::fstatat(dirFd, name, &st, 0) != 0)
      continue;
    const bool isFolder = S_ISDIR(st.st_mode);
    // Other kinds and other file names are dropped before the UTF-8 check, so only names that
    // would have been listed are logged.
    if (!isFolder && !(S_ISREG(st.st_mode) && IsPatchFileName(name)))
      continue;
    std::string relative = JoinRelativePath(folder.relativePath, name);
    if (!IsValidUtf8(name)) {
      LogSkippedName(relative);
      continue;
    }
    if (isFolder) {
      // Two links to one folder give the same device and inode, so it is queued once and a link
      // back to an ancestor cannot loop.
      if (PresetLibrary::MarkFolderVisited(visited, {st.st_dev, st.st_ino}))
        queue.push_back({folder.path / name, std::move(relative)});
    } else {
      // Files are not checked against the visited set, so one file reached through two folder
      // paths gives two records.
      records.push_back({folder.path / name, std::move(relative), StampOf(st)});
    }
  }
  ::closedir(dir);
}

// std::string comparison is byte-wise, so "Bass/x" sorts before "bass/x".
bool PathLess(const LibraryEntry& a, const LibraryEntry& b) { return a.path < b.path; }

// The factory files the scan listed are there (regular files, links followed, as the check asks);
// only the others take a status query of their own.
bool AnyFactoryFileMissing(const fs::path& root, const std::vector<LibraryEntry>& entries)
{
  // The views point into the entries' path strings and stay valid only while entries is unchanged.
  std::unordered_set<std::string_view> listed;
  for (const LibraryEntry& entry : entries)
    if (entry.isFactory)
      listed.insert(entry.path);
  std::vector<FactoryPreset> unlisted;
  // With 10 rows of which 8 were listed as factory, only the 2 others reach AnyMissing.
  for (const FactoryPreset& row : kFactoryPresets)
    if (!listed.contains(row.relativePath))
      unlisted.push_back(row);
  return FactoryPresets::AnyMissing(root, unlisted);
}

} // namespace

json MakeInitEntry() { return {{"isBuiltin", true}, {"name", "Init"}, {"path", kInitPatchPath}}; }

LibraryEntry MakeInitLibraryEntry()
{
  LibraryEntry init;
  init.name = "Init";
  init.path = std::string(kInitPatchPath);
  init.isBuiltin = true;
  return init;
}

json MakeSavedFileRef(const fs::path& file, const fs::path& root)
{
  // The display name comes from the full path, whether or not the file is below the root.
  json ref = {{"name", PatchDisplayName(PathText(file))}};
  fs::path relative;
  if (RelativeToLibraryRoot(file, root, relative)) {
    ref["path"] = PathText(relative);
  } else {
    ref["path"] = PathText(file);
    ref["isExternal"] = true;
  }
  return ref;
}

namespace PresetLibrary {

fs::path RootFolder()
{
  const fs::path root = platform::LibraryFolder();
  std::error_code ignored;
  // This overload does not throw; on failure the root is still returned, and BuildListing's open
  // check reports the error.
  fs::create_directories(root, ignored);
  return root;
}

bool MarkFolderVisited(VisitedFolders& visited, const FolderId& folder) { return visited.insert(folder).second; }

std::vector<PresetFileRecord> ScanFolder(const fs::path& root)
{
  std::vector<PresetFileRecord> records;
  VisitedFolders visited;
  struct stat st {};
  // The root is marked first, so a link inside it pointing back to the root is not queued again.
  if (::stat(root.c_str(), &st) == 0)
    MarkFolderVisited(visited, {st.st_dev, st.st_ino});
  std::deque<QueuedFolder> queue{{root, {}}};
  int taken = 0;
  // The root counts as one of the kMaxFolders; folders still queued at the limit are dropped
  // without a log line and their files are not listed.
  while (!queue.empty() && taken < kMaxFolders) {
    // Moved out before pop_front destroys the element.
    const QueuedFolder folder = std::move(queue.front());
    queue.pop_front();
    ++taken;
    ScanOneFolder(folder, visited, queue, records);
  }
  return records;
}

std::vector<LibraryEntry> BuildEntries(const fs::path& root)
{
  const std::vector<PresetFileRecord> records = ScanFolder(root);
  const auto& factoryPaths = FactoryPresets::PathSet();
  PatchInfoCache& cache = PatchInfoCache::Instance();
  std::vector<LibraryEntry> entries;
  entries.reserve(records.size());
  for (const PresetFileRecord& record : records) {
    // The size comes from the scan's status query, so an oversized file is never opened, and it is
    // left out of the listing entirely.
    if (record.stamp.size > kPatchDocumentCap) {
      LogSkippedOnce("skipped, File too large: " + EscapeInvalidUtf8(PathText(record.fullPath)));
      continue;
    }
    LibraryEntry entry;
    entry.name = PatchDisplayName(record.relativePath);
    entry.path = record.relativePath;
    entry.info = cache.Lookup(record.fullPath, record.stamp);
    // Membership is by relative path only, so a user's own file at a factory path counts as
    // factory.
    entry.isFactory = factoryPaths.count(record.relativePath) > 0;
    entries.push_back(std::move(entry));
  }
  // Sorting happens after filtering; the breadth-first order of the scan is not kept.
  std::sort(entries.begin(), entries.end(), PathLess);
  return entries;
}

json BuildPatchList(const fs::path& root)
{
  LibraryListing listing;
  listing.patches = BuildEntries(root);
  // Built through LibraryMessageJson so the array matches the listing message's "patches"; it has
  // no Init entry.
  return LibraryMessageJson(listing)["patches"];
}

LibraryListing BuildListing(const fs::path& root, std::string_view version)
{
  LibraryListing listing;
  listing.presetRoot = PathText(root);
  if (DIR* dir = ::opendir(root.c_str())) {
    ::closedir(dir);
    listing.factorySyncError = FactoryPresets::Sync(root, /*force=*/false, version).firstError;
  } else {
    // errno is read at once, before the logger or the message text can change it.
    const int error = errno;
    listing.accessErrorDetail = std::error_code(error, std::generic_category()).message();
    Logger::Instance().Log("PresetLibrary access error: %s (%d) root=%s", listing.accessErrorDetail->c_str(), error,
                           listing.presetRoot.c_str());
  }
  // The entries are built whether or not the root opened.
  listing.patches = BuildEntries(root);
  // Checked before Init is appended, which is not a factory entry.
  listing.factoryPresetsMissing = AnyFactoryFileMissing(root, listing.patches);
  // Appended after BuildEntries has sorted, so Init stays last.
  listing.patches.push_back(MakeInitLibraryEntry());
  return listing;
}

} // namespace PresetLibrary

std::vector<NavEntry> NavEntriesOf(const LibraryListing& listing)
{
  std::vector<NavEntry> entries;
  // The reserve also counts entries that the empty-path test may leave out.
  entries.reserve(listing.patches.size());
  for (const LibraryEntry& entry : listing.patches)
    if (!entry.path.empty())
      entries.push_back({entry.path, entry.name, entry.isBuiltin});
  return entries;
}

} // namespace cv9
