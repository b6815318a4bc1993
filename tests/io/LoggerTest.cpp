// The log file: where it goes, the line format and cut, the local-time stamp, and the rotation to
// "corvel9-prev.log" once per run that never loses the previous run's log.
#include "io/Logger.h"
#include "tests/io/LogLine.h"
#include "tests/platform/SandboxFolder.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/support/GermanLocale.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace cv9 {
namespace {
namespace fs = std::filesystem;
using cv9::testing::LogMessagesOf;
using cv9::testing::SandboxFolder;
using cv9::testing::ScopedEnv;

class LoggerTest : public ::testing::Test {
protected:
  LoggerTest()
  {
    test::ResetLogger();
    for (const char* name : {"TEMP", "TMP", "TMPDIR"})
      mEnv.Unset(name);
    fs::create_directories(mSandbox / "tmp");
    mEnv.Set("TEMP", (mSandbox / "tmp").string());
  }
  ~LoggerTest() override { test::ResetLogger(); }

  std::string Log() const { return mSandbox.ReadText("tmp/corvel9.log"); }
  std::string Prev() const { return mSandbox.ReadText("tmp/corvel9-prev.log"); }
  std::string Header() const
  {
    return "===== Corvel-9 logger opened (" + (mSandbox / "tmp/corvel9.log").string() + ") =====";
  }

  SandboxFolder mSandbox;
  ScopedEnv mEnv;
};

TEST_F(LoggerTest, LinesHaveTheTimeStampAndAreCutAt1023Characters)
{
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"OnReset: sampleRate=48000.0", "OnReset: sampleRate=48000.0"},
      {"", ""},
      {std::string(1023, 'b'), std::string(1023, 'b')},
      {std::string(1024, 'c'), std::string(1023, 'c')},
      {std::string(2000, 'a'), std::string(1023, 'a')},
  };
  std::vector<std::string> expected = {Header()};
  for (const Case& c : cases) {
    Logger::Instance().Log("%s", c.text.c_str());
    expected.push_back(c.expected);
  }
  const std::string text = Log();
  EXPECT_EQ(LogMessagesOf(text), expected);
  EXPECT_EQ(text.find('\r'), std::string::npos) << "lines end in LF only";
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(LoggerTest, NumbersAreFormattedInTheCLocale)
{
  {
    testing::GermanLocale german;
    CV9_REQUIRE_GERMAN_LOCALE(german);
    Logger::Instance().Log("OnReset: sampleRate=%.1f gain=%f", 44100.0, 0.5);
  }
  EXPECT_EQ(LogMessagesOf(Log()).back(), "OnReset: sampleRate=44100.0 gain=0.500000");
}

TEST_F(LoggerTest, FollowsTheTemporaryFolderOfTheEnvironment)
{
  struct Case {
    const char* temp; // nullptr: unset
    const char* tmp;
    const char* tmpdir;
    const char* folder; // below the sandbox
  };
  const std::vector<Case> cases = {
      {"a", "b", "c", "a"},
      {"", "b", "c", "b"},
      {nullptr, nullptr, "c", "c"},
      {"", "", "c/", "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    test::ResetLogger();
    fs::remove_all(mSandbox / c.folder);
    fs::create_directories(mSandbox / c.folder);
    ScopedEnv env;
    const auto value = [&](const char* v) {
      return v ? std::optional<std::string>(*v ? (mSandbox / v).string() : "") : std::nullopt;
    };
    env.Apply("TEMP", value(c.temp));
    env.Apply("TMP", value(c.tmp));
    env.Apply("TMPDIR", value(c.tmpdir));
    Logger::Instance().Log("here");
    const fs::path path = mSandbox / c.folder / "corvel9.log";
    EXPECT_EQ(LogMessagesOf(mSandbox.ReadText(path)),
              (std::vector<std::string>{"===== Corvel-9 logger opened (" + path.string() + ") =====", "here"}));
  }
}

TEST_F(LoggerTest, RotatesOnceOnTheFirstMessageOfARun)
{
  mSandbox.WriteText("tmp/corvel9-prev.log", "older run\n");
  mSandbox.WriteText("tmp/corvel9.log", "previous run\n");

  Logger::Instance(); // a run that has not logged yet leaves both files untouched
  EXPECT_EQ(Log(), "previous run\n");
  EXPECT_EQ(Prev(), "older run\n");

  Logger::Instance().Log("one");
  EXPECT_EQ(Prev(), "previous run\n");
  Logger::Instance().Log("two");
  EXPECT_EQ(Prev(), "previous run\n") << "a second message must not rotate again";
  EXPECT_EQ(LogMessagesOf(Log()), (std::vector<std::string>{Header(), "one", "two"}));

  test::ResetLogger(); // the next run
  Logger::Instance().Log("three");
  EXPECT_EQ(LogMessagesOf(Prev()), (std::vector<std::string>{Header(), "one", "two"}));
  EXPECT_EQ(LogMessagesOf(Log()), (std::vector<std::string>{Header(), "three"}));
}

// Each plug-in bundle has its own logger; a host that loads both editions, or two hosts, write
// one log. Separate logger objects stand in for the libraries' copies.
TEST_F(LoggerTest, LoggersOfSeveralLibrariesShareTheLogAndRotateOnlyWhenAlone)
{
  mSandbox.WriteText("tmp/corvel9-prev.log", "older run\n");
  mSandbox.WriteText("tmp/corvel9.log", "previous run\n");
  auto instrument = std::make_unique<Logger>();
  auto effect = std::make_unique<Logger>();
  instrument->Log("instrument 1");
  effect->Log("effect 1"); // the instrument's logger has the file open: no rotation
  instrument->Log("instrument 2");
  effect->Log("effect 2");
  EXPECT_EQ(Prev(), "previous run\n");
  EXPECT_EQ(LogMessagesOf(Log()),
            (std::vector<std::string>{Header(), "instrument 1", Header(), "effect 1", "instrument 2", "effect 2"}));

  // The effect is unloaded and loaded again while the instrument still logs.
  effect = std::make_unique<Logger>();
  effect->Log("effect 3");
  instrument->Log("instrument 3");
  EXPECT_EQ(Prev(), "previous run\n");
  const std::vector<std::string> run = {Header(),   "instrument 1", Header(),   "effect 1",    "instrument 2",
                                        "effect 2", Header(),       "effect 3", "instrument 3"};
  EXPECT_EQ(LogMessagesOf(Log()), run);

  // The host's next start: the first logger to open rotates once, the second joins.
  instrument.reset();
  effect.reset();
  Logger nextInstrument;
  Logger nextEffect;
  nextInstrument.Log("next 1");
  nextEffect.Log("next 2");
  EXPECT_EQ(LogMessagesOf(Prev()), run);
  EXPECT_EQ(LogMessagesOf(Log()), (std::vector<std::string>{Header(), "next 1", Header(), "next 2"}));
}

// Lets no file be opened while it lives (every descriptor number from the lowest free one on is
// refused), so that the log cannot be created although its folder can be changed.
class NoFreeDescriptors {
public:
  NoFreeDescriptors()
  {
    getrlimit(RLIMIT_NOFILE, &mSaved);
    const int probe = ::open("/dev/null", O_RDONLY);
    ::close(probe);
    rlimit limit = mSaved;
    limit.rlim_cur = static_cast<rlim_t>(probe);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &mSaved); }

private:
  rlimit mSaved{};
};

