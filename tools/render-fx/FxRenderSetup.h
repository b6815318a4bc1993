// The renderer's effects options (--in, --fx, --tempo) and running stereo audio through an
// effects rack set up from them and from the slot parameters 117..167 given with --set.
#pragma once

#include "fx/dsp/EffectRack.h"
#include "tools/render/RenderCommandLine.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cv9::render {

struct FxRenderOptions {
  std::string inPath;                                             // --in IN.wav: run a WAV through the rack
  std::optional<int> slotTypes[dsp::EffectRack::kSlotCount] = {}; // --fx SLOT=TYPE (slot 1..5, type 0..12)
  double tempo = 120.0;                                           // --tempo BPM
};

// Registers --in, --fx and --tempo.
void addFxRenderOptions(RenderCommandLine& commandLine, FxRenderOptions& options);

// Parses one option's value; false with a message for a bad one.
bool parseFxSlotType(std::string_view value, FxRenderOptions& options, std::string& error);
bool parseFxTempo(std::string_view value, FxRenderOptions& options, std::string& error);

// Sets the rack up as the plug-in does: each slot's type (from --fx, else from its "FX %d Type"
// parameter), its eight values and its bypass from the parameters given (others at their
// defaults), then prepares it at the rate. Sets outside 117..167 are ignored here.
void configureRack(dsp::EffectRack& rack, const FxRenderOptions& options,
                   const std::vector<std::pair<int, double>>& sets, double sampleRate);

// Runs the audio through the rack in 64-frame blocks with the audio thread's denormal mode.
void renderThroughRack(dsp::EffectRack& rack, double tempo, std::vector<double>& left, std::vector<double>& right);

} // namespace cv9::render
