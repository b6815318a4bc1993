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

  // The unit's whole memory: 64 sets of 62 bytes in 16 DATs.
  static constexpr int kUnitMemoryDats = 16;
  // A receive that would pass this many DATs (four times the memory) is abandoned.
  static constexpr int kMaxDats = 64;

  explicit BulkDumpReceiver(ExchangeOutput& out) : mOut(out) {}

  // "requestMksBulkDump": waits for the first answer and sends an RQF for unit 0.
  void Request(std::int64_t nowMs);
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
  // Finished in this tick, announced at its end.
  bool mFinished = false;
  std::vector<std::uint8_t> mFinishedDump;
  int mFinishedDatCount = 0;

  std::vector<std::uint8_t> mStoredDump;
  int mStoredDatCount = 0;
};

} // namespace cv9::mks
