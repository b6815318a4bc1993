// Sending a dump file to the MKS-80.
#include "midi/mks/BulkDumpSender.h"

namespace cv9::mks {

namespace {
constexpr const char* kOperation = "dumpMidFileStart";
constexpr std::uint8_t kRjc = static_cast<std::uint8_t>(Opcode::Rjc);
} // namespace

void BulkDumpSender::Clear()
{
  mPayload.clear();
  mFrames.clear();
  mNextFrame = 0;
  mAckWait.Stop();
}

void BulkDumpSender::Reset()
{
  mSending.store(false, std::memory_order_release);
  mArmed.store(false, std::memory_order_release);
  Clear();
  mAckedDatCount = 0;
}

bool BulkDumpSender::Arm(std::vector<std::uint8_t> payload)
{
  // Each frame is an offset and length into mPayload, so the two are kept and dropped together;
  // Clear empties both. A payload with no DAT frame leaves the sender unarmed.
  mPayload = std::move(payload);
  mFrames = FindDatFrames(mPayload);
  if (mFrames.empty()) {
    mPayload.clear();
    return false;
  }
  mArmed.store(true, std::memory_order_release);
  mOut.Log(FormatLine("dumpMidFileStart: armed %zu DAT frames, awaiting RQF", mFrames.size()));
  return true;
}

void BulkDumpSender::Reply(const char* status, const char* message)
{
  // Every reply carries mAckedDatCount, so an error still tells the page how many DATs the unit
  // acknowledged.
  mOut.ReplyToPage({kOperation, status, message, mAckedDatCount, {}});
}

void BulkDumpSender::SendFrame(std::size_t index)
{
  const DatFrameRef& f = mFrames[index];
  // A frame that is empty or reaches past the payload's end is not sent. The length is compared
  // with size minus offset so that offset plus length cannot overflow.
  if (f.length == 0 || f.offset > mPayload.size() || f.length > mPayload.size() - f.offset)
    return;
  mOut.SendToUnit(mPayload.data() + f.offset, f.length);
}

void BulkDumpSender::OnItem(const HandshakeItem& item, std::int64_t nowMs)
{
  switch (static_cast<Opcode>(item.opcode)) {
  case Opcode::Rqf:
    OnRqf(item.unit, nowMs);
    break;
  case Opcode::Ack:
    OnAck(nowMs);
    break;
  case Opcode::Err:
  case Opcode::Rjc:
    OnErrorReport(item.opcode == kRjc);
    break;
  default:
    break;
  }
}

void BulkDumpSender::OnRqf(std::uint8_t unit, std::int64_t nowMs)
{
  // A transfer starts only on an armed sender. The flag is cleared at once, so a second RQF during
  // the send does not restart it.
  if (!Armed() || mFrames.empty())
    return;
  mArmed.store(false, std::memory_order_release);
  mSending.store(true, std::memory_order_release);
  // The requesting unit is kept so that the EOF and any RJC we send go to the same unit.
  mSendUnit = unit;
  mAckedDatCount = 0;
  SendFrame(0);
  // mNextFrame is the frame that the next ACK releases. With 3 frames: ACKs 1 and 2 send frames 1
  // and 2, ACK 3 sends EOF and moves it to 4, and ACK 4 ends the transfer. Only the first three
  // ACKs are counted.
  mNextFrame = 1;
  mAckWait.Start(nowMs);
  mOut.Log(FormatLine("MidFileDump: RQF received (unit=%d), sent DAT 1/%zu", unit, mFrames.size()));
}

void BulkDumpSender::OnAck(std::int64_t nowMs)
{
  if (!Sending())
    return;
  const std::size_t frames = mFrames.size();
  if (mNextFrame < frames) {
    ++mAckedDatCount;
    SendFrame(mNextFrame++);
    mAckWait.Start(nowMs);
  } else if (mNextFrame == frames) {
    ++mAckedDatCount;
    SendEof(mOut, mSendUnit);
    ++mNextFrame;
    mAckWait.Start(nowMs);
    mOut.Log("MidFileDump: sent EOF, awaiting final ACK");
  } else {
    Reply("ok", "");
    mSending.store(false, std::memory_order_release);
    Clear();
    mOut.Log(FormatLine("MidFileDump: final ACK received, complete (%d DATs sent)", mAckedDatCount));
  }
}

void BulkDumpSender::OnErrorReport(bool refused)
{
  if (!Sending())
    return;
  // The unit ends the transfer; our RJC confirms it on the next tick. No resend. An RJC is the
  // unit refusing the dump, which says more than a damaged message does.
  mOut.QueueReply(kRjc, mSendUnit);
  if (refused)
    Reply("error",
          FormatLine("MKS-80 refused the dump after acknowledging %d of %zu DATs", mAckedDatCount, mFrames.size())
              .c_str());
  else
    Reply("error", "MKS-80 reported a communication error");
  mSending.store(false, std::memory_order_release);
  Clear();
  mOut.Log("MidFileDump: aborted on ERR/RJC from MKS-80");
}

void BulkDumpSender::EndTick(std::int64_t nowMs)
{
  // The wait is started again on each DAT or EOF sent, so this measures silence since our last
  // message, not the length of the whole transfer.
  if (!Sending() || !mAckWait.RanOut(nowMs))
    return;
  SendEof(mOut, mSendUnit);
  const std::size_t frames = mFrames.size();
  // A unit that does not acknowledge our EOF still has every DAT: that ends as success. DATs not
  // acknowledged are a failure, not a finished transfer.
  if (static_cast<std::size_t>(mAckedDatCount) < frames) {
    Reply("error", "Timed out waiting for MKS-80 acknowledgement (5s)");
    mOut.Log(
        FormatLine("MidFileDump: ACK timeout (5s) after %d of %zu DATs, sent EOF and aborted", mAckedDatCount, frames));
  } else {
    Reply("ok", "");
    mOut.Log(FormatLine("MidFileDump: ACK timeout (5s), sent EOF and finished (%d DATs ACKed)", mAckedDatCount));
  }
  mSending.store(false, std::memory_order_release);
  Clear();
}

void BulkDumpSender::Cancel()
{
  // Exchange reads and clears the flag in one step. EOF goes only to a unit that was being sent
  // to; an armed sender has sent nothing yet.
  const bool wasSending = mSending.exchange(false, std::memory_order_acq_rel);
  mArmed.store(false, std::memory_order_release);
  if (wasSending)
    SendEof(mOut, mSendUnit);
  // The count is taken before it is zeroed, so the cancel reply still reports the DATs
  // acknowledged.
  const int sent = mAckedDatCount;
  Clear();
  mAckedDatCount = 0;
  mOut.ReplyToPage({kOperation, "cancelled", "", sent, {}});
  mOut.Log(FormatLine("dumpMidFileCancel: aborted (%d DATs sent before cancel, %s)", sent,
                      wasSending ? "EOF sent" : "no EOF, was awaiting RQF"));
}

} // namespace cv9::mks
