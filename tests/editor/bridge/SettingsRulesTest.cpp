// The settings files' pure rules: the page language from the locale and the window-state sizes.
#include <gtest/gtest.h>

#include "editor/bridge/SettingsFiles.h"
#include "tests/platform/ScopedEnv.h"

namespace cv9 {
namespace {

TEST(SettingsRules, DefaultUiLanguage)
{
  struct Case {
    std::optional<std::string> lcAll, lcMessages, lang;
    const char* expected;
  };
  // The first non-empty variable among LC_ALL, LC_MESSAGES and LANG decides the language. Only its
  // leading "ja", in any letter case, selects Japanese. "jp_JP", "j", "C" and no variable at all
  // give English.
  const Case cases[] = {
      {std::nullopt, std::nullopt, "ja_JP.UTF-8", "ja"},
      {std::nullopt, std::nullopt, "JA", "ja"},
      {std::nullopt, std::nullopt, "jA_jp", "ja"},
      {std::nullopt, std::nullopt, "jp_JP.UTF-8", "en"},
      {std::nullopt, std::nullopt, "j", "en"},
      {std::nullopt, std::nullopt, std::nullopt, "en"},
      {"", "", "ja_JP", "ja"},                 // empty counts as unset
      {"en_US.UTF-8", "ja_JP", "ja_JP", "en"}, // LC_ALL first
      {std::nullopt, "ja_JP", "en_US", "ja"},  // then LC_MESSAGES
      {"C", std::nullopt, "ja_JP", "en"},
  };
  for (const Case& c : cases) {
    // Each case sets all three variables inside its own ScopedEnv. Passing nullopt to Apply covers
    // the unset case.
    cv9::testing::ScopedEnv env;
    env.Apply("LC_ALL", c.lcAll);
    env.Apply("LC_MESSAGES", c.lcMessages);
    env.Apply("LANG", c.lang);
    EXPECT_EQ(DefaultUiLanguage(), c.expected)
        << c.lcAll.value_or("-") << " " << c.lcMessages.value_or("-") << " " << c.lang.value_or("-");
  }
}

TEST(SettingsRules, WindowStateSizes)
{
  struct Case {
    const char* text;
    std::optional<EditorSize> size;
  };
  // Integer sizes are clamped to a width of 910 to 100000 and a height of 650 to 100000, even far
  // outside any int range. For example, -800 becomes 910, and 99999999999 becomes 100000. A
  // floating-point value, a string, a missing key or a non-object gives no size at all.
  const Case cases[] = {
      {R"({"editorWidth": 1300, "editorHeight": 900})", EditorSize{1300, 900}},
      {R"({"editorWidth": 800, "editorHeight": 600})", EditorSize{910, 650}},
      {R"({"editorWidth": -800, "editorHeight": 99999999999})", EditorSize{910, 100000}},
      {R"({"editorWidth": 18446744073709551615, "editorHeight": 700})", EditorSize{100000, 700}},
      {R"({"editorWidth": 800.0, "editorHeight": 600})", std::nullopt},
      {R"({"editorWidth": "1300", "editorHeight": 900})", std::nullopt},
      {R"({"editorHeight": 900})", std::nullopt},
      {R"([1300, 900])", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadWindowStateSize(nlohmann::json::parse(c.text)), c.size) << c.text;
  // nlohmann::json orders object keys by name, so editorHeight comes before editorWidth in the
  // dump.
  EXPECT_EQ(WindowStateDocument({1300, 900}).dump(), R"({"editorHeight":900,"editorWidth":1300})");
}

} // namespace
} // namespace cv9
