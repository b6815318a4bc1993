// The page bridge as pure text: decoding the JSON messages the page posts into typed records, and
// building the script calls that carry the plug-in's messages to the page. No threads, no views,
// no exceptions; numbers always in the C locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/IPlugStructs.h"

namespace iplug {

// Message kinds the page sends ("msg" member).
enum class EPageMsgKind {
  kSPVFUI, // set parameter value from UI: paramIdx, value (normalized)
  kBPCFUI, // begin parameter change (gesture) from UI: paramIdx
  kEPCFUI, // end parameter change from UI: paramIdx
  kSAMFUI, // arbitrary message from UI: msgTag, ctrlTag, data (Base64)
  kSMMFUI  // MIDI message from UI: statusByte, dataByte1, dataByte2
};

// Why a page message was refused. Every kind is distinct so the caller can log each one once.
enum class EPageMsgError {
  kNone = 0,
  kNotJson,            // text that does not parse as JSON
  kNotObject,          // JSON, but not an object
  kUnknownKind,        // "msg" missing, not a string, or not one of the five kinds
  kBadField,           // a required member missing or of the wrong JSON type
  kParamIdxOutOfRange, // paramIdx outside 0..nParams-1
  kValueNotFinite,     // SPVFUI value NaN, infinite or null (the page's JSON for NaN)
  kBadBase64,          // SAMFUI data that is not canonical padded Base64
  kMidiOutOfRange,     // status outside 0x80..0xFF or a data byte outside 0..127
  kTooLarge            // longer than kMaxPageMsgBytes: refused before it is parsed
};
constexpr int kNumPageMsgErrors = 10;

// The size cap of one page message (its JSON text). The largest real ones, a bulk import of 64
// patch documents or a dump file to send, stay below 8 MB with their Base64.
constexpr std::size_t kMaxPageMsgBytes = std::size_t{32} << 20;

// Short fixed name of an error kind for log lines, e.g. "paramIdx out of range".
const char* PageMsgErrorText(EPageMsgError error);

// A decoded page message; only the members of its kind are meaningful.
struct PageMsg {
  EPageMsgKind kind = EPageMsgKind::kSPVFUI;
  int paramIdx = -1;              // SPVFUI, BPCFUI, EPCFUI
  double value = 0.0;             // SPVFUI, clamped to 0..1
  int msgTag = 0;                 // SAMFUI
  int ctrlTag = -1;               // SAMFUI; -1 when absent
  std::vector<std::uint8_t> data; // SAMFUI; empty when "data" is absent or ""
  IMidiMsg midi;                  // SMMFUI, offset 0

  // For OnMessage: a null pointer with size 0 when there is no data.
  const void* DataOrNull() const { return data.empty() ? nullptr : data.data(); }
  int DataSize() const { return static_cast<int>(data.size()); }
};

struct PageMsgDecodeResult {
  EPageMsgError error = EPageMsgError::kNone;
  PageMsg msg; // valid only when error == kNone
  bool Ok() const { return error == EPageMsgError::kNone; }
};

// Decodes one message posted by the page. nParams bounds paramIdx. Integer members must be JSON
// integers (or integral numbers) within int range; a finite "value" is clamped to 0..1.
PageMsgDecodeResult DecodePageMsg(std::string_view json, int nParams);

// --- Scripts to the page (one call per message). %f is printf's six-decimal form.

// "SPVFD(%i, %f)": parameter index, normalized value.
std::string MakeSPVFDScript(int paramIdx, double normalized);
// "SCVFD(%i, %f)": control tag, value.
std::string MakeSCVFDScript(int ctrlTag, double value);
// "SCMFD(%i, %i, %i, '%s')": control tag, message tag, size argument, Base64 of the bytes.
std::string MakeSCMFDScript(int ctrlTag, int msgTag, int dataSize, const void* pData);
// "SAMFD(%i, %i, '%s')": message tag, size argument, Base64 of the bytes.
std::string MakeSAMFDScript(int msgTag, int dataSize, const void* pData);
// "SMMFD(%i, %i, %i)": status, data 1, data 2.
std::string MakeSMMFDScript(const IMidiMsg& msg);

// The size argument of SCMFD / SAMFD: the Base64 text's length plus one, or 0 when there is no
// data (a null pointer or a size below 1), in which case the text is ''.
int ScriptSizeArgument(int dataSize, const void* pData);

} // namespace iplug
