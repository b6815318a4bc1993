// cv9-patch run as a program with its environment pointed into a sandbox: writing, applying,
// tagging, listing and installing, its exit codes and messages, four installs at once, a lock
// held by another process for a moment, and listings and an install starting together.
#include "presets/FactoryTable.h"
#include "presets/PatchDocument.h"
#include "presets/PatchPaths.h"
#include "tests/presets/PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace cv9 {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// What one run of the program left behind: its exit code, or -1 when it did not exit normally (for
// example when a signal ended it), and the full text it wrote to standard output and standard
// error.
struct Result {
  int exitCode;
  std::string out;
  std::string err;
};

class PatchTool : public ::testing::Test {
protected:
  // Runs the program with the arguments (each quoted) in the sandboxed environment.
  Result Run(const std::vector<std::string>& arguments)
  {
    // The program path and each argument go in single quotes, so the shell passes names with
    // spaces and colons, such as "Pad: Warm.cvp", through as one argument each.
    std::string command = std::string("'") + CV9_PATCH_PROGRAM + "'";
    for (const std::string& a : arguments)
      command += " '" + a + "'";
    // Both streams go to the same two sandbox files on every call, and each call overwrites them,
    // so Run reads back only the output of its own run; the background runs in later tests write
    // to files the test names itself.
    command += " >'" + (mSandbox / "out.txt").string() + "' 2>'" + (mSandbox / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status rather than the exit code, so WIFEXITED and WEXITSTATUS
    // extract it; -1 cannot be confused with the 0 and 2 these tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, mSandbox.ReadText("out.txt"), mSandbox.ReadText("err.txt")};
  }
  // Use this only for commands meant to succeed: a non-zero exit fails the test and shows stderr,
  // and parsing with exceptions off gives a discarded value on bad output, so the checks that
  // follow fail instead of the test aborting.
  json RunJson(const std::vector<std::string>& arguments)
  {
    const Result r = Run(arguments);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out, nullptr, false);
  }
  // Turns a path relative to the sandbox into the absolute path given on the command line.
  std::string P(const std::string& rel) const { return (mSandbox / rel).string(); }
  json ReadJson(const std::string& rel) const { return json::parse(mSandbox.ReadText(rel), nullptr, false); }

  cv9::testing::PresetsSandbox mSandbox;
};

TEST_F(PatchTool, WritesAndAppliesPatchesAsThePlugInDoes)
{
  // --set takes INDEX=VALUE, and indices 3 and 1 are stored under the names patch.keyMode and
  // patch.tune; a patch written with no tags gets no meta object.
  EXPECT_EQ(Run({"write", P("a.cvp"), "--set", "3=1", "--set", "1=0.25"}).exitCode, 0);
  const json a = ReadJson("a.cvp");
  ASSERT_TRUE(IsLoadablePatch(a));
  EXPECT_FALSE(a.contains("meta"));
  EXPECT_EQ(a["patch"]["params"]["patch.keyMode"], 1.0);
  EXPECT_EQ(a["patch"]["params"]["patch.tune"], 0.25);
  EXPECT_EQ(mSandbox.ReadText("a.cvp").back(), '\n');

  const json applied = RunJson({"apply", P("a.cvp")});
  // apply prints every one of the 378 values, but changes is keyed by the index as a string and
  // holds only 180 entries.
  EXPECT_EQ(applied["values"].size(), 378u);
  EXPECT_EQ(applied["values"][1], 0.25);
  EXPECT_EQ(applied["changes"]["3"], 1.0);
  EXPECT_EQ(applied["changes"].size(), 180u);

  // --load, then the sets; options after the positional arguments.
  EXPECT_EQ(Run({"write", P("b.cvp"), "--load", P("a.cvp"), "--set", "1=0.5"}).exitCode, 0);
  EXPECT_EQ(ReadJson("b.cvp")["patch"]["params"]["patch.keyMode"], 1.0);
  EXPECT_EQ(ReadJson("b.cvp")["patch"]["params"]["patch.tune"], 0.5);

  // The effect-chain lock set first keeps the slots.
  EXPECT_EQ(Run({"write", P("fx.cvp"), "--set", "117=0.5", "--set", "120=0.9"}).exitCode, 0);
  const json locked = RunJson({"apply", "--set", "162=1", P("fx.cvp")});
  const json plain = RunJson({"apply", P("fx.cvp")});
  EXPECT_FALSE(locked["changes"].contains("117"));
  EXPECT_NE(locked["values"][120], 0.9);
  EXPECT_EQ(plain["values"][120], 0.9);
  // builtin:init names the built-in Init patch, not a file in the sandbox.
  EXPECT_EQ(RunJson({"apply", "builtin:init"})["changes"]["4"], 0.4482758620689655);
}

