// What the two bulk-dump state machines share: the accepted handshake message they are handed, and
// where their effects go (messages to the unit, handshake replies, answers to the page, log lines).
// The machines do no I/O themselves, so they run and are tested without a plug-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "midi/mks/MksTypes.h"

namespace cv9::mks {

// One accepted handshake message as the idle tick queues it (252 bytes; data only for a DAT).
struct HandshakeItem {
  std::uint8_t opcode = 0;
  std::uint8_t unit = 0;
  std::uint8_t formatType = 0;
  std::uint8_t checksum = 0;
  std::uint8_t data[kDatDataSize] = {};
};

// An operation reply for the page: {"operation", "status", "message" when not empty} plus
// "datMessages" and "sourceName" when set.
struct PageReply {
  std::string operation;
  std::string status;
  std::string message;
  std::optional<int> datMessages;
  std::string sourceName;
};

class ExchangeOutput {
public:
  virtual ~ExchangeOutput() = default;
  // One complete message toward the unit (the plug-in's MKS-80 route); false when it did not leave.
  virtual bool SendToUnit(const std::uint8_t* bytes, std::size_t length) = 0;
  // Why the last message did not leave, as the page is told.
  virtual std::string WhyNotSent() const { return "Could not send to the MKS-80"; }
  // A handshake reply (ACK 0x43, ERR 0x4E, RJC 0x4F) for the next replies step.
  virtual void QueueReply(std::uint8_t code, std::uint8_t unit) = 0;
  virtual void ReplyToPage(const PageReply& reply) = 0;
  virtual void Log(const std::string& line) = 0;
};

// More than this many milliseconds without the awaited message ends a transfer.
inline constexpr std::int64_t kExchangeTimeoutMs = 5000;

// F0 41 45 unit 20 F7 through the output.
void SendEof(ExchangeOutput& out, std::uint8_t unit);

// printf-style text for a log line (numbers in the C locale).
std::string FormatLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace cv9::mks
