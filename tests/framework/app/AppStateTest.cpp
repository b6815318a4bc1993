// "settings.ini": the two default columns, values that cannot be used, names kept byte for byte.
#include <gtest/gtest.h>

#include "framework/app/AppState.h"

namespace iplug {
namespace {

// The two defaults differ: a record built by its constructor names "Default Device" and "off",
// while keys absent from a read file take the reader's own values, among them Built-in Input and
// Output, "no input" and "no output", 512 frames and 44100 Hz.
TEST(AppState, ANewRecordAndAFileWithoutKeysHaveTheirOwnDefaults)
{
  const AppState fresh;
  EXPECT_EQ(fresh.mAudioInDev, "Default Device");
  EXPECT_EQ(fresh.mAudioOutDev, "Default Device");
  EXPECT_EQ(fresh.mMidiInDev, "off");
  EXPECT_EQ(fresh.mMidiOutDev, "off");

  const AppState missing = ReadAppStateIni("[audio]\n[midi]\n");
  EXPECT_EQ(missing.mAudioDriverType, kDriverJack);
  EXPECT_EQ(missing.mAudioInDev, "Built-in Input");
  EXPECT_EQ(missing.mAudioOutDev, "Built-in Output");
  EXPECT_EQ(missing.mMidiInDev, "no input");
  EXPECT_EQ(missing.mMidiOutDev, "no output");
  EXPECT_EQ(missing.mAudioInChanL, 1);
  EXPECT_EQ(missing.mAudioInChanR, 2);
  EXPECT_EQ(missing.mAudioOutChanL, 1);
  EXPECT_EQ(missing.mAudioOutChanR, 2);
  EXPECT_EQ(missing.mBufferSize, 512);
  EXPECT_EQ(missing.mAudioSR, 44100);
  EXPECT_EQ(missing.mMidiInChan, 0);
  EXPECT_EQ(missing.mMidiOutChan, 0);
}

TEST(AppState, WritesTheWholeFileAndReadsItBackUnchanged)
{
  AppState s;
  s.mAudioDriverType = kDriverAlsa;
  s.mAudioInDev = "hw:Card,0";
  s.mAudioOutDev = "Out = with blanks ";
  s.mAudioOutChanL = 3;
  s.mAudioOutChanR = 4;
  s.mBufferSize = 96;
  s.mAudioSR = 48000;
  s.mMidiInDev = "Keys:port 1\tPads:out\t\tThird";
  s.mMidiOutDev = "Synth:in";
  s.mMidiInChan = 16;
  s.mMidiOutChan = 1;

  // Values are written byte for byte, tabs and trailing blanks included, with one blank line
  // between the two sections; the ALSA driver is written as 1.
  const std::string text = WriteAppStateIni(s);
  EXPECT_EQ(text, "[audio]\ndriver=1\nindev=hw:Card,0\noutdev=Out = with blanks \nin1=1\nin2=2\nout1=3\nout2=4\n"
                  "buffer=96\nsr=48000\n\n[midi]\nindev=Keys:port 1\tPads:out\t\tThird\noutdev=Synth:in\n"
                  "inchan=16\noutchan=1\n");
  AppState back = ReadAppStateIni(text);
  // Trailing blanks of a value are not kept by a profile file.
  EXPECT_EQ(back.mAudioOutDev, "Out = with blanks");
  // Once the single trimmed value is put back, the whole record compares equal, so every other
  // field, including the tabs inside the MIDI input name, survives writing and reading.
  back.mAudioOutDev = s.mAudioOutDev;
  EXPECT_EQ(back, s);
}

TEST(AppState, ReadsLikeAProfileFile)
{
  // Section and key names match without regard to case, CRLF endings and blanks around key and
  // value are dropped but inner tabs are kept, a ';' line and a line without '=' are skipped, and
  // only the first '=' splits, so "x=y" stays the value.
  const AppState s = ReadAppStateIni("; comment\r\n[AUDIO]\r\n  Driver =  1 \r\nINDEV=  a\tb  \r\nsr=48000\r\n"
                                     "sr=96000\r\n[Midi]\r\nOutDev=x=y\r\nstray line\r\n");
  EXPECT_EQ(s.mAudioDriverType, kDriverAlsa);
  EXPECT_EQ(s.mAudioInDev, "a\tb");
  EXPECT_EQ(s.mAudioSR, 48000) << "the first of two equal keys counts";
  EXPECT_EQ(s.mMidiOutDev, "x=y");
  EXPECT_EQ(s.mMidiInDev, "no input");
}

TEST(AppState, NumbersThatCannotBeUsedTakeTheDefault)
{
  // One [audio] line, the member it should set (a pointer to member), the value that member should
  // end with, and whether exactly one problem is reported.
  struct Case {
    const char* line;
    int AppState::*member;
    int expected;
    bool reported;
  };
  // For example "buffer=100" is refused and the member keeps 512, while "buffer=8192" and
  // "sr=+48000" are taken with no problem; "out2=" with no value counts as unusable.
  const Case cases[] = {
      {"driver=2", &AppState::mAudioDriverType, 0, true},   {"driver=JACK", &AppState::mAudioDriverType, 0, true},
      {"buffer=100", &AppState::mBufferSize, 512, true},    {"buffer=8192", &AppState::mBufferSize, 8192, false},
      {"buffer=12x", &AppState::mBufferSize, 512, true},    {"sr=0", &AppState::mAudioSR, 44100, true},
      {"sr=-48000", &AppState::mAudioSR, 44100, true},      {"sr=+48000", &AppState::mAudioSR, 48000, false},
      {"sr=99999999999", &AppState::mAudioSR, 44100, true}, {"in1=0", &AppState::mAudioInChanL, 1, true},
      {"out2=", &AppState::mAudioOutChanR, 2, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    const AppState s = ReadAppStateIni(std::string("[audio]\n") + c.line + "\n", &problems);
    EXPECT_EQ(s.*c.member, c.expected) << c.line;
    EXPECT_EQ(problems.size(), c.reported ? 1u : 0u) << c.line;
  }
  std::vector<std::string> problems;
  // 17 is refused and the channel keeps 0, with a problem line naming section, key, raw value and
  // default; 3 is taken silently.
  const AppState midi = ReadAppStateIni("[midi]\ninchan=17\noutchan=3\n", &problems);
  EXPECT_EQ(midi.mMidiInChan, 0);
  EXPECT_EQ(midi.mMidiOutChan, 3);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "[midi] inchan='17' is not usable, taking 0");
}

} // namespace
} // namespace iplug
