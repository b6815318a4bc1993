// The page loader: hashed cached copy, string fallback, relative fallback.
#include "editor/page/PageLoader.h"

#include "io/Logger.h"
#include "framework/web/IWebView.h"
#include "platform/Folders.h"
#include "web/resource/IndexHtmlResource.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace cv9 {
namespace {

constexpr std::uint64_t kPageHashBasis = 0x14650fb0739d0383ull;
constexpr std::uint64_t kPageHashPrime = 0x100000001b3ull;

std::string Line(const std::string& text) { return "LoadIndexHtml[Release]: " + text; }

// The copy counts as current only when it has the resource's size and exactly its bytes.
bool CopyIsCurrent(PageFileSystem& fs, const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
  if (!fs.Exists(path))
    return false;
  const auto size = fs.FileSize(path);
  if (!size || *size != bytes.size())
    return false;
  std::vector<std::uint8_t> onDisk;
  std::string error;
  if (!fs.ReadBytes(path, onDisk, error) || onDisk.size() != bytes.size())
    return false;
  return std::memcmp(onDisk.data(), bytes.data(), bytes.size()) == 0;
}

} // namespace

std::uint64_t PageHash(std::span<const std::uint8_t> bytes)
{
  std::uint64_t hash = kPageHashBasis;
  for (const std::uint8_t b : bytes) {
    hash ^= b;
    hash *= kPageHashPrime;
  }
  return hash;
}

std::string CachedPageFileName(std::uint64_t hash)
{
  char name[64];
  std::snprintf(name, sizeof name, "index-%016" PRIx64 ".html", hash);
  return name;
}

void LoadIndexHtml(iplug::IWebView& view, const PageResourceLookup& resource,
                   const std::filesystem::path& settingsFolder, const std::string& bundleId, const PageLoaderEnv& env)
{
  if (!resource.found) {
    // No module error code on this platform.
    env.log(Line("IDR_INDEX_HTML not found in module (rc=0)"));
  } else if (resource.bytes.empty()) {
    env.log(Line("FindResource OK but LoadResource/LockResource failed"));
  } else {
    const auto bytes = resource.bytes;
    env.log(Line("embedded RCDATA " + std::to_string(bytes.size()) + " bytes"));
    if (!resource.moduleFile.empty())
      env.log(Line("module " + resource.moduleFile));

    const std::filesystem::path path = settingsFolder / "web" / CachedPageFileName(PageHash(bytes));
    // Only a copy known to hold exactly the page is loaded: a failed write may leave a torn file.
    bool usable = CopyIsCurrent(env.fs, path, bytes);
    if (!usable) {
      std::string error;
      usable = env.fs.WriteBytes(path, bytes.data(), bytes.size(), error);
      if (!usable)
        env.log(Line("disk extract failed (" + error + ")"));
    }
    if (usable) {
      const std::string file = path.string();
      env.log(Line("LoadFile (virtual host) " + file));
      view.LoadFile(file.c_str(), bundleId.c_str());
      return;
    }
    env.log(Line("fallback NavigateToString (may fail if >2MB)"));
    // The resource has no terminating NUL: hand over exactly its bytes.
    const std::string html(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    view.LoadHTML(html.c_str());
    return;
  }
  env.log(Line("embedded resource path failed, falling back to __FILE__"));
  view.LoadFile("index.html", bundleId.c_str());
}

PageResourceLookup FindIndexHtmlResource()
{
  PageResourceLookup lookup;
  lookup.bytes = IndexHtmlResource();
  lookup.found = true;
  // The module that carries the page: the plug-in library, or the program itself.
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&IndexHtmlResource), &info) != 0 && info.dli_fname != nullptr)
    lookup.moduleFile = info.dli_fname;
  return lookup;
}

void LoadIndexHtml(iplug::IWebView& view, const std::string& bundleId)
{
  const PageLoaderEnv env{DiskPageFileSystem(),
                          [](const std::string& line) { Logger::Instance().Log("%s", line.c_str()); }};
  LoadIndexHtml(view, FindIndexHtmlResource(), platform::GetSettingsFolder(), bundleId, env);
}

} // namespace cv9
