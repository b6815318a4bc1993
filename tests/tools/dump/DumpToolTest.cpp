// cv9-dump run as a program: the dump variables decide which files it writes, and its exit code says
// whether every requested file was written.
#include "core/iparams/ParamDumps.h"
#include "tests/core/iparams/DeclaredParams.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using cv9::test::DeclaredParam;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, because
// nothing is inserted into the string stream.
std::string ReadText(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class DumpTool : public ::testing::Test {
protected:
  void SetUp() override
  {
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the buffer holds
    // the sandbox's real name afterwards. On failure, the ASSERT ends SetUp early.
    std::string pattern = (fs::temp_directory_path() / "cv9-dump-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    mDir = pattern;
    // A regular file where a folder is expected: nothing can be written below it.
    std::ofstream(mDir / "blocker") << "x";
  }
  // Removes the sandbox with everything the program wrote into it.
  void TearDown() override { fs::remove_all(mDir); }

  struct Result {
    int exitCode;
    std::string stderrText;
  };

  // Runs the program with exactly the given dump variables set (others removed) and the log in the sandbox.
  Result Run(const std::string& schema, const std::string& curves, const std::string& layout)
  {
    // env -u drops any dump variables inherited from the outer environment, so only the ones added
    // below can request files. TEMP points the program's log into the sandbox, where the failure
    // test reads corvel9.log.
    std::string command =
        "env -u CV9_DUMP_SCHEMA_PATH -u CV9_DUMP_CURVES_PATH -u CV9_DUMP_FX_LAYOUT_PATH TEMP='" + mDir.string() + "'";
    // An empty argument leaves that variable unset rather than set to an empty value.
    if (!schema.empty())
      command += " CV9_DUMP_SCHEMA_PATH='" + schema + "'";
    if (!curves.empty())
      command += " CV9_DUMP_CURVES_PATH='" + curves + "'";
    if (!layout.empty())
      command += " CV9_DUMP_FX_LAYOUT_PATH='" + layout + "'";
    const fs::path errors = mDir / "stderr.txt";
    // stderr goes to a file in the sandbox, so the test can check the messages and also that a run
    // with no error writes none.
    command += std::string(" '") + CV9_DUMP_PROGRAM + "' 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    // A program ended by a signal reports -1, so a crash fails every exit-code expectation.
    Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(errors)};
    // Removed so that the next Run in the same test starts without this run's messages.
    fs::remove(errors);
    return r;
  }

  std::string P(const char* name) const { return (mDir / name).string(); }

  fs::path mDir;
};

TEST_F(DumpTool, WritesOnlyTheRequestedFiles)
{
  struct Case {
    bool schema, curves, layout;
  };
  // Each file alone and all three together; SCOPED_TRACE prints the flags as digits, for example
  // 010 for curves alone.
  const Case cases[] = {{false, true, false}, {true, false, false}, {false, false, true}, {true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.schema << c.curves << c.layout);
    const Result r =
        Run(c.schema ? P("schema.json") : "", c.curves ? P("curves.json") : "", c.layout ? P("layout.json") : "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText, "");
    EXPECT_EQ(fs::exists(mDir / "schema.json"), c.schema);
    EXPECT_EQ(fs::exists(mDir / "curves.json"), c.curves);
    EXPECT_EQ(fs::exists(mDir / "layout.json"), c.layout);
    if (c.schema) {
      EXPECT_EQ(ReadText(mDir / "schema.json"), cv9::MakeSchemaDump(DeclaredParam));
    }
    if (c.curves) {
      EXPECT_EQ(ReadText(mDir / "curves.json"), cv9::MakeCurvesDump(DeclaredParam));
    }
    if (c.layout) {
      EXPECT_EQ(ReadText(mDir / "layout.json"), cv9::MakeFxLayoutDump());
    }
    // Clears this case's outputs so the next case's fs::exists checks see only what that case
    // wrote.
    for (const char* name : {"schema.json", "curves.json", "layout.json"})
      fs::remove(mDir / name);
  }
}

TEST_F(DumpTool, ReplacesAnExistingFile)
{
  // Prefilled with 100000 bytes, so the equality check below fails if the program writes over the
  // file without truncating it.
  std::ofstream(mDir / "layout.json") << std::string(100000, 'x');
  EXPECT_EQ(Run("", "", P("layout.json")).exitCode, 0);
  EXPECT_EQ(ReadText(mDir / "layout.json"), cv9::MakeFxLayoutDump());
}

// A file that cannot be written is reported and ends the program with 1; the others are still
// written, in the order schema, curves, layout.
TEST_F(DumpTool, AFileThatCannotBeWrittenGivesExitCode1)
{
  // blocker is a regular file, so both paths below it fail. curves.json lies directly in the
  // sandbox and is written.
  const Result r = Run(P("blocker/schema.json"), P("curves.json"), P("blocker/layout.json"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadText(mDir / "curves.json"), cv9::MakeCurvesDump(DeclaredParam));
  const auto schemaMessage = r.stderrText.find("FAILED to write the schema dump");
  const auto layoutMessage = r.stderrText.find("FAILED to write the effect layout dump");
  ASSERT_NE(schemaMessage, std::string::npos) << r.stderrText;
  ASSERT_NE(layoutMessage, std::string::npos) << r.stderrText;
  EXPECT_LT(schemaMessage, layoutMessage);
  EXPECT_NE(r.stderrText.find("blocker/schema.json"), std::string::npos) << r.stderrText;
  EXPECT_NE(ReadText(mDir / "corvel9.log").find("FAILED to write the schema dump"), std::string::npos);
}

TEST_F(DumpTool, NoVariableSetWritesNothingAndSaysHow)
{
  const Result r = Run("", "", "");
  // Exit code 2 keeps "nothing requested" apart from code 1, a failed write.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.stderrText.find("CV9_DUMP_SCHEMA_PATH"), std::string::npos);
}

} // namespace
