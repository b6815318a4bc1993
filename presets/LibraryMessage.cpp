// The listing message, as a JSON value and as its compact text written directly: a listing of
// thousands of patches is sent on every refresh, and writing the text costs a fraction of
// building and dumping the value. The two must stay byte-identical (a test compares them).
#include "presets/PresetLibrary.h"

#include "presets/Utf8Text.h"

#include <charconv>

namespace cv9 {
using nlohmann::json;

namespace {

// Builtin entries stop after isBuiltin, name and path; other entries always get isWhole, while
// keyMode, assignMode, tags and isFactory appear only when known or set.
json EntryJson(const LibraryEntry& entry)
{
  json e = json::object();
  if (entry.isBuiltin)
    e["isBuiltin"] = true;
  e["name"] = entry.name;
  e["path"] = entry.path;
  if (entry.isBuiltin)
    return e;
  // A missing info or any keyMode other than 0 gives false, so an entry with keyMode -1 has
  // "isWhole":false and no keyMode member.
  e["isWhole"] = entry.info && entry.info->keyMode == 0;
  if (entry.info && entry.info->keyMode >= 0)
    e["keyMode"] = entry.info->keyMode;
  if (entry.info && entry.info->assignMode >= 0)
    e["assignMode"] = entry.info->assignMode;
  if (entry.info && entry.info->hasTags)
    e["tags"] = entry.info->tags;
  if (entry.isFactory)
    e["isFactory"] = true;
  return e;
}

// A JSON string exactly as the compact dump writes it (UTF-8 kept, invalid UTF-8 replaced).
void AppendString(std::string& out, std::string_view text)
{
  // Invalid text falls back to the library's own dump with the replace handler, so the replacement
  // characters match the JSON path exactly; the loop below handles only valid UTF-8.
  if (!IsValidUtf8(text)) {
    out += json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
    return;
  }
  out += '"';
  for (const char c : text) {
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[(c >> 4) & 0xF];
        out += kHex[c & 0xF];
      } else {
        // Bytes of 0x80 and above pass through unchanged, because the text has been checked as
        // valid UTF-8.
        out += c;
      }
    }
  }
  out += '"';
}

void AppendInt(std::string& out, int value)
{
  // 16 bytes hold any 32-bit int; the longest, "-2147483648", is 11 characters.
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

// Members in the order the JSON value sorts them.
void AppendEntry(std::string& out, const LibraryEntry& entry)
{
  if (entry.isBuiltin) {
    out += "{\"isBuiltin\":true,\"name\":";
    AppendString(out, entry.name);
    out += ",\"path\":";
    AppendString(out, entry.path);
    out += '}';
    return;
  }
  // A missing info becomes null, so each later test treats it as "not known".
  const PatchInfo* info = entry.info ? &*entry.info : nullptr;
  out += '{';
  if (info && info->assignMode >= 0) {
    out += "\"assignMode\":";
    AppendInt(out, info->assignMode);
    out += ',';
  }
  if (entry.isFactory)
    out += "\"isFactory\":true,";
  out += info && info->keyMode == 0 ? "\"isWhole\":true," : "\"isWhole\":false,";
  if (info && info->keyMode >= 0) {
    out += "\"keyMode\":";
    AppendInt(out, info->keyMode);
    out += ',';
  }
  out += "\"name\":";
  AppendString(out, entry.name);
  out += ",\"path\":";
  AppendString(out, entry.path);
  // A patch with hasTags and no tags still writes "tags":[], as the JSON value would.
  if (info && info->hasTags) {
    out += ",\"tags\":[";
    for (std::size_t i = 0; i < info->tags.size(); ++i) {
      if (i > 0)
        out += ',';
      AppendString(out, info->tags[i]);
    }
    out += ']';
  }
  out += '}';
}

} // namespace

// The members sort alphabetically when dumped: accessError, accessErrorDetail,
// factoryPresetsMissing, factorySyncError, patches, presetRoot. LibraryMessageText writes them in
// that order.
json LibraryMessageJson(const LibraryListing& listing)
{
  json patches = json::array();
  for (const LibraryEntry& entry : listing.patches)
    patches.push_back(EntryJson(entry));
  json message = {{"presetRoot", listing.presetRoot}, {"patches", std::move(patches)}};
  if (listing.accessErrorDetail) {
    message["accessError"] = true;
    message["accessErrorDetail"] = *listing.accessErrorDetail;
  }
  if (!listing.factorySyncError.empty())
    message["factorySyncError"] = listing.factorySyncError;
  message["factoryPresetsMissing"] = listing.factoryPresetsMissing;
  return message;
}

std::string LibraryMessageText(const LibraryListing& listing)
{
  std::string out;
  // This is only a capacity guess of 128 bytes for the envelope and 96 per entry (1000 patches
  // reserves 96128); longer text simply grows the string.
  out.reserve(128 + listing.patches.size() * 96);
  out += '{';
  if (listing.accessErrorDetail) {
    out += "\"accessError\":true,\"accessErrorDetail\":";
    AppendString(out, *listing.accessErrorDetail);
    out += ',';
  }
  // This flag is always present, unlike the two optional members around it, so it needs no
  // condition.
  out += listing.factoryPresetsMissing ? "\"factoryPresetsMissing\":true," : "\"factoryPresetsMissing\":false,";
  if (!listing.factorySyncError.empty()) {
    out += "\"factorySyncError\":";
    AppendString(out, listing.factorySyncError);
    out += ',';
  }
  out += "\"patches\":[";
  for (std::size_t i = 0; i < listing.patches.size(); ++i) {
    if (i > 0)
      out += ',';
    AppendEntry(out, listing.patches[i]);
  }
  // presetRoot comes last because it sorts after patches.
  out += "],\"presetRoot\":";
  AppendString(out, listing.presetRoot);
  out += '}';
  return out;
}

} // namespace cv9
