// Writing and reading patch documents.
#include "presets/PatchDocument.h"

#include "io/BoundedJson.h"

#include <algorithm>

namespace cv9 {
using nlohmann::json;

// Each row reads the parameter at paramIdx + offset, clamped to [0,1]; for the lower tone, offset
// 49 turns "vco1.wave" at 22 into parameter 71.
json WriteDocumentParams(const ParamValueGetter& value, std::span<const ParamKeyEntry> rows, int offset)
{
  json params = json::object();
  for (const ParamKeyEntry& row : rows)
    params[row.key] = std::clamp(value(row.paramIdx + offset), 0.0, 1.0);
  return params;
}

json BuildToneObject(const ParamValueGetter& value, int toneBase)
{
  json params = WriteDocumentParams(value, kToneParamKeys, toneBase);
  // The LFO sync keys have their own offset: the upper tone reads 181/182, and the lower tone
  // reads 183/184, the same indexes as the state's "lower.lfo1" rows.
  const int syncOffset = toneBase == 0 ? 0 : kLowerToneSyncKeyOffset;
  for (const ParamKeyEntry& row : kToneSyncParamKeys)
    params[row.key] = std::clamp(value(row.paramIdx + syncOffset), 0.0, 1.0);
  return {{"modelRevision", "rev4"}, {"params", std::move(params)}};
}

json BuildPatchDocument(const ParamValueGetter& value, std::string_view version)
{
  // The upper tone is written as "toneA" at offset 0 and the lower tone as "toneB" at
  // kLowerToneKeyOffset, both under the same unprefixed keys.
  return {
      {"createdWith", {{"name", kProductName}, {"version", version}}},
      {"format", kPatchFormat},
      {"formatVersion", 1},
      {"kind", kPatchKind},
      {"patch",
       {{"params", WriteDocumentParams(value, kPatchParamKeys, 0)},
        {"toneA", BuildToneObject(value, 0)},
        {"toneB", BuildToneObject(value, kLowerToneKeyOffset)}}},
  };
}

const json& ObjectMember(const json& value, std::string_view name)
{
  // A shared empty object is returned by reference, so lookups can be chained through missing or
  // non-object members without copying, and the reference stays valid.
  static const json kEmpty = json::object();
  if (!value.is_object())
    return kEmpty;
  const auto it = value.find(name);
  return it != value.end() && it->is_object() ? *it : kEmpty;
}

// A member that is missing or not a string, such as a number, gives the fallback.
std::string TextMember(const json& value, std::string_view name, std::string_view fallback)
{
  if (value.is_object()) {
    const auto it = value.find(name);
    if (it != value.end() && it->is_string())
      return it->get<std::string>();
  }
  return std::string(fallback);
}

std::optional<double> DocumentValue(const json& params, std::string_view key)
{
  if (!params.is_object())
    return std::nullopt;
  const auto it = params.find(key);
  if (it == params.end() || !it->is_number())
    return std::nullopt;
  // Values are clamped, so 1.7 reads as 1.0; strings, null and missing keys read as absent.
  return std::clamp(it->get<double>(), 0.0, 1.0);
}

bool IsPatchDocument(const json& value)
{
  if (!value.is_object())
    return false;
  const auto it = value.find("format");
  return it != value.end() && it->is_string() && it->get_ref<const std::string&>() == kPatchFormat;
}

bool IsLoadablePatch(const json& value) { return IsPatchDocument(value) && TextMember(value, "kind") == kPatchKind; }

json MakeEmbeddedToneRef(const std::string& name, const json& patchRef, const std::string& toneWord)
{
  // Without a "path" in patchRef, the tone word "toneA" gives the path "embedded:scratch#toneA",
  // and also the name when the given name is empty.
  return {{"isEmbedded", true},
          {"name", name.empty() ? toneWord : name},
          {"path", "embedded:" + TextMember(patchRef, "path", "scratch") + "#" + toneWord}};
}

json InitDocument()
{
  // Each call parses the text again, so every caller gets its own document to modify.
  json document;
  ParseJsonBounded(InitDocumentText(), document);
  return document;
}

} // namespace cv9