TEST_F(PatchTool, FailuresExitWithTheirMessages)
{
  // Three inputs: valid JSON of another kind, text that is not JSON, and a read-only file whose
  // text must survive a failed write.
  mSandbox.WriteText("tone.cvp", R"({"format": "com.corvel9.patch", "kind": "tone"})");
  mSandbox.WriteText("broken.cvp", "{");
  mSandbox.WriteText("locked.cvp", "keep me");
  ::chmod(P("locked.cvp").c_str(), 0444);
  // Each case pairs arguments with the exact stderr message. An empty message checks only the
  // "cv9-patch: " prefix, for errors whose wording is left open: index 378, value 1.5, a
  // non-numeric value, out-of-range CC pairs, and commands missing their path.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"apply", P("missing.cvp")}, "Failed to open file: " + P("missing.cvp")},
      {{"apply", P("broken.cvp")}, "Failed to parse JSON: " + P("broken.cvp")},
      {{"apply", P("tone.cvp")}, "Not a Corvel-9 patch file"},
      {{"write", P("locked.cvp")}, "Failed to write file: " + P("locked.cvp") + " (Permission denied)"},
      {{"tag", P("broken.cvp"), "x"}, "Not a Corvel-9 patch file"},
      {{"frobnicate"}, "unknown command: frobnicate"},
      {{"write", P("x.cvp"), "--set", "378=0.5"}, ""},
      {{"write", P("x.cvp"), "--set", "3=1.5"}, ""},
      {{"write", P("x.cvp"), "--set", "3=abc"}, ""},
      {{"write", P("x.cvp"), "--set"}, "--set needs a value"},
      {{"map", P("x.cvp"), "--cc", "189=3"}, ""},
      {{"map", P("x.cvp"), "--cc", "29=128"}, ""},
      {{"map", P("locked.cvp"), "--cc", "29=3"}, "Failed to write file: " + P("locked.cvp") + " (Permission denied)"},
      {{"apply"}, ""},
      {{"list"}, ""},
  };
  for (const auto& [arguments, message] : cases) {
    const Result r = Run(arguments);
    // Every failure exits with 2; the failure message names the first two arguments so the failing
    // case can be found.
    EXPECT_EQ(r.exitCode, 2) << arguments[0] << " " << (arguments.size() > 1 ? arguments[1] : "");
    if (!message.empty()) {
      EXPECT_EQ(r.err, "cv9-patch: " + message + "\n");
    } else {
      EXPECT_EQ(r.err.rfind("cv9-patch: ", 0), 0u) << r.err;
    }
  }
  // The read-only file is unchanged and x.cvp was never created, so bad --set and --cc values are
  // rejected before anything is written.
  EXPECT_EQ(mSandbox.ReadText("locked.cvp"), "keep me");
  EXPECT_FALSE(fs::exists(P("x.cvp")));
}

