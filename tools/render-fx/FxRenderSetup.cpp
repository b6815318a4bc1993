// The renderer's effects options and running stereo audio through a rack set up from them.
#include "tools/render-fx/FxRenderSetup.h"

#include "params/ParamDescriptor.h"
#include "params/ParamIndex.h"

#include <charconv>
#include <cmath>
#include <xmmintrin.h>

namespace cv9::render {

namespace {

// Accepts only text that is wholly a base-10 integer: "3x", " 3" and "" all fail, as does a value
// beyond int's range.
bool parseInt(std::string_view text, int& out)
{
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Like parseInt but for a double; "nan" and "inf" parse yet fail the finiteness test, so callers
// only ever get finite numbers.
bool parseDouble(std::string_view text, double& out)
{
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// A normalized value from --set is never negative, so -1 marks "not given": the parameter then
// takes its descriptor default, else the last given value is converted to a plain value.
double valueOf(const std::vector<std::pair<int, double>>& sets, int index)
{
  double normalized = -1.0;
  for (const auto& [i, v] : sets) {
    if (i == index)
      normalized = v; // the last one given wins
  }
  if (normalized < 0.0)
    return GetParamDescriptor(index).defaultValue;
  return ParamNormalizedToValue(index, normalized);
}

} // namespace

bool parseFxSlotType(std::string_view value, FxRenderOptions& options, std::string& error)
{
  const std::size_t eq = value.find('=');
  int slot = 0, type = 0;
  // Both sides of '=' must be integers in range: "3=7" passes, while "3=", "=7", "0=1" and "3=13"
  // fail.
  if (eq == std::string_view::npos || !parseInt(value.substr(0, eq), slot) || !parseInt(value.substr(eq + 1), type) ||
      slot < 1 || slot > dsp::EffectRack::kSlotCount || type < 0 || type > 12) {
    error = "--fx expects SLOT=TYPE with slot 1..5 and type 0..12, got \"" + std::string(value) + "\"";
    return false;
  }
  // Slots are 1-based on the command line and 0-based in the array; a later --fx for the same slot
  // replaces the earlier one.
  options.slotTypes[slot - 1] = type;
  return true;
}

bool parseFxTempo(std::string_view value, FxRenderOptions& options, std::string& error)
{
  double bpm = 0.0;
  if (!parseDouble(value, bpm) || bpm < 1.0 || bpm > 999.0) {
    error = "--tempo must be a number of beats per minute from 1 to 999, got \"" + std::string(value) + "\"";
    return false;
  }
  options.tempo = bpm;
  return true;
}

void addFxRenderOptions(RenderCommandLine& commandLine, FxRenderOptions& options)
{
  // The lambdas hold options by reference, so options must outlive every parse the command line
  // runs.
  commandLine.addOption("--in", "IN.wav", "run a WAV file through the effects rack instead of rendering notes",
                        [&options](std::string_view v, std::string& error) {
                          if (v.empty()) {
                            error = "--in needs a file";
                            return false;
                          }
                          options.inPath = std::string(v);
                          return true;
                        });
  // --in counts as given exactly when inPath is non-empty.
  commandLine.addInputCheck("--in", [&options] { return !options.inPath.empty(); });
  commandLine.addOption(
      "--fx", "SLOT=TYPE", "effect type 0..12 of slot 1..5; repeatable",
      [&options](std::string_view v, std::string& error) { return parseFxSlotType(v, options, error); });
  commandLine.addOption("--tempo", "BPM", "host tempo for synced effects (default 120)",
                        [&options](std::string_view v, std::string& error) { return parseFxTempo(v, options, error); });
}

void configureRack(dsp::EffectRack& rack, const FxRenderOptions& options,
                   const std::vector<std::pair<int, double>>& sets, double sampleRate)
{
  // Runs before any valueOf call, which reads the descriptors.
  InitParamDescriptors();
  for (int s = 0; s < dsp::EffectRack::kSlotCount; ++s) {
    // The type parameter's plain value is truncated to an int; an engaged --fx optional, even one
    // holding 0, replaces it.
    int type = static_cast<int>(valueOf(sets, FxTypeParam(s)));
    if (options.slotTypes[s])
      type = *options.slotTypes[s];
    // Anything outside 1..12 becomes 0, e.g. a value of 13 or -1.
    if (type < 1 || type > 12)
      type = 0;
    double values[kFxValuesPerSlot];
    for (int k = 0; k < kFxValuesPerSlot; ++k)
      values[k] = valueOf(sets, FxValueParam(s, k));
    rack.setSlotType(s, type);
    rack.setSlotParams(s, values);
  }
  // Types and values are set before prepare, effect state is reset after it, and bypass and tempo
  // are then set on the prepared rack.
  rack.prepare(sampleRate);
  rack.resetAllEffects();
  for (int s = 0; s < dsp::EffectRack::kSlotCount; ++s)
    rack.setBypass(s, static_cast<int>(valueOf(sets, FxBypassParam(s))) != 0);
  rack.setTempo(options.tempo);
}

void renderThroughRack(dsp::EffectRack& rack, double tempo, std::vector<double>& left, std::vector<double>& right)
{
  // The caller's MXCSR is saved so its floating-point mode comes back after the loop.
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | 0x8040); // flush-to-zero and denormals-are-zero, as the audio thread runs
  // Only frames both channels have are processed; extra samples of the longer vector stay as they
  // were.
  const std::size_t frames = std::min(left.size(), right.size());
  constexpr std::size_t kBlock = 64;
  for (std::size_t i = 0; i < frames; i += kBlock) {
    // The last block may be short: 150 frames run as 64, 64 and 22.
    const int n = static_cast<int>(std::min(kBlock, frames - i));
    // The tempo is passed again before each block.
    rack.setTempo(tempo);
    rack.processBlock(left.data() + i, right.data() + i, n);
  }
  _mm_setcsr(saved);
}

} // namespace cv9::render
