// The MIDI API choice (CV9_MIDI_API against what the machine offers) and the MIDI stack probe's
// lines, on chosen facts.
#include <gtest/gtest.h>

#include "midi/ports/MidiPortIo.h"
#include "midi/ports/MidiStackProbe.h"
#include "tests/midi/ports/FakeMidiInfo.h"
#include "tests/midi/support/LogSandbox.h"
#include "tests/platform/ScopedEnv.h"

namespace cv9::midi {
namespace {

using testing::FakeMidiInfo;

// The ALSA error is -19 only for kOpenFailed, which gives the "open failed (err=-19)" text, and
// the sample rate is 48000 only for a running server, else 0; the JACK name stays "default" and
// the kernel "6.1.0-test" from FakeMidiInfo's initializers.
FakeMidiInfo Facts(const std::string& setting, AlsaSeqState alsa, bool jackRunning)
{
  FakeMidiInfo info;
  info.setting = setting;
  info.alsa.state = alsa;
  info.alsa.error = alsa == AlsaSeqState::kOpenFailed ? -19 : 0;
  info.jack.running = jackRunning;
  info.jack.sampleRate = jackRunning ? 48000 : 0;
  return info;
}

TEST(MidiApi, ChoiceFollowsTheSettingAndWhatTheMachineOffers)
{
  constexpr auto kPresent = AlsaSeqState::kPresent;
  constexpr auto kAbsent = AlsaSeqState::kNotPresent;
  constexpr auto kFailed = AlsaSeqState::kOpenFailed;
  struct Case {
    std::string setting;
    AlsaSeqState alsa;
    bool jack;
    MidiApi api;
    std::string reason;
    bool unknown;
  };
  // With the setting empty or "auto", both failures are joined by "; " inside "no MIDI API (...)",
  // while a setting that names one API reports only that API's part.
  const std::string kNoAlsa = "ALSA sequencer: not present";
  const std::string kNoJack = "JACK server 'default': not running";
  // An empty setting and "auto" act alike: ALSA when present, else JACK when its server runs.
  // Unknown settings, "ALSA" in capitals among them, set unknownSetting and fall back to that
  // automatic choice, so "pulse" with ALSA absent gets JACK.
  const std::vector<Case> cases = {
      {"", kPresent, true, MidiApi::kAlsa, "", false},
      {"", kAbsent, true, MidiApi::kJack, "", false},
      {"", kAbsent, false, MidiApi::kNone, "no MIDI API (" + kNoAlsa + "; " + kNoJack + ")", false},
      {"auto", kFailed, false, MidiApi::kNone, "no MIDI API (ALSA sequencer: open failed (err=-19); " + kNoJack + ")",
       false},
      {"auto", kFailed, true, MidiApi::kJack, "", false},
      {"alsa", kPresent, true, MidiApi::kAlsa, "", false},
      {"alsa", kAbsent, true, MidiApi::kNone, "no MIDI API (" + kNoAlsa + ")", false},
      {"jack", kPresent, true, MidiApi::kJack, "", false},
      {"jack", kPresent, false, MidiApi::kNone, "no MIDI API (" + kNoJack + ")", false},
      {"pulse", kAbsent, true, MidiApi::kJack, "", true},
      {"ALSA", kPresent, false, MidiApi::kAlsa, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("CV9_MIDI_API='" + c.setting + "' alsa=" + std::to_string(static_cast<int>(c.alsa)) +
                 " jack=" + std::to_string(c.jack));
    const FakeMidiInfo info = Facts(c.setting, c.alsa, c.jack);
    const MidiApiChoice choice = ChooseMidiApi(info);
    EXPECT_EQ(choice.api, c.api);
    EXPECT_EQ(choice.reason, c.reason);
    EXPECT_EQ(choice.unknownSetting, c.unknown);
    // JACK is chosen only for a running server.
    if (choice.api == MidiApi::kJack) {
      EXPECT_TRUE(c.jack);
    }
  }
}

TEST(MidiApi, AlsaFoundFirstLeavesJackUnasked)
{
  const FakeMidiInfo info = Facts("", AlsaSeqState::kPresent, true);
  EXPECT_EQ(ChooseMidiApi(info).api, MidiApi::kAlsa);
  // jackQueries is mutable and counts JackServer calls made through the const interface; zero
  // shows that the choice stops at ALSA without asking JACK.
  EXPECT_EQ(info.jackQueries, 0);
}

TEST(MidiApi, NoApiLeavesBothSidesNullWithTheReasonLogged)
{
  testing::LogSandbox sandbox;
  // The backend is built for kNone with its reason: neither RtMidi object is created, and each
  // creation line carries that reason.
  MidiPortIo io(MakeRtMidiBackend(MidiApi::kNone, "no MIDI API (ALSA sequencer: not present; JACK server "
                                                  "'default': not running)"));
  EXPECT_FALSE(io.hasIn());
  EXPECT_FALSE(io.hasOut());
  EXPECT_FALSE(io.openIn("Keys"));
  EXPECT_TRUE(io.listInputs().empty());
  EXPECT_FALSE(io.send(reinterpret_cast<const std::uint8_t*>("\xF0\xF7"), 2));
  const auto log = sandbox.Messages();
  // At least three lines must exist before indexing: input creation, output creation, then the
  // skipped open, in that order.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "MidiPortIo: RtMidiIn creation FAILED: no MIDI API (ALSA sequencer: not present; JACK server "
                    "'default': not running)");
  EXPECT_EQ(log[1], "MidiPortIo: RtMidiOut creation FAILED: no MIDI API (ALSA sequencer: not present; JACK server "
                    "'default': not running)");
  EXPECT_EQ(log[2], "MidiPortIo[in]: open 'Keys' skipped (RtMidiIn unavailable)");
}

// The real machine with JACK asked for and no such server: no RtMidi JACK object is made (it would
// crash the process on the first open), and the reason says why.
TEST(MidiApi, RealJackChoiceWithoutAServerCreatesNothing)
{
  testing::LogSandbox sandbox;
  testing::ScopedEnv env;
  env.Set("CV9_MIDI_API", "jack");
  // A server name that nobody runs makes the real probe report JACK not running, so the choice
  // falls to kNone before any RtMidi JACK object is made.
  env.Set("JACK_DEFAULT_SERVER", "cv9-no-such-server");
  MidiPortIo io;
  EXPECT_EQ(io.api(), MidiApi::kNone);
  EXPECT_FALSE(io.hasIn());
  EXPECT_FALSE(io.hasOut());
  // Exactly one input creation line names that server.
  EXPECT_EQ(sandbox.Count("MidiPortIo: RtMidiIn creation FAILED: no MIDI API (JACK server 'cv9-no-such-server': "
                          "not running)"),
            1);
}

TEST(MidiStackProbe, WritesEveryLineInOrder)
{
  struct Case {
    FakeMidiInfo info;
    std::vector<std::string> lines;
  };
  FakeMidiInfo noKernel = Facts("", AlsaSeqState::kPresent, false);
  // With no kernel release, the probe writes no "Linux" line, so this case expects four lines.
  noKernel.kernel.reset();
  FakeMidiInfo named = Facts("jack", AlsaSeqState::kNotPresent, true);
  // A named server shows up in the JACK line and, with the jack setting, in the choice line.
  named.jack.name = "cv9-x";
  // The expected order is kernel, ALSA sequencer, JACK server, RtMidi version with its compiled
  // APIs, then the choice; an empty setting is printed as auto.
  const std::vector<Case> cases = {
      {Facts("", AlsaSeqState::kNotPresent, false),
       {"MidiStack: Linux 6.1.0-test", "MidiStack: ALSA sequencer: NOT PRESENT (no /dev/snd/seq)",
        "MidiStack: JACK server 'default': not running", "MidiStack: RtMidi 5.0.0, compiled APIs: alsa, jack",
        "MidiStack: hardware MIDI ports use none (CV9_MIDI_API=auto)"}},
      {noKernel,
       {"MidiStack: ALSA sequencer: present (/dev/snd/seq)", "MidiStack: JACK server 'default': not running",
        "MidiStack: RtMidi 5.0.0, compiled APIs: alsa, jack",
        "MidiStack: hardware MIDI ports use alsa (CV9_MIDI_API=auto)"}},
      {named,
       {"MidiStack: Linux 6.1.0-test", "MidiStack: ALSA sequencer: NOT PRESENT (no /dev/snd/seq)",
        "MidiStack: JACK server 'cv9-x': running (48000 Hz)", "MidiStack: RtMidi 5.0.0, compiled APIs: alsa, jack",
        "MidiStack: hardware MIDI ports use jack (CV9_MIDI_API=jack)"}},
      {Facts("auto", AlsaSeqState::kOpenFailed, false),
       {"MidiStack: Linux 6.1.0-test", "MidiStack: ALSA sequencer: open failed (err=-19)",
        "MidiStack: JACK server 'default': not running", "MidiStack: RtMidi 5.0.0, compiled APIs: alsa, jack",
        "MidiStack: hardware MIDI ports use none (CV9_MIDI_API=auto)"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    // The probe hands each line to the callback, so collecting them checks both the text and the
    // order.
    ProbeMidiStack(c.info, [&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(lines, c.lines);
  }
}

} // namespace
} // namespace cv9::midi
