// The source tree of the test programs. The configured folder is compiled into this file alone.
#include "tests/support/SourceTree.h"

#include <cstdlib>

namespace cv9::test {

std::filesystem::path SourceDir()
{
  if (const char* env = std::getenv("CV9_SOURCE_DIR"); env != nullptr && *env != '\0')
    return env;
  return CV9_TEST_SOURCE_DIR;
}

} // namespace cv9::test
