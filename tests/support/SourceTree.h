// Where a test program finds the source tree (test vectors, the factory set, demo scripts): the
// CV9_SOURCE_DIR that ctest sets, else the tree this build was configured from, so a test program
// run by hand from any folder finds its files too.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace cv9::test {

inline std::filesystem::path SourceDir()
{
  if (const char* env = std::getenv("CV9_SOURCE_DIR"); env != nullptr && *env != '\0')
    return env;
  return CV9_TEST_SOURCE_DIR;
}

} // namespace cv9::test
