// The plug-in's side of an editor that runs in a process of its own (the VST3 editor on X11): the
// web view is the remote web view on a socket pair to that process, and the page's clipboard,
// file dialogs, links and forwarded keys are requests on the same connection.
//
// Besides the remote web view's kinds, the connection carries (plug-in to editor process):
//   "clipboard-write" {"text"}; "clipboard-read" {"id"}; "file-dialog" {"id", "type", "save",
//   "folder", "name"}; "folder-dialog" {"id", "folder", "title"}; "open-uri" {"uri"};
//   "open-file" {"path"}; "key" {"keysym", "state", "up"};
// and back: "answer" {"id", "ok", "text"} to the requests with an "id".
// Every line from the editor process is checked (it is outside input): a line that is not one of
// these, malformed or too long is logged and dropped.
//
// A request with an answer waits on the calling (UI) thread; while it waits, the other lines that
// arrive are kept and handled afterwards, in order, so the editor process never blocks on a full
// socket. Lines to the editor process are queued and written as its socket takes them (on every
// call and every Drain), so the plug-in never blocks on it either. UI thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/editorproc/EditorProcess.h"
#include "framework/formats/IPlugVST3.h"
#include "framework/web/IWebView.h"
#include "platform/EditorPlatform.h"

namespace iplug {

class EditorProcessLink final : public IVst3EditorConnection {
public:
  // Starts the editor for a parent window: the descriptor of the plug-in's end of a connected
  // socket, the child (left empty when there is no process, as in tests), or -1 and the reason.
  using Launcher = std::function<int(void* parent, ChildProcess& child, std::string& error)>;

  // How long a clipboard read waits for the editor process.
  static constexpr int kClipboardWaitMs = 2000;
  // Lines to the editor process never block the plug-in's thread: they wait in the link until the
  // process takes them. One that takes no byte of them for this long is treated as lost (logged once);
  // a web view starting on a loaded machine may keep it from reading for seconds.
  static constexpr int kWriteStallMs = 30000;

  explicit EditorProcessLink(Launcher launcher, int writeStallMs = kWriteStallMs);
  ~EditorProcessLink() override;
  EditorProcessLink(const EditorProcessLink&) = delete;
  EditorProcessLink& operator=(const EditorProcessLink&) = delete;

  // The launcher that starts `executable` for an X11 parent window: a socket pair, the window id
  // and the descriptor as its only arguments ("--parent <id> --fd 3"), GDK_BACKEND=x11 added to
  // the environment.
  static Launcher SpawnX11Editor(std::string executable);

  // Opens the editor process for each opening of the editor; one at a time.
  WebViewFactory Factory();
  bool IsOpen() const { return mSession != nullptr; }
  // The running editor process, or -1.
  pid_t EditorPid() const;

  // IVst3EditorConnection.
  int Descriptor() const override;
  bool Drain() override;

  // The page's facilities through the editor process; not available (false, "") while no editor
  // process runs.
  cv9::platform::IClipboard& Clipboard() { return mClipboard; }
  cv9::platform::IFileDialogs& Dialogs() { return mDialogs; }
  cv9::platform::IShellOpen& Shell() { return mShell; }
  cv9::platform::IKeySink& Keys() { return mKeys; }

private:
  class Session;
  friend class Session;

  // Sends a request and waits for its answer (timeoutMs < 0: until the editor process answers or
  // ends). Nothing when there is no editor process, it ended or did not answer in time.
  std::optional<nlohmann::json> Ask(nlohmann::json request, int timeoutMs);
  bool Tell(const nlohmann::json& line);

  struct ClipboardLink final : cv9::platform::IClipboard {
    EditorProcessLink* link = nullptr;
    bool WriteText(const std::string& text) override;
    std::string ReadText() override;
  };
  struct DialogLink final : cv9::platform::IFileDialogs {
    EditorProcessLink* link = nullptr;
    bool RunFileDialog(void* owner, int type, bool save, const std::string& initialFolder, const std::string& fileName,
                       std::string& outPath) override;
    bool PickFolderDialog(void* owner, const std::string& initialFolder, const std::string& title,
                          std::string& outPath) override;
  };
  struct ShellLink final : cv9::platform::IShellOpen {
    EditorProcessLink* link = nullptr;
    bool OpenUri(const std::string& uri) override;
    bool OpenFile(const std::string& path) override;
  };
  struct KeyLink final : cv9::platform::IKeySink {
    EditorProcessLink* link = nullptr;
    bool DeliverKey(void* hostWindow, const cv9::platform::KeyForward& key) override;
  };

  Launcher mLauncher;
  int mWriteStallMs;
  Session* mSession = nullptr;
  ClipboardLink mClipboard;
  DialogLink mDialogs;
  ShellLink mShell;
  KeyLink mKeys;
};

} // namespace iplug
