// Receiving a bulk dump from the MKS-80 (WSF, DATs, EOF, each already acknowledged by the message
// check): the DATs re-assembled into a dump that waits for the page's format choice, the wait for
// the unit's answer after our request, and the time-outs. The idle tick hands it the tick's
// handshake items, then ends the tick; time comes in as steady milliseconds.
#pragma once

#include <cstdint>
#include <vector>

#include "midi/mks/ExchangeWait.h"
#include "midi/mks/MksExchange.h"

namespace cv9::mks {

class BulkDumpReceiver {
public:
  // The page's answer when the unit refuses a transfer (RJC); the page shows its own text for it.
  static constexpr const char* kRefusedMessage =
      "MKS-80 refused the transfer; check its memory protect and MIDI settings";
  // The same after our ERR for a damaged DAT: the unit gave up on a line that damages messages.
  static constexpr const char* kDiscontinuedMessage =
      "MKS-80 discontinued the transfer after a damaged message; check the MIDI cables and MIDI settings";

  // The unit's whole memory: 64 sets of 62 bytes in 16 DATs.
  static constexpr int kUnitMemoryDats = 16;
  // A receive that would pass this many DATs (four times the memory) is abandoned.
  static constexpr int kMaxDats = 64;

  explicit BulkDumpReceiver(ExchangeOutput& out) : mOut(out) {}

  // "requestMksBulkDump": waits for the first answer and sends an RQF for unit 0. An RQF that
  // could not be sent answers the page at once with the reason, and nothing waits.
  void Request(std::int64_t nowMs);
  // The message check answered a damaged DAT with ERR: an RJC of the unit that follows in this
  // transfer is its giving up on the damaged message (kDiscontinuedMessage), not a refusal.
  void OnDamagedDat();
  // One WSF, DAT, EOF or RJC of this tick (anything else is ignored). An RJC ends a running receive
  // at once: the unit has discontinued the transfer and sends nothing more.
  void OnItem(const HandshakeItem& item, std::int64_t nowMs);
  // After the tick's items: a dump finished in this tick is stored and announced, then the
  // time-outs run.
  void EndTick(std::int64_t nowMs);

  // The format choice takes the stored dump (it is gone afterwards, whatever the choice).
  std::vector<std::uint8_t> TakeStoredDump(int& datCount);

  const std::vector<std::uint8_t>& StoredDump() const { return mStoredDump; }
  int StoredDatCount() const { return mStoredDatCount; }
  bool Receiving() const { return mDataWait.Waiting(); }
  bool AwaitingResponse() const { return mResponseWait.Waiting(); }
  int ReceivedDatCount() const { return mReceivedDatCount; }

private:
  void StartReceive(std::int64_t nowMs);
  void EndReceive();
  void OnDat(const HandshakeItem& item, std::int64_t nowMs);
  void OnEof();
  void OnRefused(int unit);
  void Finish();
  void Fail(const char* message);

  ExchangeOutput& mOut;
  std::vector<std::uint8_t> mReceiveBuffer;
  int mReceivedDatCount = 0;
  // A running receive waits for its next WSF or DAT (started again by each, and by the request).
  ExchangeWait mDataWait;
  // After our RQF, until the unit's first answer.
  ExchangeWait mResponseWait;
  // This receive answers our own RQF (it ends after the unit's whole memory).
  bool mRequested = false;
  // A damaged DAT of this transfer was answered with ERR, and no good DAT came since.
  bool mDamagedDatAnswered = false;
  // Finished in this tick, announced at its end.
  bool mFinished = false;
  std::vector<std::uint8_t> mFinishedDump;
  int mFinishedDatCount = 0;

  std::vector<std::uint8_t> mStoredDump;
  int mStoredDatCount = 0;
};

} // namespace cv9::mks
