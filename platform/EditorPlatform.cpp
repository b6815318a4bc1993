// The "not available" stand-ins of the editor's platform facilities.
#include "platform/EditorPlatform.h"

namespace cv9::platform {
namespace {

// Size queries fail without writing the out arguments, so callers keep whatever values they held.
class NoWindows final : public IWindowSystem {
public:
  bool ClientSize(void*, int&, int&) override { return false; }
  bool OuterSize(void*, int&, int&) override { return false; }
  // 1.0 treats logical and physical pixels as equal, so callers' size arithmetic needs no special
  // case.
  double DpiScale(void*) override { return 1.0; }
  void ResizeOuter(void*, int, int) override {}
  void SetTrackingLimits(void*, const TrackingLimits&) override {}
};

class NoClipboard final : public IClipboard {
public:
  bool WriteText(const std::string&) override { return false; }
  std::string ReadText() override { return {}; }
};

class NoDialogs final : public IFileDialogs {
public:
  // Both dialogs report a cancel, leaving outPath unchanged.
  bool RunFileDialog(void*, int, bool, const std::string&, const std::string&, std::string&) override { return false; }
  bool PickFolderDialog(void*, const std::string&, const std::string&, std::string&) override { return false; }
};

class NoShell final : public IShellOpen {
public:
  bool OpenUri(const std::string&) override { return false; }
  bool OpenFile(const std::string&) override { return false; }
};

class NoKeys final : public IKeySink {
public:
  bool DeliverKey(void*, const KeyForward&) override { return false; }
};

// Stateless, so one of each serves every instance.
NoWindows gNoWindows;
NoClipboard gNoClipboard;
NoDialogs gNoDialogs;
NoShell gNoShell;
NoKeys gNoKeys;

} // namespace

// Each facility falls back on its own, so a program may supply any subset; the pointer is read on
// every call, so assigning it later takes effect on the next call.
IWindowSystem& EditorPlatform::Windows() const { return windows ? *windows : gNoWindows; }
IClipboard& EditorPlatform::Clipboard() const { return clipboard ? *clipboard : gNoClipboard; }
IFileDialogs& EditorPlatform::Dialogs() const { return dialogs ? *dialogs : gNoDialogs; }
IShellOpen& EditorPlatform::Shell() const { return shell ? *shell : gNoShell; }
IKeySink& EditorPlatform::Keys() const { return keys ? *keys : gNoKeys; }

} // namespace cv9::platform
