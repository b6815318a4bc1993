// A simulated MKS-80 for tests and for `cv9-mks simulate`: the unit's side of the bulk-dump
// handshake, with faults on demand. Pure: messages and times (steady milliseconds) in, messages
// and report lines out; the caller moves the messages (in-process fake ports or a JACK client).
//
// As a sender it answers an RQF for its unit with its bank, one DAT per ACK (resending a DAT on
// ERR, at most 3 times, then RJC), and then waits for the requester's EOF (or, with rqfEof, sends
// EOF itself and waits for the final ACK). Triggered after its ports are connected it can also
// start a load from its panel (RQF, then it acknowledges each good DAT and the EOF) or a dump from
// its panel (WSF, then its bank one DAT per ACK, then EOF). IPR, APR and PGR are recorded, not
// applied. A WSF (a dump offered to it) is answered with RJC, as a unit that cannot take it does.
// Messages for another unit are ignored, as a unit set to another channel does.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace cv9::mks {

struct SimFault {
  enum Kind { kSilent, kStall, kBadChecksum, kNoAck, kErr, kRjc, kNoEofAck };
  Kind kind;
  int n = 0; // the Nth DAT (1-based) for the faults that take one
};

// "silent", "stall@N", "bad-checksum@N", "no-ack@N", "err@N", "rjc@N", "no-eof-ack"; nothing for
// anything else.
std::optional<SimFault> ParseSimFault(const std::string& text);

// The DAT messages among the SysEx messages of a file's bytes, in order (a unit's bank).
std::vector<std::vector<std::uint8_t>> DatMessagesOf(std::span<const std::uint8_t> bytes);

struct SimOptions {
  int unit = 0;
  bool haveBank = false;
  std::vector<std::vector<std::uint8_t>> bank; // DAT messages, sent as they stand
  bool rqfEof = false;
  std::optional<std::int64_t> requestAfterMs;
  std::optional<std::int64_t> sendAfterMs;
  std::vector<SimFault> faults;
};

class SimulatedMks80 {
public:
  using Message = std::vector<std::uint8_t>;

  explicit SimulatedMks80(SimOptions options);

  // Both ports have a connection now (starts the clock of requestAfterMs and sendAfterMs).
  void Connected(std::int64_t nowMs);
  // A load started on its panel now: it sends RQF and acknowledges each good DAT and the EOF.
  void StartPanelLoad(std::int64_t nowMs);
  void Receive(std::span<const std::uint8_t> message, std::int64_t nowMs);
  void Tick(std::int64_t nowMs);

  // What to send, in order, since the last call.
  std::vector<Message> TakeOutgoing();
  // Report lines ("rx OP unit=N len=L", "tx ...", "fault: ...", ...) since the last call.
  std::vector<std::string> TakeLines();

  // Every message received, in order (the --record file).
  const std::vector<Message>& Received() const { return mReceived; }
  // The DATs it accepted while loading, in order.
  const std::vector<Message>& LoadedDats() const { return mLoadedDats; }
  // IPR, APR and PGR messages, in order.
  const std::vector<Message>& SoundMessages() const { return mSoundMessages; }
  int ReceivedDatCount() const { return mReceivedDats; }
  int SentDatCount() const { return mSentDats; }
  // When the first transfer ended (completed, aborted by either side, stopped by a fault, or 5 s
  // without an answer).
  std::optional<std::int64_t> FirstTransferEndMs() const { return mFirstEndMs; }
  bool Busy() const { return mState != State::kIdle; }
  // "simulate: received D DATs, sent S DATs"
  std::string Summary() const;

private:
  enum class State { kIdle, kSending, kWaitingEof, kWaitingFinalAck, kWaitingWsfAck, kLoading };

  const SimFault* Fault(SimFault::Kind kind, int n = 0) const;
  void Send(Message message);
  void SendShort(std::uint8_t code);
  void SendDat(std::size_t index);
  void StartSend(std::int64_t nowMs);
  void OnHandshake(std::uint8_t code, std::span<const std::uint8_t> message, std::int64_t nowMs);
  void OnAckWhileSending();
  void OnDatWhileLoading(std::span<const std::uint8_t> message, std::int64_t nowMs);
  void End(std::int64_t nowMs, const std::string& why);
  void Line(std::string text) { mLines.push_back(std::move(text)); }

  SimOptions mOptions;
  State mState = State::kIdle;
  bool mPanelDump = false; // the current send started with our WSF
  std::size_t mNextDat = 0;
  int mResends = 0;
  int mLoadCount = 0; // DATs received in the current load
  std::int64_t mLastActivityMs = 0;
  std::optional<std::int64_t> mTriggerAtMs;
  bool mTriggered = false;
  std::optional<std::int64_t> mFirstEndMs;
  int mReceivedDats = 0;
  int mSentDats = 0;
  std::vector<Message> mOutgoing;
  std::vector<std::string> mLines;
  std::vector<Message> mReceived;
  std::vector<Message> mLoadedDats;
  std::vector<Message> mSoundMessages;
};

} // namespace cv9::mks
