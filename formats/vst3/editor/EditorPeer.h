// The editor process's side of the connection: the WebKitGTK page inside the GtkPlug, driven by
// the plug-in's lines (the remote web view's kinds and the facility requests) and reporting the
// page's events back as lines. Every line from the plug-in is checked. GTK main thread only.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/web/IWebView.h"
#include "platform/gtk/GtkEditorPlatform.h"

namespace cv9::editorproc {

class EditorPeer final : public iplug::IWebView {
public:
  // fd: the connection; plug: the container the page fills; hostWindow: the host's X window (for
  // forwarded keys). testDialogAnswer (test-only): every dialog answers this path at once.
  EditorPeer(int fd, GtkWidget* plug, unsigned long hostWindow, std::optional<std::string> testDialogAnswer);
  ~EditorPeer() override;

  // Creates the page's view in the plug; dpiScale: the desktop scale the plug-in works with (the
  // page gets the window's physical size divided by it).
  bool Open(double dpiScale);
  // The open view's handle (nullptr before Open).
  void* ViewHandle() const { return mViewHandle; }
  // One line from the plug-in; false when it asks the editor to close.
  bool Handle(const std::string& text);
  // False once the plug-in has gone.
  bool Send(const nlohmann::json& line);

  // iplug::IWebView: the page's events go to the plug-in.
  void OnWebViewReady() override;
  void OnWebContentLoaded() override;
  void OnMessageFromWebView(const char* json) override;

private:
  bool HandleWebView(const std::string& kind, const nlohmann::json& line);
  bool HandleFacility(const std::string& kind, const nlohmann::json& line);
  void Answer(std::int64_t id, bool ok, const std::string& text);
  void ForwardKey(std::uint32_t keysym, std::uint32_t state, bool up);

  int mFd;
  GtkWidget* mPlug;
  unsigned long mHostWindow;
  std::optional<std::string> mTestDialogAnswer;
  double mDpiScale = 1.0;
  void* mViewHandle = nullptr;
  bool mBroken = false;
  platform::GtkClipboardText mClipboard;
  platform::GtkFileDialogs mDialogs;
  platform::GioShellOpen mShell;
};

} // namespace cv9::editorproc
