// cv9-mks ports, request, dump and sound: the hardware ports as MidiPortIo lists them, and the
// MKS-80 operations of one plug-in instance on them, as the page would start them.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "framework/base/Base64.h"
#include "midi/mks/DatFrames.h"
#include "midi/mks/MksParsers.h"
#include "midi/ports/MidiApi.h"
#include "midi/ports/MidiPortIo.h"
#include "tools/mks/ToolArgs.h"
#include "tools/mks/ToolCommands.h"
#include "tools/mks/ToolPlugin.h"
#include "tools/render/MidiFileReader.h"

namespace cv9::mks {

namespace {

using json = nlohmann::json;
using midi::ChooseMidiApi;
using midi::MidiApi;
using midi::MidiApiChoice;
using midi::MidiPortIo;

// Why the hardware ports cannot be used.
std::string NoPortsReason()
{
  const std::string reason = ChooseMidiApi().reason;
  return reason.empty() ? "the MIDI ports could not be created (see the log)" : reason;
}

// The longest wait for an answer the instance gives on its next ticks (the saved MIDI file, the
// sent sound, a cancel): only a starved machine comes near it.
constexpr int kReplyCeilingMs = 30000;

int Usage(const std::string& why, const char* usage)
{
  std::fprintf(stderr, "cv9-mks: %s\nusage: cv9-mks %s\n", why.c_str(), usage);
  return kExitBadInput;
}

bool Is(const json& reply, const char* operation) { return reply.value("operation", "") == operation; }

// The two ports, or false with the reason on stderr.
bool OpenPorts(ToolPlugin& tool, const ToolArgs& args)
{
  if (!tool.P().HardwareMidiPorts().hasIn()) {
    std::fprintf(stderr, "cv9-mks: %s\n", NoPortsReason().c_str());
    return false;
  }
  return tool.OpenPort("in", *args.Value("--in")) && tool.OpenPort("out", *args.Value("--out"));
}

} // namespace

int RunPorts(const std::vector<std::string>& argv)
{
  if (!argv.empty())
    return Usage("ports takes no arguments", "ports");
  const MidiApiChoice choice = ChooseMidiApi();
  std::printf("api: %s\n", midi::MidiApiName(choice.api));
  if (choice.api == MidiApi::kNone) {
    std::fprintf(stderr, "cv9-mks: %s\n", choice.reason.c_str());
    return kExitFailed;
  }
  MidiPortIo io(midi::MakeRtMidiBackend(choice.api, choice.reason));
  for (const std::string& name : io.listInputs())
    std::printf("in: %s\n", name.c_str());
  for (const std::string& name : io.listOutputs())
    std::printf("out: %s\n", name.c_str());
  return kExitOk;
}

int RunRequest(const std::vector<std::string>& argv)
{
  const char* usage = "request --in PORT --out PORT [--mid OUT.mid] [--timeout-ms MS] OUT.syx";
  ToolArgs args;
  std::string error;
  if (!args.Parse(argv, {"--in", "--out", "--mid", "--timeout-ms"}, {}, error))
    return Usage(error, usage);
  const auto timeout = args.Has("--timeout-ms") ? ParseInteger(*args.Value("--timeout-ms"), 1, 86'400'000)
                                                : std::optional<std::int64_t>(60000);
  if (!args.Has("--in") || !args.Has("--out") || args.Positionals().size() != 1 || !timeout)
    return Usage("request needs --in, --out and one output file", usage);

  ToolPlugin tool;
  if (!OpenPorts(tool, args))
    return kExitFailed;
  tool.P().HandleMksPresetAction("requestMksBulkDump", json::object());
  const auto outcome =
      tool.WaitFor([](const json& r) { return Is(r, "mksBulkDumpAvailable") || Is(r, "requestMksBulkDump"); },
                   static_cast<int>(*timeout));
  if (!outcome) {
    std::fprintf(stderr, "cv9-mks: no outcome within %lld ms\n", static_cast<long long>(*timeout));
    return kExitFailed;
  }
  if (!Is(*outcome, "mksBulkDumpAvailable")) {
    std::fprintf(stderr, "cv9-mks: %s\n", outcome->value("message", "the request failed").c_str());
    return kExitFailed;
  }
  if (!WriteToolFile(args.Positionals()[0], tool.P().StoredMksDump()))
    return kExitFailed;
  if (const auto mid = args.Value("--mid")) {
    tool.Dialogs().QueueAnswer(*mid);
    tool.P().HandleMksPresetAction("mksBulkDumpFormatChoice", {{"choice", "mid"}});
    const auto saved = tool.WaitFor([](const json& r) { return Is(r, "mksBulkDumpFormatChoice"); }, kReplyCeilingMs);
    if (!saved || saved->value("status", "") != "ok") {
      std::fprintf(stderr, "cv9-mks: the MIDI file was not written\n");
      return kExitFailed;
    }
  }
  tool.Drain();
  return kExitOk;
}

int RunDump(const std::vector<std::string>& argv)
{
  const char* usage = "dump --in PORT --out PORT [--wait-ms MS] FILE";
  ToolArgs args;
  std::string error;
  if (!args.Parse(argv, {"--in", "--out", "--wait-ms"}, {}, error))
    return Usage(error, usage);
  const auto waitMs = args.Has("--wait-ms") ? ParseInteger(*args.Value("--wait-ms"), 1, 86'400'000)
                                            : std::optional<std::int64_t>(30000);
  if (!args.Has("--in") || !args.Has("--out") || args.Positionals().size() != 1 || !waitMs)
    return Usage("dump needs --in, --out and one dump file", usage);
  std::vector<std::uint8_t> file;
  if (!ReadToolFile(args.Positionals()[0], file))
    return kExitBadInput;
  // A Standard MIDI File holds its SysEx as events: take the messages out, as the page does.
  if (file.size() >= 4 && std::equal(file.begin(), file.begin() + 4, "MThd")) {
    render::Performance performance;
    if (!render::readMidiFile(file, performance, error)) {
      std::fprintf(stderr, "cv9-mks: %s: %s\n", args.Positionals()[0].c_str(), error.c_str());
      return kExitBadInput;
    }
    file.clear();
    for (const auto& m : performance.sysEx)
      file.insert(file.end(), m.begin(), m.end());
  }

  // Every DAT is checked before any port opens: a damaged one would be refused by the unit halfway,
  // after the DATs before it were already stored in its memory.
  const std::vector<DatFrameRef> frames = FindDatFrames(file);
  if (frames.empty()) {
    std::fprintf(stderr, "cv9-mks: %s holds no DAT messages\n", args.Positionals()[0].c_str());
    return kExitBadInput;
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const HandshakeFrame dat = parseHandshake(file.data() + frames[i].offset, frames[i].length);
    if (!dat.ok) {
      std::fprintf(stderr, "cv9-mks: %s: DAT %zu of %zu is damaged (%s); nothing was sent\n",
                   args.Positionals()[0].c_str(), i + 1, frames.size(), dat.error);
      return kExitBadInput;
    }
  }

  // Armed before the ports open: a unit that asks as soon as it sees the connection finds the file
  // waiting.
  ToolPlugin tool;
  tool.P().HandleMksPresetAction("dumpMidFileStart", {{"data", iplug::Base64Encode(file.data(), file.size())}});
  if (!OpenPorts(tool, args))
    return kExitFailed;
  const auto started = std::chrono::steady_clock::now();
  const auto isOutcome = [](const json& r) { return Is(r, "dumpMidFileStart"); };
  // Armed: wait for the unit's RQF, then for the end of the transfer.
  auto outcome = tool.WaitFor(isOutcome, static_cast<int>(*waitMs) + 120'000, [&] {
    return !tool.P().MksSendArmed() || std::chrono::steady_clock::now() - started < std::chrono::milliseconds(*waitMs);
  });
  if (!outcome && tool.P().MksSendArmed()) {
    std::fprintf(stderr, "cv9-mks: no RQF from the unit within %lld ms\n", static_cast<long long>(*waitMs));
    tool.P().HandleMksPresetAction("dumpMidFileCancel", json::object());
    outcome = tool.WaitFor(isOutcome, kReplyCeilingMs);
  }
  tool.Drain();
  if (!outcome)
    return kExitFailed;
  if (outcome->value("status", "") != "ok") {
    const std::string why = outcome->value("message", "");
    const int acked = outcome->value("datMessages", 0);
    // The unit's RJC is its own refusal, not a damaged line: say so.
    if (why.rfind("MKS-80 refused the dump", 0) == 0)
      std::fprintf(stderr, "cv9-mks: the MKS-80 refused the dump (RJC); it had acknowledged %d of %zu DATs\n", acked,
                   frames.size());
    else
      std::fprintf(stderr, "cv9-mks: the dump was not sent (%s); the unit acknowledged %d of %zu DATs\n",
                   why.empty() ? outcome->value("status", "").c_str() : why.c_str(), acked, frames.size());
    return kExitFailed;
  }
  return kExitOk;
}