TEST_F(LoggerTest, AFailedOpenKeepsThePreviousRunsLogAndTheNextOpenRotates)
{
  // The folder is missing: the message is dropped and nothing is created.
  mEnv.Set("TEMP", (mSandbox / "later").string());
  Logger::Instance().Log("dropped");
  EXPECT_FALSE(fs::exists(mSandbox / "later"));
  mSandbox.WriteText("later/corvel9.log", "previous run\n");
  Logger::Instance().Log("first");
  EXPECT_EQ(mSandbox.ReadText("later/corvel9-prev.log"), "previous run\n");
  const std::vector<std::string> messages = LogMessagesOf(mSandbox.ReadText("later/corvel9.log"));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "first");

  // The folder is there but the new file cannot be opened.
  test::ResetLogger();
  mEnv.Set("TEMP", (mSandbox / "tmp").string());
  mSandbox.WriteText("tmp/corvel9.log", "previous run\n");
  {
    NoFreeDescriptors noFiles;
    Logger::Instance().Log("dropped");
    Logger::Instance().Log("dropped again");
  }
  EXPECT_EQ(Log(), "previous run\n");
  Logger::Instance().Log("first");
  EXPECT_EQ(Prev(), "previous run\n");
  EXPECT_EQ(LogMessagesOf(Log()), (std::vector<std::string>{Header(), "first"}));
}

TEST(LogTimestamp, IsTheLocalTimeWithMilliseconds)
{
  struct Case {
    const char* tz;
    int offsetSeconds; // local time minus UTC
  };
  const std::vector<Case> cases = {{"UTC0", 0}, {"XXX-9", 9 * 3600}, {"XXX+5:30", -(5 * 3600 + 1800)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedEnv env;
    env.Set("TZ", c.tz);
    tzset();
    const auto before = std::chrono::system_clock::now();
    char buf[64];
    FormatLogTimestamp(buf, sizeof buf);
    int h = -1, m = -1, s = -1, ms = -1;
    ASSERT_EQ(std::sscanf(buf, "%2d:%2d:%2d.%3d", &h, &m, &s, &ms), 4) << buf;
    EXPECT_EQ(std::strlen(buf), 12u) << buf;
    const long long stampMs = ((h * 60LL + m) * 60 + s) * 1000 + ms;
    const long long dayMs = 86400000;
    const long long utcMs = std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count();
    const long long expectedMs = (((utcMs + c.offsetSeconds * 1000LL) % dayMs) + dayMs) % dayMs;
    long long diff = (stampMs - expectedMs + dayMs) % dayMs; // forward distance across midnight
    EXPECT_LT(diff, 2000) << buf;                            // the stamp is taken right after 'before'
  }
  tzset();
}

} // namespace
} // namespace cv9
