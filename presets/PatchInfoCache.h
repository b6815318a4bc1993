// The process-wide cache of the facts the library listing needs from each patch file (key mode,
// assign mode, tags), keyed by the path text as given and reread only when the file's size or
// write time changed. A file that is not a patch document is remembered as a miss. Shared by every
// instance of the process: its mutex guards the map only, never the reading of a file.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "presets/PatchTags.h"

namespace cv9 {

// Size and last write time of a file (links followed), as the cache compares them.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t writeTimeNs = 0;

  bool operator==(const FileStamp&) const = default;
};

// The stamp of a file; false when it cannot be had.
bool ReadFileStamp(const std::filesystem::path& path, FileStamp& stamp);

class PatchInfoCache {
public:
  static PatchInfoCache& Instance();

  std::optional<PatchInfo> Lookup(const std::filesystem::path& path);
  // With the stamp the caller already has from its own status query of the file.
  std::optional<PatchInfo> Lookup(const std::filesystem::path& path, const FileStamp& stamp);
  void Invalidate(const std::filesystem::path& path);

  // For tests and the listing benchmark: empties the cache; how many files were read so far.
  void ClearForTest();
  std::size_t ReadsForTest() const { return mReads.load(std::memory_order_relaxed); }

private:
  struct Entry {
    FileStamp stamp;
    std::optional<PatchInfo> info;
  };

  std::optional<PatchInfo> Read(const std::filesystem::path& path);

  std::mutex mMutex;
  std::unordered_map<std::string, Entry> mEntries;
  std::atomic<std::size_t> mReads{0};
};

// The facts of a patch file's text: nullopt unless it is one JSON text (nested at most as deep as
// the bounded reader allows) and a patch document. ReadPatchInfoFast gives the same answer as
// ReadPatchInfoReference for every text, faster.
std::optional<PatchInfo> ReadPatchInfoFast(std::string_view text);
std::optional<PatchInfo> ReadPatchInfoReference(std::string_view text);

} // namespace cv9
