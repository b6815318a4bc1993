// What the two bulk-dump state machines share.
#include "midi/mks/MksExchange.h"

#include <cstdarg>
#include <cstdio>

#include "midi/mks/MksBuilders.h"

namespace cv9::mks {

// Builds the six-byte EOF into a stack buffer sized kShortMessageLength.
void SendEof(ExchangeOutput& out, std::uint8_t unit)
{
  std::uint8_t eof[kShortMessageLength];
  // A zero length from buildEof sends nothing, and SendEof reports no failure in either case.
  if (const std::size_t n = buildEof(unit, eof, sizeof eof))
    out.SendToUnit(eof, n);
}

std::string FormatLine(const char* format, ...)
{
  char buffer[512];
  va_list args;
  va_start(args, format);
  // Text past 511 characters is cut off, and the buffer still ends in a terminator, so the string
  // built below stays within it.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

} // namespace cv9::mks
