// Test helpers for the bulk-dump exchange: DAT messages and dump files, and a plug-in whose
// hardware ports are open on a simulated MKS-80, driven tick by tick with the manual clock.
#pragma once

#include <string>
#include <vector>

#include "framework/base/Base64.h"
#include "tests/midi/mks/DatMessages.h"
#include "tests/core/plugin/MidiTestSupport.h"

namespace cv9::test {

using Bytes = std::vector<std::uint8_t>;

using mks::test::MakeDat;

inline std::vector<Bytes> MakeBank(int count, int unit = 0, int firstSeed = 1)
{
  std::vector<Bytes> bank;
  for (int i = 0; i < count; ++i)
    bank.push_back(MakeDat(unit, firstSeed + i));
  return bank;
}

inline Bytes Join(const std::vector<Bytes>& messages)
{
  Bytes out;
  for (const Bytes& m : messages)
    out.insert(out.end(), m.begin(), m.end());
  return out;
}

inline Bytes Short(std::uint8_t code, int unit = 0)
{
  return {0xF0, 0x41, code, static_cast<std::uint8_t>(unit), 0x20, 0xF7};
}
inline Bytes Wsf(int unit = 0)
{
  return {0xF0, 0x41, 0x40, static_cast<std::uint8_t>(unit), 0x20, 'M', 'K', 'S', '-', '8', '0', 0x00, 0xF7};
}

inline const Bytes kAck = Short(0x43);
inline const Bytes kEof = Short(0x45);
inline const Bytes kErr = Short(0x4E);
inline const Bytes kRjc = Short(0x4F);

// The plug-in with its ports open on the unit, the first tick done and the page log empty.
struct ExchangeRig : MidiRig {
  explicit ExchangeRig(mks::SimOptions options = {}) : unit(*ports.system, std::move(options))
  {
    host.P().Select("in", SimOnFakePorts::kUnitOut);
    host.P().Select("out", SimOnFakePorts::kUnitIn);
    unit.sim.Connected(platform::SteadyMs());
    host.Tick();
    host.Page().Clear();
  }

  // Runs the idle tick for `ms` of manual time; the unit answers between ticks.
  void Run(int ms)
  {
    for (int t = 0; t < ms; t += iplug::IPlugAPIBase::kTimerPeriodMs) {
      host.Tick();
      unit.Pump();
    }
  }
  // A message from the unit, as it arrives on the hardware input.
  void FromUnit(const Bytes& message) { ports.system->Deliver(SimOnFakePorts::kUnitOut, message); }
  // What the plug-in sent to the unit.
  const std::vector<Bytes>& ToUnit() { return ports.system->Sent(SimOnFakePorts::kUnitIn); }
  bool Logged(const std::string& line)
  {
    const auto log = host.LogMessages();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  void StartSend(const Bytes& file)
  {
    host.P().Action("dumpMidFileStart", {{"data", iplug::Base64Encode(file.data(), file.size())}});
  }

  SimOnFakePorts unit;
};

} // namespace cv9::test
