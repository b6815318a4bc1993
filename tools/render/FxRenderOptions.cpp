// The renderer's effects options.
#include "tools/render/FxRenderOptions.h"

#include <charconv>
#include <cmath>

namespace cv9::render {

namespace {

// Succeeds only when the whole text is a base-10 int: "3x", "" and out-of-range values fail.
bool parseInt(std::string_view text, int& out)
{
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Rejects partial parses and non-finite results, so "inf" and "nan" fail even though from_chars
// reads them.
bool parseDouble(std::string_view text, double& out)
{
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

} // namespace

bool parseFxSlotType(std::string_view value, FxRenderOptions& options, std::string& error)
{
  const std::size_t eq = value.find('=');
  int slot = 0, type = 0;
  // Both sides of '=' must be integers in range: "2=11" sets slotTypes[1] to 11, while "2", "2="
  // and "0=3" fail.
  if (eq == std::string_view::npos || !parseInt(value.substr(0, eq), slot) || !parseInt(value.substr(eq + 1), type) ||
      slot < 1 || slot > kNumFxSlots || type < 0 || type > 12) {
    error = "--fx expects SLOT=TYPE with slot 1..5 and type 0..12, got \"" + std::string(value) + "\"";
    return false;
  }
  // An engaged optional marks the slot as chosen on the command line, type 0 included; a repeated
  // slot keeps the last value.
  options.slotTypes[slot - 1] = type;
  return true;
}

bool parseFxTempo(std::string_view value, FxRenderOptions& options, std::string& error)
{
  double bpm = 0.0;
  // The range is inclusive: 1 and 999 pass, 0.5 and 1000 fail.
  if (!parseDouble(value, bpm) || bpm < 1.0 || bpm > 999.0) {
    error = "--tempo must be a number of beats per minute from 1 to 999, got \"" + std::string(value) + "\"";
    return false;
  }
  options.tempo = bpm;
  return true;
}

void addFxRenderOptions(RenderCommandLine& commandLine, FxRenderOptions& options)
{
  // Every lambda holds options by reference, so options must live as long as the command line can
  // call them.
  commandLine.addOption("--in", "IN.wav", "run a WAV file through the effect-only edition instead of rendering notes",
                        [&options](std::string_view v, std::string& error) {
                          if (v.empty()) {
                            error = "--in needs a file";
                            return false;
                          }
                          options.inPath = std::string(v);
                          return true;
                        });
  // Reports --in as given exactly when inPath is non-empty, which the --in handler ensures by
  // rejecting an empty value.
  commandLine.addInputCheck("--in", [&options] { return !options.inPath.empty(); });
  commandLine.addOption(
      "--fx", "SLOT=TYPE", "effect type 0..12 of slot 1..5; repeatable",
      [&options](std::string_view v, std::string& error) { return parseFxSlotType(v, options, error); });
  commandLine.addOption("--tempo", "BPM", "host tempo for synced LFOs and effects (default 120)",
                        [&options](std::string_view v, std::string& error) { return parseFxTempo(v, options, error); });
}

} // namespace cv9::render
