// The atomic writers: a replaced file is the new one in full or the old one byte for byte (also on
// a disk that fills up part-way), a no-replace install never touches an existing file, read-only
// files are refused, permission bits are kept, a link's target is replaced and the link kept, a
// pipe or a device is never replaced, a stopped lock holder costs a bounded wait, no temporary
// folder survives a call, and one a killed writer left is swept while a user's folder stays.
#include "io/AtomicFile.h"
#include "io/WriteLock.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/SandboxFolder.h"
#include "tests/platform/StoppedLockHolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <set>
#include <string>
#include <vector>

namespace cv9 {
namespace {
namespace fs = std::filesystem;
using cv9::testing::ChildProcess;
using cv9::testing::SandboxFolder;
using nlohmann::json;

class AtomicFileTest : public ::testing::Test {
protected:
  void TearDown() override
  {
    test::SetInstallNameSource(nullptr);
    test::SetLockWaitMs(-1);
  }

  // The names directly in a folder of the sandbox.
  std::set<std::string> Names(const char* rel = "") const
  {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(mSandbox / rel))
      names.insert(entry.path().filename().string());
    return names;
  }

  // The names in the sandbox that are left over from temporary folders.
  std::vector<std::string> Leftovers() const
  {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(mSandbox.Path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".cv9-install-") || name == "content")
        names.push_back(name);
    }
    return names;
  }

  mode_t Mode(const char* rel) const
  {
    struct stat st {};
    ::stat((mSandbox / rel).c_str(), &st);
    return st.st_mode & 07777;
  }

  SandboxFolder mSandbox;
};

