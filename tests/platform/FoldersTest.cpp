// Folder lookup from the environment: fallbacks with unset and empty variables, and the
// user-dirs.dirs entry for the documents folder. Every case runs in a sandbox environment.
#include "platform/Environment.h"
#include "platform/Folders.h"
#include "tests/platform/SandboxFolder.h"
#include "tests/platform/ScopedEnv.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cv9::platform {
namespace {
namespace fs = std::filesystem;
using cv9::testing::SandboxFolder;
using cv9::testing::ScopedEnv;

using Var = std::pair<std::string, std::optional<std::string>>;

// Replaces "$S" in a case's text by the sandbox path, and "<cwd>" by the current folder.
std::string Expand(const std::string& text, const SandboxFolder& sandbox)
{
  // "<cwd>" is recognised only at the start; the rest is appended, so "<cwd>/Corvel-9-FX" becomes
  // the current folder plus "/Corvel-9-FX".
  if (text.rfind("<cwd>", 0) == 0)
    return fs::current_path().string() + text.substr(5);
  std::string out = text;
  // Every "$S" is replaced, not just the first.
  for (std::size_t at; (at = out.find("$S")) != std::string::npos;)
    out.replace(at, 2, sandbox.Path().string());
  return out;
}

class FoldersTest : public ::testing::Test {
protected:
  FoldersTest()
  {
    // Removing every folder variable keeps the host environment out of the results.
    for (const char* name : {"TEMP", "TMP", "TMPDIR", "HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR"})
      mEnv.Unset(name);
  }

  void Apply(const std::vector<Var>& vars)
  {
    // A nullopt value removes the variable, and only present values get expanded.
    for (const auto& [name, value] : vars)
      mEnv.Apply(name, value ? std::optional<std::string>(Expand(*value, mSandbox)) : std::nullopt);
  }

  SandboxFolder mSandbox;
  ScopedEnv mEnv;
};

TEST_F(FoldersTest, EnvironmentReaderTreatsEmptyAsUnset)
{
  Apply({{"CV9_TEST_VALUE", "x"}});
  EXPECT_EQ(GetEnv("CV9_TEST_VALUE"), "x");
  Apply({{"CV9_TEST_VALUE", ""}});
  // An empty value reads the same as an unset one, so GetEnv cannot tell them apart.
  EXPECT_EQ(GetEnv("CV9_TEST_VALUE"), "");
  Apply({{"CV9_TEST_VALUE", std::nullopt}});
  EXPECT_EQ(GetEnv("CV9_TEST_VALUE"), "");
}

TEST_F(FoldersTest, FallbacksWithUnsetAndEmptyVariables)
{
  struct Case {
    const char* what;
    std::vector<Var> vars; // applied after every folder variable has been removed
    std::function<fs::path()> lookup;
    std::string expected;
  };
  const auto temp = [] { return TempFolder(); };
  const auto settings = [] { return GetSettingsFolder(); };
  const auto device = [] { return GetDeviceSettingsFolder("Corvel-9-FX"); };
  const auto documents = [] { return DocumentsFolder(); };
  // The order of precedence is TEMP, then TMP, then TMPDIR, then /tmp, with empty values skipped.
  // Settings fall back to the bare current folder, but device settings still append their name
  // there.
  const std::vector<Case> cases = {
      {"temp: nothing set", {}, temp, "/tmp"},
      {"temp: TEMP first", {{"TEMP", "$S/a"}, {"TMP", "$S/b"}, {"TMPDIR", "$S/c"}}, temp, "$S/a"},
      {"temp: empty TEMP takes TMP", {{"TEMP", ""}, {"TMP", "$S/b"}, {"TMPDIR", "$S/c"}}, temp, "$S/b"},
      {"temp: empty TMP takes TMPDIR", {{"TMP", ""}, {"TMPDIR", "$S/c"}}, temp, "$S/c"},
      {"temp: all empty", {{"TEMP", ""}, {"TMP", ""}, {"TMPDIR", ""}}, temp, "/tmp"},
      {"temp file: trailing slash gives one separator",
       {{"TEMP", "$S/t/"}},
       [] { return TempFilePath("corvel9.log"); },
       "$S/t/corvel9.log"},

      {"settings: XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", "$S/cfg"}, {"HOME", "$S/home"}}, settings, "$S/cfg/Corvel-9"},
      {"settings: empty XDG_CONFIG_HOME",
       {{"XDG_CONFIG_HOME", ""}, {"HOME", "$S/home"}},
       settings,
       "$S/home/.config/Corvel-9"},
      {"settings: no home at all", {}, settings, "<cwd>"},
      {"settings: empty HOME", {{"HOME", ""}, {"XDG_CONFIG_HOME", ""}}, settings, "<cwd>"},

