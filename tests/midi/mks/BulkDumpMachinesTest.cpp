// The two bulk-dump state machines on their own, with time passed in: every case is a script of
// handshake items, requests and tick ends at given milliseconds, and the exact sequence of what the
// machine did (messages to the unit, queued replies, page answers, log lines).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "midi/mks/BulkDumpReceiver.h"
#include "midi/mks/BulkDumpSender.h"
#include "midi/mks/MksBuilders.h"
#include "tests/midi/mks/DatMessages.h"

namespace cv9::mks {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes every effect as one line: "unit DAT 0 #3" (DAT number 3 of unit 0), "reply RJC 2",
// "page requestMksBulkDump error 5 Some text" (5 = "datMessages"), "log ...".
class RecordingOutput final : public ExchangeOutput {
public:
  // One line per effect in the order the machine caused it; each case compares this whole list.
  std::vector<std::string> events;
  // The raw bytes of every message that went out, for byte-exact checks beside the event lines.
  std::vector<Bytes> toUnit;
  // Set: every message toward the unit fails with this reason.
  std::string failSends;

  bool SendToUnit(const std::uint8_t* bytes, std::size_t length) override
  {
    // A failed send adds neither bytes nor an event line, so only messages that left show up.
    if (!failSends.empty())
      return false;
    toUnit.emplace_back(bytes, bytes + length);
    std::string line = "unit ";
    // Byte 2 of an MKS message (F0 41 op unit ...) is the opcode and byte 3 the unit; a message of
    // 3 bytes or fewer has neither, and an unknown opcode prints as "?".
    const char* name = length > 3 ? opcodeName(bytes[2]) : nullptr;
    line += name ? name : "?";
    if (length > 3)
      line += " " + std::to_string(bytes[3]);
    // Only a full-length DAT carries the seeded data, so only it gets the "#n" that says which DAT
    // went out.
    if (length == kDatLength)
      line += " #" + std::to_string(test::DatSeed(toUnit.back()));
    events.push_back(line);
    return true;
  }
  // Empty while sends succeed; otherwise the reason the machine is expected to pass on to the page
  // and the log.
  std::string WhyNotSent() const override { return failSends; }
  void QueueReply(std::uint8_t code, std::uint8_t unit) override
  {
    const char* name = opcodeName(code);
    events.push_back(std::string("reply ") + (name ? name : "?") + " " + std::to_string(unit));
  }
  void ReplyToPage(const PageReply& r) override
  {
    std::string line = "page " + r.operation + " " + r.status;
    // The DAT count is optional in a page reply and printed only when set, e.g. "ok 3" but a bare
    // "error" line.
    if (r.datMessages)
      line += " " + std::to_string(*r.datMessages);
    if (!r.message.empty())
      line += " " + r.message;
    events.push_back(line);
  }
  void Log(const std::string& line) override { events.push_back("log " + line); }
};

// DAT number `n` of `unit` (its seed).
Bytes Dat(int n, int unit = 0) { return test::MakeDat(unit, n); }

// Builds an item as the machines receive it. For a DAT the format byte (index 4), the data bytes
// from index 5 and the checksum right after them are copied out of MakeDat's message, so a DAT
// item carries the same seeded data a real DAT would; other opcodes carry only opcode and unit.
HandshakeItem Item(Opcode op, int unit = 0, int datNumber = 0)
{
  HandshakeItem item;
  item.opcode = static_cast<std::uint8_t>(op);
  item.unit = static_cast<std::uint8_t>(unit);
  if (op == Opcode::Dat) {
    const Bytes dat = Dat(datNumber, unit);
    item.formatType = dat[4];
    std::copy(dat.begin() + 5, dat.begin() + 5 + kDatDataSize, item.data);
    item.checksum = dat[5 + kDatDataSize];
  }
  return item;
}

// One line of a script. kItem hands `op` for `unit` (a DAT numbered `n`); kTick ends the tick;
// kRequest, kArm (n frames of `unit`), kCancel and kReset are the page's operations; kDamaged is
// the message check answering a damaged DAT with ERR.
struct Step {
  enum Kind { kItem, kTick, kRequest, kArm, kCancel, kReset, kDamaged } kind;
  // The time handed to the machine; kArm, kCancel, kReset and kDamaged leave it at 0 because those
  // calls take no time.
  std::int64_t atMs = 0;
  Opcode op = Opcode::Ack;
  int unit = 0;
  // For kItem the DAT's seed, for kArm the number of frames to arm.
  int n = 0;
};
Step At(std::int64_t ms, Opcode op, int unit = 0, int n = 0) { return {Step::kItem, ms, op, unit, n}; }
Step Tick(std::int64_t ms) { return {Step::kTick, ms}; }
Step Request(std::int64_t ms) { return {Step::kRequest, ms}; }
// The frame count goes in `n`, so Arm(3, 2) arms DATs 1..3 of unit 2.
Step Arm(int frames, int unit = 0) { return {Step::kArm, 0, Opcode::Dat, unit, frames}; }
Step Cancel() { return {Step::kCancel}; }
Step Reset() { return {Step::kReset}; }
Step Damaged() { return {Step::kDamaged}; }

// WSF then DATs 1..count, all at `ms`.
std::vector<Step> PanelDump(std::int64_t ms, int count, int unit = 0)
{
  // A dump started on the unit, not requested: e.g. PanelDump(10, 3) is WSF, DAT 1, DAT 2, DAT 3,
  // all at 10 ms.
  std::vector<Step> steps = {At(ms, Opcode::Wsf, unit)};
  for (int i = 1; i <= count; ++i)
    steps.push_back(At(ms, Opcode::Dat, unit, i));
  return steps;
}

// Concatenates script pieces in order, so a case can add its own steps after a PanelDump.
std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts)
{
  std::vector<Step> all;
  for (const auto& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct Case {
  const char* what;
  std::vector<Step> steps;
  std::vector<std::string> events;
};

// Runs the script; a tick end that does something is written as "at MS" before its effects.
template <class Machine>
void RunScript(Machine& machine, RecordingOutput& out, const std::vector<Step>& steps)
{
  for (const Step& s : steps) {
    if (s.kind == Step::kItem)
      machine.OnItem(Item(s.op, s.unit, s.n), s.atMs);
    else if (s.kind == Step::kTick) {
      // Counting events before the tick lets the "at MS" line go in just ahead of that tick's
      // effects, and only when there are any, so silent ticks leave no trace.
      const std::size_t before = out.events.size();
      machine.EndTick(s.atMs);
      if (out.events.size() > before)
        out.events.insert(out.events.begin() + static_cast<std::ptrdiff_t>(before), "at " + std::to_string(s.atMs));
    } else if constexpr (std::is_same_v<Machine, BulkDumpReceiver>) {
      if (s.kind == Step::kDamaged)
        machine.OnDamagedDat();
      else
        machine.Request(s.atMs);
    } else if (s.kind == Step::kArm) {
      // The payload is DATs 1..n of the unit back to back; Arm must accept it exactly when it
      // holds frames, so Arm(0) expects false.
      Bytes payload;
      for (int i = 1; i <= s.n; ++i) {
        const Bytes dat = Dat(i, s.unit);
        payload.insert(payload.end(), dat.begin(), dat.end());
      }
      EXPECT_EQ(machine.Arm(std::move(payload)), s.n > 0);
    } else if (s.kind == Step::kCancel)
      machine.Cancel();
    else
      machine.Reset();
  }
}

// Each case on a fresh machine; every script ends with the transfer over.
template <class Machine>
void RunCases(const std::vector<Case>& cases)
{
  for (const Case& c : cases) {
    // Every failure inside this iteration is labelled with the case's name.
    SCOPED_TRACE(c.what);
    RecordingOutput out;
    Machine machine(out);
    RunScript(machine, out, c.steps);
    EXPECT_EQ(out.events, c.events);
    // Every script ends with the transfer over, so the machine must be neither receiving, awaiting
    // a response nor sending.
    if constexpr (std::is_same_v<Machine, BulkDumpReceiver>)
      EXPECT_FALSE(machine.Receiving() || machine.AwaitingResponse());
    else
      EXPECT_FALSE(machine.Sending());
  }
}

TEST(BulkDumpReceiver, TransitionsAndTimeOuts)
{
  // A time-out fires only once more than 5000 ms have passed: in "no first answer" the request is
  // at 1000, the tick at 6000 is silent and the one at 6001 gives this error.
  const std::string kNoAnswer = "page requestMksBulkDump error Timed out waiting for MKS-80 response (5s)";
  const std::string kStalled = "page requestMksBulkDump error Timed out waiting for MKS-80 data (5s); partial dump "
                               "discarded";
  const std::string kRefused = "page requestMksBulkDump error MKS-80 refused the transfer; check its memory protect "
                               "and MIDI settings";
  const std::string kDiscontinued = "page requestMksBulkDump error MKS-80 discontinued the transfer after a damaged "
                                    "message; check the MIDI cables and MIDI settings";
  const std::string kRqf = "unit RQF 0";
  const std::string kRqfLog = "log requestMksBulkDump: sent RQF (13 bytes)";
  // A requested dump of 16 DATs, all at 100 ms; the 16th ends it with our EOF without the unit's.
  std::vector<Step> sixteen = {Request(0)};
  for (int i = 1; i <= 16; ++i)
    sixteen.push_back(At(100, Opcode::Dat, 0, i));
  // A receive opens on WSF or a stray DAT and ends at the unit's EOF; a requested one also ends at
  // its 16th DAT. A new WSF restarts the count, a 65th DAT abandons the receive, and an RJC
  // discards it: as a refusal, or as a discontinued transfer when our ERR for a damaged DAT was
  // never answered by the DAT sent again. A stall counts 5 s from the last item, not from the
  // request.
  const std::vector<Case> cases = {
      {"a dump started on the unit",
       Join({PanelDump(10, 3), {At(10, Opcode::Eof), Tick(10)}}),
       {"at 10", "page mksBulkDumpAvailable ok 3"}},
      {"a second WSF discards the DATs so far",
       Join({PanelDump(10, 2), PanelDump(20, 1), {At(20, Opcode::Eof), Tick(20)}}),
       {"at 20", "page mksBulkDumpAvailable ok 1"}},
      {"a stray DAT starts a receive of its own",
       {At(10, Opcode::Dat, 0, 1), At(10, Opcode::Eof), Tick(10)},
       {"at 10", "page mksBulkDumpAvailable ok 1"}},
      {"WSF then EOF from the unit is silent", {At(10, Opcode::Wsf), At(10, Opcode::Eof), Tick(10), Tick(99999)}, {}},
      {"an EOF outside a receive changes nothing", {At(10, Opcode::Eof), Tick(10)}, {}},
      {"an empty dump after a request is answered",
       {Request(0), At(10, Opcode::Wsf), At(10, Opcode::Eof), Tick(10), Tick(99999)},
       {kRqf, kRqfLog, "page requestMksBulkDump error MKS-80 sent an empty dump"}},
      {"no first answer: nothing at 5000 ms, the error at 5001 ms",
       {Request(1000), Tick(6000), Tick(6001), Tick(99999)},
       {kRqf, kRqfLog, "at 6001", kNoAnswer}},
      {"a stall counts from the last DAT, not from the request",
       {Request(0), At(3000, Opcode::Dat, 0, 1), Tick(3000), Tick(5001), Tick(8000), Tick(8001), Tick(99999)},
       {kRqf, kRqfLog, "at 8001", "log MksBulkDump: receive stalled after 1 DATs (5s), discarded", kStalled}},
      {"a stall after the unit's WSF",
       {At(4000, Opcode::Wsf), Tick(4000), Tick(9000), Tick(9001)},
       {"at 9001", "log MksBulkDump: receive stalled after 0 DATs (5s), discarded", kStalled}},
      {"after a stall, a later DAT starts a new receive",
       {At(0, Opcode::Wsf), At(0, Opcode::Dat, 0, 1), Tick(5001), At(6000, Opcode::Dat, 0, 2), At(6000, Opcode::Eof),
        Tick(6000)},
       {"at 5001", "log MksBulkDump: receive stalled after 1 DATs (5s), discarded", kStalled, "at 6000",
        "page mksBulkDumpAvailable ok 1"}},
      {"a requested dump ends at the unit's 16th DAT with our EOF, and the unit's own EOF changes nothing",
       Join({sixteen, {Tick(100), At(200, Opcode::Eof, 0), Tick(200), Tick(99999)}}),
       {kRqf, kRqfLog, "unit EOF 0", "at 100", "page mksBulkDumpAvailable ok 16"}},
      {"a dump started on the unit does not end at 16 DATs",
       Join({PanelDump(10, 17), {Tick(10), At(20, Opcode::Eof), Tick(20)}}),
       {"at 20", "page mksBulkDumpAvailable ok 17"}},
      {"a 65th DAT abandons the receive with RJC for its unit",
       Join({PanelDump(10, 65, 3), {Tick(10), At(20, Opcode::Eof, 3), Tick(99999)}}),
       {"log MksBulkDump: dump too long (more than 64 DATs), discarded",
        "page requestMksBulkDump error MKS-80 dump too long (more than 64 DATs); discarded", "reply RJC 3"}},
      {"items that are not the receiver's, and an RJC outside a receive, are ignored",
       {At(0, Opcode::Ack), At(0, Opcode::Rqf), At(0, Opcode::Err), At(0, Opcode::Rjc), Tick(0), Tick(99999)},
       {}},
      {"an ERR during a receive changes nothing",
       Join({PanelDump(10, 2), {At(10, Opcode::Err), At(10, Opcode::Eof), Tick(10)}}),
       {"at 10", "page mksBulkDumpAvailable ok 2"}},
      {"an RJC answering our request ends the wait at once",
       {Request(0), At(40, Opcode::Rjc, 0), Tick(40), Tick(99999)},
       {kRqf, kRqfLog, "log MksBulkDump: RJC from the unit (unit=0) after 0 DATs, receive discarded", kRefused}},
      {"an RJC during a receive discards its DATs; the EOF after it finishes nothing",
       Join({PanelDump(10, 2, 4), {At(20, Opcode::Rjc, 4), At(20, Opcode::Eof, 4), Tick(20), Tick(99999)}}),
       {"log MksBulkDump: RJC from the unit (unit=4) after 2 DATs, receive discarded", kRefused}},
      {"an RJC during a requested dump, after a DAT we answered with ERR: the unit discontinued",
       {Request(0), At(30, Opcode::Dat, 0, 1), Tick(30), Damaged(), At(60, Opcode::Rjc, 0), Tick(60), Tick(99999)},
       {kRqf, kRqfLog,
        "log MksBulkDump: RJC from the unit (unit=0) after 1 DATs and our ERR for a damaged DAT, receive discarded",
        kDiscontinued}},
      {"the same in a dump started on the unit",
       Join({PanelDump(10, 2, 4), {Tick(10), Damaged(), At(20, Opcode::Rjc, 4), Tick(20), Tick(99999)}}),
       {"log MksBulkDump: RJC from the unit (unit=4) after 2 DATs and our ERR for a damaged DAT, receive discarded",
        kDiscontinued}},
      {"a damaged DAT the unit sent again intact is no cause of a later RJC",
       {Request(0), Damaged(), At(30, Opcode::Dat, 0, 1), At(60, Opcode::Rjc, 0), Tick(60), Tick(99999)},
       {kRqf, kRqfLog, "log MksBulkDump: RJC from the unit (unit=0) after 1 DATs, receive discarded", kRefused}},
      {"a damaged DAT outside a transfer leaves the next one's refusal a refusal",
       {Damaged(), Request(0), At(40, Opcode::Rjc, 0), Tick(40), Tick(99999)},
       {kRqf, kRqfLog, "log MksBulkDump: RJC from the unit (unit=0) after 0 DATs, receive discarded", kRefused}},
  };
  // Each case runs on a fresh receiver and must leave it idle.
  RunCases<BulkDumpReceiver>(cases);
}

// A request that did not leave waits for nothing: the page hears the route's reason at once, the log
// does not say it was sent, and the answer of a unit that appears later is no answer to it.
TEST(BulkDumpReceiver, ARequestThatCouldNotBeSentAnswersAtOnce)
{
  RecordingOutput out;
  // A non-empty reason makes every send toward the unit fail, starting with the RQF.
  out.failSends = "Could not send to the MKS-80: its MIDI port 'Unit:midi_in' is not connected";
  BulkDumpReceiver receiver(out);
  // The failure is answered inside Request itself, with no tick end needed.
  receiver.Request(0);
  EXPECT_EQ(out.events, (std::vector<std::string>{"log requestMksBulkDump: RQF NOT sent (" + out.failSends + ")",
                                                  "page requestMksBulkDump error " + out.failSends}));
  // Nothing is awaited after the failed send, so no time-out can follow it.
  EXPECT_FALSE(receiver.Receiving() || receiver.AwaitingResponse());
  out.events.clear();
  // Neither the tick past 5 s nor the later RJC produces anything, because no request is pending.
  RunScript(receiver, out, {Tick(6000), At(7000, Opcode::Rjc), Tick(7000), Tick(99999)});
  EXPECT_TRUE(out.events.empty());
}

TEST(BulkDumpReceiver, StoresTheDatsAsTheyCameUntilTheFormatChoiceTakesThem)
{
  RecordingOutput out;
  BulkDumpReceiver receiver(out);
  // The dump is complete after the unit's EOF, but no tick has ended yet.
  RunScript(receiver, out, Join({PanelDump(0, 2, 5), {At(0, Opcode::Eof, 5)}}));
  // Stored only when the tick ends, so that the ACKs of the same tick go out before the page hears.
  EXPECT_TRUE(receiver.StoredDump().empty());
  // Ending the tick stores the dump.
  receiver.EndTick(0);
  // The stored dump is the DATs back to back, exactly as built, with unit 5 kept in each.
  Bytes expected = Dat(1, 5);
  const Bytes second = Dat(2, 5);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(receiver.StoredDump(), expected);
  EXPECT_EQ(receiver.StoredDatCount(), 2);

  // A stall, an abandoned or a refused dump later does not touch what is stored.
  RunScript(receiver, out, {At(10, Opcode::Wsf), At(10, Opcode::Dat, 0, 9), Tick(5011)});
  // A refused receive (RJC after a DAT) follows the stall of the line above; neither may replace
  // the stored dump.
  RunScript(receiver, out, {At(6000, Opcode::Wsf), At(6000, Opcode::Dat, 0, 9), At(6000, Opcode::Rjc), Tick(6000)});
  EXPECT_EQ(receiver.StoredDump(), expected);

  int count = 0;
  // Taking the dump hands back the bytes, sets the count through the reference and leaves the
  // store empty.
  EXPECT_EQ(receiver.TakeStoredDump(count), expected);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(receiver.StoredDump().empty());
  EXPECT_EQ(receiver.StoredDatCount(), 0);
}

TEST(BulkDumpSender, TransitionsAndTimeOuts)
{
  // Arming logs at once; nothing goes to the unit until an RQF comes.
  const std::string kArmed3 = "log dumpMidFileStart: armed 3 DAT frames, awaiting RQF";
  const std::string kTimedOut = "page dumpMidFileStart error";
  // On RQF the sender sends DAT 1, then one DAT per ACK, then EOF with the RQF's unit, and the
  // final ACK ends it as success. An ACK lost for more than 5000 ms after the last DAT sends EOF
  // and reports an error with the DATs acknowledged so far. ERR and RJC answer with RJC and end
  // the send, and cancel sends EOF only once the RQF has come.
  const std::vector<Case> cases = {
      {"a whole send: DAT 1 on RQF, one DAT per ACK, EOF for the RQF's unit, ok on the final ACK",
       {Arm(3, 0), At(0, Opcode::Rqf, 2), At(10, Opcode::Ack), At(20, Opcode::Ack), At(30, Opcode::Ack),
        At(40, Opcode::Ack), Tick(40), Tick(99999)},
       {kArmed3, "unit DAT 0 #1", "log MidFileDump: RQF received (unit=2), sent DAT 1/3", "unit DAT 0 #2",
        "unit DAT 0 #3", "unit EOF 2", "log MidFileDump: sent EOF, awaiting final ACK", "page dumpMidFileStart ok 3",
        "log MidFileDump: final ACK received, complete (3 DATs sent)"}},
      {"a payload without DAT frames arms nothing", {Arm(0), At(0, Opcode::Rqf), Tick(99999)}, {}},
      {"the armed send waits for the RQF without a time limit; ACKs before it are ignored",
       {Arm(3), At(0, Opcode::Ack), Tick(0), Tick(999999)},
       {kArmed3}},
      {"a lost ACK: nothing 5000 ms after the last DAT, EOF and the error at 5001 ms",
       {Arm(3), At(0, Opcode::Rqf), At(4000, Opcode::Ack), Tick(4000), Tick(9000), Tick(9001), Tick(99999)},
       {kArmed3, "unit DAT 0 #1", "log MidFileDump: RQF received (unit=0), sent DAT 1/3", "unit DAT 0 #2", "at 9001",
        "unit EOF 0", kTimedOut + " 1 Timed out waiting for MKS-80 acknowledgement (5s)",
        "log MidFileDump: ACK timeout (5s) after 1 of 3 DATs, sent EOF and aborted"}},
      {"a lost ACK of our EOF still ends as success",
       {Arm(1), At(0, Opcode::Rqf), At(10, Opcode::Ack), Tick(5010), Tick(5011)},
       {"log dumpMidFileStart: armed 1 DAT frames, awaiting RQF", "unit DAT 0 #1",
        "log MidFileDump: RQF received (unit=0), sent DAT 1/1", "unit EOF 0",
        "log MidFileDump: sent EOF, awaiting final ACK", "at 5011", "unit EOF 0", "page dumpMidFileStart ok 1",
        "log MidFileDump: ACK timeout (5s), sent EOF and finished (1 DATs ACKed)"}},
      {"ERR from the unit ends the send with RJC and no resend",
       {Arm(3), At(0, Opcode::Rqf, 1), At(10, Opcode::Ack), At(20, Opcode::Err), At(30, Opcode::Ack), Tick(99999)},
       {kArmed3, "unit DAT 0 #1", "log MidFileDump: RQF received (unit=1), sent DAT 1/3", "unit DAT 0 #2",
        "reply RJC 1", "page dumpMidFileStart error 1 MKS-80 reported a communication error",
        "log MidFileDump: aborted on ERR/RJC from MKS-80"}},
      {"RJC from the unit ends it as the unit refusing the dump, with the DATs it acknowledged",
       {Arm(3), At(0, Opcode::Rqf), At(10, Opcode::Ack), At(20, Opcode::Rjc)},
       {kArmed3, "unit DAT 0 #1", "log MidFileDump: RQF received (unit=0), sent DAT 1/3", "unit DAT 0 #2",
        "reply RJC 0", "page dumpMidFileStart error 1 MKS-80 refused the dump after acknowledging 1 of 3 DATs",
        "log MidFileDump: aborted on ERR/RJC from MKS-80"}},
      {"cancel while armed sends no EOF",
       {Arm(3), Cancel(), At(0, Opcode::Rqf), Tick(99999)},
       {kArmed3, "page dumpMidFileStart cancelled 0",
        "log dumpMidFileCancel: aborted (0 DATs sent before cancel, no EOF, was awaiting RQF)"}},
      {"cancel while sending sends EOF",
       {Arm(3), At(0, Opcode::Rqf, 4), At(10, Opcode::Ack), Cancel(), At(20, Opcode::Ack), Tick(99999)},
       {kArmed3, "unit DAT 0 #1", "log MidFileDump: RQF received (unit=4), sent DAT 1/3", "unit DAT 0 #2", "unit EOF 4",
        "page dumpMidFileStart cancelled 1", "log dumpMidFileCancel: aborted (1 DATs sent before cancel, EOF sent)"}},
      {"a new start stops a running send silently",
       {Arm(3), At(0, Opcode::Rqf), Reset(), At(10, Opcode::Ack), Tick(99999)},
       {kArmed3, "unit DAT 0 #1", "log MidFileDump: RQF received (unit=0), sent DAT 1/3"}},
      {"items that are not the sender's are ignored",
       {Arm(3), At(0, Opcode::Wsf), At(0, Opcode::Dat, 0, 1), At(0, Opcode::Eof), Tick(99999)},
       {kArmed3}},
  };
  // Each case runs on a fresh sender, which must no longer be sending when its script ends.
  RunCases<BulkDumpSender>(cases);
}

TEST(BulkDumpSender, TheUnitGetsTheFileBytesAsTheyStand)
{
  // The DATs go out as the file holds them (their own unit byte, bytes between them left out);
  // only EOF takes the unit of the RQF.
  Bytes payload = {0x00, 0xF0, 0x41, 0xF7};
  // Two DATs of unit 7, each followed by a stray 0xFE, after stray bytes and a short F0 41 F7
  // message; only the two full DATs become frames.
  for (int i = 1; i <= 2; ++i) {
    const Bytes dat = Dat(i, 7);
    payload.insert(payload.end(), dat.begin(), dat.end());
    payload.push_back(0xFE);
  }
  RecordingOutput out;
  BulkDumpSender sender(out);
  ASSERT_TRUE(sender.Arm(payload));
  EXPECT_EQ(sender.FrameCount(), 2u);
  // RQF from unit 0, then three ACKs: two for the DATs and the last for the EOF.
  RunScript(sender, out, {At(0, Opcode::Rqf, 0), At(1, Opcode::Ack), At(2, Opcode::Ack), At(3, Opcode::Ack)});
  // The EOF is built for unit 0, the RQF's unit, while both DATs keep unit 7.
  Bytes eof(kShortMessageLength);
  ASSERT_EQ(buildEof(0, eof.data(), eof.size()), kShortMessageLength);
  // The unit gets exactly the two DATs as the file held them and the EOF; neither the stray bytes
  // nor the short message goes out.
  EXPECT_EQ(out.toUnit, (std::vector<Bytes>{Dat(1, 7), Dat(2, 7), eof}));
}

} // namespace
} // namespace cv9::mks
