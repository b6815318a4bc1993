// Where a test program finds the source tree (test vectors, the factory set, demo scripts): the
// CV9_SOURCE_DIR that ctest sets, else the tree this build was configured from, so a test program
// run by hand from any folder finds its files too.
#pragma once

#include <filesystem>

namespace cv9::test {

std::filesystem::path SourceDir();

} // namespace cv9::test
