// Test helpers for the plug-in class: a headless host with a fresh log in its sandbox, setting
// parameters by plain value, the log's messages, and a probe subclass that records what the
// later subsystems' steps are asked to do.
#pragma once

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/io/Logger.h"
#include "core/plugin/Corvel9.h"
#include "framework/testhost/HeadlessHost.h"
#include "tests/core/io/LogLine.h"

namespace cv9::test {

// Records the steps that later subsystems fill, each with the number of page messages sent
// before it, so tests can tell the order of the idle tick's work.
class ProbeCorvel9 : public Corvel9 {
public:
  struct Step {
    std::string name;
    std::size_t pageMessages;
    int value = 0;
  };

  explicit ProbeCorvel9(const iplug::InstanceInfo& info) : Corvel9(info) {}

  std::vector<Step> steps;
  std::vector<std::vector<std::uint8_t>> mksSent;
  std::vector<std::vector<std::uint8_t>> hostSysEx;
  std::string openIn, openOut;
  std::function<std::size_t()> pageSize = [] { return std::size_t{0}; };

protected:
  void Record(const char* name, int value = 0) { steps.push_back({name, pageSize(), value}); }
  void PollParentWindowSize() override { Record("PollParentWindowSize"); }
  void RestoreMidiPorts(const std::string&, const std::string&, bool& inOpen, bool& outOpen) override
  {
    Record("RestoreMidiPorts");
    inOpen = outOpen = false;
  }
  void PollDirectMidiIn() override { Record("PollDirectMidiIn"); }
  void HostSysExFallback() override
  {
    Record("HostSysExFallback");
    iplug::SysExData data;
    while (PopHostSysEx(data))
      hostSysEx.emplace_back(data.mData, data.mData + data.mSize);
  }
  void ApplyLearnCaptures() override { Record("ApplyLearnCaptures"); }
  void StepPatch(int steps) override { Record("StepPatch", steps); }
  void SendMks80Sysex(const std::uint8_t* bytes, int length) override
  {
    Record("SendMks80Sysex");
    mksSent.emplace_back(bytes, bytes + length);
  }
  void RunBulkDumpExchange() override { Record("RunBulkDumpExchange"); }
  void WatchEditorResize() override { Record("WatchEditorResize"); }
  void SaveWindowStateIfDue(bool) override { Record("SaveWindowStateIfDue"); }
  void OpenMidiPortNames(std::string& in, std::string& out) const override
  {
    in = openIn;
    out = openOut;
  }
};

template <class Plug = Corvel9>
class PluginHost : public iplug::test::HeadlessHost<Plug> {
public:
  explicit PluginHost(double sampleRate = 48000.0, int maxBlock = 512) : iplug::test::HeadlessHost<Plug>(Options())
  {
    this->Prepare(sampleRate, maxBlock);
  }

  // A host that is not prepared: construction only.
  struct Unprepared {};
  explicit PluginHost(Unprepared) : iplug::test::HeadlessHost<Plug>(Options()) {}

  Plug& P() { return this->GetPlug(); }

  void SetPlain(int paramIdx, double plain)
  {
    iplug::IParam* p = P().GetParam(paramIdx);
    P().SetParameterValue(paramIdx, p->ToNormalized(p->Constrain(plain)));
  }

  std::vector<std::string> LogMessages() const
  {
    std::vector<std::string> out;
    std::ifstream in(this->Sandbox().Temp() / "corvel9.log");
    std::string line;
    while (std::getline(in, line))
      if (auto m = cv9::testing::LogLineMessage(line))
        out.push_back(*m);
    return out;
  }

private:
  static iplug::test::HeadlessHostOptions Options()
  {
    iplug::test::HeadlessHostOptions o;
    o.hostName = "test";
    // The log settles on its folder once per process; point it at this sandbox.
    o.seed = [](const iplug::test::TestSandbox&) { cv9::test::ResetLogger(); };
    return o;
  }
};

inline double Rms(const std::vector<double>& x, std::size_t from = 0)
{
  double s = 0.0;
  for (std::size_t i = from; i < x.size(); ++i)
    s += x[i] * x[i];
  return x.size() > from ? std::sqrt(s / static_cast<double>(x.size() - from)) : 0.0;
}

} // namespace cv9::test
