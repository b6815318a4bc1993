// Page-bridge codec: JSON parsed without exceptions, every member checked before use.
#include "framework/bridge/BridgeCodec.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "framework/base/Base64.h"
#include "platform/CLocale.h"

namespace iplug {
namespace {

using Json = nlohmann::json;

// Reads an int member: JSON integers, or floats with an integral value, within int range.
// Returns kNone, kBadField (missing / wrong type / fractional) or outOfRange (too large).
EPageMsgError ReadInt(const Json& obj, const char* key, int& out, EPageMsgError outOfRange)
{
  const auto it = obj.find(key);
  if (it == obj.end())
    return EPageMsgError::kBadField;
  // The int limits are exactly representable as doubles, so comparing a float against these bounds
  // decides the range exactly. For example, 3.0e9 exceeds kIntMax and yields outOfRange.
  constexpr double kIntMin = std::numeric_limits<int>::min();
  constexpr double kIntMax = std::numeric_limits<int>::max();
  if (it->is_number_integer()) {
    // Unsigned integers are range-checked as uint64 before any signed read, so a value above the
    // int64 maximum cannot wrap into range.
    if (it->is_number_unsigned()) {
      const auto v = it->get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        return outOfRange;
      out = static_cast<int>(v);
      return EPageMsgError::kNone;
    }
    const auto v = it->get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      return outOfRange;
    out = static_cast<int>(v);
    return EPageMsgError::kNone;
  }
  if (it->is_number_float()) {
    const double v = it->get<double>();
    // Finiteness and integrality are checked before range. So 2.5 gives kBadField, while 1e10, an
    // integral value, gives outOfRange.
    if (!std::isfinite(v) || v != std::floor(v))
      return EPageMsgError::kBadField;
    if (v < kIntMin || v > kIntMax)
      return outOfRange;
    out = static_cast<int>(v);
    return EPageMsgError::kNone;
  }
  return EPageMsgError::kBadField;
}

EPageMsgError ReadParamIdx(const Json& obj, int nParams, int& idx)
{
  // An index beyond int range reports the same error as one beyond nParams. With nParams of 0,
  // every index is refused.
  const EPageMsgError e = ReadInt(obj, "paramIdx", idx, EPageMsgError::kParamIdxOutOfRange);
  if (e != EPageMsgError::kNone)
    return e;
  return (idx >= 0 && idx < nParams) ? EPageMsgError::kNone : EPageMsgError::kParamIdxOutOfRange;
}

// Fills paramIdx first and then value. On any error the caller discards both, so a partly filled
// msg never escapes.
EPageMsgError DecodeSPVFUI(const Json& obj, int nParams, PageMsg& msg)
{
  if (const EPageMsgError e = ReadParamIdx(obj, nParams, msg.paramIdx); e != EPageMsgError::kNone)
    return e;
  const auto it = obj.find("value");
  if (it == obj.end())
    return EPageMsgError::kBadField;
  // The page's JSON.stringify turns NaN and the infinities into null.
  if (it->is_null())
    return EPageMsgError::kValueNotFinite;
  if (!it->is_number())
    return EPageMsgError::kBadField;
  const double v = it->get<double>();
  if (!std::isfinite(v))
    return EPageMsgError::kValueNotFinite;
  // A finite value outside 0..1 is clamped rather than refused. For example, 1.7 becomes 1.0 and
  // -0.2 becomes 0.0.
  msg.value = std::clamp(v, 0.0, 1.0);
  return EPageMsgError::kNone;
}

EPageMsgError DecodeSAMFUI(const Json& obj, PageMsg& msg)
{
  // A msgTag outside int range is reported as kBadField, not as a range error.
  if (const EPageMsgError e = ReadInt(obj, "msgTag", msg.msgTag, EPageMsgError::kBadField); e != EPageMsgError::kNone)
    return e;
  // Set explicitly so that a message without "ctrlTag" always reads -1.
  msg.ctrlTag = -1;
  if (obj.contains("ctrlTag")) {
    if (const EPageMsgError e = ReadInt(obj, "ctrlTag", msg.ctrlTag, EPageMsgError::kBadField);
        e != EPageMsgError::kNone)
      return e;
  }
  // A missing "data" member is allowed and leaves msg.data empty, since the caller decodes into a
  // fresh result.
  const auto it = obj.find("data");
  if (it == obj.end())
    return EPageMsgError::kNone;
  if (!it->is_string())
    return EPageMsgError::kBadField;
  if (!Base64Decode(it->get_ref<const std::string&>(), msg.data))
    return EPageMsgError::kBadBase64;
  return EPageMsgError::kNone;
}

EPageMsgError DecodeSMMFUI(const Json& obj, PageMsg& msg)
{
  // Keys are read in order, and the first missing or malformed one returns at once. A value beyond
  // int range maps to kMidiOutOfRange, like a byte outside its MIDI range.
  static constexpr const char* kKeys[3] = {"statusByte", "dataByte1", "dataByte2"};
  int bytes[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (const EPageMsgError e = ReadInt(obj, kKeys[i], bytes[i], EPageMsgError::kMidiOutOfRange);
        e != EPageMsgError::kNone)
      return e;
  }
  // The status byte must have its high bit set, and both data bytes must fit in 7 bits. For
  // example, {144, 60, 100} passes, while {60, 60, 100} or a data byte of 128 is refused.
  if (bytes[0] < 0x80 || bytes[0] > 0xFF || bytes[1] < 0 || bytes[1] > 0x7F || bytes[2] < 0 || bytes[2] > 0x7F)
    return EPageMsgError::kMidiOutOfRange;
  // Reset first so every field other than the three bytes takes its default value, and the offset
  // is 0.
  msg.midi = IMidiMsg{};
  msg.midi.mOffset = 0;
  msg.midi.mStatus = static_cast<std::uint8_t>(bytes[0]);
  msg.midi.mData1 = static_cast<std::uint8_t>(bytes[1]);
  msg.midi.mData2 = static_cast<std::uint8_t>(bytes[2]);
  return EPageMsgError::kNone;
}

// head ends just before the size argument. For example, with head "SAMFD(5, " and 3 bytes, the
// script is "SAMFD(5, 5, '<4 Base64 chars>')". With no data it is "SAMFD(5, 0, '')".
std::string MakeDataScript(const char* head, int dataSize, const void* pData)
{
  const int sizeArgument = ScriptSizeArgument(dataSize, pData);
  if (sizeArgument == 0)
    return cv9::platform::FormatC("%s0, '')", head);
  // Encoded straight into the script: a listing of thousands of patches is about a megabyte.
  std::string script = cv9::platform::FormatC("%s%i, '", head, sizeArgument);
  script.reserve(script.size() + Base64Length(static_cast<std::size_t>(dataSize)) + 2);
  AppendBase64(script, pData, static_cast<std::size_t>(dataSize));
  script += "')";
  return script;
}

} // namespace

// Any value outside the listed enumerators, such as an integer cast to the enum, falls through to
// "unknown error".
const char* PageMsgErrorText(EPageMsgError error)
{
  switch (error) {
  case EPageMsgError::kNone:
    return "ok";
  case EPageMsgError::kNotJson:
    return "not JSON";
  case EPageMsgError::kNotObject:
    return "not a JSON object";
  case EPageMsgError::kUnknownKind:
    return "unknown message kind";
  case EPageMsgError::kBadField:
    return "missing or malformed member";
  case EPageMsgError::kParamIdxOutOfRange:
    return "paramIdx out of range";
  case EPageMsgError::kValueNotFinite:
    return "value not finite";
  case EPageMsgError::kBadBase64:
    return "data is not valid Base64";
  case EPageMsgError::kMidiOutOfRange:
    return "MIDI bytes out of range";
  case EPageMsgError::kTooLarge:
    return "message too large";
  }
  return "unknown error";
}

PageMsgDecodeResult DecodePageMsg(std::string_view json, int nParams)
{
  PageMsgDecodeResult result;
  // The byte length is checked before parsing, so an oversized text costs no parse work.
  if (json.size() > kMaxPageMsgBytes) {
    result.error = EPageMsgError::kTooLarge;
    return result;
  }
  // With exceptions off, malformed text comes back as a discarded value instead of throwing, and
  // the next check tests for that.
  const Json obj = Json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
  if (obj.is_discarded()) {
    result.error = EPageMsgError::kNotJson;
    return result;
  }
  if (!obj.is_object()) {
    result.error = EPageMsgError::kNotObject;
    return result;
  }
  const auto kindIt = obj.find("msg");
  if (kindIt == obj.end() || !kindIt->is_string()) {
    result.error = EPageMsgError::kUnknownKind;
    return result;
  }
  // Kind names match exactly and case-sensitively, so "spvfui" is kUnknownKind.
  const std::string& kind = kindIt->get_ref<const std::string&>();
  PageMsg& msg = result.msg;
  if (kind == "SPVFUI") {
    msg.kind = EPageMsgKind::kSPVFUI;
    result.error = DecodeSPVFUI(obj, nParams, msg);
  } else if (kind == "BPCFUI" || kind == "EPCFUI") {
    msg.kind = kind == "BPCFUI" ? EPageMsgKind::kBPCFUI : EPageMsgKind::kEPCFUI;
    // Begin and end gestures carry only a paramIdx.
    result.error = ReadParamIdx(obj, nParams, msg.paramIdx);
  } else if (kind == "SAMFUI") {
    msg.kind = EPageMsgKind::kSAMFUI;
    result.error = DecodeSAMFUI(obj, msg);
  } else if (kind == "SMMFUI") {
    msg.kind = EPageMsgKind::kSMMFUI;
    result.error = DecodeSMMFUI(obj, msg);
  } else {
    result.error = EPageMsgError::kUnknownKind;
  }
  // Clears fields that were filled before a later check failed. For example, SPVFUI sets paramIdx
  // before its value is refused.
  if (!result.Ok())
    result.msg = PageMsg{};
  return result;
}

std::string MakeSPVFDScript(int paramIdx, double normalized)
{
  // %f prints six decimals, so 0.1234567 is sent as 0.123457, and anything below 5e-7 is sent as
  // 0.000000.
  return cv9::platform::FormatC("SPVFD(%i, %f)", paramIdx, normalized);
}

std::string MakeSCVFDScript(int ctrlTag, double value)
{
  return cv9::platform::FormatC("SCVFD(%i, %f)", ctrlTag, value);
}

std::string MakeSCMFDScript(int ctrlTag, int msgTag, int dataSize, const void* pData)
{
  return MakeDataScript(cv9::platform::FormatC("SCMFD(%i, %i, ", ctrlTag, msgTag).c_str(), dataSize, pData);
}

std::string MakeSAMFDScript(int msgTag, int dataSize, const void* pData)
{
  return MakeDataScript(cv9::platform::FormatC("SAMFD(%i, ", msgTag).c_str(), dataSize, pData);
}

std::string MakeSMMFDScript(const IMidiMsg& msg)
{
  // The uint8_t fields are promoted to int through the variadic call, which matches %i.
  return cv9::platform::FormatC("SMMFD(%i, %i, %i)", msg.mStatus, msg.mData1, msg.mData2);
}

int ScriptSizeArgument(int dataSize, const void* pData)
{
  // When there is no data the size argument is 0, and MakeDataScript then writes '' as the text.
  if (pData == nullptr || dataSize < 1)
    return 0;
  // Base64 of n bytes is 4 * ceil(n / 3) characters.
  const long long b64 = (static_cast<long long>(dataSize) + 2) / 3 * 4;
  // A size too large for int, such as the Base64 length of INT_MAX bytes (about 2.86e9), is
  // clamped to the int maximum.
  return b64 + 1 > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(b64 + 1);
}

} // namespace iplug
