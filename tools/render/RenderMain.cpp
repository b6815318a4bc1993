// cv9-render: renders a note script or MIDI file through the instrument, or a WAV file through the
// effects rack, to a WAV file.
#include "tools/render-fx/FxRenderSetup.h"
#include "tools/render-fx/WavReader.h"
#include "tools/render/MidiFileReader.h"
#include "tools/render/NoteScript.h"
#include "tools/render/OfflineRenderer.h"
#include "tools/render/RenderCommandLine.h"
#include "tools/render/WavWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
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

std::vector<float> interleave(const std::vector<double>& left, const std::vector<double>& right)
{
  std::vector<float> out(left.size() * 2);
  for (std::size_t i = 0; i < left.size(); ++i) {
    out[2 * i] = static_cast<float>(left[i]);
    out[2 * i + 1] = static_cast<float>(right[i]);
  }
  return out;
}

// Recorded audio through the rack alone, at the file's own rate.
int renderWavThroughRack(const cv9::render::RenderOptions& options, const cv9::render::FxRenderOptions& fxOptions)
{
  using namespace cv9::render;
  std::string error;
  StereoAudio audio;
  if (!readWavFile(fxOptions.inPath, audio, error))
    return fail(error);
  auto rack = std::make_unique<cv9::dsp::EffectRack>();
  configureRack(*rack, fxOptions, options.sets, audio.sampleRate);
  renderThroughRack(*rack, fxOptions.tempo, audio.left, audio.right);
  if (!writeWavFile(options.outPath, interleave(audio.left, audio.right), audio.sampleRate, error))
    return fail(error);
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
  if (!fxOptions.inPath.empty())
    return renderWavThroughRack(options, fxOptions);

  const std::string& input = options.notesPath.empty() ? options.midiPath : options.notesPath;
  std::string bytes;
  if (!readFile(input, bytes))
    return fail("cannot read \"" + input + "\"");
  Performance performance;
  const bool parsed = options.notesPath.empty()
                          ? readMidiFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                                         performance, error)
                          : parseNoteScript(bytes, performance, error);
  if (!parsed)
    return fail(input + ": " + error);

  const double seconds = options.seconds ? *options.seconds : defaultRenderSeconds(performance);
  if (seconds > kMaxRenderSeconds || seconds * options.rate > kMaxRenderFrames)
    return fail(input + ": the render would last " + std::to_string(seconds) + " s at " + std::to_string(options.rate) +
                " Hz, more than 600 s or 28800000 frames");

  OfflineRenderer renderer(options.rate, options.oversampling);
  for (const auto& [index, value] : options.sets)
    if (!renderer.setParameter(index, value, error))
      return fail(error);
  renderer.prepare();
  renderer.setTempo(fxOptions.tempo);
  std::vector<double> left, right;
  renderer.renderEngines(performance, seconds, left, right);
  auto rack = std::make_unique<cv9::dsp::EffectRack>();
  configureRack(*rack, fxOptions, options.sets, options.rate);
  renderThroughRack(*rack, fxOptions.tempo, left, right);
  if (!writeWavFile(options.outPath, renderer.applyOutputStage(left, right), options.rate, error))
    return fail(error);
  return 0;
}
