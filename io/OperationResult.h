// The reply every operation of the page gets: {"operation", "status"} and "message" only when
// there is one. Callers add members of their own before sending it.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace cv9 {

// status: "ok", "error" or "cancelled".
nlohmann::json MakeOperationResult(std::string_view operation, std::string_view status, std::string_view message = {});

} // namespace cv9
