// Loads the shared MKS-80 message vectors (tests/vectors/mks80-messages.json) for the codec tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cv9::mks::test {

// The parsed vector file; fails the calling test when CV9_SOURCE_DIR or the file is missing.
const nlohmann::json& mksVectors();

// "F0 41 ..." -> bytes.
std::vector<std::uint8_t> fromHex(const std::string& hex);
std::string toHex(const std::uint8_t* bytes, std::size_t length);

} // namespace cv9::mks::test
