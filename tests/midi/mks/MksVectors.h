// Loads the shared MKS-80 vectors (tests/vectors/mks80-messages.json, mks80-dumps.json) for the codec tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cv9::mks::test {

// The parsed vector files; fail the calling test when the file is missing.
const nlohmann::json& mksVectors();     // tests/vectors/mks80-messages.json
const nlohmann::json& mksDumpVectors(); // tests/vectors/mks80-dumps.json

// "F0 41 ..." -> bytes.
std::vector<std::uint8_t> fromHex(const std::string& hex);
std::string toHex(const std::uint8_t* bytes, std::size_t length);

} // namespace cv9::mks::test
