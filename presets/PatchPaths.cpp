// Patch file names and library paths.
#include "presets/PatchPaths.h"

#include <algorithm>
#include <system_error>

namespace cv9 {
namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text)
{
  // Only ASCII letters are lowered; other bytes, including UTF-8 ones, pass unchanged.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The last element, cut at its first ':' where that starts a stream name.
std::string_view BareFileName(std::string_view path)
{
  const std::size_t slash = path.rfind('/');
  // A path ending in '/' gives an empty name.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // On Windows, "Pad:Warm.cvp" gives "Pad", so its extension is empty and it is not listed.
  return kNamesHaveStreams ? name.substr(0, name.find(':')) : name;
}

// Where the extension starts in a bare name, or npos.
std::size_t ExtensionStart(std::string_view name)
{
  if (name == "." || name == "..")
    return std::string_view::npos;
  const std::size_t dot = name.rfind('.');
  // The last dot counts: "a.b.cvp" gives ".cvp", "name." gives ".", and ".hidden" has no
  // extension.
  return dot == 0 ? std::string_view::npos : dot;
}

} // namespace

std::string SanitizePatchFileName(std::string_view name)
{
  std::string out;
  out.reserve(name.size());
  // The set is a string_view built from a C string, so it stops before the literal's NUL; that is
  // why NUL is tested on its own.
  for (const char c : name)
    if (std::string_view("/\\:*?\"<>|").find(c) == std::string_view::npos && c != '\0')
      out += c;
  return out;
}

fs::path EnsurePatchExtension(const fs::path& path)
{
  // ".CVP" is kept as written, while other extensions are replaced: "Warm.cv9p" and "Pad.v2"
  // become "Warm.cvp" and "Pad.cvp".
  if (Lower(path.extension().string()) == ".cvp")
    return path;
  fs::path result = path;
  result.replace_extension(".cvp");
  return result;
}

bool HasPatchExtension(const fs::path& path)
{
  const std::string ext = Lower(path.extension().string());
  // This uses the filesystem path's extension, which does not cut at ':' the way
  // PatchFileExtension does.
  return ext == ".cvp" || ext == ".cv9p";
}

std::string PatchFileExtension(std::string_view path)
{
  const std::string_view name = BareFileName(path);
  const std::size_t start = ExtensionStart(name);
  return start == std::string_view::npos ? std::string() : Lower(std::string(name.substr(start)));
}

bool IsPatchFileName(std::string_view name)
{
  const std::string ext = PatchFileExtension(name);
  return ext == ".cvp" || ext == ".cv9p";
}

bool IsFactoryPatchPath(std::string_view relativePath) { return PatchFileExtension(relativePath) == ".cvp"; }

std::string PatchDisplayName(std::string_view path)
{
  const std::string_view name = BareFileName(path);
  // When the extension start is npos, substr takes the whole name, so ".cvp" alone displays as
  // ".cvp"; only an empty name, such as from "Pads/", displays "Init".
  const std::string_view stem = name.substr(0, ExtensionStart(name));
  return stem.empty() ? std::string("Init") : std::string(stem);
}

std::string JoinRelativePath(std::string_view parent, std::string_view name)
{
  if (parent.empty())
    return std::string(name);
  std::string joined;
  joined.reserve(parent.size() + 1 + name.size());
  joined.append(parent).append(1, '/').append(name);
  return joined;
}

std::string ParentFolderOf(std::string_view path)
{
  const std::size_t slash = path.rfind('/');
  // For example, "a/b/c.cvp" gives "a/b".
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

bool IsLibraryRelativePath(std::string_view requestPath)
{
  if (requestPath.empty() || requestPath.find('\0') != std::string_view::npos)
    return false;
  if (requestPath[0] == '/' || requestPath[0] == '\\')
    return false;
  const char first = requestPath[0];
  // Only an ASCII letter followed by ':' counts as a drive; "1:x" passes.
  if (requestPath.size() >= 2 && requestPath[1] == ':' &&
      ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')))
    return false;
  std::size_t start = 0;
  // Using <= also visits the last element, including an empty one. Both '/' and '\' split elements
  // here: "a\..\b" is refused, while "a/..b" passes.
  while (start <= requestPath.size()) {
    const std::size_t end = std::min(requestPath.find_first_of("/\\", start), requestPath.size());
    if (requestPath.substr(start, end - start) == "..")
      return false;
    start = end + 1;
  }
  return true;
}

bool ResolveLibraryPath(std::string_view requestPath, const fs::path& root, fs::path& file)
{
  if (!IsLibraryRelativePath(requestPath))
    return false;
  // Normalising only removes "." and doubled separators; symbolic links are not followed, and ".."
  // was already excluded above.
  file = (root / fs::path(requestPath)).lexically_normal();
  return true;
}

bool RelativeToLibraryRoot(const fs::path& file, const fs::path& root, fs::path& relative)
{
  std::error_code ec;
  // weakly_canonical follows links in the existing part of the path, so a link inside the root
  // that points outside yields a relative path with "..", which is refused below.
  const fs::path canonicalFile = fs::weakly_canonical(file, ec);
  if (ec)
    return false;
  const fs::path canonicalRoot = fs::weakly_canonical(root, ec);
  if (ec)
    return false;
  const fs::path rel = canonicalFile.lexically_relative(canonicalRoot);
  // An empty result means there is no common base, and "." means `file` is the root itself.
  if (rel.empty() || rel == "." || rel.is_absolute())
    return false;
  for (const fs::path& element : rel)
    if (element == "..")
      return false;
  relative = rel;
  return true;
}

std::string PathText(const fs::path& path)
{
  const std::u8string text = path.u8string();
  // The UTF-8 bytes are copied one to one into a narrow string.
  return std::string(text.begin(), text.end());
}

} // namespace cv9