TEST_F(PatchTool, TagsListsAndInstalls)
{
  ASSERT_EQ(Run({"write", P("documents/Corvel-9/Pads/Warm.cvp"), "--set", "3=0"}).exitCode, 0);
  // tag stores the given words, in order, as meta.tags.
  ASSERT_EQ(Run({"tag", P("documents/Corvel-9/Pads/Warm.cvp"), "Pad", "Warm"}).exitCode, 0);
  EXPECT_EQ(ReadJson("documents/Corvel-9/Pads/Warm.cvp")["meta"]["tags"], json::array({"Pad", "Warm"}));
  // A colon and a space in the file name; the listing later shows this file with the name "Pad:
  // Warm", without the extension.
  ASSERT_EQ(Run({"write", P("documents/Corvel-9/Pads/Pad: Warm.cvp")}).exitCode, 0);

  // A factory set of two files from a folder; the library listing marks neither (the built-in
  // table is another), shows the tags, and Init last.
  mSandbox.WriteText("factory/Bass/Deep.cvp", cv9::testing::FileText(cv9::testing::TaggedPatch({"Bass"})));
  // A .cvm file in a folder whose name starts with "- "; copied and rows both being 2 show it is
  // installed along with the patch.
  mSandbox.WriteText("factory/- X/Map.cvm", "{}\n");
  const json installed = json::parse(Run({"install", "--from", P("factory"), P("documents/Corvel-9")}).out);
  EXPECT_EQ(installed, (json{{"attempted", true},
                             {"copied", 2},
                             {"kept", 0},
                             {"failed", 0},
                             {"tagged", 0},
                             {"tagFailed", 0},
                             {"firstError", ""},
                             {"rows", 2}}));
  // Only the manifest on disk links this run to the first one, and it is enough to make this
  // install report attempted as false.
  EXPECT_EQ(json::parse(Run({"install", "--from", P("factory"), P("documents/Corvel-9")}).out)["attempted"], false)
      << "a new process with that manifest";
  fs::remove(P("documents/Corvel-9/Bass/Deep.cvp"));
  // --force comes before the command and installs anyway; copied is 1 because only the removed
  // file had to be copied again.
  EXPECT_EQ(json::parse(Run({"--force", "install", "--from", P("factory"), P("documents/Corvel-9")}).out)["copied"], 1);

  const json listing = RunJson({"list", P("documents/Corvel-9")});
  std::vector<std::string> paths;
  for (const json& e : listing["patches"])
    paths.push_back(e["path"]);
  // Paths are relative to the library root, in this order, with builtin:init appended last.
  EXPECT_EQ(paths, (std::vector<std::string>{"Bass/Deep.cvp", "Pads/Pad: Warm.cvp", "Pads/Warm.cvp", "builtin:init"}));
  EXPECT_EQ(listing["patches"][1]["name"], "Pad: Warm");
  EXPECT_EQ(listing["patches"][2]["tags"], json::array({"Pad", "Warm"}));
  EXPECT_EQ(listing["patches"][2]["isWhole"], true);
  EXPECT_EQ(listing["presetRoot"], P("documents/Corvel-9"));

  // When the root is a plain file, the listing still exits 0 and reports the problem through
  // accessError, with the system's ENOTDIR text.
  mSandbox.WriteText("not-a-folder", "x");
  const json unreadable = RunJson({"list", P("not-a-folder")});
  EXPECT_EQ(unreadable["accessError"], true);
  EXPECT_EQ(unreadable["accessErrorDetail"], "Not a directory");
}

