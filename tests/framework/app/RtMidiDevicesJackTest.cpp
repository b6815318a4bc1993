// The RtMidi device layer on the private JACK server: the ports the program hides are left out of
// every list, positions count only what is shown, and a message sent through a shown port arrives
// whole on the callback.
#include <gtest/gtest.h>

#include <rtmidi/RtMidi.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/app/RtMidiDevices.h"

namespace iplug {
namespace {

struct Received {
  std::mutex mutex;
  std::vector<std::vector<std::uint8_t>> messages;
};

void OnMessage(double, const std::uint8_t* bytes, std::size_t size, void* user)
{
  auto* r = static_cast<Received*>(user);
  std::lock_guard<std::mutex> lock(r->mutex);
  r->messages.emplace_back(bytes, bytes + size);
}

TEST(RtMidiDevicesJack, HiddenPortsAreLeftOutAndShownOnesWork)
{
  // Two sources on the server: one of a client the program calls its own, one of another client.
  RtMidiOut own(RtMidi::UNIX_JACK, "Hidden-Client");
  own.openVirtualPort("out");
  RtMidiOut other(RtMidi::UNIX_JACK, "Keyboard");
  other.openVirtualPort("out"); // registered when the call returns: JACK answers port requests in order

  auto factory = CreateRtMidiDeviceFactory(
      [] {
        return MidiSystemChoice{EMidiApi::kJack, ""};
      },
      [](EMidiApi api, const std::string& name) {
        return api == EMidiApi::kJack && name.rfind("Hidden-Client", 0) == 0;
      });
  EXPECT_TRUE(factory->ServerBound());
  std::unique_ptr<IMidiInPort> in = factory->CreateIn("cv9-test-in", 100);
  // Other JACK tests may run on the same server at the same time: only this test's ports count.
  int keyboard = -1;
  for (unsigned i = 0; i < in->PortCount(); ++i) {
    const std::string name = in->PortName(i);
    EXPECT_NE(name.rfind("Hidden-Client", 0), 0u) << name;
    if (name == "Keyboard:out")
      keyboard = static_cast<int>(i);
  }
  ASSERT_GE(keyboard, 0) << "the other client's port is listed";

  Received received;
  in->SetCallback(&OnMessage, &received);
  in->IgnoreTypes(false, true, false);
  in->OpenPort(static_cast<unsigned>(keyboard), "RtMidi Input"); // connected when it returns
  std::vector<unsigned char> sysEx(300, 0x11);
  sysEx.front() = 0xF0;
  sysEx.back() = 0xF7;
  other.sendMessage(&sysEx);
  std::vector<unsigned char> note = {0x90, 60, 100};
  other.sendMessage(&note);
  own.sendMessage(&note);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(received.mutex);
      if (received.messages.size() >= 2 || std::chrono::steady_clock::now() > deadline)
        break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  in->CancelCallback();
  in->ClosePort();
  std::lock_guard<std::mutex> lock(received.mutex);
  ASSERT_EQ(received.messages.size(), 2u) << "the shown port's messages, nothing of the hidden one";
  EXPECT_EQ(received.messages[0], std::vector<std::uint8_t>(sysEx.begin(), sysEx.end()));
  EXPECT_EQ(received.messages[1], std::vector<std::uint8_t>(note.begin(), note.end()));

  EXPECT_THROW(in->OpenPort(in->PortCount() + 5, "x"), std::exception) << "a position past the shown ports";
}

TEST(RtMidiDevicesJack, NoApiCreatesNothingAndSaysWhyUntilChosenAgain)
{
  // The server "starts" between the first choice and the second.
  EMidiApi present = EMidiApi::kNone;
  int choices = 0;
  auto factory = CreateRtMidiDeviceFactory(
      [&] {
        ++choices;
        return MidiSystemChoice{present, "no MIDI API (test)"};
      },
      nullptr);
  EXPECT_EQ(choices, 1) << "chosen at creation";
  EXPECT_TRUE(factory->ServerBound()) << "a system may start later";
  try {
    factory->CreateOut("x");
    FAIL() << "created";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "no MIDI API (test)");
  }
  present = EMidiApi::kJack;
  EXPECT_THROW(factory->CreateOut("x"), std::exception) << "the choice holds until Choose";
  factory->Choose();
  EXPECT_NE(factory->CreateOut("cv9-test-chosen"), nullptr);
}

} // namespace
} // namespace iplug
