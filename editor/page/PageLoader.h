// Puts the built page in front of the web view each time the editor opens: a copy of the embedded
// document in the settings folder, named by its hash and loaded as a file; the document as a
// string when no copy can be had; the relative "index.html" when the resource itself is missing.
#pragma once

#include "editor/page/PageFileSystem.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace iplug {
class IWebView;
}

namespace cv9 {

// The page document as the deliverable carries it.
struct PageResourceLookup {
  // The resource exists in the module.
  bool found = false;
  // Its bytes; empty when it exists but could not be loaded.
  std::span<const std::uint8_t> bytes;
  // The module's file name, empty when unknown.
  std::string moduleFile;
};

// The page resource of this build (found by identifier 40030 / name "IDR_INDEX_HTML").
PageResourceLookup FindIndexHtmlResource();

// 64-bit FNV-1a steps over every byte, starting from 0x14650fb0739d0383.
std::uint64_t PageHash(std::span<const std::uint8_t> bytes);

// "index-<hash in 16 lower-case hexadecimal digits>.html".
std::string CachedPageFileName(std::uint64_t hash);

struct PageLoaderEnv {
  PageFileSystem& fs;
  // One log line (the logger in the product, a recorder in tests).
  std::function<void(const std::string&)> log;
};

// The loader's work; `settingsFolder` holds the "web" folder of cached copies.
void LoadIndexHtml(iplug::IWebView& view, const PageResourceLookup& resource,
                   const std::filesystem::path& settingsFolder, const std::string& bundleId, const PageLoaderEnv& env);

// The same with this build's resource, the settings folder, the disk and the logger.
void LoadIndexHtml(iplug::IWebView& view, const std::string& bundleId);

} // namespace cv9
