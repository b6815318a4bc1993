// cv9-mks simulate: the simulated MKS-80 on a JACK client of its own, "NAME:midi_in" (the unit's
// MIDI IN) and "NAME:midi_out" (its MIDI OUT), one line on stdout per message and event.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "tools/mks/JackMidiClient.h"
#include "tools/mks/SimulatedMks80.h"
#include "tools/mks/ToolArgs.h"
#include "tools/mks/ToolCommands.h"

namespace cv9::mks {

namespace {

// How long the last messages may take to leave at the end (only a starved machine comes near it).
constexpr int kSendCeilingMs = 10000;

// Written only by the signal handler and read by the main loop. volatile sig_atomic_t is the type
// a handler may write.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

// Monotonic milliseconds, so a change of wall-clock time does not shift the simulator's timing.
std::int64_t NowMs()
{
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Print(const std::string& line)
{
  std::printf("%s\n", line.c_str());
  // Flushed after each line so a process reading stdout through a pipe sees every event as it
  // happens.
  std::fflush(stdout);
}

int Usage(const std::string& why)
{
  std::fprintf(stderr,
               "cv9-mks: %s\nusage: cv9-mks simulate --name NAME [--unit N] [--bank FILE] [--record FILE] "
               "[--request-after MS] [--send-after MS] [--rqf-eof] [--fault KIND[@N]]... [--once] [--seconds S]\n",
               why.c_str());
  return kExitBadInput;
}

} // namespace

int RunSimulate(const std::vector<std::string>& argv)
{
  ToolArgs args;
  std::string error;
  if (!args.Parse(argv,
                  {"--name", "--unit", "--bank", "--record", "--request-after", "--send-after", "--fault", "--seconds"},
                  {"--rqf-eof", "--once"}, error))
    return Usage(error);
  const std::optional<std::string> name = args.Value("--name");
  if (!name || name->empty() || !args.Positionals().empty())
    return Usage("simulate needs --name and no other arguments");
  SimOptions options;
  // An absent option yields its fallback. A present one must parse as an integer in 0..hi, else
  // the result is nullopt and the caller reports usage.
  const auto number = [&](const char* option, std::int64_t hi, std::int64_t fallback) -> std::optional<std::int64_t> {
    const auto text = args.Value(option);
    return text ? ParseInteger(*text, 0, hi) : std::optional<std::int64_t>(fallback);
  };
  const auto unit = number("--unit", 15, 0);
  const auto seconds = number("--seconds", 86400, 60);
  if (!unit || !seconds)
    return Usage("bad --unit or --seconds");
  options.unit = static_cast<int>(*unit);
  // Both delays accept 0..3,600,000 ms and keep their defaults when not given; the conditional
  // picks which field receives the value.
  for (const char* option : {"--request-after", "--send-after"}) {
    if (!args.Has(option))
      continue;
    const auto ms = number(option, 3'600'000, 0);
    if (!ms)
      return Usage(std::string("bad ") + option);
    (std::string(option) == "--request-after" ? options.requestAfterMs : options.sendAfterMs) = *ms;
  }
  for (const std::string& f : args.Values("--fault")) {
    const auto fault = ParseSimFault(f);
    if (!fault)
      return Usage("unknown fault '" + f + "'");
    options.faults.push_back(*fault);
  }
  options.rqfEof = args.Has("--rqf-eof");
  // Only the DAT messages of the bank file are kept. A file with none is bad input, not an empty
  // bank.
  if (const auto bank = args.Value("--bank")) {
    std::vector<std::uint8_t> bytes;
    if (!ReadToolFile(*bank, bytes))
      return kExitBadInput;
    options.bank = DatMessagesOf(bytes);
    if (options.bank.empty()) {
      std::fprintf(stderr, "cv9-mks: %s holds no DAT messages\n", bank->c_str());
      return kExitBadInput;
    }
    options.haveBank = true;
  }

  // With an exact name, a taken NAME fails instead of being renamed by JACK, so the ports are
  // NAME:midi_in and NAME:midi_out.
  std::unique_ptr<JackMidiClient> client = JackMidiClient::Open(*name, true, error);
  int in = -1, out = -1;
  if (client) {
    in = client->AddInput("midi_in", error);
    // The output is registered only if the input was, so error holds the first failure.
    out = in < 0 ? -1 : client->AddOutput("midi_out", error);
  }
  if (!client || out < 0) {
    std::fprintf(stderr, "cv9-mks: %s\n", error.c_str());
    return kExitFailed;
  }
  // Handlers are installed after the client opens, so an interrupt ends the loop and still runs
  // the final send wait and the summary below.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  SimulatedMks80 sim(std::move(options));
  const std::int64_t start = NowMs();
  bool connected = false;
  std::vector<std::uint8_t> message;
  int status = kExitOk;
  while (!gStop) {
    const std::int64_t now = NowMs();
    if (client->ShutDown()) {
      std::fprintf(stderr, "cv9-mks: the JACK server went away\n");
      status = kExitFailed;
      break;
    }
    // The simulator is told once, when both ports have at least one connection; later
    // disconnections are not passed on.
    if (!connected && client->Connected(in) && client->Connected(out)) {
      connected = true;
      sim.Connected(now);
    }
    // Every whole message waiting on the input is handed over before the tick, all stamped with
    // the same time.
    while (client->Receive(in, message))
      sim.Receive(message, now);
    sim.Tick(now);
    // A full output ring drops the message; the drop is printed as a fault line and the run goes
    // on.
    for (const auto& m : sim.TakeOutgoing())
      if (!client->Send(out, m.data(), m.size()))
        Print("fault: output ring full, message dropped");
    for (const auto& line : sim.TakeLines())
      Print(line);
    const auto end = sim.FirstTransferEndMs();
    // --once ends the run 500 ms after the first transfer ends. Otherwise the run lasts --seconds,
    // 60 by default, which is 60000 ms.
    if ((args.Has("--once") && end && now >= *end + 500) || now - start >= *seconds * 1000)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The last messages leave before the client closes.
  if (!client->ShutDown() && !client->WaitUntilSent(kSendCeilingMs))
    std::fprintf(stderr, "cv9-mks: the last messages did not leave within %d ms\n", kSendCeilingMs);
  // The record file holds the received messages back to back, in the order Received returns them.
  if (const auto record = args.Value("--record")) {
    std::vector<std::uint8_t> all;
    for (const auto& m : sim.Received())
      all.insert(all.end(), m.begin(), m.end());
    if (!WriteToolFile(*record, all))
      status = kExitFailed;
  }
  // The summary is printed even after a shutdown. The exit status reflects only a lost server or a
  // failed record write.
  Print(sim.Summary());
  return status;
}

} // namespace cv9::mks
