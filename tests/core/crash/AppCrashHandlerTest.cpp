// Fatal-error handling, in child processes (death tests): one "FATAL" line and one dump per
// process for every way to die, the dump's content, and the line without a dump or a log.
#include "core/crash/AppCrashHandler.h"
#include "io/Logger.h"
#include "platform/SignalStack.h"
#include "tests/io/LogLine.h"
#include "tests/platform/SandboxFolder.h"
#include "tests/platform/ScopedEnv.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace cv9 {
namespace {
namespace fs = std::filesystem;
using cv9::testing::SandboxFolder;
using cv9::testing::ScopedEnv;

// The parent hands its temporary folder to the child that a death test starts, because the
// child runs the fixture again and must not make a sandbox of its own.
constexpr const char* kInheritedTemp = "CV9_CRASH_TEST_TEMP";

// What the program does at start: install, then log as the plug-in class does.
void StartProgram()
{
  AppCrashHandler::Install();
  Logger::Instance().Log("AppCrashHandler installed (v%s, dump: %s)", "1.0.23", AppCrashHandler::DumpPath());
}

// An exception that leaves a function that may not throw reaches std::terminate. The call
// goes through a pointer so that the compiler cannot see the throw.
void CallNoexcept(void (*f)()) noexcept { f(); }

// A page that faults on every access; the child logs its address so the parent knows it.
volatile int* FaultingPage()
{
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED)
    std::_Exit(3);
  Logger::Instance().Log("test: fault at %p", page);
  return static_cast<volatile int*>(page);
}

void Segfault() { *FaultingPage() = 1; }

} // namespace

// A virtual call made while the base part is being built reaches the pure slot. The classes
// have external linkage and the object is reached through a volatile pointer, so that the
// compiler neither sees the whole class family nor resolves the call at compile time.
struct PureBase {
  PureBase()
  {
    sBeingBuilt = this;
    sBeingBuilt->Pure();
  }
  virtual ~PureBase() = default;
  virtual void Pure() = 0;
  static PureBase* volatile sBeingBuilt;
};
PureBase* volatile PureBase::sBeingBuilt = nullptr;
struct PureDerived : PureBase {
  void Pure() override {}
};

namespace {

// Recursion that exhausts the stack; the volatile bound is never met but hides that from the
// compiler.
volatile int gNeverDepth = -1;
[[gnu::noinline]] int Recurse(int depth)
{
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth == gNeverDepth)
    return 0;
  return Recurse(depth + 1) + frame[0];
}

class AppCrashHandlerTest : public ::testing::Test {
protected:
  AppCrashHandlerTest()
  {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (const char* inherited = std::getenv(kInheritedTemp)) {
      mTemp = inherited;
      return;
    }
    mSandbox.emplace();
    mTemp = mSandbox->Path() / "tmp";
    fs::create_directories(mTemp);
    for (const char* name : {"TMP", "TMPDIR"})
      mEnv.Unset(name);
    mEnv.Set("TEMP", mTemp.string());
    mEnv.Set(kInheritedTemp, mTemp.string());
  }

  fs::path DumpPath() const { return mTemp / "corvel9-crash.dmp"; }