TEST_F(PatchTool, FourInstallsAtOnceWriteEachFileOnceAndAHeldLockIsWaitedFor)
{
  // Six tagged factory patches; i % 2 puts them in two folders, F0 and F1, three in each.
  for (int i = 0; i < 6; ++i)
    mSandbox.WriteText("factory/F" + std::to_string(i % 2) + "/p" + std::to_string(i) + ".cvp",
                       cv9::testing::FileText(cv9::testing::TaggedPatch({std::to_string(i)})));
  std::string command;
  // One shell starts four installs in the background, each writing its report to its own out file;
  // the final "wait" makes system return only after all four finish.
  for (int i = 0; i < 4; ++i)
    command += std::string("'") + CV9_PATCH_PROGRAM + "' install --from '" + P("factory") + "' '" + P("lib") + "' >'" +
               P("out" + std::to_string(i)) + "' & ";
  ASSERT_EQ(std::system((command + "wait").c_str()), 0);
  int copied = 0;
  for (int i = 0; i < 4; ++i) {
    const json r = json::parse(mSandbox.ReadText("out" + std::to_string(i)), nullptr, false);
    ASSERT_TRUE(r.is_object()) << i;
    copied += r["copied"].get<int>();
    // Each run installed, or waited for another's and found the manifest done.
    EXPECT_EQ(r["failed"], 0) << r["firstError"];
  }
  // The copy counts add up to exactly six, so each file was copied by exactly one run, and the
  // other runs found the work already done.
  EXPECT_EQ(copied, 6);
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(IsLoadablePatch(
        json::parse(mSandbox.ReadText("lib/F" + std::to_string(i % 2) + "/p" + std::to_string(i) + ".cvp"))));

  // Another holds the lock for a moment (a fifth of a second, far within the wait's bound): the
  // program's forced run waits for it and then installs.
  fs::remove_all(P("lib"));
  // The shell opens the lock file on descriptor 9, takes an exclusive flock, and hands the open
  // descriptor to a background subshell that closes it after 0.2 s. The parent then closes its own
  // copy. The lock is released only when the subshell closes its descriptor, so the install
  // started next finds the lock held.
  const std::string holder = "exec 9>'" + P("config/Corvel-9/factory-presets.json.lock") +
                             "'; flock -x 9; (sleep 0.2; exec 9>&-) & exec 9>&-; ";
  const std::string install = std::string("'") + CV9_PATCH_PROGRAM + "' install --force --from '" + P("factory") +
                              "' '" + P("lib") + "' >'" + P("held.txt") + "'";
  // Exit 0 with all six files copied shows the forced run waited for the lock instead of failing.
  EXPECT_EQ(std::system((holder + install).c_str()), 0);
  const json r = json::parse(mSandbox.ReadText("held.txt"), nullptr, false);
  ASSERT_TRUE(r.is_object());
  EXPECT_EQ(r["failed"], 0) << r["firstError"];
  EXPECT_EQ(r["copied"], 6);
}

// Two listings and a forced install start together on an empty library, as a host that runs each
// plug-in in its own process loads a project: each waits for the one installing, so every listing
// shows the whole factory set and no run fails.
TEST_F(PatchTool, ListingsAndAnInstallStartingTogetherAllSeeTheWholeSet)
{
  std::size_t patches = 0;
  // The expected count is the number of factory-table rows that are patch files; each bool adds 0
  // or 1.
  for (const FactoryPreset& row : kFactoryPresets)
    patches += IsPatchFileName(row.relativePath);
  // Three trials, each in a new library folder, because the three processes can interleave
  // differently each time.
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const std::string lib = P("lib" + std::to_string(trial));
    fs::create_directories(lib);
    const std::string program = std::string("'") + CV9_PATCH_PROGRAM + "'";
    const auto out = [&](const char* name) { return P(name + std::to_string(trial)); };
    // Both listings run in the background with their PIDs saved, while the install runs in the
    // foreground. The script exits 7 if either listing failed, and otherwise with the install's
    // own status.
    const std::string command = program + " list '" + lib + "' >'" + out("a") + "' 2>&1 & a=$!; " + program +
                                " list '" + lib + "' >'" + out("b") + "' 2>&1 & b=$!; " + program +
                                " install --force '" + lib + "' >'" + out("c") + "' 2>&1; c=$?; " +
                                "wait $a || exit 7; wait $b || exit 7; exit $c";
    EXPECT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"a", "b"}) {
      const json listing = json::parse(mSandbox.ReadText(name + std::to_string(trial)), nullptr, false);
      ASSERT_TRUE(listing.is_object()) << mSandbox.ReadText(name + std::to_string(trial));
      EXPECT_FALSE(listing.contains("accessError"));
      // Each listing must have waited for the install: none reports the factory set as missing or
      // a sync error, and each one lists every factory patch plus Init.
      EXPECT_EQ(listing["factoryPresetsMissing"], false);
      EXPECT_FALSE(listing.contains("factorySyncError")) << listing["factorySyncError"];
      EXPECT_EQ(listing["patches"].size(), patches + 1) << "the factory patches and Init";
    }
    const json installed = json::parse(mSandbox.ReadText("c" + std::to_string(trial)), nullptr, false);
    ASSERT_TRUE(installed.is_object());
    EXPECT_EQ(installed["failed"], 0) << installed["firstError"];
  }
}

} // namespace
} // namespace cv9
