// The listing's fast reader of patch facts, on simdjson. It must answer exactly what the reference
// reader (the bounded nlohmann reader with ParsePatchInfo) answers, so it follows that reader's
// rules: the last of two equal member names counts, nesting beyond the bound is unparsable, and any
// text simdjson refuses (a byte-order mark, integers beyond 64 bits, ...) goes to the reference
// reader, which decides.
#include "io/BoundedJson.h"
#include "presets/PatchDocument.h"
#include "presets/PatchInfoCache.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace cv9 {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Parsers kept for reuse: their buffers are what a parse costs. A pool, not a thread-local parser:
// a thread-local object with a destructor, made on a host's thread, keeps the plug-in's module
// loaded for as long as that thread lives (the C library counts such destructors against the
// module), so the host could never unload it.
struct ParserPool {
  std::mutex mutex;
  std::vector<std::unique_ptr<simdjson::dom::parser>> idle;
};

ParserPool& Pool()
{
  static ParserPool pool;
  return pool;
}

// One parser for one read, back to the pool afterwards (what the parser returned points into it).
class ParserLease {
public:
  ParserLease()
  {
    {
      std::lock_guard<std::mutex> lock(Pool().mutex);
      if (!Pool().idle.empty()) {
        mParser = std::move(Pool().idle.back());
        Pool().idle.pop_back();
      }
    }
    if (!mParser) {
      mParser = std::make_unique<simdjson::dom::parser>();
      // Without the room asked for, parse() fails and the reference reader answers.
      const simdjson::error_code ignored = mParser->allocate(64 * 1024, kMaxJsonDepth);
      (void)ignored;
    }
  }
  ~ParserLease()
  {
    std::lock_guard<std::mutex> lock(Pool().mutex);
    Pool().idle.push_back(std::move(mParser));
  }
  ParserLease(const ParserLease&) = delete;
  ParserLease& operator=(const ParserLease&) = delete;
  simdjson::dom::parser& Get() { return *mParser; }

private:
  std::unique_ptr<simdjson::dom::parser> mParser;
};

// The last member of that name, as the reference reader keeps it.
bool LastMember(element value, std::string_view name, element& found)
{
  simdjson::dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS)
    return false;
  bool any = false;
  for (const auto field : object) {
    if (field.key == name) {
      found = field.value;
      any = true;
    }
  }
  return any;
}

// ReadChoiceIndex over a simdjson object.
std::int32_t ChoiceIndex(element params, std::string_view key, int steps)
{
  element value;
  if (!LastMember(params, key, value))
    return -1;
  double number = 0.0;
  switch (value.type()) {
  case element_type::INT64:
    number = static_cast<double>(value.get_int64().value_unsafe());
    break;
  case element_type::UINT64:
    number = static_cast<double>(value.get_uint64().value_unsafe());
    break;
  case element_type::DOUBLE:
    number = value.get_double().value_unsafe();
    break;
  default:
    return -1;
  }
  return static_cast<std::int32_t>(std::round(std::clamp(number, 0.0, 1.0) * steps));
}

} // namespace

std::optional<PatchInfo> ReadPatchInfoFast(std::string_view text)
{
  ParserLease parser;
  element root;
  if (parser.Get().parse(text.data(), text.size(), /*realloc_if_needed=*/true).get(root) != simdjson::SUCCESS)
    return ReadPatchInfoReference(text);
  if (!root.is_object())
    return std::nullopt;
  element format;
  if (!LastMember(root, "format", format) || !format.is_string() || format.get_string().value_unsafe() != kPatchFormat)
    return std::nullopt;

  PatchInfo info;
  element patch;
  element params;
  if (LastMember(root, "patch", patch) && patch.is_object() && LastMember(patch, "params", params) &&
      params.is_object()) {
    info.keyMode = ChoiceIndex(params, "patch.keyMode", 3);
    info.assignMode = ChoiceIndex(params, "patch.assignMode", 4);
  }
  element meta;
  element tags;
  if (LastMember(root, "meta", meta) && meta.is_object() && LastMember(meta, "tags", tags) && tags.is_array()) {
    info.hasTags = true;
    simdjson::dom::array list;
    if (tags.get_array().get(list) == simdjson::SUCCESS)
      for (const element tag : list)
        if (tag.is_string())
          info.tags.emplace_back(tag.get_string().value_unsafe());
  }
  return info;
}

} // namespace cv9
