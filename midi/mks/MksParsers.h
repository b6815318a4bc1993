// Parsers of the MKS-80 messages the instrument receives. Each reads one complete message
// (bytes, length) and never reads outside it; see ParamChangeList for the three outcomes.
// A malformed message gets exactly one error text: that of the first check that fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "midi/mks/MksTypes.h"

namespace cv9::mks {

// F0 41 36 n 20 level group (number value)... F7; level 0x40 is accepted here.
ParamChangeList parseIpr(const std::uint8_t* bytes, std::size_t length);

// F0 41 35 n 20 level group values... F7: 48 tone or 15 patch values.
ParamChangeList parseApr(const std::uint8_t* bytes, std::size_t length);

// WSF, RQF, DAT, ACK, EOF, ERR, RJC. A DAT's data bytes are copied to frame.data.
HandshakeFrame parseHandshake(const std::uint8_t* bytes, std::size_t length);

// Converts one (parameter number, byte) and appends the change. False only for a group other
// than 1 or 2 or an unknown level (0x40 only when allowLevel40); a number outside the table, a row
// without parameter or decoder and a full list are skipped with true.
bool applyParamByte(ParamChangeList& list, int level, int group, int number, std::uint8_t byte, bool allowLevel40);

} // namespace cv9::mks
