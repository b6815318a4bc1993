// The built page, one self-contained HTML document, as it is compiled into every deliverable
// (resource "IDR_INDEX_HTML", identifier 40030). On Windows it is an RCDATA resource; here the
// build generates a source file holding its bytes.
#pragma once

#include <cstdint>
#include <span>

namespace cv9 {

inline constexpr int kIndexHtmlResourceId = 40030;
inline constexpr const char* kIndexHtmlResourceName = "IDR_INDEX_HTML";

// The document's bytes (UTF-8, no terminating NUL).
std::span<const std::uint8_t> IndexHtmlResource();

} // namespace cv9
