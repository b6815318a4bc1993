// The renderer's effects options: --in (recorded audio through the effect-only edition), --fx
// (slot types) and --tempo (the host tempo synced effects follow).
#pragma once

#include "params/ParamIndex.h"
#include "tools/render/RenderCommandLine.h"

#include <optional>
#include <string>
#include <string_view>

namespace cv9::render {

struct FxRenderOptions {
  std::string inPath;                             // --in IN.wav: run a WAV through the effects
  std::optional<int> slotTypes[kNumFxSlots] = {}; // --fx SLOT=TYPE (slot 1..5, type 0..12)
  double tempo = 120.0;                           // --tempo BPM
};

// Registers --in, --fx and --tempo.
void addFxRenderOptions(RenderCommandLine& commandLine, FxRenderOptions& options);

// Parses one option's value; false with a message for a bad one.
bool parseFxSlotType(std::string_view value, FxRenderOptions& options, std::string& error);
bool parseFxTempo(std::string_view value, FxRenderOptions& options, std::string& error);

} // namespace cv9::render
