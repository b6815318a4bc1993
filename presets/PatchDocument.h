// The patch document: the JSON form of one whole sound ("patch" with "params", "toneA" and "toneB"),
// how it is written from the current parameter values, how its members are read, how it is
// recognised, and the built-in Init document.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "presets/ParamKeyTables.h"

namespace cv9 {

inline constexpr std::string_view kPatchFormat = "com.corvel9.patch";
inline constexpr std::string_view kPatchKind = "patch";
inline constexpr std::string_view kInitPatchPath = "builtin:init";
inline constexpr std::string_view kProductName = "Corvel-9";

// The normalized value 0..1 of a parameter, by index.
using ParamValueGetter = std::function<double(int paramIdx)>;

// Key -> value of parameter (row's index + offset) for each row, as floating-point numbers.
nlohmann::json WriteDocumentParams(const ParamValueGetter& value, std::span<const ParamKeyEntry> rows, int offset);
// A tone object of the upper (toneBase 0) or lower (toneBase kLowerToneKeyOffset) tone.
nlohmann::json BuildToneObject(const ParamValueGetter& value, int toneBase);
// The whole document of the current sound, without "meta"; `version` goes into "createdWith".
nlohmann::json BuildPatchDocument(const ParamValueGetter& value, std::string_view version);

// The member rule of every reader of documents and requests: a member that is missing or not an
// object reads as an empty object; a text member that is missing or not a text as `fallback`.
const nlohmann::json& ObjectMember(const nlohmann::json& value, std::string_view name);
std::string TextMember(const nlohmann::json& value, std::string_view name, std::string_view fallback = {});
// A document value: any JSON number, clamped to 0..1; anything else (or nothing) is missing.
std::optional<double> DocumentValue(const nlohmann::json& params, std::string_view key);

// An object whose "format" is the patch format text; "kind" is not looked at.
bool IsPatchDocument(const nlohmann::json& value);
// What a load accepts: the patch format and the kind "patch".
bool IsLoadablePatch(const nlohmann::json& value);

// The reference of a tone of a patch: the patch's name (the tone word when that is empty) and
// "embedded:" + the patch reference's "path" ("scratch" without one) + "#" + the tone word.
nlohmann::json MakeEmbeddedToneRef(const std::string& name, const nlohmann::json& patchRef,
                                   const std::string& toneWord);

// The built-in Init document, as text and parsed. It is never written to disk.
std::string_view InitDocumentText();
nlohmann::json InitDocument();

} // namespace cv9
