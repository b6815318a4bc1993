// Builders of the MKS-80 messages the instrument sends. Each writes one complete message into the
// caller's buffer and returns its length, or 0 (nothing usable written) when the buffer is null or
// too short, the getter is missing, or an argument is out of range. The unit is taken modulo 16.
#pragma once

#include <cstddef>
#include <cstdint>

#include "midi/mks/MksTypes.h"

namespace cv9::mks {

// One (parameter number, value) pair for instrument parameter paramIndex; 0 when the parameter has
// no MKS-80 counterpart (the tone's reserved parameter, effects, ...). Returns kIprLength.
std::size_t buildIpr(int paramIndex, int unit, ValueGetter getter, const void* context, std::uint8_t* out,
                     std::size_t capacity);

// The 15 patch values of group 1 (upper) or 2 (lower). Returns kAprPatchLength.
std::size_t buildAprPatch(int group, int unit, ValueGetter getter, const void* context, std::uint8_t* out,
                          std::size_t capacity);

// The 48 tone values; the getter is always asked for upper-tone indexes (17..65), so the context
// decides which tone is read. Returns kAprToneLength.
std::size_t buildAprTone(int group, int unit, ValueGetter getter, const void* context, std::uint8_t* out,
                         std::size_t capacity);

// Program change, program 0..127: F0 41 34 n 20 30 00 00 pp 00 F7. Returns kPgrLength.
std::size_t buildPgr(int unit, int program, std::uint8_t* out, std::size_t capacity);

// F0 41 41|40 n 20 "MKS-80" 00 F7. Return kFileNameMessageLength.
std::size_t buildRqf(int unit, std::uint8_t* out, std::size_t capacity);
std::size_t buildWsf(int unit, std::uint8_t* out, std::size_t capacity);

// F0 41 45 n 20 F7. Returns kShortMessageLength.
std::size_t buildEof(int unit, std::uint8_t* out, std::size_t capacity);

} // namespace cv9::mks
