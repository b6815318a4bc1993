// Test helpers for the plug-in class: a headless host with a fresh log in its sandbox, setting
// parameters by plain value, the log's messages, and a probe subclass that records what the
// later subsystems' steps are asked to do.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "io/Logger.h"
#include "core/plugin/Corvel9.h"
#include "framework/testhost/HeadlessHost.h"
#include "tests/io/LogLine.h"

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
  // Parameters whose change went to the MKS-80 as an echo.
  std::vector<int> mksEchoes;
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
  bool SendMks80Sysex(const std::uint8_t* bytes, int length) override
  {
    Record("SendMks80Sysex");
    mksSent.emplace_back(bytes, bytes + length);
    return true;
  }
  void SendMksParamEcho(int paramIdx) override { mksEchoes.push_back(paramIdx); }
  void RunBulkDumpExchange() override { Record("RunBulkDumpExchange"); }
  void WatchEditorResize() override { Record("WatchEditorResize"); }
  void SaveWindowStateIfDue(bool) override { Record("SaveWindowStateIfDue"); }
  void OpenMidiPortNames(std::string& in, std::string& out) const override
  {
    in = openIn;
    out = openOut;
  }
};

// The plug-in gets the stand-in parent's window system as its platform, as a program hands over
// its own before the editor opens.
template <class Plug = Corvel9>
class PluginHost : public iplug::test::HeadlessHost<Plug> {
public:
  using Seed = std::function<void(const iplug::test::TestSandbox&)>;

  // seed runs in the sandbox before construction (settings files, environment).
  explicit PluginHost(double sampleRate = 48000.0, int maxBlock = 512, Seed seed = {})
      : iplug::test::HeadlessHost<Plug>(Options(std::move(seed)))
  {
    UsePlatform({});
    this->Prepare(sampleRate, maxBlock);
  }

  // A host that is not prepared: construction only.
  struct Unprepared {};
  explicit PluginHost(Unprepared, Seed seed = {}) : iplug::test::HeadlessHost<Plug>(Options(std::move(seed)))
  {
    UsePlatform({});
  }

  Plug& P() { return this->GetPlug(); }

  // The facilities given, with the stand-in window system unless one is given.
  void UsePlatform(platform::EditorPlatform facilities)
  {
    if (!facilities.windows)
      facilities.windows = &this->Windows();
    P().SetEditorPlatform(facilities);
  }

  // $XDG_CONFIG_HOME/Corvel-9 of the sandbox.
  std::filesystem::path SettingsFolder() const { return this->Sandbox().ConfigHome() / "Corvel-9"; }

  bool Logged(const std::string& message) const
  {
    const auto log = LogMessages();
    return std::find(log.begin(), log.end(), message) != log.end();
  }
  bool LoggedPrefix(const std::string& prefix) const
  {
    const auto log = LogMessages();
    return std::any_of(log.begin(), log.end(), [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
  }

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
  static iplug::test::HeadlessHostOptions Options(Seed seed)
  {
    iplug::test::HeadlessHostOptions o;
    o.hostName = "test";
    // The log settles on its folder once per process; point it at this sandbox.
    o.seed = [seed = std::move(seed)](const iplug::test::TestSandbox& sandbox) {
      cv9::test::ResetLogger();
      if (seed)
        seed(sandbox);
    };
    return o;
  }
};

// The message tags of the push of a fresh instrument (no bank state, library or browser state).
inline std::vector<int> FreshPushTags()
{
  return {-1,
          kMsgTagPluginVariant,
          kMsgTagPluginVersion,
          kMsgTagParamRealValue,
          kMsgTagPresetLibrary,
          kMsgTagUIPrefs,
          kMsgTagMidiPortList,
          kMsgTagMidiLearnState};
}

// The tags of the SAMFD messages on the page, in order.
inline std::vector<int> SamfdTags(const iplug::test::PageLog& page)
{
  std::vector<int> tags;
  for (const auto& e : page.OfKind("SAMFD"))
    tags.push_back(e.Tag());
  return tags;
}

inline std::string ReadFileText(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline double Rms(const std::vector<double>& x, std::size_t from = 0)
{
  double s = 0.0;
  for (std::size_t i = from; i < x.size(); ++i)
    s += x[i] * x[i];
  return x.size() > from ? std::sqrt(s / static_cast<double>(x.size() - from)) : 0.0;
}

} // namespace cv9::test
