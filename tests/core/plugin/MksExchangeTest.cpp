// The bulk-dump exchange between the plug-in and a simulated MKS-80 on fake ports, with the manual
// clock: dumps the unit starts and dumps the plug-in requests, files sent to the unit, the
// handshake's errors and time-outs, and the message check's replies and log lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Folders.h"
#include "tests/core/plugin/MksExchangeTestSupport.h"

namespace cv9::test {
namespace {

using json = nlohmann::json;
using mks::SimFault;

// The page reply expected once a dump with the given number of DATs is complete and stored.
json Available(int dats)
{
  return {{"operation", "mksBulkDumpAvailable"},
          {"status", "ok"},
          {"datMessages", dats},
          {"sourceName", "MKS-80 MIDI dump"}};
}
json RequestError(const char* message)
{
  return {{"operation", "requestMksBulkDump"}, {"status", "error"}, {"message", message}};
}
// Adds the message key only when message is non-empty, so SendReply("ok", "", 16) has just
// operation, status and datMessages.
json SendReply(const char* status, const char* message, int dats)
{
  json j = {{"operation", "dumpMidFileStart"}, {"status", status}, {"datMessages", dats}};
  if (*message)
    j["message"] = message;
  return j;
}

int Count(const std::vector<Bytes>& messages, const Bytes& m)
{
  return static_cast<int>(std::count(messages.begin(), messages.end(), m));
}

// Each scenario runs on a fresh rig wired to a simulated unit with the given options, optionally
// starts a request or a file send, runs the manual clock for runMs, then compares every page reply
// in order, looks for each listed log line and runs the extra check.
TEST(Corvel9MksExchange, Scenarios)
{
  enum class Start { kNothing, kRequest, kSendFile };
  struct Scenario {
    const char* name;
    mks::SimOptions unit;
    Start start;
    int runMs;
    std::vector<json> replies;
    std::vector<std::string> logs;
    std::function<void(ExchangeRig&)> check;
  };
  // Options for a unit with the given number that holds an n-DAT bank for that unit number, ready
  // to send it.
  const auto bank = [](int n, int unit = 0) {
    mks::SimOptions o;
    o.unit = unit;
    o.haveBank = true;
    o.bank = MakeBank(n, unit);
    return o;
  };
  // Changes a copy of the options, so a built bank can be adjusted in place.
  const auto with = [](mks::SimOptions o, auto&& change) {
    change(o);
    return o;
  };
  const auto fault = [](SimFault::Kind kind, int n = 0) { return SimFault{kind, n}; };
  // A unit with no bank and requestAfterMs 0, as used by the file-send scenarios with the given
  // faults.
  const auto loads = [](std::vector<SimFault> faults) {
    mks::SimOptions o;
    o.requestAfterMs = 0;
    o.faults = std::move(faults);
    return o;
  };
  const std::vector<Scenario> scenarios = {
      {"a dump started on the unit: WSF, 3 DATs, EOF, each acknowledged",
       with(bank(3), [](auto& o) { o.sendAfterMs = 0; }),
       Start::kNothing,
       400,
       {Available(3)},
       {},
       [](ExchangeRig& r) {
         EXPECT_EQ(r.host.P().StoredMksDump(), Join(MakeBank(3)));
         // Five ACKs: one each for the WSF, the three DATs and the EOF.
         EXPECT_EQ(r.ToUnit(), std::vector<Bytes>(5, kAck));
         EXPECT_TRUE(r.unit.Said("transfer complete"));
       }},
      {"a DAT with a bad checksum is answered ERR, resent and the dump completes",
       with(bank(3),
            [&](auto& o) {
              o.sendAfterMs = 0;
              // Fault on the second DAT: the replies run ACK for WSF, ACK for DAT 1, ERR for the
              // bad DAT 2, ACK for its resend, then ACK for DAT 3 and the EOF.
              o.faults = {fault(SimFault::kBadChecksum, 2)};
            }),
       Start::kNothing,
       400,
       {Available(3)},
       {},
       [](ExchangeRig& r) {
         EXPECT_EQ(r.host.P().StoredMksDump(), Join(MakeBank(3)));
         EXPECT_EQ(r.ToUnit(), (std::vector<Bytes>{kAck, kAck, kErr, kAck, kAck, kAck}));
         // The resent DAT is stored once, so the count stays 3.
         EXPECT_EQ(r.host.P().StoredMksDatCount(), 3);
         const auto log = r.host.LogMessages();
         // Exactly one log line for the bad DAT must start with this prefix and end in " ...",
         // showing the hex dump is cut short.
         EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                 [](const std::string& m) {
                                   return m.rfind(
                                              "DirectSysEx: dropped (DAT checksum mismatch) -> replied ERR len=255: "
                                              "F0 41 42 00 20 ",
                                              0) == 0 &&
                                          m.size() > 4 && m.substr(m.size() - 4) == " ...";
                                 }),
                   1);
       }},
      {"a requested dump without the unit's EOF ends at the 16th DAT with our EOF",
       bank(16),
       Start::kRequest,
       800,
       {Available(16)},
       {"requestMksBulkDump: sent RQF (13 bytes)"},
       [](ExchangeRig& r) {
         EXPECT_EQ(r.host.P().StoredMksDump(), Join(MakeBank(16)));
         const auto& sent = r.ToUnit();
         // 18 messages: the RQF, 16 ACKs and the plug-in's own EOF.
         ASSERT_EQ(sent.size(), 18u);
         EXPECT_EQ(sent.front()[2], 0x41); // RQF
         EXPECT_EQ(Count(sent, kAck), 16);
         EXPECT_EQ(sent.back(), kEof);
         EXPECT_TRUE(r.unit.Said("transfer complete"));
       }},
      {"a requested dump that the unit ends with EOF ends the same",
       with(bank(16), [](auto& o) { o.rqfEof = true; }),
       Start::kRequest,
       800,
       {Available(16)},
       {},
       [](ExchangeRig& r) {
         EXPECT_EQ(r.host.P().StoredMksDump(), Join(MakeBank(16)));
         // 16 DAT ACKs plus one for the unit's EOF.
         EXPECT_EQ(Count(r.ToUnit(), kAck), 17); // its EOF too
         EXPECT_TRUE(r.unit.Said("transfer complete"));
       }},
      {"no answer to the request",
       with(bank(16), [&](auto& o) { o.faults = {fault(SimFault::kSilent)}; }),
       Start::kRequest,
       5200,
       {RequestError("Timed out waiting for MKS-80 response (5s)")},
       {},
       nullptr},
      {"a unit set to another unit number does not answer",
       bank(16, 1),
       Start::kRequest,
       5200,
       {RequestError("Timed out waiting for MKS-80 response (5s)")},
       {},
       nullptr},
      {"a unit that refuses the request (RJC): the error at once, nothing stored",
       mks::SimOptions{},
       Start::kRequest,
       200,
       {RequestError("MKS-80 refused the transfer; check its memory protect and MIDI settings")},
       {"MksBulkDump: RJC from the unit (unit=0) after 0 DATs, receive discarded"},
       [](ExchangeRig& r) {
         // Default options hold no bank, so the unit answers the request with RJC and the plug-in
         // stores nothing.
         EXPECT_TRUE(r.host.P().StoredMksDump().empty());
         EXPECT_TRUE(r.unit.Said("rejected: no bank to send"));
       }},
      {"a unit that stalls after 5 DATs",
       with(bank(16), [&](auto& o) { o.faults = {fault(SimFault::kStall, 5)}; }),
       Start::kRequest,
       5600,
       {RequestError("Timed out waiting for MKS-80 data (5s); partial dump discarded")},
       {"MksBulkDump: receive stalled after 5 DATs (5s), discarded"},
       [](ExchangeRig& r) { EXPECT_TRUE(r.host.P().StoredMksDump().empty()); }},
      {"an RQF while nothing is armed gets RJC",
       loads({}),
       Start::kNothing,
       200,
       {},
       {"DirectSysEx: RQF (bulk request) received (unit=0) but bulk send is not armed -> replied RJC"},
       [](ExchangeRig& r) {
         // Only a single RJC goes out, and the unit reads it as an abort.
         EXPECT_EQ(r.ToUnit(), std::vector<Bytes>{kRjc});
         EXPECT_TRUE(r.unit.Said("aborted by the requester (RJC)"));
       }},
      {"a file of 16 DATs sent, one DAT per ACK",
       loads({}),
       Start::kSendFile,
       800,
       {SendReply("ok", "", 16)},
       {"dumpMidFileStart: armed 16 DAT frames, awaiting RQF", "MidFileDump: RQF received (unit=0), sent DAT 1/16",
        "MidFileDump: sent EOF, awaiting final ACK", "MidFileDump: final ACK received, complete (16 DATs sent)"},
       [](ExchangeRig& r) {
         // The unit loaded exactly the 16 DATs of the file that was sent.
         EXPECT_EQ(r.unit.sim.LoadedDats(), MakeBank(16, 0, 100));
         EXPECT_TRUE(r.unit.Said("transfer complete"));
       }},
      {"ERR from the unit ends the send, answered with RJC",
       loads({fault(SimFault::kErr, 3)}),
       Start::kSendFile,
       400,
       {SendReply("error", "MKS-80 reported a communication error", 2)},
       {"MidFileDump: aborted on ERR/RJC from MKS-80"},
       [](ExchangeRig& r) { EXPECT_TRUE(r.unit.Said("aborted by the requester (RJC)")); }},
      {"a lost ACK after 2 DATs ends with EOF and an error",
       loads({fault(SimFault::kNoAck, 3)}),
       Start::kSendFile,
       5400,
       {SendReply("error", "Timed out waiting for MKS-80 acknowledgement (5s)", 2)},
       {"MidFileDump: ACK timeout (5s) after 2 of 16 DATs, sent EOF and aborted"},
       [](ExchangeRig& r) { EXPECT_EQ(Count(r.unit.sim.Received(), kEof), 1); }},
      {"a lost final ACK still ends as success",
       loads({fault(SimFault::kNoEofAck)}),
       Start::kSendFile,
       5600,
       {SendReply("ok", "", 16)},
       {"MidFileDump: ACK timeout (5s), sent EOF and finished (16 DATs ACKed)"},
       [](ExchangeRig& r) { EXPECT_EQ(Count(r.unit.sim.Received(), kEof), 2); }},
  };
  // SCOPED_TRACE puts the scenario's name on every failure inside the loop.
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    ExchangeRig rig(s.unit);
    if (s.start == Start::kRequest)
      rig.host.P().Action("requestMksBulkDump");
    else if (s.start == Start::kSendFile)
      rig.StartSend(Join(MakeBank(16, 0, 100)));
    rig.Run(s.runMs);
    EXPECT_EQ(rig.Json(), s.replies);
    for (const std::string& line : s.logs)
      EXPECT_TRUE(rig.Logged(line)) << line;
    if (s.check)
      s.check(rig);
  }
}