int RunSound(const std::vector<std::string>& argv)
{
  const char* usage = "sound --out PORT [--set INDEX=NORMALIZED]...";
  ToolArgs args;
  std::string error;
  if (!args.Parse(argv, {"--out", "--set"}, {}, error))
    return Usage(error, usage);
  if (!args.Has("--out") || !args.Positionals().empty())
    return Usage("sound needs --out", usage);
  std::vector<std::pair<int, double>> edits;
  for (const std::string& set : args.Values("--set")) {
    const std::size_t eq = set.find('=');
    const auto index = eq == std::string::npos ? std::nullopt : ParseInteger(set.substr(0, eq), 0, 377);
    char* end = nullptr;
    const std::string valueText = eq == std::string::npos ? "" : set.substr(eq + 1);
    const double value = std::strtod(valueText.c_str(), &end);
    if (!index || valueText.empty() || *end != '\0' || !(value >= 0.0 && value <= 1.0))
      return Usage("bad --set '" + set + "' (INDEX 0..377 = NORMALIZED 0..1)", usage);
    edits.emplace_back(static_cast<int>(*index), value);
  }

  ToolPlugin tool;
  if (!tool.P().HardwareMidiPorts().hasOut()) {
    std::fprintf(stderr, "cv9-mks: %s\n", NoPortsReason().c_str());
    return kExitFailed;
  }
  if (!tool.OpenPort("out", *args.Value("--out")))
    return kExitFailed;
  // Page edits: the parameter echo sends each one as IPR.
  for (const auto& [index, value] : edits)
    tool.P().SendParameterValueFromUI(index, value);
  tool.P().HandleMksPresetAction("dumpCurrentToMidi", json::object());
  const auto outcome = tool.WaitFor([](const json& r) { return Is(r, "dumpCurrentToMidi"); }, kReplyCeilingMs);
  tool.Drain();
  return outcome && outcome->value("status", "") == "ok" && outcome->value("sysexMessages", 0) == 5 ? kExitOk
                                                                                                    : kExitFailed;
}

} // namespace cv9::mks
