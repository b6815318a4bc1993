// Whole-file functions: readers on POSIX descriptors (so only regular files are read), writers on
// the standard library's streams.
#include "io/WholeFile.h"

#include "io/BoundedJson.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

namespace cv9 {
namespace fs = std::filesystem;

namespace {

std::string PathText(const fs::path& path)
{
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool Fail(std::string& error, const char* prefix, const fs::path& path)
{
  error = prefix + PathText(path);
  return false;
}

enum class ReadResult { Ok, OpenFailed, NotRegular, SizeFailed, TooLarge, ReadFailed };

// Reads a whole regular file of at most `cap` bytes into a byte container. Opened without
// blocking, so a FIFO is refused before anything waits on it.
template <typename Bytes>
ReadResult ReadRegularFile(const fs::path& path, Bytes& out, std::size_t cap)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return ReadResult::OpenFailed;
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return ReadResult::SizeFailed;
  if (!S_ISREG(st.st_mode))
    return ReadResult::NotRegular;
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > cap)
    return ReadResult::TooLarge;
  try {
    Bytes data;
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t used = 0;
    while (used < data.size()) {
      const ssize_t n = ::read(fd, reinterpret_cast<char*>(data.data()) + used, data.size() - used);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        return ReadResult::ReadFailed;
      if (n == 0)
        break; // the file shrank since fstat
      used += static_cast<std::size_t>(n);
    }
    data.resize(used);
    // A file that grew since fstat is read on to its end.
    char more[4096];
    for (;;) {
      const ssize_t n = ::read(fd, more, sizeof more);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0)
        return ReadResult::ReadFailed;
      if (n == 0)
        break;
      if (static_cast<std::size_t>(n) > cap - data.size())
        return ReadResult::TooLarge;
      data.insert(data.end(), more, more + n);
    }
    out = std::move(data);
    return ReadResult::Ok;
  } catch (...) {
    // Only an allocation can throw here: a file too large to hold.
    return ReadResult::ReadFailed;
  }
}

bool FailRead(ReadResult result, std::string& error, const fs::path& path)
{
  switch (result) {
  case ReadResult::OpenFailed:
    return Fail(error, "Failed to open file: ", path);
  case ReadResult::NotRegular:
    return Fail(error, "Not a regular file: ", path);
  case ReadResult::SizeFailed:
    return Fail(error, "Failed to get file size: ", path);
  case ReadResult::TooLarge:
    return Fail(error, "File too large: ", path);
  default:
    return Fail(error, "Failed to read file: ", path);
  }
}

} // namespace

bool ReadFileBytes(const fs::path& path, std::vector<std::uint8_t>& bytes, std::string& error, std::size_t cap)
{
  const ReadResult result = ReadRegularFile(path, bytes, cap);
  return result == ReadResult::Ok || FailRead(result, error, path);
}

bool ReadTextFile(const fs::path& path, std::string& text, std::size_t cap)
{
  return ReadRegularFile(path, text, cap) == ReadResult::Ok;
}

bool ReadJsonFile(const fs::path& path, nlohmann::json& json, std::string& error, std::size_t cap)
{
  std::string text;
  const ReadResult result = ReadRegularFile(path, text, cap);
  if (result != ReadResult::Ok)
    return FailRead(result, error, path);
  if (!ParseJsonBounded(text, json))
    return Fail(error, "Failed to parse JSON: ", path);
  return true;
}

bool WriteFileBytes(const fs::path& path, const void* data, std::size_t size, std::string& error)
{
  try {
    const fs::path parent = path.parent_path();
    if (!parent.empty()) {
      std::error_code ec;
      fs::create_directories(parent, ec);
      if (ec)
        return Fail(error, "Failed to create destination folder: ", parent);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
      return Fail(error, "Failed to open file for writing: ", path);
    if (size > 0)
      out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Errors of buffered writes (a full disk) only show when the stream is flushed and closed.
    out.close();
    if (out.fail())
      return Fail(error, "Failed to write file: ", path);
    return true;
  } catch (...) {
    return Fail(error, "Failed to write file: ", path);
  }
}

bool WriteJsonFile(const fs::path& path, const nlohmann::json& json, std::string& error)
{
  std::string text;
  try {
    text = json.dump(2, ' ', /*ensure_ascii=*/false);
    text += '\n';
  } catch (...) {
    // Invalid UTF-8 in a text value: reported, and the file is left as it was.
    return Fail(error, "Failed to write file: ", path);
  }
  return WriteFileBytes(path, text.data(), text.size(), error);
}

} // namespace cv9
