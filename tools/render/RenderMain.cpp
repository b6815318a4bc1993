// cv9-render: renders a note script or MIDI file through the instrument, or a WAV file through the
// effect-only edition, to a WAV file; both through the plug-in class as a host runs it.
#include "tools/render/FxRenderOptions.h"
#include "tools/render/MidiFileReader.h"
#include "tools/render/NoteScript.h"
#include "tools/render/PluginRenderer.h"
#include "tools/render/RenderCommandLine.h"
#include "tools/render/WavReader.h"
#include "tools/render/WavWriter.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message)
{
  std::fprintf(stderr, "cv9-render: %s\n", message.c_str());
  return 2;
}

bool readFile(const std::string& path, std::string& bytes)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  bytes = ss.str();
  return !in.bad();
}

// Writes the audio and says what was written, with its peak.
int writeOutput(const std::string& path, const cv9::render::StereoAudio& audio)
{
  std::vector<float> interleaved(audio.left.size() * 2);
  double peak = 0.0;
  for (std::size_t i = 0; i < audio.left.size(); ++i) {
    interleaved[2 * i] = static_cast<float>(audio.left[i]);
    interleaved[2 * i + 1] = static_cast<float>(audio.right[i]);
    peak = std::max({peak, std::fabs(audio.left[i]), std::fabs(audio.right[i])});
  }
  std::string error;
  if (!cv9::render::writeWavFile(path, interleaved, audio.sampleRate, error))
    return fail(error);
  std::printf("%s: %zu frames at %d Hz, peak %.1f dBFS\n", path.c_str(), audio.left.size(), audio.sampleRate,
              peak > 0.0 ? 20.0 * std::log10(peak) : -999.0);
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  using namespace cv9::render;
  RenderOptions options;
  RenderCommandLine commandLine(options);
  FxRenderOptions fxOptions;
  addFxRenderOptions(commandLine, fxOptions);
  std::string error;
  if (argc <= 1) {
    std::fputs(commandLine.usage().c_str(), stderr);
    return 2;
  }
  if (!commandLine.parse(argc, argv, error))
    return fail(error + "\n" + commandLine.usage());

  RenderSetup setup;
  setup.rate = options.rate;
  setup.oversampling = options.oversampling;
  setup.sets = options.sets;
  for (int s = 0; s < cv9::kNumFxSlots; ++s)
    setup.slotTypes[s] = fxOptions.slotTypes[s];
  setup.tempo = fxOptions.tempo;

  if (!fxOptions.inPath.empty()) {
    StereoAudio input;
    if (!readWavFile(fxOptions.inPath, input, error))
      return fail(error);
    return writeOutput(options.outPath, renderEffects(input, setup));
  }

  const std::string& path = options.notesPath.empty() ? options.midiPath : options.notesPath;
  std::string bytes;
  if (!readFile(path, bytes))
    return fail("cannot read \"" + path + "\"");
  Performance performance;
  const bool parsed = options.notesPath.empty()
                          ? readMidiFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                         performance, error)
                          : parseNoteScript(bytes, performance, error);
  if (!parsed)
    return fail(path + ": " + error);

  const double seconds = options.seconds ? *options.seconds : defaultRenderSeconds(performance);
  if (seconds > kMaxRenderSeconds || seconds * options.rate > kMaxRenderFrames)
    return fail(path + ": the render would last " + std::to_string(seconds) + " s at " + std::to_string(options.rate) +
                " Hz, more than 600 s or 28800000 frames");
  return writeOutput(options.outPath, renderInstrument(performance, seconds, setup));
}
