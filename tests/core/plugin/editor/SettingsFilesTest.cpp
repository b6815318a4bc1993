// "preferences.json" and "window-state.json" of the standalone instrument, on the manual clock in a
// sandbox: loading, seeding, saving with the exact bytes, the delayed window-state write, retries,
// the write at close and the resize watch.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/core/plugin/PluginTestSupport.h"
#include "tests/platform/ScopedEnv.h"

namespace cv9::test {
namespace {

using iplug::test::TestSandbox;

// Missing parent folders are created first; binary mode keeps the bytes unchanged by newline
// translation.
void WriteAll(const std::filesystem::path& path, const std::string& text)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The seed runs before the plug-in is built, so the file is already in the sandbox's config folder
// when settings are loaded at construction.
PluginHost<Corvel9>::Seed SettingsFile(const char* name, std::string text)
{
  return [name, text](const TestSandbox& s) { WriteAll(s.ConfigHome() / "Corvel-9" / name, text); };
}

// Only the text's bytes are sent, with no terminating NUL, and the result is what OnMessage
// returns.
bool SendText(Corvel9& p, int tag, const std::string& text)
{
  return p.OnMessage(tag, -1, static_cast<int>(text.size()), text.data());
}

TEST(PreferencesFile, MissingSeedsTheLanguageWithoutWriting)
{
  // With LC_ALL and LC_MESSAGES unset, LANG is the only locale variable left, so "ja_JP.UTF-8"
  // seeds lang "ja".
  cv9::testing::ScopedEnv env;
  env.Unset("LC_ALL");
  env.Unset("LC_MESSAGES");
  env.Set("LANG", "ja_JP.UTF-8");
  PluginHost<Corvel9> host;
  EXPECT_EQ(host.P().UiPrefsJson(), R"({"lang":"ja"})");
  EXPECT_FALSE(std::filesystem::exists(host.SettingsFolder() / "preferences.json"));
  EXPECT_TRUE(host.LoggedPrefix("UIPrefs: "));
  EXPECT_TRUE(host.Logged("UIPrefs: " + (host.SettingsFolder() / "preferences.json").string() +
                          " not found, seeding lang=ja from OS locale"));
  host.OpenEditor();
  // The seeded preferences are the first UIPrefs message the page gets when the editor opens.
  EXPECT_EQ(host.Page().Messages(kMsgTagUIPrefs).at(0).PayloadText(), R"({"lang":"ja"})");
}

TEST(PreferencesFile, WhatIsLoaded)
{
  struct Case {
    const char* what;
    std::string file;
    std::string prefs;
    const char* logPrefix;
  };
  // The logged 33 bytes is the length of the compact form {"knobMode":"pickup","lang":"en"}, not
  // of the 38-byte file; an array, broken text and 100 levels of nesting all leave the preferences
  // empty.
  const Case cases[] = {
      {"an object", "{\"knobMode\": \"pickup\",\n \"lang\": \"en\"}\n", R"({"knobMode":"pickup","lang":"en"})",
       "UIPrefs: loaded 33 bytes from "},
      {"an array", "[1, 2]", "", "UIPrefs: "},
      {"not JSON", "{\"lang\":", "", "UIPrefs: load failed (Failed to parse JSON"},
      {"nested too deep", std::string(100, '[') + std::string(100, ']'), "", "UIPrefs: load failed ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginHost<Corvel9> host(48000.0, 512, SettingsFile("preferences.json", c.file));
    EXPECT_EQ(host.P().UiPrefsJson(), c.prefs);
    EXPECT_TRUE(host.LoggedPrefix(c.logPrefix));
  }
  PluginHost<Corvel9> array(48000.0, 512, SettingsFile("preferences.json", "[]"));
  EXPECT_TRUE(array.Logged("UIPrefs: " + (array.SettingsFolder() / "preferences.json").string() +
                           " is not a JSON object, ignoring"));
  PluginHost<Corvel9> pickup(48000.0, 512, SettingsFile("preferences.json", R"({"knobMode":"pickup"})"));
  // "pickup" selects kKnobPickup, while "Jump" with a capital is not matched and leaves
  // kKnobScaling.
  EXPECT_EQ(pickup.P().CcMap().knobMode.load(), kKnobPickup);
  PluginHost<Corvel9> capital(48000.0, 512, SettingsFile("preferences.json", R"({"knobMode":"Jump"})"));
  EXPECT_EQ(capital.P().CcMap().knobMode.load(), kKnobScaling);
}

TEST(PreferencesFile, SavedWithTheExactBytes)
{
  PluginHost<Corvel9> host;
  // The file gets two-space indentation, sorted keys, a final newline and the non-ASCII text as
  // UTF-8; the logged 55 bytes is the compact form returned by UiPrefsJson, with "日本 🎹" taking 11
  // bytes.
  ASSERT_TRUE(SendText(host.P(), kMsgTagUIPrefs, R"({"lang":"ja","b":[1,2.5],"a":{"z":1,"y":"日本 🎹"}})"));
  const std::filesystem::path path = host.SettingsFolder() / "preferences.json";
  EXPECT_EQ(ReadFileText(path),
            "{\n  \"a\": {\n    \"y\": \"日本 🎹\",\n    \"z\": 1\n  },\n  \"b\": [\n    1,\n    2.5\n  "
            "],\n  \"lang\": \"ja\"\n}\n");
  EXPECT_EQ(host.P().UiPrefsJson(), R"({"a":{"y":"日本 🎹","z":1},"b":[1,2.5],"lang":"ja"})");
  EXPECT_TRUE(host.LoggedPrefix("UIPrefs: saved 55 bytes to "));
  // A single entry in the folder shows that no temporary file is left after the save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host.SettingsFolder()), {}), 1)
      << "no temporary file left beside it";

  // Anything but an object changes nothing, in memory or on disk.
  for (const char* bad : {"[1]", "{", "\"x\"", "{\"a\":1}x"}) {
    ASSERT_TRUE(SendText(host.P(), kMsgTagUIPrefs, bad));
    EXPECT_TRUE(host.Logged("UIPrefs: ignoring malformed payload (" + std::to_string(std::strlen(bad)) + " bytes)"));
  }
  EXPECT_EQ(host.P().UiPrefsJson(), R"({"a":{"y":"日本 🎹","z":1},"b":[1,2.5],"lang":"ja"})");
  EXPECT_EQ(ReadFileText(path).size(), 97u);
}

TEST(PreferencesFile, AFailedWriteStillReplacesWhatThePageGetsBack)
{
  PluginHost<Corvel9> host;
  // A non-empty folder named preferences.json makes the write fail.
  std::filesystem::create_directories(host.SettingsFolder() / "preferences.json" / "x");
  ASSERT_TRUE(SendText(host.P(), kMsgTagUIPrefs, R"({"lang":"en"})"));
  EXPECT_TRUE(host.LoggedPrefix("UIPrefs: save failed ("));
  EXPECT_EQ(host.P().UiPrefsJson(), R"({"lang":"en"})");
  EXPECT_TRUE(std::filesystem::is_directory(host.SettingsFolder() / "preferences.json"));
}

TEST(WindowStateFile, WhatIsLoaded)
{
  struct Case {
    const char* what;
    std::optional<std::string> file;
    int editorW, editorH, savedW, savedH;
    const char* log;
  };
  // A fractional width or a missing key counts as invalid and leaves the saved size 0 x 0, while a
  // missing file keeps the default 1180 x 760 as saved. 800 x 600 is raised to the minimum 910 x
  // 650, and a height of 5000000000 is clamped to 100000.
  const Case cases[] = {
      {"missing", std::nullopt, 1180, 760, 1180, 760, "WindowState: "},
      {"fractional width", R"({"editorWidth": 800.0, "editorHeight": 600})", 1180, 760, 0, 0,
       "WindowState: missing/invalid size keys, using default"},
      {"small", R"({"editorWidth": 800, "editorHeight": 600})", 910, 650, 910, 650,
       "WindowState: seeded new-instance editor size 910x650"},
      {"large", R"({"editorHeight": 5000000000, "editorWidth": 2000})", 2000, 100000, 2000, 100000,
       "WindowState: seeded new-instance editor size 2000x100000"},
      {"a key missing", R"({"editorWidth": 1300})", 1180, 760, 0, 0,
       "WindowState: missing/invalid size keys, using default"},
      {"not an object", "[1300, 900]", 1180, 760, 0, 0, "WindowState: load failed/invalid ()"},
      {"not JSON", "{", 1180, 760, 0, 0, "WindowState: load failed/invalid (Failed to parse JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PluginHost<Corvel9>::Seed seed;
    if (c.file)
      seed = SettingsFile("window-state.json", *c.file);
    PluginHost<Corvel9> host(48000.0, 512, seed);
    EXPECT_EQ(host.P().GetEditorWidth(), c.editorW);
    EXPECT_EQ(host.P().GetEditorHeight(), c.editorH);
    EXPECT_EQ(host.P().SavedEditorWidth(), c.savedW);
    EXPECT_EQ(host.P().SavedEditorHeight(), c.savedH);
    EXPECT_TRUE(host.LoggedPrefix(c.log));
  }
}

class WindowStateTest : public ::testing::Test {
protected:
  // Each test starts with the editor open and one tick polled, so the window's initial size is
  // already taken.
  WindowStateTest()
  {
    host.OpenEditor();
    host.Tick();
  }
  std::filesystem::path Path() const { return host.SettingsFolder() / "window-state.json"; }
  bool Written() const { return std::filesystem::is_regular_file(Path()); }

  PluginHost<Corvel9> host;
};

// One tick is 20 ms. Each resize restarts the 400 ms delay: 19 ticks after the last are 380 ms and
// write nothing, and the 20th writes 1400 x 900. Deleting the file afterwards shows it is written
// once and not again.
TEST_F(WindowStateTest, ThreeResizesWriteOnce400MsAfterTheLast)
{
  host.ResizeParent(1200, 800);
  host.Tick(5);
  host.ResizeParent(1300, 850);
  host.Tick(5);
  host.ResizeParent(1400, 900);
  host.Tick(19);
  EXPECT_FALSE(Written()) << "380 ms after the last";
  host.Tick();
  EXPECT_EQ(ReadFileText(Path()), "{\n  \"editorHeight\": 900,\n  \"editorWidth\": 1400\n}\n");
  EXPECT_TRUE(host.LoggedPrefix("WindowState: saved editor size 1400x900 to "));
  std::filesystem::remove(Path());
  host.Tick(100);
  EXPECT_FALSE(Written()) << "written once";
}

// Returning to the saved 1180 x 760 before the delay runs out clears the dirty flag, so nothing is
// written.
TEST_F(WindowStateTest, BackToTheSavedSizeWritesNothing)
{
  host.ResizeParent(1300, 900);
  host.Tick(5);
  host.ResizeParent(1180, 760);
  host.Tick(100);
  EXPECT_FALSE(Written());
  EXPECT_FALSE(host.P().WindowStateDirty());
}

// A folder in the way makes the write at 400 ms fail; after removing it, 49 ticks (980 ms) pass
// without a retry and the 50th tick writes the file.
TEST_F(WindowStateTest, AFailedWriteIsRetriedNoSoonerThanASecondLater)
{
  std::filesystem::create_directories(Path() / "in-the-way");
  host.ResizeParent(1300, 900);
  host.Tick(20);
  EXPECT_TRUE(host.LoggedPrefix("WindowState: save failed ("));
  std::filesystem::remove_all(Path());
  host.Tick(49);
  EXPECT_FALSE(Written()) << "980 ms after the failure";
  host.Tick();
  EXPECT_TRUE(Written());
}

// The close comes only 20 ms after the resize, yet the pending size is written at once.
TEST_F(WindowStateTest, ClosingWritesAPendingSizeAtOnce)
{
  host.ResizeParent(1300, 900);
  host.Tick();
  host.CloseEditor();
  EXPECT_EQ(ReadFileText(Path()), "{\n  \"editorHeight\": 900,\n  \"editorWidth\": 1300\n}\n");
}

// A window resized without telling the plug-in (a late host or window-manager resize) is caught
// for one second after each request of the page.
TEST_F(WindowStateTest, TheResizeWatchCatchesALateResizeForASecond)
{
  // The request starts the watch. After one tick plus 30 more, the file already holds 1300 x 900.
  const std::int32_t request[2] = {1300, 900};
  ASSERT_TRUE(host.P().OnMessage(kMsgTagResizeEditor, -1, 8, request));
  host.Tick(); // the window follows and reports
  host.Tick(30);
  ASSERT_EQ(ReadFileText(Path()), "{\n  \"editorHeight\": 900,\n  \"editorWidth\": 1300\n}\n");
  // The width is changed without any notification, still inside the second after the request, so
  // the watch notices it.
  host.Parent().width = 1250; // silently, 620 ms after the request
  host.Tick(25);
  EXPECT_EQ(ReadFileText(Path()), "{\n  \"editorHeight\": 900,\n  \"editorWidth\": 1250\n}\n");
  // By now the watch has stopped, so the later silent change to 1200 is never saved.
  EXPECT_FALSE(host.P().ResizeWatchRunning());
  host.Parent().width = 1200;
  host.Tick(30);
  EXPECT_EQ(ReadFileText(Path()), "{\n  \"editorHeight\": 900,\n  \"editorWidth\": 1250\n}\n");
}

} // namespace
} // namespace cv9::test
