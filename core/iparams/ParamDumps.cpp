// The schema, curves and knob-layout dumps. Numbers are printed in the C locale whatever the process
// locale, so a German desktop writes the same bytes.
#include "core/iparams/ParamDumps.h"

#include "io/Logger.h"
#include "io/WholeFile.h"
#include "params/ParamIndex.h"
#include "fx/layout/FxKnobLayout.h"
#include "platform/CLocale.h"
#include "platform/Environment.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace cv9 {
namespace {

// Twenty-one samples give the curves dump the normalized points 0, 0.05, 0.10 and so on up to 1.0,
// so both ends of every range are included.
constexpr int kCurveSamples = 21;

// Divides by a double so that integer division does not truncate: k = 0 gives 0, k = 10 gives 0.5,
// and k = 20 gives 1.0.
double CurveNormalized(int k) { return k / static_cast<double>(kCurveSamples - 1); }

// Writes one dump and reports a failure both to the logger and to stderr, naming the dump and its
// path. It returns false instead of stopping, so the caller can still write the other dumps and
// only turns the failure into the exit code.
bool WriteDump(const char* what, const std::string& path, const std::string& text)
{
  std::string error;
  if (WriteFileBytes(path, text.data(), text.size(), error))
    return true;
  Logger::Instance().Log("WriteRequestedDumps: FAILED to write the %s dump to '%s': %s", what, path.c_str(),
                         error.c_str());
  std::fprintf(stderr, "WriteRequestedDumps: FAILED to write the %s dump to '%s': %s\n", what, path.c_str(),
               error.c_str());
  return false;
}

} // namespace

// Builds each array element from the framework's own JSON for the parameter and appends one extra
// field inside that same object.
std::string MakeSchemaDump(const ConstParamRef& param)
{
  std::string out = "[\n";
  for (int i = 0; i < kNumParams; ++i) {
    const iplug::IParam& p = param(i);
    std::string json;
    p.GetJSON(json, i);
    if (!json.empty() && json.back() == '}')
      json.pop_back();
    // "%.17g" prints enough digits for a double to read back unchanged. FormatC prints in the C
    // locale, so the decimal separator is always '.'.
    json += platform::FormatC(", \"default_normalized\":%.17g}", p.GetDefault(true));
    out += "  ";
    out += json;
    // Puts a comma after every element except the last, which keeps the array valid JSON.
    out += i + 1 < kNumParams ? ",\n" : "\n";
  }
  out += "]\n";
  return out;
}

std::string MakeCurvesDump(const ConstParamRef& param)
{
  std::string out = "{\n";
  // Writes the sample count and the shared normalized grid once, so each parameter below lists
  // only its plain values at those points.
  out += platform::FormatC("  \"samples_per_param\": %d,\n", kCurveSamples);
  out += "  \"norm_values\": [";
  for (int k = 0; k < kCurveSamples; ++k)
    out += platform::FormatC(k ? ", %.17g" : "%.17g", CurveNormalized(k));
  out += "],\n";
  out += "  \"params\": [\n";
  for (int i = 0; i < kNumParams; ++i) {
    const iplug::IParam& p = param(i);
    out += platform::FormatC("    {\"id\": %d, \"name\": \"%s\", \"min\": %.17g, \"max\": %.17g, \"default\": %.17g, "
                             "\"real\": [",
                             i, p.GetName(), p.GetMin(), p.GetMax(), p.GetDefault());
    for (int k = 0; k < kCurveSamples; ++k)
      out += platform::FormatC(k ? ", %.17g" : "%.17g", p.FromNormalized(CurveNormalized(k)));
    out += i + 1 < kNumParams ? "]},\n" : "]}\n";
  }
  out += "  ]\n";
  out += "}\n";
  return out;
}

std::string MakeFxLayoutDump()
{
  nlohmann::json layouts = nlohmann::json::array();
  for (int type = 0; type < dsp::kNumFxLayoutTypes; ++type) {
    const dsp::FxKnobLayoutRow& row = dsp::FxKnobLayout[static_cast<std::size_t>(type)];
    nlohmann::json knobs = nlohmann::json::array();
    for (int i = 0; i < row.knobCount; ++i) {
      const dsp::FxKnob& knob = row.knobs[static_cast<std::size_t>(i)];
      nlohmann::json entry = {{"offset", knob.offset}};
      // Writes the visibility rule only when its parameter offset is non-negative. A knob with a
      // negative offset is written with just its offset.
      if (knob.visibleWhen.paramOffset >= 0) {
        entry["visibleWhen"] = {{"paramOffset", knob.visibleWhen.paramOffset},
                                {"enumIdx", knob.visibleWhen.enumIdx},
                                {"enumCount", knob.visibleWhen.enumCount}};
      }
      knobs.push_back(std::move(entry));
    }
    layouts.push_back({{"type", type}, {"knobs", std::move(knobs)}});
  }
  const nlohmann::json doc = {{"numTypes", dsp::kNumFxLayoutTypes}, {"layouts", std::move(layouts)}};
  // nlohmann's default object type keeps keys sorted, so the output order does not depend on the
  // order of insertion. dump(2) indents by two spaces.
  return doc.dump(2) + "\n";
}

std::optional<int> WriteRequestedDumps(const ConstParamRef& param)
{
  const std::string schemaPath = platform::GetEnv("CV9_DUMP_SCHEMA_PATH");
  const std::string curvesPath = platform::GetEnv("CV9_DUMP_CURVES_PATH");
  const std::string layoutPath = platform::GetEnv("CV9_DUMP_FX_LAYOUT_PATH");
  // If no path is set, the function returns no value and the caller goes on with normal startup.
  if (schemaPath.empty() && curvesPath.empty() && layoutPath.empty())
    return std::nullopt;
  bool ok = true;
  if (!schemaPath.empty())
    ok = WriteDump("schema", schemaPath, MakeSchemaDump(param)) && ok;
  if (!curvesPath.empty())
    ok = WriteDump("curves", curvesPath, MakeCurvesDump(param)) && ok;
  if (!layoutPath.empty())
    ok = WriteDump("effect layout", layoutPath, MakeFxLayoutDump()) && ok;
  return ok ? 0 : 1;
}

} // namespace cv9
