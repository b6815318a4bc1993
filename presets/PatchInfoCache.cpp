// The patch-information cache.
#include "presets/PatchInfoCache.h"

#include "io/BoundedJson.h"
#include "io/WholeFile.h"
#include "presets/PatchDocument.h"
#include "presets/PatchPaths.h"

#include <sys/stat.h>

namespace cv9 {
namespace fs = std::filesystem;

bool ReadFileStamp(const fs::path& path, FileStamp& stamp)
{
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return false;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  // The write time is whole nanoseconds: 12 s and 5 ns become 12'000'000'005, so two writes in the
  // same second still differ.
  stamp.writeTimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return true;
}

PatchInfoCache& PatchInfoCache::Instance()
{
  // This function-local static is built on the first call, and the language makes that
  // construction thread-safe.
  static PatchInfoCache cache;
  return cache;
}

std::optional<PatchInfo> PatchInfoCache::Read(const fs::path& path)
{
  // The count includes reads that fail or find no patch. Relaxed ordering is enough because only
  // tests read this counter.
  mReads.fetch_add(1, std::memory_order_relaxed);
  std::string text;
  if (!ReadTextFile(path, text, kPatchDocumentCap))
    return std::nullopt;
  return ReadPatchInfoFast(text);
}

std::optional<PatchInfo> PatchInfoCache::Lookup(const fs::path& path)
{
  FileStamp stamp;
  // A file that cannot be stat-ed is read directly and not stored, so it never leaves an entry
  // behind.
  if (!ReadFileStamp(path, stamp))
    return Read(path);
  return Lookup(path, stamp);
}

std::optional<PatchInfo> PatchInfoCache::Lookup(const fs::path& path, const FileStamp& stamp)
{
  std::string key = PathText(path);
  {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mEntries.find(key);
    if (it != mEntries.end() && it->second.stamp == stamp)
      return it->second.info;
  }
  // The read runs outside the mutex, so a slow file never blocks other lookups. Two threads may
  // read the same file, and the later insert simply replaces the earlier one.
  std::optional<PatchInfo> info = Read(path);
  std::lock_guard<std::mutex> lock(mMutex);
  // Misses are stored too. The entry keeps the caller's stamp, so if the file changed after that
  // stamp was taken, the next lookup sees a new stamp and reads it again.
  mEntries.insert_or_assign(std::move(key), Entry{stamp, info});
  return info;
}

void PatchInfoCache::Invalidate(const fs::path& path)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mEntries.erase(PathText(path));
}

void PatchInfoCache::ClearForTest()
{
  std::lock_guard<std::mutex> lock(mMutex);
  mEntries.clear();
}

std::optional<PatchInfo> ReadPatchInfoReference(std::string_view text)
{
  nlohmann::json document;
  if (!ParseJsonBounded(text, document) || !IsPatchDocument(document))
    return std::nullopt;
  return ParsePatchInfo(document);
}

} // namespace cv9