      {"device: XDG_STATE_HOME", {{"XDG_STATE_HOME", "$S/state"}, {"HOME", "$S/home"}}, device, "$S/state/Corvel-9-FX"},
      {"device: empty XDG_STATE_HOME",
       {{"XDG_STATE_HOME", ""}, {"HOME", "$S/home"}},
       device,
       "$S/home/.local/state/Corvel-9-FX"},
      {"device: no home at all", {}, device, "<cwd>/Corvel-9-FX"},

      {"documents: XDG_DOCUMENTS_DIR wins over user-dirs.dirs",
       {{"XDG_DOCUMENTS_DIR", "$S/docs"}, {"HOME", "$S/home"}, {"XDG_CONFIG_HOME", "$S/cfg"}},
       documents,
       "$S/docs"},
      {"documents: empty XDG_DOCUMENTS_DIR reads user-dirs.dirs",
       {{"XDG_DOCUMENTS_DIR", ""}, {"HOME", "$S/home"}, {"XDG_CONFIG_HOME", "$S/cfg"}},
       documents,
       "$S/home/Dokumente"},
      {"documents: user-dirs.dirs under HOME/.config", {{"HOME", "$S/home"}}, documents, "$S/home/Briefe"},
      {"documents: no user-dirs.dirs",
       {{"HOME", "$S/home"}, {"XDG_CONFIG_HOME", "$S/none"}},
       documents,
       "$S/home/Documents"},
      {"documents: $HOME entry without a HOME", {{"XDG_CONFIG_HOME", "$S/cfg"}}, documents, "<cwd>"},
      {"documents: nothing at all", {}, documents, "<cwd>"},
      {"library: documents + Corvel-9",
       {{"XDG_DOCUMENTS_DIR", "$S/docs"}},
       [] { return LibraryFolder(); },
       "$S/docs/Corvel-9"},
  };
  // Two user-dirs files with different targets show which one was read: "Dokumente" comes from
  // XDG_CONFIG_HOME and "Briefe" from HOME/.config.
  mSandbox.WriteText("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  mSandbox.WriteText("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Briefe\"\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case's variables go into their own ScopedEnv, on top of the fixture that removed all
    // folder variables.
    ScopedEnv caseEnv;
    for (const auto& [name, value] : c.vars)
      caseEnv.Apply(name, value ? std::optional<std::string>(Expand(*value, mSandbox)) : std::nullopt);
    // The expected text is expanded too, so "$S" and "<cwd>" compare as real paths.
    EXPECT_EQ(c.lookup().string(), Expand(c.expected, mSandbox));
  }
}

TEST_F(FoldersTest, DocumentsEntryOfUserDirs)
{
  struct Case {
    const char* file;
    std::string expected;
  };
  // The last matching line wins and a trailing slash is dropped. "$HOME" must be followed by a
  // slash or the closing quote, and escaped quotes are unescaped.
  const std::vector<Case> cases = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "$S/home/Dokumente"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
       "$S/home/Docs"},
      {"  XDG_DOCUMENTS_DIR = \"/srv/shared docs\"\n", "/srv/shared docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "$S/home"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "$S/home/My \"Docs\""},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"$HOME/New\"\n", "$S/home/New"},
      // Ignored lines leave the default.
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", "$S/home/Documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", "$S/home/Documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n", "$S/home/Documents"},
      {"#XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\n", "$S/home/Documents"},
      {"XDG_DOCUMENTS_DIR_OLD=\"$HOME/Other\"\n", "$S/home/Documents"},
      {"XDG_DOCUMENTS_DIR=$HOME/Unquoted\n", "$S/home/Documents"},
      {"", "$S/home/Documents"},
  };
  // HOME and XDG_CONFIG_HOME stay fixed, so only the file's text varies between cases.
  Apply({{"HOME", "$S/home"}, {"XDG_CONFIG_HOME", "$S/cfg"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case overwrites the same file, so DocumentsFolder has to read it again on every call
    // for the later cases to pass.
    mSandbox.WriteText("cfg/user-dirs.dirs", c.file);
    EXPECT_EQ(DocumentsFolder().string(), Expand(c.expected, mSandbox));
  }
}

} // namespace
} // namespace cv9::platform
