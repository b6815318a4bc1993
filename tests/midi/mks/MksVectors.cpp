// Reads the shared MKS-80 message and dump vectors once per test program.
#include "tests/midi/mks/MksVectors.h"
#include "tests/support/SourceTree.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cv9::mks::test {

namespace {

// Resolves the name under tests/vectors of the source tree; a file that cannot be opened throws
// runtime_error naming the path, and malformed JSON makes parse throw.
nlohmann::json loadVectors(const char* name)
{
  const std::string path = (cv9::test::SourceDir() / "tests/vectors" / name).string();
  std::ifstream in(path);
  if (!in)
    throw std::runtime_error("cannot open " + path);
  return nlohmann::json::parse(in);
}

} // namespace

const nlohmann::json& mksVectors()
{
  // The function-local static parses the file once, on the first call; if loading throws, the next
  // call tries again.
  static const nlohmann::json vectors = loadVectors("mks80-messages.json");
  return vectors;
}

const nlohmann::json& mksDumpVectors()
{
  static const nlohmann::json vectors = loadVectors("mks80-dumps.json");
  return vectors;
}

std::vector<std::uint8_t> fromHex(const std::string& hex)
{
  std::vector<std::uint8_t> bytes;
  std::istringstream in(hex);
  std::string token;
  // Splits on whitespace and reads each token as hex, so "F0 41" gives {0xF0, 0x41}; an empty
  // string gives no bytes.
  while (in >> token)
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
  return bytes;
}

std::string toHex(const std::uint8_t* bytes, std::size_t length)
{
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < length; ++i) {
    // Only the first byte has no leading space, so {0xF0, 0x41} becomes "F0 41", the form fromHex
    // reads back.
    std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X", bytes[i]);
    out += buf;
  }
  return out;
}

} // namespace cv9::mks::test
