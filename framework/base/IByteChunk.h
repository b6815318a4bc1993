// Growable byte buffer for plug-in state. Numbers are stored little-endian whatever the machine;
// a text is an int32 byte count followed by the bytes, without a terminator. Reads never go past
// the end: they answer -1 instead.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace iplug {

class IByteChunk {
public:
  IByteChunk() = default;

  // Appends *pVal (an arithmetic type) little-endian. Returns the new size, or 0 when the
  // buffer could not grow (nothing is appended then).
  template <class T>
  int Put(const T* pVal)
  {
    static_assert(std::is_arithmetic_v<T>, "Put stores numbers; use PutBytes for records");
    std::uint8_t bytes[sizeof(T)];
    ToLittleEndian(*pVal, bytes);
    return PutBytes(bytes, static_cast<int>(sizeof(T)));
  }

  // Reads a T stored by Put at startPos. Returns the position after it, or -1 when the chunk
  // does not hold sizeof(T) bytes there (*pVal is then unchanged).
  template <class T>
  int Get(T* pVal, int startPos) const
  {
    static_assert(std::is_arithmetic_v<T>, "Get reads numbers; use GetBytes for records");
    std::uint8_t bytes[sizeof(T)];
    const int end = GetBytes(bytes, static_cast<int>(sizeof(T)), startPos);
    if (end < 0)
      return -1;
    *pVal = FromLittleEndian<T>(bytes);
    return end;
  }

  // Appends nBytes raw bytes. Returns the new size, or 0 when the buffer could not grow or
  // nBytes is negative.
  int PutBytes(const void* pSrc, int nBytes);

  // Copies nBytes from startPos. Returns the position after them, or -1 when they are not all there.
  int GetBytes(void* pDst, int nBytes, int startPos) const;

  // Appends an int32 byte count and the bytes of str. Returns the new size, or 0 on failure.
  int PutStr(std::string_view str);

  // Reads a text stored by PutStr. Returns the position after it, or -1 when the count is
  // missing, negative or larger than what is left (str is then unchanged).
  int GetStr(std::string& str, int startPos) const;

  // Appends the whole content of another chunk. Returns the new size, or 0 on failure.
  int PutChunk(const IByteChunk& other) { return PutBytes(other.GetData(), other.Size()); }

  int Size() const { return static_cast<int>(mBytes.size()); }
  const std::uint8_t* GetData() const { return mBytes.data(); }
  std::uint8_t* GetData() { return mBytes.data(); }
  void Clear() { mBytes.clear(); }

  // Sets the size (new bytes are zero). Returns the new size, or the old one when growing failed.
  int Resize(int newSize);

private:
  template <class T>
  static void ToLittleEndian(T value, std::uint8_t* out)
  {
    using U = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                 std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                    std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
    static_assert(sizeof(U) == sizeof(T));
    U bits;
    std::memcpy(&bits, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
      out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }

  template <class T>
  static T FromLittleEndian(const std::uint8_t* in)
  {
    using U = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                 std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                    std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      bits = static_cast<U>(bits | static_cast<U>(static_cast<U>(in[i]) << (8 * i)));
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
  }

  std::vector<std::uint8_t> mBytes;
};

} // namespace iplug
