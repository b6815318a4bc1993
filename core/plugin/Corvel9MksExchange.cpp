// Everything that comes back from the MKS-80: the two roads in (hardware input polled on the idle
// tick, host SysEx queued by the audio thread), the check of each message with the handshake
// replies, and the two bulk-dump state machines at their place in the tick.
#include "core/plugin/Corvel9Core.h"

#include <cstdio>

#include "io/Logger.h"
#include "io/OperationResult.h"
#include "midi/mks/MksParsers.h"
#include "midi/ports/MidiPortIo.h"
#include "platform/Clock.h"

namespace cv9 {

namespace {

constexpr int kMaxPolledPerTick = 64;
constexpr int kDropLogLimit = 100;
constexpr std::size_t kHexDumpBytes = 16;

bool IsSysEx(const std::uint8_t* bytes, int length) { return bytes && length >= 2 && bytes[0] == mks::kSysExStart; }

// Up to 16 bytes as "F0 41 ..." (at most 80 characters), then " ..." when the message is longer.
std::string HexHead(const std::uint8_t* bytes, int length)
{
  std::string text;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), kHexDumpBytes);
  for (std::size_t i = 0; i < n && text.size() + 3 <= 80; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    if (!text.empty())
      text += ' ';
    text += hex;
  }
  if (static_cast<std::size_t>(length) > kHexDumpBytes)
    text += " ...";
  return text;
}

mks::HandshakeItem ItemOf(const mks::HandshakeFrame& frame, bool withData)
{
  mks::HandshakeItem item;
  item.opcode = frame.opcode;
  item.unit = frame.unit;
  item.formatType = withData ? frame.formatType : mks::kFormatType;
  item.checksum = withData ? frame.checksum : 0;
  if (withData && frame.opcode == static_cast<std::uint8_t>(mks::Opcode::Dat))
    std::copy(std::begin(frame.data), std::end(frame.data), item.data);
  return item;
}

} // namespace

bool Corvel9Core::ExchangeSink::SendToUnit(const std::uint8_t* bytes, std::size_t length)
{
  return mCore.SendMks80Sysex(bytes, static_cast<int>(length));
}

void Corvel9Core::ExchangeSink::QueueReply(std::uint8_t code, std::uint8_t unit)
{
  mCore.mHandshakeReplyQueue.Push(HandshakeReply{code, unit});
}

void Corvel9Core::ExchangeSink::ReplyToPage(const mks::PageReply& reply)
{
  nlohmann::json fields = nlohmann::json::object();
  if (reply.datMessages)
    fields["datMessages"] = *reply.datMessages;
  if (!reply.sourceName.empty())
    fields["sourceName"] = reply.sourceName;
  mCore.ReplyMksOperation(reply.operation, reply.status.c_str(), reply.message, std::move(fields));
}

void Corvel9Core::ExchangeSink::Log(const std::string& line) { Logger::Instance().Log("%s", line.c_str()); }

void Corvel9Core::ReplyMksOperation(const std::string& operation, const char* status, const std::string& message,
                                    nlohmann::json fields)
{
  nlohmann::json reply = MakeOperationResult(operation, status, message);
  for (auto& [key, value] : fields.items())
    reply[key] = std::move(value);
  SendJsonToUI(kMsgTagPresetActionResult, reply);
}

void Corvel9Core::PollDirectMidiIn()
{
  if (!mMidiPortIo->isInOpen())
    return;
  for (int i = 0; i < kMaxPolledPerTick; ++i) {
    if (!mMidiPortIo->poll(mPollBuffer))
      return;
    if (IsSysEx(mPollBuffer.data(), static_cast<int>(mPollBuffer.size())))
      DirectSysEx(mPollBuffer.data(), static_cast<int>(mPollBuffer.size()));
  }
}

void Corvel9Core::HostSysExFallback()
{
  // While the hardware input is open it is the MKS-80's only road.
  const bool hardware = mMidiPortIo->isInOpen();
  iplug::SysExData data;
  while (PopHostSysEx(data)) {
    if (hardware || !IsSysEx(data.mData, data.mSize))
      continue;
    if (!mFirstHostSysExLogged) {
      mFirstHostSysExLogged = true;
      Logger::Instance().Log("HostSysExFallback: first sysex accepted from host MIDI in (%d bytes)", data.mSize);
    }
    DirectSysEx(data.mData, data.mSize);
  }
}

void Corvel9Core::LogDropped(const std::string& line)
{
  Logger& log = Logger::Instance();
  if (mDroppedLogCount < kDropLogLimit)
    log.Log("%s", line.c_str());
  // Saturates just past the limit: the count only decides what is still written.
  if (mDroppedLogCount <= kDropLogLimit)
    ++mDroppedLogCount;
  if (mDroppedLogCount == kDropLogLimit && line.rfind("DirectSysEx: dropped", 0) == 0)
    log.Log("DirectSysEx: further dropped-message logs suppressed");
}

