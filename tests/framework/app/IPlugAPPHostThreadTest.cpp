// The host's threads meeting for real: two input ports calling back on their own threads, the
// audio thread draining the rings into the plug-in, and the UI thread sending MIDI out and
// ticking. Run under ThreadSanitizer in CI. The audio thread allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/framework/app/FakeAppDevices.h"
#include "platform/SignalStack.h"
#include "tests/support/AllocationHook.h"

namespace iplug::test {
namespace {

// An instrument that counts what reaches it, allocating nothing, and echoes each note to its
// MIDI output as the plug-in's MIDI thru does.
class CountingPlug : public IPlugAPP {
public:
  static Config MakeConfig()
  {
    Config c;
    c.nParams = 1;
    c.channelIOStr = "2-2";
    c.plugDoesMidiIn = c.plugDoesMidiOut = true;
    return c;
  }
  CountingPlug() : IPlugAPP(InstanceInfo{}, MakeConfig()) {}

  void ProcessMidiMsg(const IMidiMsg& msg) override
  {
    ++notes;
    if (msg.mData1 != 60)
      badBytes = true;
    SendMidiMsg(msg);
  }
  void ProcessSysEx(const ISysEx& msg) override
  {
    ++sysEx;
    if (msg.mSize != 100 || msg.mData[0] != 0xF0 || msg.mData[99] != 0xF7)
      badBytes = true;
  }
  void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override
  {
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < nFrames; ++i)
        outputs[c][i] = inputs[c][i];
    blocks.fetch_add(1, std::memory_order_relaxed);
  }

  std::atomic<int> notes{0}, sysEx{0}, blocks{0};
  std::atomic<bool> badBytes{false};
};

class Host : public IPlugAPPHost {
public:
  using IPlugAPPHost::IPlugAPPHost;
  ~Host() override { ShutdownDevices(); }
  bool SelectMIDIDevice(ERoute direction, const std::string&) override
  {
    if (direction == kOutput)
      mMidiOut->OpenPort(0, "out");
    return true;
  }
};

TEST(IPlugAPPHostThreads, PortThreadsAudioAndUiMeetOnlyThroughTheRings)
{
  FakeAudioDriver audio;
  audio.devices = {StereoDevice("system")};
  FakeMidiSystem midi;
  midi.outputs = {"Out"};
  MemorySettingsStore settings;
  auto plugPtr = std::make_unique<CountingPlug>();
  CountingPlug& plug = *plugPtr;
  IPlugAPPHost::Devices d;
  d.audio = audio.Factory();
  d.midi = std::make_unique<FakeMidiFactory>(midi);
  d.settings = &settings;
  Host host(std::move(plugPtr), std::move(d));
  host.Init();
  ASSERT_TRUE(host.TryToChangeAudio());

  std::atomic<bool> stop{false};
  std::atomic<std::size_t> audioAllocations{0};
  // Each thread that runs our code can report its own stack overflow.
  std::atomic<int> threadsWithSignalStacks{0};
  std::thread audioThread([&] {
    std::vector<double> in(2 * 96, 0.25), out(2 * 96);
    cv9::test::ScopedAllocationCounter counter;
    for (int callbacks = 0; !stop.load() || callbacks < 200; ++callbacks)
      audio.RunInto(in.data(), out.data(), 96);
    audioAllocations = counter.Allocations();
    threadsWithSignalStacks += cv9::platform::ThreadHasSignalStack() ? 1 : 0;
  });
  auto port = [&](bool sysEx) {
    std::vector<std::uint8_t> bytes =
        sysEx ? std::vector<std::uint8_t>(100, 0x11) : std::vector<std::uint8_t>{0x90, 60, 1};
    if (sysEx) {
      bytes.front() = 0xF0;
      bytes.back() = 0xF7;
    }
    for (int i = 0; i < 3000; ++i) {
      IPlugAPPHost::MIDICallback(0.0, bytes.data(), bytes.size(), &host);
      if (i % 8 == 0)
        std::this_thread::yield();
    }
    threadsWithSignalStacks += cv9::platform::ThreadHasSignalStack() ? 1 : 0;
  };
  std::thread keys(port, false);
  std::thread dumps(port, true);
  const std::uint8_t sx[] = {0xF0, 0x7E, 0xF7};
  ISysEx uiSysEx;
  uiSysEx.mData = sx;
  uiSysEx.mSize = 3;
  for (int i = 0; i < 200; ++i) {
    host.OnTimerTick();
    plug.SendSysEx(uiSysEx);
  }
  keys.join();
  dumps.join();
  stop = true;
  audioThread.join();
  // The audio thread has ended: this thread drains what the ports left last.
  std::vector<double> in(2 * 96), out(2 * 96);
  audio.RunInto(in.data(), out.data(), 96);
  host.OnTimerTick();

  EXPECT_GT(plug.blocks.load(), 0);
  EXPECT_GT(plug.notes.load(), 0);
  EXPECT_LE(plug.notes.load(), 3000);
  EXPECT_LE(plug.sysEx.load(), 3000);
  EXPECT_FALSE(plug.badBytes.load()) << "every message arrives whole";
  EXPECT_EQ(audioAllocations.load(), 0u) << "the audio callback allocates nothing";
  EXPECT_EQ(threadsWithSignalStacks.load(), 3) << "the audio thread and both port threads";
  // Every echoed note that the ring held went out, between whole SysEx messages.
  std::size_t notesOut = 0;
  for (const auto& [port, bytes] : midi.sent)
    notesOut += bytes.size() == 3 && bytes[0] == 0x90 ? 1 : 0;
  EXPECT_GT(notesOut, 0u);
  EXPECT_LE(notesOut, static_cast<std::size_t>(plug.notes.load()));
}

} // namespace
} // namespace iplug::test
