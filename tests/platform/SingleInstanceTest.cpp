// The single-instance lock and socket, in a sandboxed runtime folder. (Whole programs started
// twice, also after a kill -9, are tested with the standalone program.)
#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/SingleInstance.h"
#include "tests/platform/SandboxFolder.h"
#include "tests/platform/ScopedEnv.h"

namespace cv9::platform {
namespace {

// A socket of the test's own, connected to or bound at `path`; -1 when that failed.
int TestSocket(const std::filesystem::path& path, bool bindIt)
{
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zero-filled address and the size minus one keep sun_path terminated; a longer path is cut
  // short.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const auto* a = reinterpret_cast<const sockaddr*>(&address);
  // Binding creates the socket file at path, while connecting needs something already listening
  // there.
  if ((bindIt ? bind(fd, a, sizeof address) : connect(fd, a, sizeof address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST(SingleInstance, FilesLiveInTheRuntimeFolderElseInTheTemporaryFolderWithTheUserId)
{
  testing::SandboxFolder sandbox;
  testing::ScopedEnv env;
  env.Set("XDG_RUNTIME_DIR", sandbox.Path().string());
  EXPECT_EQ(SingleInstancePathsFor("Corvel-9").lock, sandbox / "Corvel-9.lock");
  EXPECT_EQ(SingleInstancePathsFor("Corvel-9").socket, sandbox / "Corvel-9.sock");
  // The runtime folder has to be removed so that the lookup falls back to TEMP and appends the
  // user id.
  env.Unset("XDG_RUNTIME_DIR");
  env.Set("TEMP", sandbox.Path().string());
  const std::string uid = std::to_string(getuid());
  EXPECT_EQ(SingleInstancePathsFor("Corvel-9-FX").lock, sandbox / ("Corvel-9-FX-" + uid + ".lock"));
  EXPECT_EQ(SingleInstancePathsFor("Corvel-9-FX").socket, sandbox / ("Corvel-9-FX-" + uid + ".sock"));
}

TEST(SingleInstance, ASecondStartAsksTheFirstToPresentItself)
{
  testing::SandboxFolder sandbox;
  testing::ScopedEnv env;
  env.Set("XDG_RUNTIME_DIR", sandbox.Path().string());
  SingleInstance first("Corvel-9");
  ASSERT_TRUE(first.IsFirst()) << first.Problem();
  SingleInstance other("Corvel-9-FX");
  EXPECT_TRUE(other.IsFirst()) << "another bundle name has its own lock";

  // A later instance that starts before the first one listens cannot reach it yet.
  SingleInstance early("Corvel-9");
  EXPECT_FALSE(early.IsFirst());
  EXPECT_FALSE(early.NotifyFirst()) << "the first one is not listening yet";

  ASSERT_GE(first.Listen(), 0) << first.Problem();
  SingleInstance second("Corvel-9");
  ASSERT_FALSE(second.IsFirst());
  EXPECT_EQ(second.Listen(), -1) << "only the first one listens";
  EXPECT_TRUE(second.NotifyFirst());
  // One pending request is taken; the second call finds the queue empty.
  EXPECT_TRUE(first.AcceptPresentRequest());
  EXPECT_FALSE(first.AcceptPresentRequest()) << "nothing waiting";

  // Anything but the words is not a request.
  const int fd = TestSocket(first.Paths().socket, false);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "hello\n", 6), 6);
  close(fd);
  EXPECT_FALSE(first.AcceptPresentRequest());
}

TEST(SingleInstance, TheLockAndTheSocketAreReleasedAndAStaleSocketIsReplaced)
{
  testing::SandboxFolder sandbox;
  testing::ScopedEnv env;
  env.Set("XDG_RUNTIME_DIR", sandbox.Path().string());
  {
    SingleInstance first("Corvel-9");
    ASSERT_GE(first.Listen(), 0);
  }
  // Destroying the listening instance removes its socket file.
  EXPECT_FALSE(std::filesystem::exists(sandbox / "Corvel-9.sock"));

  // A socket left behind by a crashed first instance.
  const int stale = TestSocket(sandbox / "Corvel-9.sock", true);
  ASSERT_GE(stale, 0);
  close(stale);
  SingleInstance next("Corvel-9");
  ASSERT_TRUE(next.IsFirst());
  ASSERT_GE(next.Listen(), 0) << next.Problem();
  SingleInstance second("Corvel-9");
  EXPECT_TRUE(second.NotifyFirst());
  EXPECT_TRUE(next.AcceptPresentRequest());
}

TEST(SingleInstance, AFileThatIsNotOurSocketIsLeftAlone)
{
  testing::SandboxFolder sandbox;
  testing::ScopedEnv env;
  env.Set("XDG_RUNTIME_DIR", sandbox.Path().string());
  // A regular file at the socket path makes Listen fail, and the file's content must survive.
  sandbox.WriteText("Corvel-9.sock", "keep me");
  SingleInstance first("Corvel-9");
  ASSERT_TRUE(first.IsFirst());
  EXPECT_EQ(first.Listen(), -1);
  EXPECT_NE(first.Problem().find("not a socket of this user"), std::string::npos) << first.Problem();
  EXPECT_EQ(sandbox.ReadText("Corvel-9.sock"), "keep me");
}

TEST(SingleInstance, ALockFileThatCannotBeOpenedStillLetsTheProgramRun)
{
  testing::ScopedEnv env;
  // The lock cannot be opened in a missing folder, yet the instance still counts as first and
  // reports why.
  env.Set("XDG_RUNTIME_DIR", "/nonexistent-folder-for-cv9-tests");
  SingleInstance first("Corvel-9");
  EXPECT_TRUE(first.IsFirst());
  EXPECT_NE(first.Problem().find("cannot open"), std::string::npos);
}

} // namespace
} // namespace cv9::platform
