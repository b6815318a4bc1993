// The one JSON reader for every text that comes from outside (page messages, patch and map files,
// manifests, settings). It never throws and refuses nesting deeper than kMaxJsonDepth, because a
// value nested without bound parses fine but overflows the stack when it is serialised again.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace cv9 {

// Arrays and objects inside one another: a patch document needs 4 levels, the page's browser state
// about 8.
inline constexpr int kMaxJsonDepth = 64;

// True when `text` is one JSON value (surrounding white space allowed, no comments, nothing after
// it) nested at most kMaxJsonDepth deep; `value` is replaced only then.
bool ParseJsonBounded(std::string_view text, nlohmann::json& value);

// The deepest nesting of arrays and objects in `text`, counted outside strings, stopping once it
// passes `limit` (so a huge text of brackets costs no more than reaching the limit).
int JsonNestingDepth(std::string_view text, int limit = kMaxJsonDepth);

} // namespace cv9
