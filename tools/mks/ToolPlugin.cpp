// The plug-in instance of the cv9-mks commands.
#include "tools/mks/ToolPlugin.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "editor/bridge/MsgTags.h"
#include "framework/plugin/MakePlug.h"
#include "midi/ports/MidiPortIo.h"

namespace cv9::mks {

ToolPlugin::ToolPlugin()
{
  // Before the editor window opens, the instance is built, bound to the recording host,
  // initialized and activated for 48 kHz and 512 frames; the fake view is then marked ready and
  // loaded.
  mPlug.reset(iplug::ConstructPlugLocked<ToolCorvel9>(iplug::InstanceInfo{}));
  mPlug->SetHostBinding(&mBinding);
  mPlug->InitializeFromHost("cv9-mks");
  mPlug->SetupProcessing(48000.0, 512);
  mPlug->SetActive(true);
  platform::EditorPlatform editorPlatform;
  editorPlatform.dialogs = &mDialogs;
  mPlug->SetEditorPlatform(editorPlatform);
  // The editor's window with a page that has loaded: the page's messages reach the log of the view.
  mPlug->SetWebViewFactory(mView.Factory());
  mPlug->OpenWindow(&mParent);
  mView.Ready();
  mView.PageLoaded();
}

// The instance is destroyed first, while the view, parent, binding and dialogs it was given still
// exist.
ToolPlugin::~ToolPlugin() { mPlug.reset(); }

bool ToolPlugin::OpenPort(const std::string& direction, const std::string& name)
{
  // The port is selected through the same JSON message the page sends, and success is read back
  // from the open state of the port object.
  mPlug->MidiPortSelect(nlohmann::json{{"direction", direction}, {"name", name}}.dump());
  midi::MidiPortIo& io = mPlug->HardwareMidiPorts();
  if (direction == "in" ? io.isInOpen() : io.isOutOpen())
    return true;
  std::fprintf(stderr, "cv9-mks: MIDI %s port '%s' did not open\n", direction == "in" ? "input" : "output",
               name.c_str());
  return false;
}

void ToolPlugin::Tick()
{
  mPlug->OnTimer();
  const auto messages = mView.Page().Messages(kMsgTagPresetActionResult);
  // mPrinted keeps its place across ticks, so each reply is printed and stored once. parse without
  // exceptions stores a discarded value for a payload that is not JSON, instead of throwing.
  for (; mPrinted < messages.size(); ++mPrinted) {
    const std::string text = messages[mPrinted].PayloadText();
    std::printf("page 203 %s\n", text.c_str());
    std::fflush(stdout);
    mReplies.push_back(nlohmann::json::parse(text, nullptr, false));
  }
}

std::optional<nlohmann::json> ToolPlugin::WaitFor(const std::function<bool(const nlohmann::json&)>& outcome,
                                                  int timeoutMs, const std::function<bool()>& meanwhile)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Counting starts at the replies already stored, so a reply from before this call never
  // satisfies outcome.
  std::size_t seen = mReplies.size();
  while (true) {
    Tick();
    for (; seen < mReplies.size(); ++seen)
      if (outcome(mReplies[seen]))
        return mReplies[seen];
    // The deadline is checked after the new replies, so a reply that arrives on the last tick
    // still counts.
    if (std::chrono::steady_clock::now() >= deadline || (meanwhile && !meanwhile()))
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(iplug::IPlugAPIBase::kTimerPeriodMs));
  }
}

void ToolPlugin::Drain()
{
  // Ten ticks at the timer period give the ports about ten timer periods to send.
  for (int i = 0; i < 10; ++i) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(iplug::IPlugAPIBase::kTimerPeriodMs));
  }
}

} // namespace cv9::mks
