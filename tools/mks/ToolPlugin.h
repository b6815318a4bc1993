// One instrument-edition plug-in instance (the plug-in build's class) driven as a host drives it,
// for the cv9-mks commands: real clock, idle tick every 20 ms, the process environment's folders,
// scripted dialogs, and the page's replies printed as "page 203 <json>".
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/plugin/Corvel9.h"
#include "framework/testhost/FakeParent.h"
#include "framework/testhost/FakeWebView.h"
#include "framework/testhost/RecordingBinding.h"
#include "platform/fake/FakeEditorPlatform.h"

namespace cv9::mks {

class ToolCorvel9 : public Corvel9 {
public:
  explicit ToolCorvel9(const iplug::InstanceInfo& info) : Corvel9(info) {}
  using Corvel9Core::MidiPortSelect;
  // The page counts as loaded (a plug-in sends a page nothing before), but no page asks for the
  // start-up state, and the library is left as it is.
  void OnWebContentLoaded() override {}
};

class ToolPlugin {
public:
  ToolPlugin();
  ~ToolPlugin();
  ToolPlugin(const ToolPlugin&) = delete;
  ToolPlugin& operator=(const ToolPlugin&) = delete;

  ToolCorvel9& P() { return *mPlug; }
  platform::fake::ScriptedFileDialogs& Dialogs() { return mDialogs; }

  // Opens a hardware port as the page does; false with a message on stderr.
  bool OpenPort(const std::string& direction, const std::string& name);
  // Ticks every 20 ms until a reply on PresetActionResult satisfies `outcome`, or `timeoutMs`
  // passes (nothing). `meanwhile` runs after each tick and may end the wait by returning false.
  std::optional<nlohmann::json> WaitFor(const std::function<bool(const nlohmann::json&)>& outcome, int timeoutMs,
                                        const std::function<bool()>& meanwhile = {});
  // A few ticks, so that what was sent leaves the ports before the instance goes.
  void Drain();

private:
  void Tick();

  iplug::test::RecordingBinding mBinding;
  iplug::test::FakeWebView mView;
  iplug::test::FakeParent mParent{1180, 760, 1.0};
  platform::fake::ScriptedFileDialogs mDialogs;
  std::unique_ptr<ToolCorvel9> mPlug;
  std::size_t mPrinted = 0;
  std::vector<nlohmann::json> mReplies;
};

} // namespace cv9::mks
