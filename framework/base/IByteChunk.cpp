// Byte chunk: appends that report a failed growth instead of throwing, reads bounded by the size.
#include "framework/base/IByteChunk.h"

#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>

namespace iplug {

int IByteChunk::PutBytes(const void* pSrc, int nBytes)
{
  // A null source is accepted only when no bytes are asked for.
  if (nBytes < 0 || (nBytes > 0 && pSrc == nullptr))
    return 0;
  const std::size_t oldSize = mBytes.size();
  // The size must stay within int so that Size() is exact. Comparing against the remaining
  // headroom avoids overflowing the sum.
  if (static_cast<std::size_t>(nBytes) > static_cast<std::size_t>(std::numeric_limits<int>::max()) - oldSize)
    return 0;
  try {
    mBytes.resize(oldSize + static_cast<std::size_t>(nBytes));
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
  if (nBytes > 0)
    std::memcpy(mBytes.data() + oldSize, pSrc, static_cast<std::size_t>(nBytes));
  return Size();
}

int IByteChunk::GetBytes(void* pDst, int nBytes, int startPos) const
{
  // Comparing with Size() - startPos avoids overflowing startPos + nBytes. For example, with size
  // 10, startPos 8 and nBytes 4, 4 > 2 gives -1.
  if (startPos < 0 || nBytes < 0 || startPos > Size() || nBytes > Size() - startPos)
    return -1;
  if (nBytes > 0)
    std::memcpy(pDst, mBytes.data() + startPos, static_cast<std::size_t>(nBytes));
  return startPos + nBytes;
}

int IByteChunk::PutStr(std::string_view str)
{
  if (str.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return 0;
  const auto length = static_cast<std::int32_t>(str.size());
  const int oldSize = Size();
  if (Put(&length) == 0)
    return 0;
  if (PutBytes(str.data(), length) == 0) {
    // Cuts off the count already appended when the text bytes could not follow.
    mBytes.resize(static_cast<std::size_t>(oldSize)); // no half-written text
    return 0;
  }
  return Size();
}

int IByteChunk::GetStr(std::string& str, int startPos) const
{
  std::int32_t length = 0;
  const int textPos = Get(&length, startPos);
  // For example, a count of 5 with 3 bytes left after it gives -1, and str is left untouched.
  if (textPos < 0 || length < 0 || length > Size() - textPos)
    return -1;
  str.assign(reinterpret_cast<const char*>(mBytes.data()) + textPos, static_cast<std::size_t>(length));
  return textPos + length;
}

int IByteChunk::Resize(int newSize)
{
  // A negative size keeps the current one.
  if (newSize < 0)
    return Size();
  try {
    mBytes.resize(static_cast<std::size_t>(newSize));
  } catch (const std::bad_alloc&) {}
  return Size();
}

} // namespace iplug