void Corvel9Core::DirectSysEx(const std::uint8_t* bytes, int length)
{
  if (!bytes || length < kMinHostSysExBytes)
    return;
  const auto size = static_cast<std::size_t>(length);
  const mks::ParamChangeList ipr = mks::parseIpr(bytes, size);
  const mks::ParamChangeList apr = ipr.ok ? mks::ParamChangeList{} : mks::parseApr(bytes, size);
  if (ipr.ok || apr.ok) {
    const mks::ParamChangeList& list = ipr.ok ? ipr : apr;
    if (!mFirstIprAprLogged) {
      mFirstIprAprLogged = true;
      Logger::Instance().Log("DirectSysEx: first IPR/APR accepted (op=0x%02X, %d changes)", bytes[2],
                             static_cast<int>(list.count));
    }
    for (int i = 0; i < list.count; ++i)
      mSysExParamQueue.Push(list.changes[i]);
    return;
  }

  constexpr auto kAck = static_cast<std::uint8_t>(mks::Opcode::Ack);
  constexpr auto kErr = static_cast<std::uint8_t>(mks::Opcode::Err);
  constexpr auto kRjc = static_cast<std::uint8_t>(mks::Opcode::Rjc);
  const mks::HandshakeFrame frame = mks::parseHandshake(bytes, size);
  if (frame.ok) {
    switch (static_cast<mks::Opcode>(frame.opcode)) {
    case mks::Opcode::Ack:
    case mks::Opcode::Err:
    case mks::Opcode::Rjc:
      // Each transfer that runs takes the report: the sender for any of the three, the receiver an
      // RJC (an ERR while receiving answers nothing of ours that could be resent).
      if (mDumpSender.Sending() ||
          (frame.opcode == kRjc && (mDumpReceiver.Receiving() || mDumpReceiver.AwaitingResponse())))
        mHandshakeQueue.Push(ItemOf(frame, false));
      else if (frame.opcode != kAck)
        LogDropped(mks::FormatLine("DirectSysEx: %s received outside transfer (unit=%d), ignored",
                                   frame.opcode == kErr ? "ERR" : "RJC", frame.unit));
      return;
    case mks::Opcode::Rqf:
      if (mDumpSender.Armed()) {
        mHandshakeQueue.Push(ItemOf(frame, false));
        return;
      }
      mHandshakeReplyQueue.Push(HandshakeReply{kRjc, frame.unit});
      LogDropped(mks::FormatLine(
          "DirectSysEx: RQF (bulk request) received (unit=%d) but bulk send is not armed -> replied RJC", frame.unit));
      return;
    default: {
      // WSF, DAT and EOF are acknowledged here, whatever the receiver makes of them.
      const bool queued = mHandshakeQueue.Push(ItemOf(frame, true));
      mHandshakeReplyQueue.Push(HandshakeReply{queued ? kAck : kRjc, frame.unit});
      return;
    }
    }
  }

  const bool dat = bytes[1] == mks::kRolandId && bytes[2] == static_cast<std::uint8_t>(mks::Opcode::Dat) &&
                   bytes[length - 1] == mks::kSysExEnd;
  if (dat) {
    mHandshakeReplyQueue.Push(HandshakeReply{kErr, static_cast<std::uint8_t>(bytes[3] < 16 ? bytes[3] : 0)});
    // The unit may give up after our ERR (RJC): the receiver then says why.
    mDumpReceiver.OnDamagedDat();
  }
  const char* reason = ipr.error ? ipr.error : apr.error ? apr.error : frame.error;
  if (!reason)
    reason = bytes[1] == mks::kRolandId ? "unrecognized Roland opcode" : "non-Roland manufacturer ID";
  LogDropped(mks::FormatLine("DirectSysEx: dropped (%s)%s len=%d: %s", reason, dat ? " -> replied ERR" : "", length,
                             HexHead(bytes, length).c_str()));
}

void Corvel9Core::RunBulkDumpExchange()
{
  const std::int64_t now = platform::SteadyMs();
  HandshakeItem item;
  while (mHandshakeQueue.Pop(item)) {
    switch (static_cast<mks::Opcode>(item.opcode)) {
    case mks::Opcode::Wsf:
    case mks::Opcode::Dat:
    case mks::Opcode::Eof:
      mDumpReceiver.OnItem(item, now);
      break;
    case mks::Opcode::Rjc:
      // The unit runs one transfer at a time and its RJC does not say which: whatever runs ends.
      mDumpReceiver.OnItem(item, now);
      mDumpSender.OnItem(item, now);
      break;
    default:
      mDumpSender.OnItem(item, now);
      break;
    }
  }
  mDumpReceiver.EndTick(now);
  mDumpSender.EndTick(now);
}

} // namespace cv9