TEST_F(AtomicFileTest, ReplacingWritesTheWholeTextAndKeepsThePermissionBits)
{
  mSandbox.WriteText("Pad.cvp", std::string(5000, 'o'));
  ::chmod((mSandbox / "Pad.cvp").c_str(), 0640);
  std::error_code ec;
  ASSERT_TRUE(WriteTextFileAtomically(mSandbox / "Pad.cvp", "new", ec)) << ec.message();
  EXPECT_EQ(mSandbox.ReadText("Pad.cvp"), "new");
  EXPECT_EQ(Mode("Pad.cvp"), 0640u);

  ASSERT_TRUE(WriteTextFileAtomically(mSandbox / "Fresh.cvp", "", ec)) << ec.message();
  EXPECT_TRUE(fs::is_regular_file(mSandbox / "Fresh.cvp"));
  EXPECT_EQ(fs::file_size(mSandbox / "Fresh.cvp"), 0u);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(AtomicFileTest, RefusalsLeaveTheDestinationAloneAndNoTemporaryFolder)
{
  mSandbox.WriteText("kept.cvp", "old");
  mSandbox.WriteText("locked.cvp", "read-only");
  ::chmod((mSandbox / "locked.cvp").c_str(), 0444);
  fs::create_directories(mSandbox / "folder.cvp");
  struct Case {
    const char* what;
    const char* rel;
    bool replace;
    std::errc expected;
  };
  const std::vector<Case> cases = {
      {"no replace onto an existing file", "kept.cvp", false, std::errc::file_exists},
      {"replace onto a file without write bits, even as root", "locked.cvp", true, std::errc::permission_denied},
      {"replace onto a folder", "folder.cvp", true, std::errc::is_a_directory},
      {"a destination folder that is missing", "missing/x.cvp", true, std::errc::no_such_file_or_directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    EXPECT_FALSE(InstallFileAtomically(mSandbox / c.rel, "new", c.replace, ec));
    EXPECT_EQ(ec, std::make_error_code(c.expected)) << ec.message();
  }
  EXPECT_EQ(mSandbox.ReadText("kept.cvp"), "old");
  EXPECT_EQ(mSandbox.ReadText("locked.cvp"), "read-only");
  EXPECT_EQ(Mode("locked.cvp"), 0444u);
  EXPECT_TRUE(Leftovers().empty());

  std::string error;
  EXPECT_FALSE(WriteTextFileAtomically(mSandbox / "locked.cvp", "new", error));
  EXPECT_EQ(error, "Failed to write file: " + (mSandbox / "locked.cvp").string() + " (Permission denied)");
}

TEST_F(AtomicFileTest, TwentyTakenTemporaryNamesFailWithFileExists)
{
  test::SetInstallNameSource([] { return std::string(".cv9-install-7-7"); });
  fs::create_directories(mSandbox / ".cv9-install-7-7");
  std::error_code ec;
  EXPECT_FALSE(InstallFileAtomically(mSandbox / "a.cvp", "x", false, ec));
  EXPECT_EQ(ec, std::make_error_code(std::errc::file_exists));
  EXPECT_FALSE(fs::exists(mSandbox / "a.cvp"));
  EXPECT_TRUE(fs::is_empty(mSandbox / ".cv9-install-7-7")) << "a folder that was there is not ours to fill";
}

TEST_F(AtomicFileTest, ADiskThatFillsUpPartWayKeepsTheOldFile)
{
  const std::string old = "{\n  \"old\": true\n}\n";
  mSandbox.WriteText("Bass.cvp", old);
  const fs::path path = mSandbox / "Bass.cvp";
  // The child may write files of at most 64 bytes: the new text is much longer.
  ChildProcess child(
      [&] {
        std::string error;
        const bool ok = WriteJsonFileAtomically(path, json{{"text", std::string(4000, 'x')}}, error);
        return ok ? std::string("written") : error;
      },
      64);
  EXPECT_EQ(child.Wait(), "Failed to write file: " + path.string() + " (File too large)");
  EXPECT_EQ(mSandbox.ReadText("Bass.cvp"), old);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(AtomicFileTest, JsonWriterCreatesFoldersAndUsesTheFileLayout)
{
  const json value = json::parse(R"({"roots": {"/home/u/Documents/Corvel-9": "1.0.23"}, "schemaVersion": 2})");
  std::error_code ec;
  ASSERT_TRUE(WriteJsonFileAtomically(mSandbox / "config/Corvel-9/factory-presets.json", value, ec)) << ec.message();
  EXPECT_EQ(mSandbox.ReadText("config/Corvel-9/factory-presets.json"),
            "{\n  \"roots\": {\n    \"/home/u/Documents/Corvel-9\": \"1.0.23\"\n  },\n  \"schemaVersion\": 2\n}\n");

  mSandbox.WriteText("blocker", "a file where a folder should be");
  std::string error;
  EXPECT_FALSE(WriteJsonFileAtomically(mSandbox / "blocker/sub/x.json", value, error));
  EXPECT_EQ(error, "Failed to create destination folder: " + (mSandbox / "blocker/sub").string());
}

TEST_F(AtomicFileTest, ReplacingThroughALinkReplacesItsTargetAndKeepsTheLink)
{
  mSandbox.WriteText("shared/Pad.cvp", "old");
  ::chmod((mSandbox / "shared/Pad.cvp").c_str(), 0640);
  fs::create_directories(mSandbox / "lib/sub");
  fs::create_symlink("../shared/Pad.cvp", mSandbox / "lib/relative.cvp");
  fs::create_symlink(mSandbox / "shared/Pad.cvp", mSandbox / "lib/absolute.cvp");
  fs::create_symlink("../relative.cvp", mSandbox / "lib/sub/chain.cvp");
  fs::create_symlink("../shared/Missing.cvp", mSandbox / "lib/dangling.cvp");
  struct Case {
    const char* link;
    const char* target;
    bool json;
  };
  const std::vector<Case> cases = {
      {"lib/relative.cvp", "shared/Pad.cvp", false},
      {"lib/absolute.cvp", "shared/Pad.cvp", true},
      {"lib/sub/chain.cvp", "shared/Pad.cvp", false},
      {"lib/dangling.cvp", "shared/Missing.cvp", true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string text = "round " + std::to_string(++round);
    const fs::path link = mSandbox / c.link;
    const fs::path before = fs::read_symlink(link);
    std::error_code ec;
    const bool written =
        c.json ? WriteJsonFileAtomically(link, json(text), ec) : WriteTextFileAtomically(link, text, ec);
    ASSERT_TRUE(written) << ec.message();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), before);
    EXPECT_EQ(mSandbox.ReadText(c.target), c.json ? DumpJsonPretty(json(text)) : text);
  }
  EXPECT_EQ(Mode("shared/Pad.cvp"), 0640u);

  // A read-only target is refused through its link; a link is an existing file to a no-replace
  // install; a loop of links ends.
  ::chmod((mSandbox / "shared/Pad.cvp").c_str(), 0444);
  std::error_code ec;
  EXPECT_FALSE(WriteTextFileAtomically(mSandbox / "lib/relative.cvp", "new", ec));
  EXPECT_EQ(ec, std::errc::permission_denied);
  EXPECT_FALSE(InstallFileAtomically(mSandbox / "lib/dangling.cvp", "new", /*replace=*/false, ec));
  EXPECT_EQ(ec, std::errc::file_exists);
  fs::create_symlink("loop-b", mSandbox / "lib/loop-a");
  fs::create_symlink("loop-a", mSandbox / "lib/loop-b");
  EXPECT_FALSE(WriteTextFileAtomically(mSandbox / "lib/loop-a", "new", ec));
  EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(mSandbox.ReadText("shared/Pad.cvp"), "round 3");
  EXPECT_TRUE(Leftovers().empty());
}

// What killed writers leave (marked as theirs) is swept once it is a minute old and nobody holds
// it; everything else stays, a user's folder of the same name too.
TEST_F(AtomicFileTest, StaleTemporaryFoldersAreRemovedAndLiveOnesKept)
{
  const auto age = [&](const char* rel, int seconds) { mSandbox.Age(rel, seconds); };
  mSandbox.WriteText(".cv9-install-123456789-0/content", std::string(6000, 'x'));
  mSandbox.WriteText(std::string(".cv9-install-123456789-0/") + kInstallMarkerName, "");
  age(".cv9-install-123456789-0", 120);
  mSandbox.WriteText(std::string(".cv9-install-5-0/") + kInstallMarkerName, ""); // killed before its content
  age(".cv9-install-5-0", 120);
  fs::create_directory(mSandbox / ".cv9-install-5-1"); // killed before its marker
  age(".cv9-install-5-1", 90);
  mSandbox.WriteText(".cv9-install-7-1/keep.txt", "the user's");
  mSandbox.WriteText(std::string(".cv9-install-7-2/") + kInstallMarkerName, "");
  mSandbox.WriteText(".cv9-install-7-2/keep.txt", "the user's, beside a marker");
  mSandbox.WriteText(".cv9-install-7-3/content", "no marker: not known to be ours");
  fs::create_directories(mSandbox / ".cv9-install-7-4/content");
  mSandbox.WriteText(std::string(".cv9-install-7-4/") + kInstallMarkerName, "");
  for (const char* user : {".cv9-install-7-1", ".cv9-install-7-2", ".cv9-install-7-3", ".cv9-install-7-4"})
    age(user, 3600);
  fs::create_directory(mSandbox / ".cv9-install-5-2"); // just made: a writer may not have locked it yet
  age(".cv9-install-5-2", 30);
  fs::create_directory(mSandbox / ".cv9-install-5-3"); // held by a running writer
  age(".cv9-install-5-3", 3600);
  for (const char* foreign : {".cv9-install-x-1", ".cv9-installer-1-2", ".cv9-install-1-", "cv9-install-1-2"}) {
    fs::create_directory(mSandbox / foreign);
    age(foreign, 3600);
  }
  fs::create_directory(mSandbox / "elsewhere");
  fs::create_directory_symlink(mSandbox / "elsewhere", mSandbox / ".cv9-install-6-0");
  age(".cv9-install-6-0", 3600);

  const int held = ::open((mSandbox / ".cv9-install-5-3").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  RemoveStaleInstallFolders(mSandbox.Path());
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(mSandbox.Path()))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left,
            (std::set<std::string>{".cv9-install-5-2", ".cv9-install-5-3", ".cv9-install-7-1", ".cv9-install-7-2",
                                   ".cv9-install-7-3", ".cv9-install-7-4", ".cv9-install-x-1", ".cv9-installer-1-2",
                                   ".cv9-install-1-", "cv9-install-1-2", ".cv9-install-6-0", "elsewhere"}));
  EXPECT_EQ(mSandbox.ReadText(".cv9-install-7-1/keep.txt"), "the user's");
  EXPECT_EQ(mSandbox.ReadText(".cv9-install-7-3/content"), "no marker: not known to be ours");

  ::close(held);
  EXPECT_TRUE(RemoveStaleInstallFolder(mSandbox / ".cv9-install-5-3")) << "its writer is gone";
}

// A writer killed part-way (here by its file size limit) leaves its folder marked as its own; the
// next write into that folder sweeps it, once it is old enough.
TEST_F(AtomicFileTest, AKilledWritersFolderIsSweptByTheNextWriteIntoItsFolder)
{
  fs::create_directories(mSandbox / "config");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit small{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::signal(SIGXFSZ, SIG_DFL);
    std::error_code ec;
    WriteTextFileAtomically(mSandbox / "config/ui-prefs.json", std::string(4000, 'x'), ec);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was to be killed mid-write";
  std::set<std::string> left = Names("config");
  ASSERT_EQ(left.size(), 1u);
  const std::string killed = "config/" + *left.begin();
  EXPECT_TRUE(IsInstallFolderName(left.begin()->c_str()));
  EXPECT_EQ(Names(killed.c_str()), (std::set<std::string>{kInstallMarkerName, "content"}));

  mSandbox.Age(killed, 2 * 24 * 3600);
  std::error_code ec;
  ASSERT_TRUE(WriteTextFileAtomically(mSandbox / "config/window-state.json", "{}", ec)) << ec.message();
  EXPECT_EQ(Names("config"), (std::set<std::string>{"window-state.json"}));
}

// A pipe, a device or either at the end of a link: every writer refuses it by name and leaves it
// as it is (no write turns a device, say /dev/null reached through a link, into a regular file).
TEST_F(AtomicFileTest, APipeOrADeviceIsNeverReplaced)
{
  const dev_t nullDevice = ::makedev(1, 3);
  ASSERT_EQ(::mkfifo((mSandbox / "pipe.cvp").c_str(), 0644), 0);
  const bool haveDevice = ::mknod((mSandbox / "null.cvp").c_str(), S_IFCHR | 0666, nullDevice) == 0;
  fs::create_symlink("pipe.cvp", mSandbox / "to-pipe.cvp");
  fs::create_directories(mSandbox / "lib");
  fs::create_symlink("../to-pipe.cvp", mSandbox / "lib/chain.cvp");
  if (haveDevice)
    fs::create_symlink(mSandbox / "null.cvp", mSandbox / "to-null.cvp");
  const std::vector<std::pair<const char*, bool>> cases = {
      {"pipe.cvp", false}, {"to-pipe.cvp", false}, {"lib/chain.cvp", false}, {"null.cvp", true}, {"to-null.cvp", true}};
  for (const auto& [rel, device] : cases) {
    if (device && !haveDevice)
      continue;
    SCOPED_TRACE(rel);
    const fs::path path = mSandbox / rel;
    std::error_code ec;
    EXPECT_FALSE(WriteTextFileAtomically(path, "new", ec));
    EXPECT_EQ(ec, MakeWriteError(WriteError::kNotRegularFile)) << ec.message();
    std::string error;
    EXPECT_FALSE(WriteJsonFileAtomically(path, json("new"), error));
    EXPECT_EQ(error, "Not a regular file: " + path.string());
    EXPECT_FALSE(InstallFileAtomically(path, "new", /*replace=*/false, ec));
    EXPECT_EQ(ec, std::errc::file_exists);
  }
  struct stat st {};
  ASSERT_EQ(::lstat((mSandbox / "pipe.cvp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(fs::is_symlink(mSandbox / "to-pipe.cvp"));
  EXPECT_TRUE(fs::is_symlink(mSandbox / "lib/chain.cvp"));
  EXPECT_TRUE(Leftovers().empty());
  if (!haveDevice)
    GTEST_SKIP() << "mknod is not permitted here: the device rows were not run";
  ASSERT_EQ(::lstat((mSandbox / "null.cvp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, nullDevice);
  EXPECT_TRUE(fs::is_symlink(mSandbox / "to-null.cvp"));
}

// Another program holds the folder's lock and is stopped: the look without waiting sees it held,
// the writer gives up after the bound with the busy error and writes nothing.
TEST_F(AtomicFileTest, AStoppedLockHolderCostsABoundedWaitAndChangesNothing)
{
  mSandbox.WriteText("lib/Pad.cvp", "old");
  const fs::path path = mSandbox / "lib/Pad.cvp";
  EXPECT_TRUE(WriteLockIsFree(path));
  EXPECT_TRUE(WriteLockIsFree(mSandbox / "missing/Pad.cvp")) << "no folder to lock: the writer goes on unlocked";
  {
    const FileWriteLock ours(path);
    EXPECT_FALSE(WriteLockIsFree(path)) << "held by a writer of this process";
  }
  EXPECT_TRUE(WriteLockIsFree(path)) << "and free again, the look itself holding nothing";
  constexpr int kWaitMs = 200;
  test::SetLockWaitMs(kWaitMs);
  cv9::testing::StoppedLockHolder holder(mSandbox / "lib");
  ASSERT_TRUE(holder.Stopped());
  EXPECT_FALSE(WriteLockIsFree(path));
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  EXPECT_FALSE(WriteTextFileAtomically(path, "new", error));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(error, "The library is busy: " + path.string());
  EXPECT_GE(waited, std::chrono::milliseconds(kWaitMs));
  // The bound plus scheduling on a loaded machine; without a bound the call never returns.
  EXPECT_LT(waited, std::chrono::milliseconds(kWaitMs + 3000));
  EXPECT_EQ(mSandbox.ReadText("lib/Pad.cvp"), "old");
  EXPECT_TRUE(Leftovers().empty());
}

TEST(DumpJsonPretty, ReplacesInvalidUtf8InsteadOfFailing)
{
  const json value = {{"name", std::string("Cr\xC3\xA8me \xFF")}, {"tags", json::array()}};
  EXPECT_EQ(DumpJsonPretty(value), "{\n  \"name\": \"Crème \xEF\xBF\xBD\",\n  \"tags\": []\n}\n");
}

} // namespace
} // namespace cv9
