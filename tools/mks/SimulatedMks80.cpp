// The simulated MKS-80.
#include "tools/mks/SimulatedMks80.h"

#include <cstdio>

#include "midi/mks/MksBuilders.h"
#include "midi/mks/MksParsers.h"
#include "midi/mks/SysExScan.h"

namespace cv9::mks {

namespace {

// Tick ends any state other than idle once more than this many milliseconds pass after
// mLastActivityMs; the "5 s" in the timeout report line restates this value.
constexpr std::int64_t kNoAnswerMs = 5000;
// Consecutive ERRs for one DAT are answered with a resend while mResends is below this, so the
// fourth ERR (one first sending plus three resends) is answered with RJC, as the "refused 4 times"
// line says.
constexpr int kMaxResends = 3;
constexpr auto kAck = static_cast<std::uint8_t>(Opcode::Ack);
constexpr auto kErr = static_cast<std::uint8_t>(Opcode::Err);
constexpr auto kRjc = static_cast<std::uint8_t>(Opcode::Rjc);

// The opcode is named only for a message of at least three bytes that starts with the SysEx start
// and the Roland id; any other message, or a code opcodeName gives no name for, reads "UNKNOWN".
const char* OpName(std::span<const std::uint8_t> m)
{
  const char* name = m.size() >= 3 && m[0] == kSysExStart && m[1] == kRolandId ? opcodeName(m[2]) : nullptr;
  return name ? name : "UNKNOWN";
}

std::string Describe(const char* direction, std::span<const std::uint8_t> m)
{
  char line[96];
  // The unit printed is byte 3, or 0 for a message of three bytes or fewer; snprintf cuts a longer
  // line to 95 characters.
  std::snprintf(line, sizeof line, "%s %s unit=%d len=%zu", direction, OpName(m), m.size() > 3 ? m[3] : 0, m.size());
  return line;
}

} // namespace

// Each SysEx message that looksLikeDat accepts is copied out in file order; every other message is
// dropped, so a file without DATs gives an empty bank.
std::vector<std::vector<std::uint8_t>> DatMessagesOf(std::span<const std::uint8_t> bytes)
{
  std::vector<std::vector<std::uint8_t>> dats;
  forEachSysExMessage(bytes, [&](std::span<const std::uint8_t> m) {
    if (looksLikeDat(m))
      dats.emplace_back(m.begin(), m.end());
  });
  return dats;
}

std::optional<SimFault> ParseSimFault(const std::string& text)
{
  // A counted fault is its prefix followed by one to six decimal digits with a value of at least
  // 1: "stall@12" gives kStall with n 12, while "stall@", "stall@0", "stall@x" and "stall@1234567"
  // give nothing. Six digits keep n at most 999999, so the int cannot overflow.
  static const std::pair<const char*, SimFault::Kind> kCounted[] = {{"stall@", SimFault::kStall},
                                                                    {"bad-checksum@", SimFault::kBadChecksum},
                                                                    {"no-ack@", SimFault::kNoAck},
                                                                    {"err@", SimFault::kErr},
                                                                    {"rjc@", SimFault::kRjc}};
  if (text == "silent")
    return SimFault{SimFault::kSilent, 0};
  if (text == "no-eof-ack")
    return SimFault{SimFault::kNoEofAck, 0};
  for (const auto& [prefix, kind] : kCounted) {
    const std::string p = prefix;
    // rfind at position 0 tests for the prefix; a text equal to the prefix has no digits, and one
    // longer than prefix plus six has too many.
    if (text.rfind(p, 0) != 0 || text.size() == p.size() || text.size() > p.size() + 6)
      continue;
    int n = 0;
    for (std::size_t i = p.size(); i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9')
        return std::nullopt;
      n = n * 10 + (text[i] - '0');
    }
    // This rejects all-zero counts such as "err@0" and "err@000".
    if (n < 1)
      return std::nullopt;
    return SimFault{kind, n};
  }
  return std::nullopt;
}

SimulatedMks80::SimulatedMks80(SimOptions options) : mOptions(std::move(options)) {}

// The first configured fault with this kind and DAT number is returned. Uncounted faults are
// stored with n 0 and looked up with the default n of 0.
const SimFault* SimulatedMks80::Fault(SimFault::Kind kind, int n) const
{
  for (const SimFault& f : mOptions.faults)
    if (f.kind == kind && f.n == n)
      return &f;
  return nullptr;
}

// exchange leaves each buffer empty, so every call returns only what was queued after the previous
// call.
std::vector<SimulatedMks80::Message> SimulatedMks80::TakeOutgoing() { return std::exchange(mOutgoing, {}); }
std::vector<std::string> SimulatedMks80::TakeLines() { return std::exchange(mLines, {}); }

std::string SimulatedMks80::Summary() const
{
  return "simulate: received " + std::to_string(mReceivedDats) + " DATs, sent " + std::to_string(mSentDats) + " DATs";
}

void SimulatedMks80::Send(Message message)
{
  Line(Describe("tx", message));
  mOutgoing.push_back(std::move(message));
}

void SimulatedMks80::SendShort(std::uint8_t code)
{
  // Builds the six-byte short message: start, Roland id, opcode, unit, kFormatType, end. The unit
  // is masked to 0..15 with the same mask Receive uses to filter incoming messages.
  Send({kSysExStart, kRolandId, code, static_cast<std::uint8_t>(mOptions.unit & 0x0F), kFormatType, kSysExEnd});
}

// Only the first end is timed, so later transfers never move FirstTransferEndMs.
void SimulatedMks80::End(std::int64_t nowMs, const std::string& why)
{
  Line(why);
  mState = State::kIdle;
  if (!mFirstEndMs)
    mFirstEndMs = nowMs;
}

// The trigger is armed once, so a later reconnection does not restart the clock. requestAfterMs
// wins when both delays are set: connected at 1000 with requestAfterMs 250, the panel load starts
// at the first tick at or after 1250.
void SimulatedMks80::Connected(std::int64_t nowMs)
{
  if (mTriggerAtMs)
    return;
  if (mOptions.requestAfterMs)
    mTriggerAtMs = nowMs + *mOptions.requestAfterMs;
  else if (mOptions.sendAfterMs)
    mTriggerAtMs = nowMs + *mOptions.sendAfterMs;
}

void SimulatedMks80::Tick(std::int64_t nowMs)
{
  // The trigger fires at most once, on the first tick at or after mTriggerAtMs.
  if (!mTriggered && mTriggerAtMs && nowMs >= *mTriggerAtMs) {
    mTriggered = true;
    mLastActivityMs = nowMs;
    std::uint8_t bytes[kFileNameMessageLength];
    // With requestAfterMs this is a panel load. Otherwise the trigger came from sendAfterMs: a
    // panel dump that sends WSF and waits for its ACK before the first DAT, and that sends EOF
    // itself after the last DAT because mPanelDump is set.
    if (mOptions.requestAfterMs) {
      StartPanelLoad(nowMs);
    } else if (mOptions.haveBank && !mOptions.bank.empty()) {
      mState = State::kWaitingWsfAck;
      mPanelDump = true;
      Send(Message(bytes, bytes + buildWsf(mOptions.unit, bytes, sizeof bytes)));
    } else {
      End(nowMs, "fault: nothing to send (no bank)");
    }
  }
  // This runs on every tick, including the tick that triggered. The comparison is strict: with the
  // last activity at 1000, a tick at 6000 keeps going and a tick at 6001 times out.
  if (mState != State::kIdle && nowMs - mLastActivityMs > kNoAnswerMs)
    End(nowMs, "timeout: no answer for 5 s");
}

void SimulatedMks80::StartPanelLoad(std::int64_t nowMs)
{
  // A busy simulator ignores the request instead of dropping its current transfer.
  if (mState != State::kIdle) {
    Line("fault: busy, the panel load did not start");
    return;
  }
  mLastActivityMs = nowMs;
  mState = State::kLoading;
  // The count restarts so that fault numbers count from the first DAT of this load.
  mLoadCount = 0;
  std::uint8_t bytes[kFileNameMessageLength];
  Send(Message(bytes, bytes + buildRqf(mOptions.unit, bytes, sizeof bytes)));
}

void SimulatedMks80::Receive(std::span<const std::uint8_t> message, std::int64_t nowMs)
{
  // Every message is recorded and logged before the filter below, so Received also holds malformed
  // messages and messages for other units.
  mReceived.emplace_back(message.begin(), message.end());
  Line(Describe("rx", message));
  if (message.size() < kShortMessageLength || message[0] != kSysExStart || message[1] != kRolandId ||
      message[3] != (mOptions.unit & 0x0F))
    return;
  const std::uint8_t code = message[2];
  switch (static_cast<Opcode>(code)) {
  // Sound messages are stored in any state and never touch the handshake state or its timeout.
  case Opcode::Ipr:
  case Opcode::Apr:
  case Opcode::Pgr:
    mSoundMessages.emplace_back(message.begin(), message.end());
    return;
  default:
    OnHandshake(code, message, nowMs);
  }
}

// The first DAT goes out at once; both callers reach this only after checking that the bank is not
// empty.
void SimulatedMks80::StartSend(std::int64_t nowMs)
{
  mState = State::kSending;
  mNextDat = 0;
  mResends = 0;
  mLastActivityMs = nowMs;
  SendDat(0);
}

void SimulatedMks80::SendDat(std::size_t index)
{
  // The bank entry is copied, so a corrupted checksum never changes the bank. A resend (mResends
  // above 0) goes out uncorrupted.
  Message dat = mOptions.bank[index];
  const int n = static_cast<int>(index) + 1;
  if (mResends == 0 && Fault(SimFault::kBadChecksum, n) && dat.size() >= 2) {
    // The second-to-last byte is taken as the checksum and raised by one modulo 128, keeping it a
    // 7-bit data byte: 0x12 becomes 0x13 and 0x7F becomes 0x00.
    dat[dat.size() - 2] = static_cast<std::uint8_t>((dat[dat.size() - 2] + 1) & 0x7F);
    Line("fault: bad checksum on DAT " + std::to_string(n));
  }
  Send(std::move(dat));
  ++mSentDats;
  // mNextDat points one past the DAT just sent, so an ACK sends mNextDat and an ERR resends
  // mNextDat - 1.
  mNextDat = index + 1;
  // With a stall the DAT still goes out, then the simulator goes idle, so the requester's ACK is
  // ignored. mLastActivityMs stands in for the time because SendDat gets no clock.
  if (Fault(SimFault::kStall, n))
    End(mLastActivityMs, "fault: stall after DAT " + std::to_string(n));
}

void SimulatedMks80::OnHandshake(std::uint8_t code, std::span<const std::uint8_t> message, std::int64_t nowMs)
{
  // Any handshake message while busy restarts the 5 s timeout, even one that does not advance the
  // state.
  if (mState != State::kIdle)
    mLastActivityMs = nowMs;
  switch (static_cast<Opcode>(code)) {
  case Opcode::Rqf:
    if (mState != State::kIdle)
      return;
    mLastActivityMs = nowMs;
    // With the silent fault nothing is sent at all, and the end is timed at the RQF itself.
    if (Fault(SimFault::kSilent)) {
      End(nowMs, "fault: silent, RQF not answered");
    } else if (!mOptions.haveBank || mOptions.bank.empty()) {
      SendShort(kRjc);
      End(nowMs, "rejected: no bank to send");
    } else {
      // Without a panel dump, EOF after the last DAT is sent only with rqfEof; otherwise the
      // simulator waits for the requester's EOF.
      mPanelDump = false;
      StartSend(nowMs);
    }
    return;
  case Opcode::Ack:
    // An ACK while idle, loading or waiting for EOF changes nothing.
    if (mState == State::kSending)
      OnAckWhileSending();
    else if (mState == State::kWaitingWsfAck)
      StartSend(nowMs);
    else if (mState == State::kWaitingFinalAck)
      End(nowMs, "transfer complete");
    return;
  case Opcode::Eof:
    // EOF is acknowledged while sending, loading or waiting for EOF or for the final ACK. While
    // sending it ends the transfer early; while loading or waiting for EOF it completes the
    // transfer.
    if (mState == State::kIdle || mState == State::kWaitingWsfAck)
      return;
    if (Fault(SimFault::kNoEofAck))
      Line("fault: EOF not acknowledged");
    else
      SendShort(kAck);
    // Our own EOF still waits for its ACK.
    if (mState != State::kWaitingFinalAck)
      End(nowMs, mState == State::kLoading || mState == State::kWaitingEof ? "transfer complete"
                                                                           : "transfer ended by the requester (EOF)");
    return;
  case Opcode::Dat:
    // DATs outside a load are dropped without reply.
    if (mState == State::kLoading)
      OnDatWhileLoading(message, nowMs);
    return;
  case Opcode::Wsf:
    // It loads only what its own panel asked for (RQF): a dump offered to it is refused, and the
    // sender hears so at once instead of waiting for an acknowledgement that never comes.
    SendShort(kRjc);
    Line("rejected: WSF (it loads only after its own RQF)");
    return;
  case Opcode::Err:
    // mNextDat > 0 guarantees a DAT to resend. mResends counts consecutive ERRs for the same DAT
    // because each ACK clears it: ERRs one to three raise it to 3 with a resend each, and the
    // fourth is answered with RJC.
    if (mState == State::kSending && mNextDat > 0) {
      if (mResends >= kMaxResends) {
        SendShort(kRjc);
        End(nowMs, "aborted: DAT " + std::to_string(mNextDat) + " refused 4 times");
        return;
      }
      ++mResends;
      SendDat(mNextDat - 1);
    } else if (mState != State::kIdle && mState != State::kLoading) {
      End(nowMs, "aborted by the requester (ERR)");
    }
    return;
  case Opcode::Rjc:
    if (mState != State::kIdle)
      End(nowMs, "aborted by the requester (RJC)");
    return;
  default:
    return;
  }
}

void SimulatedMks80::OnAckWhileSending()
{
  // Each ACK accepts the DAT just sent, so the resend budget starts over for the next one.
  mResends = 0;
  if (mNextDat < mOptions.bank.size()) {
    SendDat(mNextDat);
    return;
  }
  if (mPanelDump || mOptions.rqfEof) {
    std::uint8_t eof[kShortMessageLength];
    Send(Message(eof, eof + buildEof(mOptions.unit, eof, sizeof eof)));
    mState = State::kWaitingFinalAck;
  } else {
    mState = State::kWaitingEof;
  }
}

void SimulatedMks80::OnDatWhileLoading(std::span<const std::uint8_t> message, std::int64_t nowMs)
{
  // Every DAT of the load is counted, including bad and faulted ones, so ReceivedDatCount can
  // exceed the size of LoadedDats.
  ++mReceivedDats;
  // n is the 1-based position in this load, as fault numbers are. A DAT resent after an ERR gets a
  // new number: with err@2, the resent copy is DAT 3 and is acknowledged unless a fault names 3.
  const int n = ++mLoadCount;
  // A DAT that fails parsing gets ERR before any fault is checked, is not kept, and the load
  // continues.
  if (!parseHandshake(message.data(), message.size()).ok) {
    SendShort(kErr);
    return;
  }
  // The DAT is kept but not acknowledged, so the sender waits; the load then ends only by another
  // message or the 5 s timeout.
  if (Fault(SimFault::kNoAck, n)) {
    Line("fault: no ACK for DAT " + std::to_string(n));
    mLoadedDats.emplace_back(message.begin(), message.end());
    return;
  }
  // The DAT is not kept, and the load stays open for a resend.
  if (Fault(SimFault::kErr, n)) {
    Line("fault: ERR for DAT " + std::to_string(n));
    SendShort(kErr);
    return;
  }
  // After the RJC the simulator is idle, so any further DATs are dropped.
  if (Fault(SimFault::kRjc, n)) {
    Line("fault: RJC for DAT " + std::to_string(n));
    SendShort(kRjc);
    End(nowMs, "aborted: RJC sent");
    return;
  }
  mLoadedDats.emplace_back(message.begin(), message.end());
  SendShort(kAck);
}

} // namespace cv9::mks