// The simulated unit loads only after its own RQF: a dump offered to it is refused at once, idle or
// busy, so that a sender hears why instead of waiting for an acknowledgement.
TEST(SimulatedMks80, RefusesADumpOfferedWithWsf)
{
  mks::SimOptions loading;
  loading.requestAfterMs = 0;
  for (mks::SimOptions options : {mks::SimOptions{}, loading}) {
    // For a default unit and for one set to load, the handshake messages from connecting and the
    // first tick are drained, so only the answer to the WSF at 10 ms remains to check.
    mks::SimulatedMks80 sim(options);
    sim.Connected(0);
    sim.Tick(0);
    sim.TakeOutgoing();
    sim.Receive(Wsf(), 10);
    EXPECT_EQ(sim.TakeOutgoing(), std::vector<Bytes>{kRjc});
  }
}

// Covers three cases: a second WSF mid-dump discards the two DATs before it, a WSF plus EOF from
// the unit with no request gets no reply and keeps the stored dump, and the same pair after a
// request reports an empty dump once the clock runs past 5 s.
TEST(Corvel9MksExchange, AWsfStartsAFreshDumpAndAnEmptyOneAnswersOnlyARequest)
{
  ExchangeRig rig;
  const auto dats = MakeBank(3);
  for (const Bytes& m : {Wsf(), dats[0], dats[1], Wsf(), dats[2], kEof})
    rig.FromUnit(m);
  rig.Run(20);
  EXPECT_EQ(rig.Json(), std::vector<json>{Available(1)});
  // Only the DAT after the second WSF is kept, hence Available(1).
  EXPECT_EQ(rig.host.P().StoredMksDump(), dats[2]);

  rig.host.Page().Clear();
  rig.FromUnit(Wsf());
  rig.FromUnit(kEof);
  rig.Run(100);
  EXPECT_TRUE(rig.Json().empty()) << "a dump started on the unit: nothing to answer";
  EXPECT_EQ(rig.host.P().StoredMksDump(), dats[2]);

  rig.host.P().Action("requestMksBulkDump");
  rig.FromUnit(Wsf());
  rig.FromUnit(kEof);
  rig.Run(6000);
  EXPECT_EQ(rig.Json(), std::vector<json>{RequestError("MKS-80 sent an empty dump")});
}

