// cv9-render: renders a note script or MIDI file through the instrument to a WAV file.
#include "tools/render/MidiFileReader.h"
#include "tools/render/NoteScript.h"
#include "tools/render/OfflineRenderer.h"
#include "tools/render/RenderCommandLine.h"
#include "tools/render/WavWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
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

} // namespace

int main(int argc, char** argv)
{
  using namespace cv9::render;
  RenderOptions options;
  RenderCommandLine commandLine(options);
  std::string error;
  if (argc <= 1) {
    std::fputs(commandLine.usage().c_str(), stderr);
    return 2;
  }
  if (!commandLine.parse(argc, argv, error))
    return fail(error + "\n" + commandLine.usage());

  const std::string& input = options.notesPath.empty() ? options.midiPath : options.notesPath;
  std::string bytes;
  if (!readFile(input, bytes))
    return fail("cannot read \"" + input + "\"");
  Performance performance;
  const bool parsed =
      options.notesPath.empty()
          ? readMidiFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), performance, error)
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
  const std::vector<float> audio = renderer.render(performance, seconds);
  if (!writeWavFile(options.outPath, audio, options.rate, error))
    return fail(error);
  return 0;
}
