// cv9-mks: writes the bulk-dump MIDI file of a raw SysEx file and lists the MKS-80 messages in one;
// lists the hardware MIDI ports, simulates an MKS-80 on JACK, and runs the plug-in's MKS-80
// operations on the hardware ports (ToolCommands.h). Bad input is reported on stderr with exit code 2.
//   cv9-mks smf IN.syx OUT.mid   cv9-mks parse IN.syx
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "midi/mks/BulkDumpSmf.h"
#include "midi/mks/MksParsers.h"
#include "midi/mks/SysExScan.h"
#include "tools/mks/ToolCommands.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Message = std::span<const std::uint8_t>;
using namespace cv9::mks;

constexpr int kBadInput = 2;

int usage()
{
  std::fprintf(stderr, "usage: cv9-mks smf IN.syx OUT.mid\n"
                       "       cv9-mks parse IN.syx\n"
                       "       cv9-mks ports\n"
                       "       cv9-mks simulate --name NAME [options]\n"
                       "       cv9-mks request --in PORT --out PORT [--mid OUT.mid] [--timeout-ms MS] OUT.syx\n"
                       "       cv9-mks dump --in PORT --out PORT [--wait-ms MS] FILE\n"
                       "       cv9-mks sound --out PORT [--set INDEX=NORMALIZED]...\n");
  return kBadInput;
}

const char* handshakeName(std::uint8_t opcode)
{
  const char* name = opcodeName(opcode);
  return name ? name : "?";
}

void printChanges(const char* kind, Message m, const ParamChangeList& list)
{
  std::printf("%s unit=%d ok changes=%d", kind, m[3], static_cast<int>(list.count));
  for (int i = 0; i < list.count; ++i) {
    std::printf(" %d=%.6f", static_cast<int>(list.changes[i].paramIndex), list.changes[i].normalizedValue);
  }
  std::printf("\n");
}

// One line per message; returns false when the message is malformed or not an MKS-80 message.
bool describe(Message m)
{
  if (m.size() < kShortMessageLength) {
    std::printf("UNKNOWN error: message shorter than 6 bytes\n");
    return false;
  }
  // The order of the plug-in's own check: IPR, APR, then the handshake.
  const ParamChangeList ipr = parseIpr(m.data(), m.size());
  const ParamChangeList apr = ipr.ok || ipr.error ? ParamChangeList{} : parseApr(m.data(), m.size());
  if (ipr.ok || apr.ok) {
    printChanges(ipr.ok ? "IPR" : "APR", m, ipr.ok ? ipr : apr);
    return true;
  }
  if (ipr.error != nullptr || apr.error != nullptr) {
    std::printf("%s unit=%d error: %s\n", ipr.error ? "IPR" : "APR", m[3], ipr.error ? ipr.error : apr.error);
    return false;
  }
  const HandshakeFrame hs = parseHandshake(m.data(), m.size());
  if (hs.error != nullptr) {
    std::printf("%s unit=%d error: %s\n", handshakeName(hs.opcode), m[3], hs.error);
    return false;
  }
  if (hs.ok) {
    if (hs.opcode == static_cast<std::uint8_t>(Opcode::Dat)) {
      std::printf("DAT unit=%d ok format=0x%02X checksum=0x%02X\n", hs.unit, hs.formatType, hs.checksum);
    } else {
      std::printf("%s unit=%d ok\n", handshakeName(hs.opcode), hs.unit);
    }
    return true;
  }
  // Program changes have no parser of their own in the codec; the program is the eighth byte
  // after F0, where the unit and the page read it.
  if (m[1] == kRolandId && m[2] == static_cast<std::uint8_t>(Opcode::Pgr)) {
    if (m.size() == kPgrLength && m[3] < 16 && m[4] == kFormatType && m[5] == kLevelPatch) {
      std::printf("PGR unit=%d ok program=%d\n", m[3], m[8]);
      return true;
    }
    std::printf("PGR unit=%d error: not an 11-byte program change\n", m[3]);
    return false;
  }
  std::printf("UNKNOWN error: %s\n", m[1] == kRolandId ? "unrecognized Roland opcode" : "non-Roland manufacturer ID");
  return false;
}

int parseCommand(const char* inPath)
{
  Bytes file;
  if (!ReadToolFile(inPath, file))
    return kBadInput;
  int messages = 0;
  bool allGood = true;
  forEachSysExMessage(file, [&](Message m) {
    ++messages;
    allGood = describe(m) && allGood;
  });
  if (messages == 0) {
    std::fprintf(stderr, "cv9-mks: %s holds no complete SysEx message\n", inPath);
    return kBadInput;
  }
  return allGood ? 0 : kBadInput;
}

int smfCommand(const char* inPath, const char* outPath)
{
  Bytes file;
  if (!ReadToolFile(inPath, file))
    return kBadInput;
  Bytes dump;
  int datCount = 0;
  int index = 0;
  const char* error = nullptr;
  forEachSysExMessage(file, [&](Message m) {
    ++index;
    if (error != nullptr || !looksLikeDat(m))
      return;
    const HandshakeFrame frame = parseHandshake(m.data(), m.size());
    if (!frame.ok) {
      error = frame.error != nullptr ? frame.error : "not a DAT message";
      std::fprintf(stderr, "cv9-mks: %s: message %d: %s\n", inPath, index, error);
      return;
    }
    dump.insert(dump.end(), m.begin(), m.end());
    ++datCount;
  });
  if (error != nullptr)
    return kBadInput;
  if (datCount == 0) {
    std::fprintf(stderr, "cv9-mks: %s holds no DAT message\n", inPath);
    return kBadInput;
  }
  const Bytes smf = buildBulkDumpSmf(dump, datCount);
  if (smf.empty()) {
    std::fprintf(stderr, "cv9-mks: Failed to build SMF\n");
    return kBadInput;
  }
  if (!WriteToolFile(outPath, smf))
    return kBadInput;
  std::printf("wrote %zu bytes (%d DAT messages) to %s\n", smf.size(), datCount, outPath);
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc == 4 && std::strcmp(argv[1], "smf") == 0)
    return smfCommand(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "parse") == 0)
    return parseCommand(argv[2]);
  if (argc < 2)
    return usage();
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "ports")
    return RunPorts(args);
  if (command == "simulate")
    return RunSimulate(args);
  if (command == "request")
    return RunRequest(args);
  if (command == "dump")
    return RunDump(args);
  if (command == "sound")
    return RunSound(args);
  return usage();
}
