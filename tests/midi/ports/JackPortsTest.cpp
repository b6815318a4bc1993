// MidiPortIo on RtMidi over the private JACK server of the run, with a JACK client of our own as
// the device: finding ports, the program's own ports kept out of the lists, whole SysEx both ways,
// and two port pairs in one process.
#include <gtest/gtest.h>

#include <algorithm>

#include "midi/ports/MidiPortIo.h"
#include "tests/midi/support/LogSandbox.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/support/Eventually.h"
#include "tools/mks/JackMidiClient.h"

namespace cv9::midi {
namespace {

using Bytes = std::vector<std::uint8_t>;
using cv9::testing::Eventually;

Bytes SysEx(std::size_t size, std::uint8_t fill)
{
  Bytes m(size, fill);
  m.front() = 0xF0;
  m.back() = 0xF7;
  return m;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A device: a JACK client with output ports (its MIDI OUTs) and input ports (its MIDI INs).
struct Device {
  Device(const std::string& name, const std::vector<std::string>& outs, const std::vector<std::string>& ins)
  {
    std::string error;
    client = mks::JackMidiClient::Open(name, true, error);
    if (!client)
      throw std::runtime_error(error);
    for (const std::string& o : outs)
      this->outs.push_back(client->AddOutput(o, error));
    for (const std::string& i : ins)
      this->ins.push_back(client->AddInput(i, error));
  }
  std::unique_ptr<mks::JackMidiClient> client;
  std::vector<int> outs;
  std::vector<int> ins;
};

class JackPortsTest : public ::testing::Test {
protected:
  JackPortsTest() { env.Set("CV9_MIDI_API", "jack"); }
  cv9::testing::LogSandbox sandbox; // the log, and every folder, away from the real ones
  cv9::testing::ScopedEnv env;
};

TEST_F(JackPortsTest, PortsOpenByNameAndByBaseNameButNeverOurOwn)
{
  Device keys("Keys", {"out 3"}, {"in 3"});
  Device pads("Pads", {"out 2", "out 3"}, {});
  MidiPortIo io;
  ASSERT_EQ(io.api(), MidiApi::kJack);
  ASSERT_TRUE(Eventually([&] { return Contains(io.listInputs(), "Pads:out 3"); }));
  EXPECT_TRUE(io.openIn("Keys:out 1")) << "one port of that base name";
  EXPECT_EQ(io.inName(), "Keys:out 3");
  EXPECT_TRUE(io.openOut("Keys:in 3"));
  EXPECT_EQ(io.outName(), "Keys:in 3");
  EXPECT_FALSE(io.openIn("Pads:out 1")) << "two ports of that base name: no choice is made";
  EXPECT_TRUE(io.openIn("Pads:out 2"));

  // Our own ports are in JACK's lists (our input now has one), but not in ours.
  for (const auto& names : {io.listInputs(), io.listOutputs()})
    for (const std::string& name : names)
      EXPECT_EQ(name.rfind("Corvel-9", 0), std::string::npos) << name;
  // Our input port, registered under the name of the port it listens to.
  EXPECT_FALSE(io.openOut(std::string(MidiPortIo::kJackClientName) + ":Pads:out 2"));
}

TEST_F(JackPortsTest, WholeSysExBothWaysWithTwoPortPairsSideBySide)
{
  Device unit("Unit", {"midi_out"}, {"midi_in"});
  MidiPortIo first, second;
  ASSERT_TRUE(Eventually([&] { return Contains(first.listInputs(), "Unit:midi_out"); }));
  for (MidiPortIo* io : {&first, &second}) {
    ASSERT_TRUE(io->openIn("Unit:midi_out"));
    ASSERT_TRUE(io->openOut("Unit:midi_in"));
  }
  // Both pairs are connected once the server counts two connections on each of the unit's ports.
  ASSERT_TRUE(Eventually(
      [&] { return unit.client->Connections(unit.ins[0]) == 2 && unit.client->Connections(unit.outs[0]) == 2; }));

  for (std::size_t size : {255u, 1000u}) {
    SCOPED_TRACE(size);
    // Out of each pair, whole.
    for (MidiPortIo* io : {&first, &second}) {
      const Bytes sent = SysEx(size, static_cast<std::uint8_t>(io == &first ? 0x11 : 0x22));
      ASSERT_TRUE(io->send(sent.data(), static_cast<int>(sent.size())));
      Bytes got;
      ASSERT_TRUE(Eventually([&] { return unit.client->Receive(unit.ins[0], got); }));
      EXPECT_EQ(got, sent);
    }
    // Into both pairs, whole.
    const Bytes sent = SysEx(size, 0x33);
    ASSERT_TRUE(unit.client->Send(unit.outs[0], sent.data(), sent.size()));
    for (MidiPortIo* io : {&first, &second}) {
      Bytes got;
      ASSERT_TRUE(Eventually([&] { return io->poll(got); }));
      EXPECT_EQ(got, sent);
    }
  }
  // Each pair's own ports are kept out of both lists.
  for (const std::string& name : first.listOutputs())
    EXPECT_EQ(name.rfind("Corvel-9", 0), std::string::npos) << name;
}

// The unit's client leaves and comes back under the same names, as a unit that is switched off and
// on or a simulator that is restarted: the server keeps none of our connections. The output chosen
// again is connected, and the input comes back with the idle tick's check.
TEST_F(JackPortsTest, AUnitThatLeftAndCameBackIsConnectedAgain)
{
  auto unit =
      std::make_unique<Device>("Unit", std::vector<std::string>{"midi_out"}, std::vector<std::string>{"midi_in"});
  MidiPortIo io;
  ASSERT_TRUE(Eventually([&] { return Contains(io.listInputs(), "Unit:midi_out"); }));
  ASSERT_TRUE(io.openIn("Unit:midi_out"));
  ASSERT_TRUE(io.openOut("Unit:midi_in"));
  ASSERT_TRUE(
      Eventually([&] { return unit->client->Connected(unit->ins[0]) && unit->client->Connected(unit->outs[0]); }));
  EXPECT_FALSE(io.reconnect());

  unit.reset();
  ASSERT_TRUE(Eventually([&] { return !Contains(io.listInputs(), "Unit:midi_out"); }));
  unit = std::make_unique<Device>("Unit", std::vector<std::string>{"midi_out"}, std::vector<std::string>{"midi_in"});
  ASSERT_TRUE(Eventually([&] { return Contains(io.listOutputs(), "Unit:midi_in"); }));
  EXPECT_TRUE(io.isOutOpen()) << "the library still counts the port open";
  EXPECT_FALSE(unit->client->Connected(unit->ins[0]));

  // Chosen again: opened afresh and connected.
  ASSERT_TRUE(io.openOut("Unit:midi_in"));
  ASSERT_TRUE(Eventually([&] { return unit->client->Connected(unit->ins[0]); }));
  const Bytes sent = SysEx(255, 0x44);
  ASSERT_TRUE(io.send(sent.data(), static_cast<int>(sent.size())));
  Bytes got;
  ASSERT_TRUE(Eventually([&] { return unit->client->Receive(unit->ins[0], got); }));
  EXPECT_EQ(got, sent);

  // The input, by the check.
  EXPECT_TRUE(io.reconnect());
  ASSERT_TRUE(Eventually([&] { return unit->client->Connected(unit->outs[0]); }));
  ASSERT_TRUE(unit->client->Send(unit->outs[0], sent.data(), sent.size()));
  ASSERT_TRUE(Eventually([&] { return io.poll(got); }));
  EXPECT_EQ(got, sent);
  EXPECT_FALSE(io.reconnect());
}

} // namespace
} // namespace cv9::midi
