// cv9-render: renders a note script or MIDI file through the instrument, or a WAV file through the
// effect-only edition, to a WAV file; both through the plug-in class as a host runs it.
#include "tools/render/FxRenderOptions.h"
#include "tools/render/MidiFileReader.h"
#include "tools/render/NoteScript.h"
#include "tools/render/PluginRenderer.h"
#include "tools/render/RenderCommandLine.h"
#include "tools/render/WavReader.h"
#include "tools/render/WavWriter.h"

#include "io/WholeFile.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every failure exits with status 2 and a "cv9-render:" prefix on stderr.
int fail(const std::string& message)
{
  std::fprintf(stderr, "cv9-render: %s\n", message.c_str());
  return 2;
}

// Writes the audio and says what was written, with its peak.
int writeOutput(const std::string& path, const cv9::render::StereoAudio& audio)
{
  // The peak is the largest absolute sample of either channel, taken before the cast to float. A
  // peak of 0.5 prints as 20·log10(0.5) ≈ -6.0 dBFS, and pure silence prints -999.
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

// Without arguments only the usage is printed, and the exit status is 2.
int main(int argc, char** argv)
{
  using namespace cv9::render;
  RenderOptions options;
  RenderCommandLine commandLine(options);
  FxRenderOptions fxOptions;
  // The effect options and their input check have to be registered before parse so that their
  // flags are known and are counted as an input.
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

  // An input WAV selects the effect-only render. Its length and rate come from the file, so
  // --seconds, --rate and the length limit below do not apply to it.
  if (!fxOptions.inPath.empty()) {
    StereoAudio input;
    if (!readWavFile(fxOptions.inPath, input, error))
      return fail(error);
    return writeOutput(options.outPath, renderEffects(input, setup));
  }

  // parse has already ensured exactly one input, so an empty note path here means --midi was
  // given. Each kind of file is read with its own size cap.
  const bool midi = options.notesPath.empty();
  const std::string& path = midi ? options.midiPath : options.notesPath;
  std::vector<std::uint8_t> bytes;
  if (!cv9::ReadFileBytes(path, bytes, error, midi ? cv9::kMidiFileCap : cv9::kNoteScriptCap))
    return fail(error);
  Performance performance;
  const bool parsed = midi ? readMidiFile(bytes, performance, error)
                           : parseNoteScript(std::string(bytes.begin(), bytes.end()), performance, error);
  if (!parsed)
    return fail(path + ": " + error);

  // The frame limit matters at higher rates: 600 s at 96000 Hz is 57.6 million frames, more than
  // 28.8 million, so it is refused. The default length is not capped by parsing, so it is checked
  // here as well.
  const double seconds = options.seconds ? *options.seconds : defaultRenderSeconds(performance);
  if (seconds > kMaxRenderSeconds || seconds * options.rate > kMaxRenderFrames)
    return fail(path + ": the render would last " + std::to_string(seconds) + " s at " + std::to_string(options.rate) +
                " Hz, more than 600 s or 28800000 frames");
  return writeOutput(options.outPath, renderInstrument(performance, seconds, setup));
}
