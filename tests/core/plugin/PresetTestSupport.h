// Test helpers for the preset operations of the plug-in class: a plug-in that records what it hands
// to the MKS-80 side, requests sent as the page sends them with the replies and listings read back
// in order, and patch files in the host's library folder.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "io/AtomicFile.h"
#include "params/ParamIndex.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {

class PresetCorvel9 : public Corvel9 {
public:
  explicit PresetCorvel9(const iplug::InstanceInfo& info) : Corvel9(info) {}

  int soundsSent = 0;
  std::vector<std::string> mksOperations;
  bool mksHandles = false;

protected:
  int SendCurrentSoundToMks() override { return ++soundsSent, 0; }
  bool HandleMksPresetAction(const std::string& operation, const nlohmann::json&) override
  {
    mksOperations.push_back(operation);
    return mksHandles;
  }
};

// One message to the page: its tag and its JSON.
using PageMessage = std::pair<int, nlohmann::json>;

template <class Plug>
class PresetHost : public PluginHost<Plug> {
public:
  PresetHost() { this->OpenEditor(); }

  std::filesystem::path Library() const { return this->Sandbox().Documents() / "Corvel-9"; }
  void WriteLibraryFile(const std::string& rel, const std::string& text) const
  {
    std::filesystem::create_directories((Library() / rel).parent_path());
    std::error_code ec;
    WriteTextFileAtomically(Library() / rel, text, ec);
  }
  void WritePatch(const std::string& rel, const nlohmann::json& document) const
  {
    WriteLibraryFile(rel, DumpJsonPretty(document));
  }

  // The replies (203) and listings (204) one request brings, in order.
  std::vector<PageMessage> Request(const nlohmann::json& request) { return RequestText(request.dump()); }
  std::vector<PageMessage> RequestText(const std::string& payload)
  {
    this->Page().Clear();
    this->P().HandlePresetAction(payload);
    return Sent();
  }
  std::vector<PageMessage> Sent()
  {
    std::vector<PageMessage> sent;
    for (const auto& entry : this->Page().Entries())
      if (entry.Tag() == kMsgTagPresetActionResult || entry.Tag() == kMsgTagPresetLibrary)
        sent.emplace_back(entry.Tag(), entry.json);
    return sent;
  }
  // The one reply of a request that sends nothing else.
  nlohmann::json Reply(const nlohmann::json& request)
  {
    const auto sent = Request(request);
    return sent.size() == 1 && sent[0].first == kMsgTagPresetActionResult ? sent[0].second : nlohmann::json();
  }

  std::vector<double> Values()
  {
    std::vector<double> values;
    for (int i = 0; i < kNumParams; ++i)
      values.push_back(this->P().GetParam(i)->GetNormalized());
    return values;
  }
};

} // namespace cv9::test