// More than 5000 ms: nothing at 5000, the answer at 5001.
TEST(Corvel9MksExchange, TimeOutsFireJustAfterFiveSeconds)
{
  // A unit that never answers a request (one without a bank would refuse it at once).
  mks::SimOptions silent;
  silent.faults = {{mks::SimFault::kSilent, 0}};
  ExchangeRig rig(silent);
  auto& p = rig.host.P();
  // The page's start-up listing made the library; a stalled receive must add nothing to it.
  std::filesystem::remove_all(platform::LibraryFolder());
  // Sets the manual clock to an absolute time and runs one idle pass, so a time-out fires exactly
  // at the chosen millisecond.
  const auto idleAt = [&](std::int64_t ms) {
    platform::test::SetSteadyMs(ms);
    p.OnIdle();
  };
  // The first answer after a request.
  const std::int64_t requested = platform::SteadyMs();
  p.Action("requestMksBulkDump");
  // At exactly 5000 ms nothing is reported; the error comes at 5001.
  idleAt(requested + 5000);
  EXPECT_TRUE(rig.Json().empty());
  idleAt(requested + 5001);
  EXPECT_EQ(rig.Json(), std::vector<json>{RequestError("Timed out waiting for MKS-80 response (5s)")});

  // A dump that stalls after 5 DATs: an earlier dump, the parameters and the library stay as they were.
  rig.host.Page().Clear();
  // A single DAT and an EOF from the unit store a one-DAT dump to compare against later.
  rig.FromUnit(MakeDat(0, 50));
  rig.FromUnit(kEof);
  rig.Run(20);
  const Bytes earlier = p.StoredMksDump();
  ASSERT_EQ(earlier, MakeDat(0, 50));
  // Saved state before the stalled request, to show the stall leaves parameters unchanged.
  const std::vector<std::uint8_t> state = rig.host.SaveState();
  rig.host.Page().Clear();
  p.Action("requestMksBulkDump");
  for (const Bytes& dat : MakeBank(5))
    rig.FromUnit(dat);
  // The idle pass at this time reads the five DATs, so the stall is timed from here.
  const std::int64_t fifth = platform::SteadyMs() + 20;
  idleAt(fifth);
  idleAt(fifth + 5000);
  EXPECT_TRUE(rig.Json().empty());
  idleAt(fifth + 5001);
  EXPECT_EQ(rig.Json(),
            std::vector<json>{RequestError("Timed out waiting for MKS-80 data (5s); partial dump discarded")});
  EXPECT_TRUE(rig.Logged("MksBulkDump: receive stalled after 5 DATs (5s), discarded"));
  EXPECT_EQ(p.StoredMksDump(), earlier);
  EXPECT_EQ(rig.host.SaveState(), state);
  EXPECT_FALSE(std::filesystem::exists(platform::LibraryFolder()));

  // A later stray DAT starts a new receive, not the stale one.
  rig.host.Page().Clear();
  // A stray DAT after the discarded receive starts a new dump and stores it alone.
  rig.FromUnit(MakeDat(0, 60));
  rig.FromUnit(kEof);
  rig.Run(20);
  EXPECT_EQ(rig.Json(), std::vector<json>{Available(1)});
  EXPECT_EQ(p.StoredMksDump(), MakeDat(0, 60));
}

