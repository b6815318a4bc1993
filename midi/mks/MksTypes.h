// Records, constants and callback types shared by the MKS-80 message builders, parsers and
// conversion tables. Everything here is fixed-size so the codec can run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cv9::mks {

// Byte 2 of every MKS-80 message.
enum class Opcode : std::uint8_t {
  Pgr = 0x34, // program change
  Apr = 0x35, // all parameters of a tone or a patch
  Ipr = 0x36, // individual parameters
  Wsf = 0x40, // want to send file
  Rqf = 0x41, // request file
  Dat = 0x42, // data
  Ack = 0x43,
  Eof = 0x45,
  Err = 0x4E, // communication error
  Rjc = 0x4F, // rejection
};

// "PGR", "APR", "IPR", "WSF", "RQF", "DAT", "ACK", "EOF", "ERR", "RJC"; nullptr for other bytes.
constexpr const char* opcodeName(std::uint8_t code)
{
  switch (static_cast<Opcode>(code)) {
  case Opcode::Pgr:
    return "PGR";
  case Opcode::Apr:
    return "APR";
  case Opcode::Ipr:
    return "IPR";
  case Opcode::Wsf:
    return "WSF";
  case Opcode::Rqf:
    return "RQF";
  case Opcode::Dat:
    return "DAT";
  case Opcode::Ack:
    return "ACK";
  case Opcode::Eof:
    return "EOF";
  case Opcode::Err:
    return "ERR";
  case Opcode::Rjc:
    return "RJC";
  }
  return nullptr;
}

constexpr std::uint8_t kSysExStart = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;
constexpr std::uint8_t kRolandId = 0x41;
constexpr std::uint8_t kFormatType = 0x20;       // the MKS-80
constexpr std::uint8_t kDatFormatTypeAlt = 0x01; // also seen on DAT messages from the unit
// The file name that WSF and RQF carry.
constexpr std::uint8_t kFileName[6] = {'M', 'K', 'S', '-', '8', '0'};

constexpr std::uint8_t kLevelTone = 0x20;
constexpr std::uint8_t kLevelPatch = 0x30;
constexpr std::uint8_t kLevelPatchValues = 0x40; // IPR only: the values of kLevel40Map

constexpr std::size_t kIprLength = 10; // one pair
constexpr std::size_t kAprPatchLength = 23;
constexpr std::size_t kAprToneLength = 56;
constexpr std::size_t kPgrLength = 11;
constexpr std::size_t kFileNameMessageLength = 13; // WSF and RQF
constexpr std::size_t kDatLength = 255;
constexpr std::size_t kDatDataSize = 248;
constexpr std::size_t kShortMessageLength = 6; // ACK, EOF, ERR, RJC

constexpr int kMaxChanges = 64;

// One parameter change decoded from an MKS-80 message.
struct ParamChange {
  std::int32_t paramIndex = -1;
  double normalizedValue = 0.0;
};

// Result of parseIpr / parseApr. ok false without error: not that kind of message;
// ok false with error: that kind, but malformed; ok true: accepted (count may be 0).
struct ParamChangeList {
  bool ok = false;
  std::int32_t count = 0;
  const char* error = nullptr;
  ParamChange changes[kMaxChanges];
};

// Result of parseHandshake, with the same three outcomes as ParamChangeList.
struct HandshakeFrame {
  bool ok = false;
  std::uint8_t opcode = 0;
  std::uint8_t unit = 0;
  std::uint8_t formatType = 0;
  std::uint8_t checksum = 0;
  const char* error = nullptr;
  std::uint8_t data[kDatDataSize] = {};
};

using DecodeFn = double (*)(std::uint8_t byte);
using EncodeFn = std::uint8_t (*)(double normalized);

// One row of a conversion table, indexed by the MKS-80 parameter number.
struct ParamMapEntry {
  std::int32_t paramIndex; // -1: no instrument parameter
  DecodeFn decode;         // byte -> normalized value 0..1
  EncodeFn encode;         // normalized value -> byte
};

// The current normalized value (0..1) of an instrument parameter; context is the caller's.
using ValueGetter = double (*)(int paramIndex, const void* context);

} // namespace cv9::mks