  // A file of the temporary folder ("" when missing). The child runs the parent's checks of
  // earlier cases too, so this must work there as well (it has no sandbox object).
  std::string ReadTemp(const char* name) const
  {
    std::ifstream in(mTemp / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Messages of the log lines (after the time stamp).
  std::vector<std::string> LogMessages() const { return cv9::testing::LogMessagesOf(ReadTemp("corvel9.log")); }

  std::vector<std::string> FatalLines() const
  {
    std::vector<std::string> fatal;
    for (const std::string& m : LogMessages())
      if (m.find("FATAL:") != std::string::npos)
        fatal.push_back(m);
    return fatal;
  }

  std::string FatalLine(const std::string& reason) const
  {
    return "FATAL: " + reason + " (dump: " + DumpPath().string() + ")";
  }

  // The address the child logged before its fault.
  std::string LoggedFaultAddress() const
  {
    static const std::string kPrefix = "test: fault at ";
    for (const std::string& m : LogMessages())
      if (m.rfind(kPrefix, 0) == 0)
        return m.substr(kPrefix.size());
    ADD_FAILURE() << "the child logged no fault address";
    return "";
  }

  std::optional<SandboxFolder> mSandbox;
  ScopedEnv mEnv;
  fs::path mTemp;
};

TEST_F(AppCrashHandlerTest, EveryKindOfFailureLogsOneLineAndWritesOneDump)
{
  struct Case {
    const char* name;
    void (*crash)();
    int signal;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"std::exception", [] { CallNoexcept([] { throw std::runtime_error("bad patch"); }); }, SIGABRT,
       "std::terminate — uncaught exception: bad patch"},
      {"what() cut to 255", [] { CallNoexcept([] { throw std::runtime_error(std::string(400, 'w')); }); }, SIGABRT,
       "std::terminate — uncaught exception: " + std::string(255, 'w')},
      {"non-std exception", [] { CallNoexcept([] { throw 42; }); }, SIGABRT,
       "std::terminate — uncaught non-std exception"},
      {"terminate without exception", [] { std::terminate(); }, SIGABRT, "std::terminate (no active exception)"},
      {"abort", [] { std::abort(); }, SIGABRT, "abort() called (SIGABRT)"},
      {"pure virtual call", [] { PureDerived object; }, SIGABRT, "pure virtual function call"},
      {"invalid parameter", [] { AppCrashHandler::OnInvalidParameter(); }, SIGABRT, "CRT invalid parameter detected"},
      // A signal sent by a process carries no fault address.
      {"raised SIGSEGV", [] { std::raise(SIGSEGV); }, SIGSEGV, "unhandled SIGSEGV code=0xFFFFFFFA addr=(nil)"},
      {"raised SIGBUS", [] { std::raise(SIGBUS); }, SIGBUS, "unhandled SIGBUS code=0xFFFFFFFA addr=(nil)"},
      {"raised SIGILL", [] { std::raise(SIGILL); }, SIGILL, "unhandled SIGILL code=0xFFFFFFFA addr=(nil)"},
      {"raised SIGFPE", [] { std::raise(SIGFPE); }, SIGFPE, "unhandled SIGFPE code=0xFFFFFFFA addr=(nil)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(mTemp / "corvel9.log");
    fs::remove(DumpPath());
    EXPECT_EXIT(
        {
          StartProgram();
          c.crash();
        },
        ::testing::KilledBySignal(c.signal), "");
    EXPECT_EQ(FatalLines(), std::vector<std::string>{FatalLine(c.reason)});
    const std::string dump = ReadTemp("corvel9-crash.dmp");
    EXPECT_NE(dump.find("reason: " + c.reason + "\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("backtrace:\n"), std::string::npos) << dump;
  }
}

TEST_F(AppCrashHandlerTest, SegmentationFaultNamesTheFaultAddressInLineAndDump)
{
  EXPECT_EXIT(
      {
        StartProgram();
        Segfault();
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  const std::string address = LoggedFaultAddress();
  ASSERT_NE(address, "");
  // SEGV_ACCERR: the page is mapped but not accessible.
  const std::string reason = "unhandled SIGSEGV code=0x00000002 addr=" + address;
  EXPECT_EQ(FatalLines(), std::vector<std::string>{FatalLine(reason)});

  const std::string dump = ReadTemp("corvel9-crash.dmp");
  const std::string head = "Corvel-9 crash dump\nreason: " + reason +
                           "\nsignal: SIGSEGV (11)\ncode: 0x00000002\naddress: " + address + "\nbacktrace:\n";
  ASSERT_EQ(dump.compare(0, head.size(), head), 0) << dump;
  EXPECT_GT(dump.size(), head.size()) << "no backtrace frames";
}

TEST_F(AppCrashHandlerTest, StackOverflowIsReportedFromTheAlternateStack)
{
  EXPECT_EXIT(
      {
        StartProgram();
        Recurse(0);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  const std::vector<std::string> fatal = FatalLines();
  ASSERT_EQ(fatal.size(), 1u);
  EXPECT_EQ(fatal[0].rfind("FATAL: unhandled SIGSEGV code=0x0000000", 0), 0u) << fatal[0];
  EXPECT_NE(ReadTemp("corvel9-crash.dmp").find("signal: SIGSEGV (11)\n"), std::string::npos);
}

// Every thread has its own alternate stack or none: a thread the program starts takes one, and
// the audio thread takes the one its host made beforehand. Their overflows are reported too.
void OverflowOnThread(void (*run)())
{
  StartProgram();
  std::thread thread(run);
  thread.join();
}

TEST_F(AppCrashHandlerTest, StackOverflowOnAThreadTheProgramStartsIsReported)
{
  EXPECT_EXIT(OverflowOnThread([] {
                platform::UseThreadSignalStack();
                Recurse(0);
              }),
              ::testing::KilledBySignal(SIGSEGV), "");
  const std::vector<std::string> fatal = FatalLines();
  ASSERT_EQ(fatal.size(), 1u);
  EXPECT_EQ(fatal[0].rfind("FATAL: unhandled SIGSEGV code=0x0000000", 0), 0u) << fatal[0];
}

TEST_F(AppCrashHandlerTest, StackOverflowOnTheAudioThreadIsReported)
{
  EXPECT_EXIT(OverflowOnThread([] {
                static platform::SignalStack madeByTheHost;
                madeByTheHost.Use();
                Recurse(0);
              }),
              ::testing::KilledBySignal(SIGSEGV), "");
  const std::vector<std::string> fatal = FatalLines();
  ASSERT_EQ(fatal.size(), 1u);
  EXPECT_EQ(fatal[0].rfind("FATAL: unhandled SIGSEGV code=0x0000000", 0), 0u) << fatal[0];
}

TEST_F(AppCrashHandlerTest, SecondFailureWritesNeitherLineNorDump)
{
  EXPECT_EXIT(
      {
        StartProgram();
        AppCrashHandler::WriteCrashDump("first failure");
        fs::remove(DumpPath());
        Segfault();
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EQ(FatalLines(), std::vector<std::string>{FatalLine("first failure")});
  EXPECT_FALSE(fs::exists(DumpPath()));
}

TEST_F(AppCrashHandlerTest, ReasonIsCutAt511Characters)
{
  EXPECT_EXIT(
      {
        StartProgram();
        AppCrashHandler::WriteCrashDump(std::string(600, 'm').c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(FatalLines(), std::vector<std::string>{FatalLine(std::string(511, 'm'))});
}

TEST_F(AppCrashHandlerTest, LineIsWrittenWhenNoDumpCanBe)
{
  // A link planted at the dump path is not followed: its target stays untouched.
  EXPECT_EXIT(
      {
        fs::create_symlink(mTemp / "elsewhere", DumpPath());
        StartProgram();
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_EQ(FatalLines(), std::vector<std::string>{FatalLine("abort() called (SIGABRT)")});
  EXPECT_TRUE(fs::is_symlink(DumpPath()));
  EXPECT_FALSE(fs::exists(mTemp / "elsewhere"));
}

TEST_F(AppCrashHandlerTest, LineGoesToStderrWhenTheLogCannotBeOpened)
{
  const fs::path missing = mTemp / "missing";
  EXPECT_EXIT(
      {
        setenv("TEMP", missing.c_str(), 1);
        StartProgram();
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT),
      "FATAL: abort\\(\\) called \\(SIGABRT\\) \\(dump: .*/missing/corvel9-crash\\.dmp\\)");
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(AppCrashHandlerTest, InstallsOnceAndFixesTheDumpPath)
{
  // Checked in a child: installing in the test program would change how it dies.
  EXPECT_EXIT(
      {
        const bool first = AppCrashHandler::Install();
        setenv("TEMP", (mTemp / "later").c_str(), 1);
        const bool second = AppCrashHandler::Install();
        const bool samePath = DumpPath().string() == AppCrashHandler::DumpPath();
        std::fprintf(stderr, "first=%d second=%d path=%s\n", first, second, AppCrashHandler::DumpPath());
        std::_Exit(first && !second && samePath ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace cv9
