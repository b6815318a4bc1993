// What the editor needs from the operating system beyond its web view: the window it is open in,
// the clipboard, file dialogs, opening links and files, and delivering forwarded keys. Each program
// hands the plug-in one EditorPlatform (the standalone program and the VST3 editor process their
// GTK ones, tests and cv9-bridge their stand-ins). A facility left out is "not available" and
// behaves as its comment below says. Everything here runs on the UI thread.
#pragma once

#include <string>

#include "platform/FileDialogType.h"
#include "platform/KeyForward.h"

namespace cv9::platform {

// The client area's limits while the user drags the window frame, in physical pixels.
struct TrackingLimits {
  int minWidth = 0;
  int minHeight = 0;
  int maxWidth = 0;
  int maxHeight = 0;
};

// Windows by native handle (void*). Sizes are physical (device) pixels.
// Not available: no sizes (false), DpiScale 1, resizes and limits ignored.
class IWindowSystem {
public:
  virtual ~IWindowSystem() = default;
  // The inside of the window (where the editor is) and the whole window with its frame. False for
  // a null or unknown window.
  virtual bool ClientSize(void* window, int& width, int& height) = 0;
  virtual bool OuterSize(void* window, int& width, int& height) = 0;
  // Physical pixels per logical pixel; 1 for a null or unknown window and for a scale not above 0.
  virtual double DpiScale(void* window) = 0;
  // Asks for a new outer size without moving, raising or activating the window. The resize
  // arrives later through the plug-in's OnParentWindowResize, never inside this call.
  virtual void ResizeOuter(void* window, int outerWidth, int outerHeight) = 0;
  // The limits of the client area while the user resizes the window.
  virtual void SetTrackingLimits(void* window, const TrackingLimits& limits) = 0;
};

// The system clipboard, UTF-8 text. Not available: writes fail (false), reads give "".
class IClipboard {
public:
  virtual ~IClipboard() = default;
  // An empty text sets an empty text.
  virtual bool WriteText(const std::string& text) = 0;
  // "" when the clipboard holds no text.
  virtual std::string ReadText() = 0;
};

// Modal file and folder dialogs, owned by a window (null: no owner). True and the chosen path
// when the user confirmed; false when cancelled or on any failure. Not available: always false.
class IFileDialogs {
public:
  virtual ~IFileDialogs() = default;
  // fileName: the name to propose (already completed by MakeDialogFileName), or "" for none. A save
  // dialog asks before overwriting; an open dialog takes only an existing file.
  virtual bool RunFileDialog(void* owner, int type, bool save, const std::string& initialFolder,
                             const std::string& fileName, std::string& outPath) = 0;
  virtual bool PickFolderDialog(void* owner, const std::string& initialFolder, const std::string& title,
                                std::string& outPath) = 0;
};

// Opens a link in the default browser or a file in its default program, handing the URI or path
// over as one argument (never through a shell). Not available: false.
class IShellOpen {
public:
  virtual ~IShellOpen() = default;
  virtual bool OpenUri(const std::string& uri) = 0;
  virtual bool OpenFile(const std::string& path) = 0;
};

// Delivers one forwarded key to the window the editor is open in (or its top-level window), so
// that the host's shortcuts work while the page has the focus. Best effort. Not available: false.
class IKeySink {
public:
  virtual ~IKeySink() = default;
  virtual bool DeliverKey(void* hostWindow, const KeyForward& key) = 0;
};

// One program's facilities; the pointers are not owned and must outlive the plug-in's use of them.
// Null members are not available.
struct EditorPlatform {
  IWindowSystem* windows = nullptr;
  IClipboard* clipboard = nullptr;
  IFileDialogs* dialogs = nullptr;
  IShellOpen* shell = nullptr;
  IKeySink* keys = nullptr;

  // The facility, or its "not available" stand-in.
  IWindowSystem& Windows() const;
  IClipboard& Clipboard() const;
  IFileDialogs& Dialogs() const;
  IShellOpen& Shell() const;
  IKeySink& Keys() const;
};

} // namespace cv9::platform
