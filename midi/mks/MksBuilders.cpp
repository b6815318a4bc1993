// MKS-80 message builders: IPR, APR, PGR, RQF, WSF, EOF.
#include "midi/mks/MksBuilders.h"

#include "midi/mks/MksParamMaps.h"

namespace cv9::mks {
namespace {

bool fits(const std::uint8_t* out, std::size_t capacity, std::size_t length)
{
  // A null buffer counts as too small, so every builder returns 0 for it.
  return out != nullptr && capacity >= length;
}

// F0 41 op unit 20; returns the position after it.
std::size_t writeHeader(std::uint8_t* out, Opcode op, int unit)
{
  // No capacity check is done here; each caller checks the full message length with fits first.
  out[0] = kSysExStart;
  out[1] = kRolandId;
  out[2] = static_cast<std::uint8_t>(op);
  // Only the low four bits are kept: unit 17 is written as 1.
  out[3] = static_cast<std::uint8_t>(unit & 0x0F);
  out[4] = kFormatType;
  return 5;
}

std::uint8_t encodeWith(const ParamMapEntry& row, int index, ValueGetter getter, const void* context)
{
  // A row with no instrument parameter or no encoder still fills its slot with 0, so an APR keeps
  // its fixed length.
  if (row.paramIndex < 0 || row.encode == nullptr)
    return 0;
  // The mask keeps each value a 7-bit data byte, below any status byte.
  return static_cast<std::uint8_t>(row.encode(getter(index, context)) & 0x7F);
}

template <std::size_t N>
int findEncodableRow(const std::array<ParamMapEntry, N>& map, int paramIndex)
{
  // The first matching row with an encoder wins. Its position in the map is the parameter number
  // that the IPR sends.
  for (std::size_t i = 0; i < N; ++i) {
    if (map[i].paramIndex == paramIndex && map[i].encode != nullptr)
      return static_cast<int>(i);
  }
  return -1;
}

std::size_t writeFileNameMessage(Opcode op, int unit, std::uint8_t* out, std::size_t capacity)
{
  if (!fits(out, capacity, kFileNameMessageLength))
    return 0;
  std::size_t pos = writeHeader(out, op, unit);
  for (std::uint8_t c : kFileName)
    out[pos++] = c;
  out[pos++] = 0x00; // checksum byte, always zero
  out[pos++] = kSysExEnd;
  return pos;
}

// F0 41 35 unit 20 level group, one encoded value per row of the map, F7.
template <std::size_t N, typename IndexOf>
std::size_t writeApr(const std::array<ParamMapEntry, N>& map, std::uint8_t level, int group, int unit,
                     ValueGetter getter, const void* context, std::uint8_t* out, std::size_t capacity, IndexOf indexOf)
{
  // Eight fixed bytes (five of header, level, group, F7) plus one per map row. Only groups 1 and 2
  // are accepted.
  if (!fits(out, capacity, N + 8) || getter == nullptr || (group != 1 && group != 2))
    return 0;
  std::size_t pos = writeHeader(out, Opcode::Apr, unit);
  out[pos++] = level;
  out[pos++] = static_cast<std::uint8_t>(group);
  for (const ParamMapEntry& row : map) {
    out[pos++] = encodeWith(row, indexOf(row.paramIndex), getter, context);
  }
  out[pos++] = kSysExEnd;
  return pos;
}
// Ties the length constants to the map sizes, so a row added to a map without updating the
// constants fails to compile.
static_assert(kPatchMapSize + 8 == kAprPatchLength && kToneMapSize + 8 == kAprToneLength);

} // namespace

std::size_t buildIpr(int paramIndex, int unit, ValueGetter getter, const void* context, std::uint8_t* out,
                     std::size_t capacity)
{
  if (!fits(out, capacity, kIprLength) || getter == nullptr || paramIndex < 0)
    return 0;

  const ParamMapEntry* row = nullptr;
  int number = -1;
  std::uint8_t level = 0;
  std::uint8_t group = 1;
  constexpr int kLastToneParam = kLowerToneBase + kToneBlockSize - 1;
  // A tone parameter of the lower tone is shifted back by one tone block, so both tones are looked
  // up in the one tone map. The group byte tells them apart.
  if (paramIndex >= kUpperToneBase && paramIndex <= kLastToneParam) {
    const bool lower = paramIndex >= kLowerToneBase;
    group = lower ? 2 : 1;
    level = kLevelTone;
    number = findEncodableRow(kToneMap, lower ? paramIndex - kToneBlockSize : paramIndex);
    if (number >= 0)
      row = &kToneMap[number];
  } else {
    // The lower patch block is looked up at the upper block's indexes by subtracting the distance
    // between the two bases.
    const bool lower = paramIndex >= kLowerPatchBase && paramIndex < kLowerPatchBase + kPatchBlockSize;
    group = lower ? 2 : 1;
    level = kLevelPatch;
    number = findEncodableRow(kPatchMap, lower ? paramIndex - (kLowerPatchBase - kUpperPatchBase) : paramIndex);
    if (number >= 0) {
      row = &kPatchMap[number];
    } else {
      // A parameter absent from the patch map is tried in kLevel40Map at its unshifted index. When
      // found, it always goes with group 1 and its own level byte.
      number = findEncodableRow(kLevel40Map, paramIndex);
      if (number >= 0) {
        row = &kLevel40Map[number];
        level = kLevelPatchValues;
        group = 1;
      }
    }
  }
  if (row == nullptr)
    return 0;

  std::size_t pos = writeHeader(out, Opcode::Ipr, unit);
  out[pos++] = level;
  out[pos++] = group;
  // The row's position is written as the parameter number. The value comes from the getter with
  // the unshifted paramIndex, so a lower parameter reads its own value.
  out[pos++] = static_cast<std::uint8_t>(number & 0x7F);
  out[pos++] = static_cast<std::uint8_t>(row->encode(getter(paramIndex, context)) & 0x7F);
  out[pos++] = kSysExEnd;
  return pos;
}

std::size_t buildAprPatch(int group, int unit, ValueGetter getter, const void* context, std::uint8_t* out,
                          std::size_t capacity)
{
  // The lambda turns each patch row's index into the requested group's index before the getter is
  // asked.
  return writeApr(kPatchMap, kLevelPatch, group, unit, getter, context, out, capacity,
                  [group](int index) { return patchIndexInGroup(index, group); });
}

std::size_t buildAprTone(int group, int unit, ValueGetter getter, const void* context, std::uint8_t* out,
                         std::size_t capacity)
{
  // The tone getter moves the upper index to the lower tone itself.
  return writeApr(kToneMap, kLevelTone, group, unit, getter, context, out, capacity, [](int index) { return index; });
}

std::size_t buildPgr(int unit, int program, std::uint8_t* out, std::size_t capacity)
{
  // The program is written as one data byte, so only 0..127 is accepted rather than masked.
  if (!fits(out, capacity, kPgrLength) || program < 0 || program > 0x7F)
    return 0;
  std::size_t pos = writeHeader(out, Opcode::Pgr, unit);
  out[pos++] = kLevelPatch;
  out[pos++] = 0x00;
  out[pos++] = 0x00;
  out[pos++] = static_cast<std::uint8_t>(program);
  out[pos++] = 0x00;
  out[pos++] = kSysExEnd;
  return pos;
}

std::size_t buildRqf(int unit, std::uint8_t* out, std::size_t capacity)
{
  return writeFileNameMessage(Opcode::Rqf, unit, out, capacity);
}

std::size_t buildWsf(int unit, std::uint8_t* out, std::size_t capacity)
{
  return writeFileNameMessage(Opcode::Wsf, unit, out, capacity);
}

std::size_t buildEof(int unit, std::uint8_t* out, std::size_t capacity)
{
  // EOF is the header followed directly by F7, with no data or checksum.
  if (!fits(out, capacity, kShortMessageLength))
    return 0;
  std::size_t pos = writeHeader(out, Opcode::Eof, unit);
  out[pos++] = kSysExEnd;
  return pos;
}

} // namespace cv9::mks
