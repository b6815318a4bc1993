// Whole-file functions on the standard library's streams.
#include "core/io/WholeFile.h"

#include "core/io/BoundedJson.h"

#include <fstream>
#include <iterator>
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

// A folder opens as a stream on Linux and then fails in odd ways (a size of 2^63 on some file
// systems); it cannot be opened as a file, as on other systems.
bool IsFolder(const fs::path& path)
{
  std::error_code ec;
  return fs::is_directory(path, ec);
}

} // namespace

bool ReadFileBytes(const fs::path& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
  try {
    std::ifstream in;
    if (!IsFolder(path))
      in.open(path, std::ios::binary | std::ios::ate);
    if (!in.is_open())
      return Fail(error, "Failed to open file: ", path);
    const std::streamoff size = in.tellg();
    if (size < 0)
      return Fail(error, "Failed to get file size: ", path);
    in.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size))
      return Fail(error, "Failed to read file: ", path);
    bytes = std::move(data);
    return true;
  } catch (...) {
    // Only an allocation can throw here: a file too large to hold.
    return Fail(error, "Failed to read file: ", path);
  }
}

bool ReadJsonFile(const fs::path& path, nlohmann::json& json, std::string& error)
{
  try {
    std::ifstream in;
    if (!IsFolder(path))
      in.open(path, std::ios::binary);
    if (!in.is_open())
      return Fail(error, "Failed to open file: ", path);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
      return Fail(error, "Failed to read file: ", path);
    if (!ParseJsonBounded(text, json))
      return Fail(error, "Failed to parse JSON: ", path);
    return true;
  } catch (...) {
    return Fail(error, "Failed to parse JSON: ", path);
  }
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