TEST(Corvel9MksExchange, MalformedMessagesAreLoggedAHundredTimesButAlwaysAnswered)
{
  ExchangeRig rig;
  Bytes bad = MakeDat(0, 1);
  // Flipping the low bit of byte 100 breaks the DAT's checksum.
  bad[100] ^= 1; // checksum mismatch
  // The input queue holds 100 messages: two batches.
  for (int batch : {60, 41}) {
    for (int i = 0; i < batch; ++i)
      rig.FromUnit(bad);
    rig.Run(20);
  }
  rig.FromUnit({0xF0, 0x43, 0x10, 0x4C, 0x00, 0xF7}); // another maker: not logged either
  rig.Run(20);
  // Every bad DAT is answered with ERR, 101 in total.
  EXPECT_EQ(rig.ToUnit(), std::vector<Bytes>(101, kErr));
  const auto log = rig.host.LogMessages();
  const auto drops = std::count_if(log.begin(), log.end(),
                                   [](const std::string& m) { return m.rfind("DirectSysEx: dropped", 0) == 0; });
  // Only the first 100 drops are logged; the 101st adds a single suppression line, and the other
  // maker's message adds no line after it.
  EXPECT_EQ(drops, 100);
  EXPECT_EQ(std::count(log.begin(), log.end(), "DirectSysEx: further dropped-message logs suppressed"), 1);
  EXPECT_EQ(log.back(), "DirectSysEx: further dropped-message logs suppressed");
}

