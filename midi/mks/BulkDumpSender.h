// Sending a dump file to the MKS-80: armed with the file's DAT messages, it waits (without a time
// limit) for the unit's RQF, then sends one DAT per ACK, then EOF, and answers the page when the
// final ACK comes, when the unit reports an error, when an acknowledgement stays away, or on cancel.
// Armed and sending are atomic: the message check reads them when it decides what to queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "midi/mks/DatFrames.h"
#include "midi/mks/ExchangeWait.h"
#include "midi/mks/MksExchange.h"

namespace cv9::mks {

class BulkDumpSender {
public:
  explicit BulkDumpSender(ExchangeOutput& out) : mOut(out) {}

  // "dumpMidFileStart", first step: whatever was armed or running stops, without EOF.
  void Reset();
  // Then the decoded file: armed when it holds DAT frames (true); otherwise the payload is dropped.
  bool Arm(std::vector<std::uint8_t> payload);
  // Items of this tick: RQF while armed; ACK, ERR and RJC while sending.
  void OnItem(const HandshakeItem& item, std::int64_t nowMs);
  // After the tick's items: the acknowledgement time-out.
  void EndTick(std::int64_t nowMs);
  // "dumpMidFileCancel".
  void Cancel();

  bool Armed() const { return mArmed.load(std::memory_order_acquire); }
  bool Sending() const { return mSending.load(std::memory_order_acquire); }
  int AckedDatCount() const { return mAckedDatCount; }
  std::size_t FrameCount() const { return mFrames.size(); }

private:
  void OnRqf(std::uint8_t unit, std::int64_t nowMs);
  void OnAck(std::int64_t nowMs);
  void OnErrorReport(bool refused);
  void SendFrame(std::size_t index);
  void Clear();
  void Reply(const char* status, const char* message);

  ExchangeOutput& mOut;
  std::atomic<bool> mArmed{false};
  std::atomic<bool> mSending{false};
  std::vector<std::uint8_t> mPayload;
  std::vector<DatFrameRef> mFrames;
  std::size_t mNextFrame = 0;
  // From each DAT or EOF we send until its ACK.
  ExchangeWait mAckWait;
  std::uint8_t mSendUnit = 0;
  int mAckedDatCount = 0;
};

} // namespace cv9::mks
