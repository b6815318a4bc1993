// The bulk-dump exchange between the plug-in on its hardware ports (RtMidi over the private JACK
// server of the run) and `cv9-mks simulate` in a process of its own: a requested dump, a dump file
// sent, and a unit that stalls. The plug-in's time-outs run on the manual clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "midi/mks/SysExScan.h"
#include "midi/ports/MidiPortIo.h"
#include "tests/core/plugin/MksExchangeTestSupport.h"
#include "tests/platform/ScopedEnv.h"

// The environment passed to posix_spawn, so the simulator runs with this process's environment.
extern char** environ;

namespace cv9::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// `cv9-mks simulate` with the given options, its report kept in a file.
class SimulatorProcess {
public:
  // The command runs CV9_MKS_TOOL with "simulate" under the given port name, with --once and
  // --seconds 60 and the caller's options after them. Its standard output goes to <name>.txt in
  // the folder.
  SimulatorProcess(const fs::path& folder, const std::string& name, std::vector<std::string> options)
      : mReport(folder / (name + ".txt"))
  {
    std::vector<std::string> args = {CV9_MKS_TOOL, "simulate", "--name", name, "--once", "--seconds", "60"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // The char pointers point into `args`, which must stay alive until posix_spawn returns.
    for (std::string& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File descriptor 1 of the child is opened on the report file, truncated, so each run's report
    // starts empty.
    posix_spawn_file_actions_addopen(&actions, 1, mReport.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn uses argv[0] as a path with no PATH search. If it fails, mStarted stays false
    // and the destructor does nothing.
    mStarted = posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~SimulatorProcess()
  {
    if (!mStarted)
      return;
    // The process is stopped and reaped, so its ports are gone and no zombie remains after the
    // test.
    kill(mPid, SIGTERM);
    int status = 0;
    waitpid(mPid, &status, 0);
  }
  bool Started() const { return mStarted; }
  // Reads whatever the simulator has written so far; while it runs, the report may be partial.
  std::string Report() const
  {
    std::ifstream in(mReport);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

private:
  fs::path mReport;
  pid_t mPid = -1;
  bool mStarted = false;
};

struct JackRig {
  // The variable is set before the plug-in is built, so the host starts with the JACK API
  // selected.
  JackRig()
  {
    env.Set("CV9_MIDI_API", "jack");
    host = std::make_unique<PluginHost<MidiCorvel9>>();
    // Opening the window and marking the view ready and the page loaded brings the page up. The
    // first tick's messages are then cleared so Outcome sees only replies to the test.
    host->P().OpenWindow(&parent);
    host->View().Ready();
    host->View().PageLoaded();
    host->Tick();
    host->Page().Clear();
  }
  fs::path Folder() { return host->Sandbox().Root(); }
  // The simulator's ports, once they are listed.
  bool OpenUnit(const std::string& name)
  {
    auto& io = host->P().HardwareMidiPorts();
    const std::string unitOut = name + ":midi_out";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto ins = io.listInputs();
      if (std::find(ins.begin(), ins.end(), unitOut) != ins.end()) {
        host->P().Select("in", unitOut);
        host->P().Select("out", name + ":midi_in");
        // Opening a port connects it in the server before it returns.
        return io.isInOpen() && io.isOutOpen();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Ticks every 20 ms of real time (the manual clock follows, never ahead of what JACK delivers)
  // until a reply on PresetActionResult, or 30 s.
  std::optional<json> Outcome()
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(iplug::IPlugAPIBase::kTimerPeriodMs));
      host->Tick();
      const auto replies = host->Page().Messages(kMsgTagPresetActionResult);
      if (!replies.empty())
        return json::parse(replies.front().PayloadText());
    }
    return std::nullopt;
  }

  void StartSendFor(const Bytes& file)
  {
    host->P().Action("dumpMidFileStart", {{"data", iplug::Base64Encode(file.data(), file.size())}});
  }

  testing::ScopedEnv env;
  std::unique_ptr<PluginHost<MidiCorvel9>> host;
  iplug::test::FakeParent parent{1180, 760, 1.0};
};

// Each message of `received` as its number in `sent` (1-based; "?" for one not sent).
std::string MessageOrder(const Bytes& received, const Bytes& sent)
{
  std::vector<Bytes> sentMessages;
  mks::forEachSysExMessage(sent,
                           [&](std::span<const std::uint8_t> m) { sentMessages.emplace_back(m.begin(), m.end()); });
  std::string order;
  mks::forEachSysExMessage(received, [&](std::span<const std::uint8_t> m) {
    const auto it = std::find(sentMessages.begin(), sentMessages.end(), Bytes(m.begin(), m.end()));
    order += it == sentMessages.end() ? std::string("?") : std::to_string(it - sentMessages.begin() + 1);
    order += ' ';
  });
  return order;
}

// The process id keeps the port names of concurrent test runs apart.
std::string UnitName(const char* what) { return std::string("CvSim-") + what + "-" + std::to_string(getpid()); }

void WriteFile(const fs::path& path, const Bytes& bytes)
{
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(Corvel9MksJack, ARequestedDumpArrivesWhole)
{
  JackRig rig;
  // Sixteen DATs are written to a file the simulator serves as its bank.
  const Bytes bank = Join(MakeBank(16));
  WriteFile(rig.Folder() / "bank.syx", bank);
  const std::string name = UnitName("request");
  SimulatorProcess unit(rig.Folder(), name, {"--bank", (rig.Folder() / "bank.syx").string()});
  ASSERT_TRUE(unit.Started());
  ASSERT_TRUE(rig.OpenUnit(name));
  rig.host->P().Action("requestMksBulkDump");
  const auto outcome = rig.Outcome();
  ASSERT_TRUE(outcome.has_value()) << unit.Report();
  // A received dump is announced as mksBulkDumpAvailable, and the stored bytes must equal the bank
  // exactly.
  EXPECT_EQ(*outcome, (json{{"operation", "mksBulkDumpAvailable"},
                            {"status", "ok"},
                            {"datMessages", 16},
                            {"sourceName", "MKS-80 MIDI dump"}}))
      << unit.Report();
  EXPECT_EQ(rig.host->P().StoredMksDump(), bank);
}

TEST(Corvel9MksJack, ADumpFileReachesTheUnitWhole)
{
  JackRig rig;
  // Seeds starting at 40 make the file's DATs differ from the default bank.
  const Bytes file = Join(MakeBank(16, 0, 40));
  const std::string name = UnitName("send");
  const fs::path record = rig.Folder() / "record.syx";
  // The send is armed before the simulator starts. The simulator itself requests the dump after
  // the --request-after delay and records what it receives.
  rig.StartSendFor(file);
  SimulatorProcess unit(rig.Folder(), name, {"--request-after", "100", "--record", record.string()});
  ASSERT_TRUE(unit.Started());
  ASSERT_TRUE(rig.OpenUnit(name));
  const auto outcome = rig.Outcome();
  ASSERT_TRUE(outcome.has_value()) << unit.Report();
  EXPECT_EQ(*outcome, (json{{"operation", "dumpMidFileStart"}, {"status", "ok"}, {"datMessages", 16}}));
  // The unit writes what it received when it exits, 500 ms after the transfer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The record is written only when the simulator exits, so the test waits up to 10 s for the
  // report line that says so.
  while (unit.Report().find("simulate: received") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(record, std::ios::binary);
  const Bytes received((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Bytes expected = file;
  // The expected record is the file's DATs followed by the EOF message.
  expected.insert(expected.end(), kEof.begin(), kEof.end());
  EXPECT_EQ(received, expected) << "received, as messages of the file: " << MessageOrder(received, expected) << "\n"
                                << unit.Report();
}

TEST(Corvel9MksJack, AUnitThatStallsEndsTheReceive)
{
  JackRig rig;
  WriteFile(rig.Folder() / "bank.syx", Join(MakeBank(16)));
  const std::string name = UnitName("stall");
  // The fault option makes the unit stall during the dump. The receive must end with a time-out
  // error instead of a partial dump.
  SimulatorProcess unit(rig.Folder(), name, {"--bank", (rig.Folder() / "bank.syx").string(), "--fault", "stall@5"});
  ASSERT_TRUE(unit.Started());
  ASSERT_TRUE(rig.OpenUnit(name));
  rig.host->P().Action("requestMksBulkDump");
  const auto outcome = rig.Outcome();
  ASSERT_TRUE(outcome.has_value()) << unit.Report();
  EXPECT_EQ(*outcome, (json{{"operation", "requestMksBulkDump"},
                            {"status", "error"},
                            {"message", "Timed out waiting for MKS-80 data (5s); partial dump discarded"}}))
      << unit.Report();
  // The partial dump is discarded, so nothing stays stored.
  EXPECT_TRUE(rig.host->P().StoredMksDump().empty());
}

} // namespace
} // namespace cv9::test
