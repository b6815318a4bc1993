// Test helper: well-formed MKS-80 DAT messages whose data bytes follow from a seed.
#pragma once

#include <cstdint>
#include <vector>

namespace cv9::mks::test {

// A DAT of `unit` (F0 41 42 unit 20, 248 data bytes, checksum, F7); data byte i is
// (seed * 31 + i * 7) mod 128.
inline std::vector<std::uint8_t> MakeDat(int unit, int seed)
{
  std::vector<std::uint8_t> dat = {0xF0, 0x41, 0x42, static_cast<std::uint8_t>(unit), 0x20};
  unsigned sum = 0;
  for (int i = 0; i < 248; ++i) {
    const auto b = static_cast<std::uint8_t>((seed * 31 + i * 7) & 0x7F);
    dat.push_back(b);
    sum += b;
  }
  dat.push_back(static_cast<std::uint8_t>((128 - sum % 128) % 128));
  dat.push_back(0xF7);
  return dat;
}

// The seed (0..127) of a DAT that MakeDat built, from its first data byte (31 x 95 = 1 mod 128).
inline int DatSeed(const std::vector<std::uint8_t>& dat) { return (dat.at(5) * 95) & 0x7F; }

} // namespace cv9::mks::test
