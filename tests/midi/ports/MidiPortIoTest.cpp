// MidiPortIo on the in-process fake ports: finding ports by name and base name, the own-port
// filter, opening, closing, polling and sending, and every library failure caught and logged.
#include <gtest/gtest.h>

#include <functional>

#include "midi/ports/FakeMidiPorts.h"
#include "midi/ports/MidiPortIo.h"
#include "tests/midi/support/LogSandbox.h"

namespace cv9::midi {
namespace {

using Call = FakeMidiSystem::Call;
using Message = FakeMidiSystem::Message;

class MidiPortIoTest : public ::testing::Test {
protected:
  testing::LogSandbox sandbox;
  std::shared_ptr<FakeMidiSystem> system = FakeMidiSystem::Make();
  std::unique_ptr<MidiPortIo> Make() { return std::make_unique<MidiPortIo>(system->MakeBackend()); }
};

TEST(MidiPortNames, BaseNameAndOwnPorts)
{
  const std::vector<std::pair<std::string, std::string>> bases = {
      {"USB MIDI 2", "USB MIDI"},
      {"USB MIDI", "USB MIDI"},
      {"X ", "X "},
      {"Keys 007", "Keys"},
      {"Keys 2a", "Keys 2a"},
      {"Keys:Keys MIDI 1 24:0", "Keys:Keys MIDI 1"},
      {"Keys:Keys MIDI 1 24:", "Keys:Keys MIDI 1 24:"},
      {"2", "2"},
  };
  for (const auto& [name, base] : bases)
    EXPECT_EQ(MidiPortIo::basePortName(name), base) << name;

  // By name: only the clients that no one but our port objects uses. Other programs on RtMidi's
  // default names are not ours (the JACK test shows ours of those names hidden by identity).
  struct Own {
    const char* port;
    bool own;
  };
  const Own names[] = {{"Corvel-9:Sim:Keys 2", true},
                       {"Corvel-9-01:Keys", true},
                       {"Corvel-9", true},
                       {"Corvel-9 MIDI:in", true},
                       {"Corvel-9 MIDI-02:out", true},
                       {"Corvel-9-probe:x", false},
                       {"Corvel-90:x", false},
                       {"Sim:Corvel-9", false},
                       {"Corvel-9-:x", false},
                       {"Corvel-9 FX:out", false},
                       {"RtMidi Output Client:RtMidi Output", false},
                       {"RtMidi Input Client-01:RtMidi Input", false}};
  for (const Own& c : names) {
    EXPECT_EQ(MidiPortIo::IsOwnPort(MidiApi::kNone, c.port), c.own) << c.port;
    EXPECT_EQ(MidiPortIo::IsOwnPort(MidiApi::kJack, c.port), c.own) << c.port;
  }
}

TEST_F(MidiPortIoTest, BaseNameFindsOneDeviceAndRefusesToChooseBetweenTwo)
{
  system->AddInput("Keys 2");
  system->AddInput("Keys 3");
  auto io = Make();
  EXPECT_FALSE(io->openIn("Keys 1"));
  EXPECT_EQ(io->inName(), "");
  EXPECT_EQ(sandbox.Count("MidiPortIo[in]: open 'Keys 1' FAILED (port not found)"), 1);

  system->RemoveInput("Keys 2");
  EXPECT_TRUE(io->openIn("Keys 1"));
  EXPECT_EQ(io->inName(), "Keys 3");
  EXPECT_EQ(MidiPortIo::currentInName(), "Keys 3");
  EXPECT_EQ(sandbox.Count("MidiPortIo: 'Keys 1' not found, matched by base name -> port 0"), 1);
  EXPECT_EQ(sandbox.Count("MidiPortIo[in]: opened 'Keys 3' (port 0)"), 1);

  // The same, already open port again: nothing is closed or reopened.
  EXPECT_TRUE(io->openIn("Keys 3"));
  EXPECT_EQ(sandbox.Count("opened"), 1);
  EXPECT_EQ(sandbox.Count("closed"), 0);
  EXPECT_EQ(system->Opens("Keys 3"), 1);

  io->closeIn();
  EXPECT_FALSE(io->isInOpen());
  EXPECT_EQ(MidiPortIo::currentInName(), "");
  EXPECT_EQ(sandbox.Count("MidiPortIo[in]: closed 'Keys 3'"), 1);
}

TEST_F(MidiPortIoTest, ExactNameWinsAndOwnPortsAreNeitherListedNorOpened)
{
  system->AddOutput("Corvel-9:Sim:Keys 2");
  system->AddOutput("Synth 1");
  system->AddOutput("Synth");
  system->AddOutput("Corvel-9-01:Synth 1");
  system->AddOutput("Corvel-9 MIDI-01:Synth");
  auto io = Make();
  EXPECT_EQ(io->listOutputs(), (std::vector<std::string>{"Synth 1", "Synth"}));
  EXPECT_TRUE(io->openOut("Synth"));
  EXPECT_EQ(io->outName(), "Synth");
  EXPECT_FALSE(io->openOut("Corvel-9:Sim:Keys 2"));
  EXPECT_FALSE(io->isOutOpen());
}

TEST_F(MidiPortIoTest, MessagesGoOutAndComeIn)
{
  system->AddInput("Unit Out");
  system->AddOutput("Unit In");
  auto io = Make();
  std::vector<std::uint8_t> message{1, 2, 3};
  EXPECT_FALSE(io->poll(message));
  EXPECT_TRUE(message.empty());
  const std::uint8_t ack[] = {0xF0, 0x41, 0x43, 0x00, 0x20, 0xF7};
  EXPECT_FALSE(io->send(ack, 6)); // not open

  ASSERT_TRUE(io->openIn("Unit Out"));
  ASSERT_TRUE(io->openOut("Unit In"));
  EXPECT_FALSE(io->send(nullptr, 6));
  EXPECT_FALSE(io->send(ack, 0));
  EXPECT_TRUE(io->send(ack, 6));
  EXPECT_EQ(system->Sent("Unit In"), (std::vector<Message>{Message(ack, ack + 6)}));

  system->Deliver("Unit Out", {0xF0, 0x41, 0xF7});
  system->Deliver("Other", {0x90, 60, 100});
  ASSERT_TRUE(io->poll(message));
  EXPECT_EQ(message, (Message{0xF0, 0x41, 0xF7}));
  EXPECT_FALSE(io->poll(message));
  EXPECT_TRUE(message.empty());
}

// A unit that is unplugged and plugged back: the system leaves its connection gone, also under
// the same name, so the pair reconnects it (the idle tick's check) and a new choice of the same name
// opens it afresh; one that is missing is looked for without a line in the log every second.
TEST_F(MidiPortIoTest, APortThatGoesAndComesBackIsConnectedAgain)
{
  system->AddInput("Unit Out");
  system->AddOutput("Unit In");
  auto io = Make();
  ASSERT_TRUE(io->openIn("Unit Out"));
  ASSERT_TRUE(io->openOut("Unit In"));
  EXPECT_FALSE(io->reconnect()) << "connected: nothing to do";
  const std::uint8_t ack[] = {0xF0, 0x41, 0x43, 0x00, 0x20, 0xF7};
  const auto arrives = [&] {
    system->ClearSent();
    std::vector<std::uint8_t> got;
    system->Deliver("Unit Out", {0xF0, 0x41, 0xF7});
    return io->send(ack, 6) && system->Sent("Unit In").size() == 1 && io->poll(got);
  };
  ASSERT_TRUE(arrives());

  // Gone: both sides close and keep their choice; looking again while it is away logs nothing.
  system->RemoveInput("Unit Out");
  system->RemoveOutput("Unit In");
  EXPECT_TRUE(io->reconnect());
  EXPECT_FALSE(io->isInOpen());
  EXPECT_FALSE(io->isOutOpen());
  EXPECT_EQ(io->outChoice(), "Unit In");
  EXPECT_EQ(sandbox.Count("MidiPortIo[out]: 'Unit In' lost its connection (the port went away)"), 1);
  const int lines = sandbox.Count("");
  EXPECT_FALSE(io->reconnect());
  EXPECT_EQ(sandbox.Count(""), lines);

  // Back: both open again, and messages go both ways.
  system->AddInput("Unit Out");
  system->AddOutput("Unit In");
  EXPECT_TRUE(io->reconnect());
  EXPECT_TRUE(arrives());
  EXPECT_EQ(sandbox.Count("MidiPortIo[out]: 'Unit In' is back, opened again"), 1);

  // Gone and back between two checks: the open port has no connection. Choosing it again opens it
  // afresh (it did not count as open and do nothing), as does the check.
  system->RemoveOutput("Unit In");
  system->AddOutput("Unit In");
  system->RemoveInput("Unit Out");
  system->AddInput("Unit Out");
  EXPECT_FALSE(arrives());
  EXPECT_TRUE(io->openOut("Unit In"));
  EXPECT_EQ(system->Opens("Unit In"), 3);
  EXPECT_TRUE(io->reconnect());
  EXPECT_TRUE(arrives());

  // Back but it does not open: tried once, and again only after it was gone once more.
  system->RemoveOutput("Unit In");
  EXPECT_TRUE(io->reconnect());
  system->AddOutput("Unit In");
  system->Fail(Call::kOpen, "port busy", -1);
  EXPECT_FALSE(io->reconnect());
  EXPECT_FALSE(io->reconnect());
  EXPECT_EQ(sandbox.Count("MidiPortIo[out]: open 'Unit In' FAILED: port busy"), 1);
  system->ClearFailures();
  EXPECT_FALSE(io->reconnect());
  system->RemoveOutput("Unit In");
  EXPECT_FALSE(io->reconnect());
  system->AddOutput("Unit In");
  EXPECT_TRUE(io->reconnect());
  EXPECT_TRUE(io->isOutOpen());

  // A closed side is no choice.
  io->closeOut();
  system->RemoveOutput("Unit In");
  system->AddOutput("Unit In");
  EXPECT_FALSE(io->reconnect());
  EXPECT_FALSE(io->isOutOpen());
}

TEST_F(MidiPortIoTest, CreationFailuresLeaveThatSideUnavailable)
{
  system->Fail(Call::kCreateIn, "no sequencer");
  system->Fail(Call::kCreateOut, "");
  system->AddInput("Keys");
  auto io = Make();
  EXPECT_FALSE(io->hasIn());
  EXPECT_FALSE(io->hasOut());
  EXPECT_FALSE(io->openIn("Keys"));
  EXPECT_FALSE(io->openOut("Keys"));
  EXPECT_TRUE(io->listInputs().empty());
  const auto log = sandbox.Messages();
  EXPECT_EQ(log, (std::vector<std::string>{
                     "MidiPortIo: RtMidiIn creation FAILED: no sequencer",
                     "MidiPortIo: RtMidiOut creation FAILED (unknown exception)",
                     "MidiPortIo[in]: open 'Keys' skipped (RtMidiIn unavailable)",
                     "MidiPortIo[out]: open 'Keys' skipped (RtMidiOut unavailable)",
                 }));
}

TEST_F(MidiPortIoTest, LibraryFailuresAreCaughtAndLoggedOncePerOpening)
{
  system->AddInput("Unit Out");
  system->AddOutput("Unit In");
  auto io = Make();
  std::vector<std::uint8_t> message;
  const std::uint8_t eof[] = {0xF0, 0x41, 0x45, 0x00, 0x20, 0xF7};

  // Listing: no names, and no port found.
  system->Fail(Call::kList, "list broke", -1);
  EXPECT_TRUE(io->listInputs().empty());
  EXPECT_FALSE(io->openIn("Unit Out"));
  system->ClearFailures();

  // Opening.
  system->Fail(Call::kOpen, "device busy");
  EXPECT_FALSE(io->openIn("Unit Out"));
  system->Fail(Call::kOpen, "");
  EXPECT_FALSE(io->openOut("Unit In"));
  EXPECT_EQ(MidiPortIo::currentInName(), "");
  EXPECT_EQ(sandbox.Count("MidiPortIo[in]: open 'Unit Out' FAILED: device busy (port busy? held by DAW/other app?)"),
            1);
  EXPECT_EQ(sandbox.Count("MidiPortIo[out]: open 'Unit In' FAILED (unknown exception)"), 1);

  // Polling and sending: logged once per opening, never thrown.
  ASSERT_TRUE(io->openIn("Unit Out"));
  ASSERT_TRUE(io->openOut("Unit In"));
  system->Deliver("Unit Out", {0xF0, 0xF7});
  system->Fail(Call::kPoll, "queue broke", -1);
  system->Fail(Call::kSend, "", -1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(io->poll(message));
    EXPECT_TRUE(message.empty());
    EXPECT_FALSE(io->send(eof, 6));
  }
  EXPECT_EQ(sandbox.Count("MidiPortIo[in]: poll FAILED on 'Unit Out': queue broke (further errors suppressed)"), 1);
  EXPECT_EQ(sandbox.Count("MidiPortIo[out]: send FAILED on 'Unit In' (unknown exception, suppressed)"), 1);

  // A new opening logs the next failure again.
  io->closeIn();
  io->closeOut();
  ASSERT_TRUE(io->openIn("Unit Out"));
  ASSERT_TRUE(io->openOut("Unit In"));
  EXPECT_FALSE(io->poll(message));
  EXPECT_FALSE(io->send(eof, 6));
  EXPECT_EQ(sandbox.Count("poll FAILED"), 2);
  EXPECT_EQ(sandbox.Count("send FAILED"), 2);
  system->ClearFailures();

  // Closing, also from the destructor.
  system->Fail(Call::kClose, "stuck", 1);
  io->closeIn();
  EXPECT_EQ(sandbox.Count("MidiPortIo[in]: close 'Unit Out' FAILED: stuck (handle may leak!)"), 1);
  EXPECT_EQ(io->inName(), "");
  system->Fail(Call::kClose, "", -1);
  EXPECT_NO_THROW(io.reset());
  EXPECT_EQ(sandbox.Count("MidiPortIo[out]: close 'Unit In' FAILED (unknown exception, handle may leak!)"), 1);
}

// The library opens a port by its place in the system's list; devices that come and go between
// the lookup and the opening move the places. The port that opens must be the one asked for, or
// nothing stays open.
TEST_F(MidiPortIoTest, PortsMovingWhileOpeningNeverOpenTheWrongPort)
{
  struct Case {
    const char* what;
    bool input;
    MidiApi api;
    std::vector<std::string> ports;
    std::function<void(FakeMidiSystem&, bool)> change;
    int changes; // openings that see the change (-1: all)
    bool opens;
    const char* lastLine;
  };
  const auto add = [](FakeMidiSystem& s, bool in, const std::string& n) { in ? s.AddInput(n) : s.AddOutput(n); };
  const auto remove = [](FakeMidiSystem& s, bool in, const std::string& n) {
    in ? s.RemoveInput(n) : s.RemoveOutput(n);
  };
  // The first port leaves and another device comes last: "Keys:out 1" moves from place 1 to 0.
  const auto replug = [&](FakeMidiSystem& s, bool in) {
    remove(s, in, "Synth:out 1");
    add(s, in, "Pads:out 3");
  };
  // The first port goes to the end, at every opening.
  const auto rotate = [&](FakeMidiSystem& s, bool in) {
    const std::string first = s.Ports(in).front();
    remove(s, in, first);
    add(s, in, first);
  };
  const std::vector<std::string> two = {"Synth:out 1", "Keys:out 1"};
  const std::vector<Case> cases = {
      {"replugged, input", true, MidiApi::kJack, two, replug, 1, true, "opened 'Keys:out 1' (port 0)"},
      {"replugged, output", false, MidiApi::kAlsa, two, replug, 1, true, "opened 'Keys:out 1' (port 0)"},
      {"wanted port left, JACK opens nothing", true, MidiApi::kJack, two,
       [&](FakeMidiSystem& s, bool in) { remove(s, in, "Keys:out 1"); }, 1, false,
       "open 'Keys:out 1' FAILED (port not found)"},
      {"wanted port left, ALSA throws", false, MidiApi::kAlsa, two,
       [&](FakeMidiSystem& s, bool in) { remove(s, in, "Keys:out 1"); }, 1, false,
       "open 'Keys:out 1' FAILED: FakeMidi: port index out of range (port busy? held by DAW/other app?)"},
      {"list keeps changing", true, MidiApi::kJack, two, rotate, -1, false,
       "open 'Keys:out 1' FAILED (device list kept changing)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    system = FakeMidiSystem::Make();
    for (const std::string& port : c.ports)
      add(*system, c.input, port);
    auto io = std::make_unique<MidiPortIo>(system->MakeBackend(c.api));
    FakeMidiSystem& fake = *system;
    system->ChangeWhileOpening([&fake, &c] { c.change(fake, c.input); }, c.changes);
    const bool opened = c.input ? io->openIn("Keys:out 1") : io->openOut("Keys:out 1");
    EXPECT_EQ(opened, c.opens);
    EXPECT_EQ(c.input ? io->isInOpen() : io->isOutOpen(), c.opens);
    EXPECT_EQ(c.input ? io->inName() : io->outName(), c.opens ? "Keys:out 1" : "");
    EXPECT_EQ(c.input ? MidiPortIo::currentInName() : MidiPortIo::currentOutName(), c.opens ? "Keys:out 1" : "");
    const auto log = sandbox.Messages();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), std::string("MidiPortIo[") + (c.input ? "in" : "out") + "]: " + c.lastLine);
    if (c.opens && c.input) {
      // What the wanted device sends arrives; the device that took its place is not listened to.
      system->Deliver("Pads:out 3", {0x90, 60, 1});
      system->Deliver("Keys:out 1", {0x90, 62, 1});
      std::vector<std::uint8_t> message;
      ASSERT_TRUE(io->poll(message));
      EXPECT_EQ(message, (Message{0x90, 62, 1}));
      EXPECT_FALSE(io->poll(message));
    }
    io.reset();
  }
}

TEST_F(MidiPortIoTest, TwoPortObjectsShareTheLastOpenedNames)
{
  system->AddInput("A");
  system->AddInput("B");
  auto first = Make();
  auto second = Make();
  ASSERT_TRUE(first->openIn("A"));
  ASSERT_TRUE(second->openIn("B"));
  EXPECT_EQ(MidiPortIo::currentInName(), "B");
  first->closeIn();
  EXPECT_EQ(MidiPortIo::currentInName(), "");
  EXPECT_EQ(second->inName(), "B");
}

} // namespace
} // namespace cv9::midi
