// The real machine's MIDI facts against the private JACK server of the test run.
#include <gtest/gtest.h>

#include "midi/ports/MidiApi.h"
#include "midi/ports/MidiStackProbe.h"
#include "platform/Environment.h"

namespace cv9::midi {
namespace {

TEST(JackSystem, ThePrivateServerIsFoundAndChosen)
{
  // The ctest fixture names the private server here; without it the probe would look at some other
  // server, so the test stops.
  const std::string server = platform::GetEnv("JACK_DEFAULT_SERVER");
  ASSERT_FALSE(server.empty()) << "run through ctest: the fixture names the server";
  const JackServerStatus jack = SystemMidiInfo().JackServer();
  EXPECT_EQ(jack.name, server);
  EXPECT_TRUE(jack.running);
  // The private server is expected at 48000 Hz, and the probe line checked below repeats that
  // rate.
  EXPECT_EQ(jack.sampleRate, 48000u);

  std::vector<std::string> lines;
  ProbeMidiStack(SystemMidiInfo(), [&](const std::string& l) { lines.push_back(l); });
  EXPECT_NE(std::find(lines.begin(), lines.end(), "MidiStack: JACK server '" + server + "': running (48000 Hz)"),
            lines.end());
  // With the ALSA sequencer present, the automatic choice may be ALSA, so JACK is required only
  // when it is absent.
  if (SystemMidiInfo().AlsaSequencer().state != AlsaSeqState::kPresent) {
    EXPECT_EQ(ChooseMidiApi(SystemMidiInfo()).api, MidiApi::kJack);
  }
}

} // namespace
} // namespace cv9::midi
