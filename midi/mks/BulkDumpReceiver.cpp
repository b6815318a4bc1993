// Receiving a bulk dump from the MKS-80.
#include "midi/mks/BulkDumpReceiver.h"

#include "midi/mks/MksBuilders.h"

namespace cv9::mks {

namespace {
constexpr const char* kRequestOperation = "requestMksBulkDump";
constexpr std::uint8_t kRjc = static_cast<std::uint8_t>(Opcode::Rjc);
} // namespace

void BulkDumpReceiver::StartReceive(std::int64_t nowMs)
{
  mReceiveBuffer.clear();
  mReceivedDatCount = 0;
  mDamagedDatAnswered = false;
  mDataWait.Start(nowMs);
}

void BulkDumpReceiver::EndReceive()
{
  mReceiveBuffer.clear();
  mReceivedDatCount = 0;
  mDamagedDatAnswered = false;
  mDataWait.Stop();
  mResponseWait.Stop();
  mRequested = false;
}

void BulkDumpReceiver::Fail(const char* message)
{
  EndReceive();
  mOut.ReplyToPage({kRequestOperation, "error", message, std::nullopt, {}});
}

void BulkDumpReceiver::Request(std::int64_t nowMs)
{
  StartReceive(nowMs);
  mResponseWait.Start(nowMs);
  mRequested = true;
  std::uint8_t rqf[kFileNameMessageLength];
  const std::size_t n = buildRqf(0, rqf, sizeof rqf);
  if (n == 0 || !mOut.SendToUnit(rqf, n)) {
    // Nothing went out, so nothing will answer: the page hears why now, not after the time-out.
    const std::string why = n == 0 ? std::string("the request could not be built") : mOut.WhyNotSent();
    mOut.Log(FormatLine("requestMksBulkDump: RQF NOT sent (%s)", why.c_str()));
    EndReceive();
    mOut.ReplyToPage({kRequestOperation, "error", why, std::nullopt, {}});
    return;
  }
  mOut.Log(FormatLine("requestMksBulkDump: sent RQF (%d bytes)", static_cast<int>(n)));
}

void BulkDumpReceiver::OnDamagedDat()
{
  if (Receiving() || AwaitingResponse())
    mDamagedDatAnswered = true;
}

void BulkDumpReceiver::OnItem(const HandshakeItem& item, std::int64_t nowMs)
{
  switch (static_cast<Opcode>(item.opcode)) {
  case Opcode::Wsf:
    // A new dump from the unit: whatever came before it is discarded.
    StartReceive(nowMs);
    mResponseWait.Stop();
    break;
  case Opcode::Dat:
    OnDat(item, nowMs);
    break;
  case Opcode::Eof:
    OnEof();
    break;
  case Opcode::Rjc:
    OnRefused(item.unit);
    break;
  default:
    break;
  }
}

void BulkDumpReceiver::OnDat(const HandshakeItem& item, std::int64_t nowMs)
{
  if (!Receiving()) {
    StartReceive(nowMs);
    mRequested = false;
  }
  mResponseWait.Stop();
  mDataWait.Start(nowMs);
  // The unit sent the damaged DAT again, intact: a later RJC is about something else.
  mDamagedDatAnswered = false;
  if (mReceivedDatCount >= kMaxDats) {
    const int unit = item.unit & 0x0F;
    mOut.Log(FormatLine("MksBulkDump: dump too long (more than %d DATs), discarded", kMaxDats));
    Fail("MKS-80 dump too long (more than 64 DATs); discarded");
    mOut.QueueReply(kRjc, static_cast<std::uint8_t>(unit));
    return;
  }
  const std::uint8_t head[] = {kSysExStart, kRolandId, static_cast<std::uint8_t>(Opcode::Dat),
                               static_cast<std::uint8_t>(item.unit & 0x0F), item.formatType};
  mReceiveBuffer.insert(mReceiveBuffer.end(), head, head + sizeof head);
  mReceiveBuffer.insert(mReceiveBuffer.end(), item.data, item.data + kDatDataSize);
  mReceiveBuffer.push_back(item.checksum);
  mReceiveBuffer.push_back(kSysExEnd);
  ++mReceivedDatCount;
  // The unit sends no EOF after a dump it was asked for: its whole memory ends it, and we close
  // the transfer with our own EOF (after this DAT's ACK, which the replies step sent already).
  if (mRequested && mReceivedDatCount == kUnitMemoryDats) {
    Finish();
    SendEof(mOut, static_cast<std::uint8_t>(item.unit & 0x0F));
  }
}

void BulkDumpReceiver::OnEof()
{
  if (!Receiving())
    return;
  if (!mReceiveBuffer.empty()) {
    Finish();
    return;
  }
  // An empty dump finishes nothing; it only answers a request, whose dialog waits for an answer.
  const bool requested = mRequested;
  EndReceive();
  if (requested)
    mOut.ReplyToPage({kRequestOperation, "error", "MKS-80 sent an empty dump", std::nullopt, {}});
}

void BulkDumpReceiver::OnRefused(int unit)
{
  if (!Receiving() && !AwaitingResponse())
    return;
  // A unit with its memory protected refuses our request, and a unit that got our ERR for a bad DAT
  // discontinues: either way no more data comes, so waiting for the time-out only hides the cause,
  // and the two causes want different remedies.
  const bool damaged = mDamagedDatAnswered;
  mOut.Log(FormatLine("MksBulkDump: RJC from the unit (unit=%d) after %d DATs%s, receive discarded", unit & 0x0F,
                      mReceivedDatCount, damaged ? " and our ERR for a damaged DAT" : ""));
  Fail(damaged ? kDiscontinuedMessage : kRefusedMessage);
}

void BulkDumpReceiver::Finish()
{
  mFinished = true;
  mFinishedDump = std::move(mReceiveBuffer);
  mFinishedDatCount = mReceivedDatCount;
  EndReceive();
}

void BulkDumpReceiver::EndTick(std::int64_t nowMs)
{
  if (mFinished) {
    mFinished = false;
    mStoredDump = std::move(mFinishedDump);
    mStoredDatCount = mFinishedDatCount;
    mFinishedDump.clear();
    mResponseWait.Stop();
    mOut.ReplyToPage({"mksBulkDumpAvailable", "ok", "", mStoredDatCount, "MKS-80 MIDI dump"});
  }
  if (mResponseWait.RanOut(nowMs)) {
    Fail("Timed out waiting for MKS-80 response (5s)");
  } else if (!mResponseWait.Waiting() && mDataWait.RanOut(nowMs)) {
    mOut.Log(FormatLine("MksBulkDump: receive stalled after %d DATs (5s), discarded", mReceivedDatCount));
    Fail("Timed out waiting for MKS-80 data (5s); partial dump discarded");
  }
}

std::vector<std::uint8_t> BulkDumpReceiver::TakeStoredDump(int& datCount)
{
  datCount = mStoredDatCount;
  mStoredDatCount = 0;
  std::vector<std::uint8_t> dump = std::move(mStoredDump);
  mStoredDump.clear();
  return dump;
}

} // namespace cv9::mks