TEST(Corvel9MksExchange, ADumpOfMoreThan64DatsIsAbandoned)
{
  ExchangeRig rig;
  rig.FromUnit(Wsf());
  for (const Bytes& dat : MakeBank(65))
    rig.FromUnit(dat);
  rig.Run(60);
  EXPECT_EQ(rig.Json(), std::vector<json>{RequestError("MKS-80 dump too long (more than 64 DATs); discarded")});
  // 66 ACKs, one for the WSF and one for each of the 65 DATs, then one RJC; nothing is stored.
  std::vector<Bytes> expected(66, kAck);
  expected.push_back(kRjc);
  EXPECT_EQ(rig.ToUnit(), expected);
  EXPECT_TRUE(rig.host.P().StoredMksDump().empty());
}

TEST(Corvel9MksExchange, CancelEndsASendWithEofOnlyOnceItRuns)
{
  ExchangeRig rig;
  const Bytes file = Join(MakeBank(4));
  const Bytes rqf = {0xF0, 0x41, 0x41, 0x00, 0x20, 'M', 'K', 'S', '-', '8', '0', 0x00, 0xF7};
  rig.StartSend(file);
  // Cancelled while still waiting for the RQF: 0 DATs sent and no EOF, and a later RQF is answered
  // RJC.
  rig.host.P().Action("dumpMidFileCancel");
  EXPECT_EQ(rig.Json(), std::vector<json>{SendReply("cancelled", "", 0)});
  EXPECT_TRUE(rig.Logged("dumpMidFileCancel: aborted (0 DATs sent before cancel, no EOF, was awaiting RQF)"));
  rig.FromUnit(rqf);
  rig.Run(20);
  EXPECT_EQ(rig.ToUnit(), std::vector<Bytes>{kRjc}) << "no longer armed";

  rig.host.Page().Clear();
  // Clears the recorded output so the second send's messages are checked alone.
  rig.ports.system->ClearSent();
  rig.StartSend(file);
  rig.FromUnit(rqf);
  rig.Run(20);
  rig.FromUnit(kAck);
  rig.Run(20);
  rig.host.P().Action("dumpMidFileCancel");
  EXPECT_EQ(rig.Json(), std::vector<json>{SendReply("cancelled", "", 1)});
  // After the RQF DAT 1 goes out, the ACK brings DAT 2, and the cancel sends EOF; the reply counts
  // 1 DAT sent.
  EXPECT_EQ(rig.ToUnit(), (std::vector<Bytes>{MakeDat(0, 1), MakeDat(0, 2), kEof}));
  EXPECT_TRUE(rig.Logged("dumpMidFileCancel: aborted (1 DATs sent before cancel, EOF sent)"));
}

TEST(Corvel9MksExchange, AFullHandshakeQueueTurnsTheAcknowledgementIntoRjc)
{
  ExchangeRig rig;
  auto& p = rig.host.P();
  rig.StartSend(Join(MakeBank(2)));
  rig.FromUnit({0xF0, 0x41, 0x41, 0x00, 0x20, 'M', 'K', 'S', '-', '8', '0', 0x00, 0xF7});
  rig.Run(20); // sending now: ACKs only queue items, no replies
  rig.ports.system->ClearSent();
  // Sixty-four ACKs given straight to the message check during a send only queue items and fill
  // the handshake queue.
  for (int i = 0; i < 64; ++i)
    p.DirectSysEx(kAck.data(), 6);
  const Bytes wsf = Wsf();
  // With the queue full, the WSF's ACK turns into an RJC, which leaves in the tick ahead of any
  // queued item's effect.
  p.DirectSysEx(wsf.data(), static_cast<int>(wsf.size()));
  rig.host.Tick();
  // The replies go out first in the tick, before the queued items move the send on.
  const auto& sent = rig.ToUnit();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), kRjc);
  EXPECT_EQ(Count(sent, kAck), 0);
}

TEST(Corvel9MksExchange, HostSysExCountsOnlyWhileTheHardwareInputIsClosed)
{
  ExchangeRig rig;
  const std::vector<iplug::test::HostSysEx> wsf{{0, Wsf()}};
  // While the hardware input is open a WSF from the host is ignored, so nothing goes to the unit.
  rig.host.Process(64, {}, wsf);
  rig.Run(20);
  EXPECT_TRUE(rig.ToUnit().empty());

  // Selecting an empty input name closes the hardware input, after which each host WSF gets an ACK
  // and the first-accepted line is logged once for the 13-byte WSF.
  rig.host.P().Select("in", "");
  for (int i = 0; i < 2; ++i) {
    rig.host.Process(64, {}, wsf);
    rig.Run(20);
  }
  EXPECT_EQ(rig.ToUnit(), std::vector<Bytes>(2, kAck));
  const auto log = rig.host.LogMessages();
  EXPECT_EQ(std::count(log.begin(), log.end(), "HostSysExFallback: first sysex accepted from host MIDI in (13 bytes)"),
            1);
}

} // namespace
} // namespace cv9::test
