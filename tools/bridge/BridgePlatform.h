// What cv9-bridge gives the plug-in for the facilities it has no real counterpart for: each use
// becomes a "notice" line for whoever drives the bridge, and the driver sets the clipboard and
// answers the dialogs.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/EditorPlatform.h"
#include "platform/fake/FakeEditorPlatform.h"

namespace cv9::bridge {

class BridgePlatform {
public:
  using NoticeSink = std::function<void(nlohmann::json notice)>;
  explicit BridgePlatform(NoticeSink sink);

  // The facilities, with the given window system.
  platform::EditorPlatform Facilities(platform::IWindowSystem* windows);

  void SetClipboard(std::string text) { mClipboard.text = std::move(text); }
  // The answer of the next file or folder dialog: a path, or nothing (cancelled).
  void QueueDialogAnswer(std::optional<std::string> path) { mDialogs.QueueAnswer(std::move(path)); }

private:
  struct Clipboard final : platform::IClipboard {
    BridgePlatform* owner = nullptr;
    std::string text;
    bool WriteText(const std::string& t) override;
    std::string ReadText() override { return text; }
  };
  struct Shell final : platform::IShellOpen {
    BridgePlatform* owner = nullptr;
    bool OpenUri(const std::string& uri) override;
    bool OpenFile(const std::string& path) override;
  };
  struct Keys final : platform::IKeySink {
    BridgePlatform* owner = nullptr;
    bool DeliverKey(void*, const platform::KeyForward& key) override;
  };

  NoticeSink mSink;
  Clipboard mClipboard;
  platform::fake::ScriptedFileDialogs mDialogs;
  Shell mShell;
  Keys mKeys;
};

} // namespace cv9::bridge
