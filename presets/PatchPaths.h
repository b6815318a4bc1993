// Names and paths of patch files: file-name rules, extensions, display names, and how the page's
// library paths (relative, '/' between folders) turn into files below the library root and back.
// '/' is the only separator: a '\' is an ordinary character of a file name here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cv9 {

// Windows names an alternate data stream of a file after a ':' in its name, so there the listing
// and the display names cut a name at its first ':' and a save refuses such a name. Elsewhere ':'
// is an ordinary character of a name: "Pad: Warm.cvp" is listed and saved as it is.
#ifdef _WIN32
inline constexpr bool kNamesHaveStreams = true;
#else
inline constexpr bool kNamesHaveStreams = false;
#endif

// The name without '/', '\', ':', '*', '?', '"', '<', '>', '|' and NUL; nothing else changes.
std::string SanitizePatchFileName(std::string_view name);
// The path with its extension replaced by ".cvp" unless it already is ".cvp" in any case (a path
// without extension gets it appended).
std::filesystem::path EnsurePatchExtension(const std::filesystem::path& path);
// The path's extension is ".cvp" or ".cv9p" in any case.
bool HasPatchExtension(const std::filesystem::path& path);

// The extension of the last element of a path, lower-cased: the name is cut at its first ':'
// (kNamesHaveStreams), and "." and ".." or a name whose only dot is its first character have none.
std::string PatchFileExtension(std::string_view path);
// The library lists the file: ".cvp" or ".cv9p".
bool IsPatchFileName(std::string_view name);
// A factory row that is a patch: ".cvp".
bool IsFactoryPatchPath(std::string_view relativePath);
// The last element, cut at its first ':' (kNamesHaveStreams), without its extension; "Init" when
// that is empty.
std::string PatchDisplayName(std::string_view path);

// `name` alone when `parent` is empty, else parent + "/" + name.
std::string JoinRelativePath(std::string_view parent, std::string_view name);
// The text before the last '/', empty when there is none.
std::string ParentFolderOf(std::string_view path);

// A path the library accepts from the page or the factory table: not empty, no NUL, not starting
// with '/' or '\' or a drive ("C:"), and no ".." element between '/' or '\' separators, so it never
// leaves the library.
bool IsLibraryRelativePath(std::string_view path);
// The file a page path names below `root`, refused unless IsLibraryRelativePath; lexically normal
// ("." elements removed).
bool ResolveLibraryPath(std::string_view requestPath, const std::filesystem::path& root, std::filesystem::path& file);
// The path of `file` below `root`, both made weakly canonical; false when that fails, is empty,
// holds a ".." element (outside the root) or is absolute.
bool RelativeToLibraryRoot(const std::filesystem::path& file, const std::filesystem::path& root,
                           std::filesystem::path& relative);

// The UTF-8 text of a path (its bytes on this system).
std::string PathText(const std::filesystem::path& path);

} // namespace cv9
