// A folder opened once keeps taking the writes after its name moved or was swapped for a link.
#include "io/OpenedFolder.h"
#include "io/AtomicFile.h"
#include "tests/platform/SandboxFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace cv9 {
namespace {

namespace fs = std::filesystem;

TEST(OpenedFolder, WritesLandInTheOpenedFolderWhateverItsNameBecame)
{
  const testing::SandboxFolder sandbox;
  const fs::path folder = sandbox.Path() / "Import";
  const fs::path moved = sandbox.Path() / "Moved";
  const fs::path outside = sandbox.Path() / "outside";
  fs::create_directories(folder);
  fs::create_directories(outside);

  OpenedFolder opened;
  ASSERT_TRUE(opened.Open(folder));
  EXPECT_EQ(opened.RealPath(), fs::canonical(folder));
  // Between a check and the writes, the name comes to point outside.
  fs::rename(folder, moved);
  fs::create_directory_symlink(outside, folder);

  std::string error;
  ASSERT_TRUE(WriteTextFileAtomically(opened.Path() / "a.cvp", "{}\n", error)) << error;
  EXPECT_TRUE(fs::is_regular_file(moved / "a.cvp"));
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(opened.RealPath(), fs::canonical(moved));

  OpenedFolder file;
  std::ofstream(sandbox.Path() / "plain") << "x";
  EXPECT_FALSE(file.Open(sandbox.Path() / "plain"));
  EXPECT_FALSE(file.Open(sandbox.Path() / "missing"));
  EXPECT_TRUE(file.Path().empty());
}

} // namespace
} // namespace cv9
