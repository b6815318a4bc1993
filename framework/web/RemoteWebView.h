// A web view on the far side of a line protocol: every call of the plug-in becomes one JSON line
// on an output descriptor, and the web-view side's lines (read by the owner, e.g. with a
// LineReader) are dispatched back to the plug-in. cv9-bridge uses it on standard input and
// output; an editor process can use it on a socket.
//
// Down (plug-in to web view), one JSON object per line with "kind":
//   "load" {"file", "bundleId"} or {"html"}; "script" {"text"[, "id"]}: with "id" a "result" is
//   wanted; "bounds" {"x", "y", "width", "height", "scale"}; "devtools" {"enabled"}; "close".
// Up (web view to plug-in):
//   "ready" (the view can load: the editor-init function runs); "loaded" (the page finished
//   loading); "post" {"json"}: one page message, the exact text the page posted; "result" {"id",
//   "json"}: the JSON encoding of a script's value, or null.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/web/IWebView.h"

namespace iplug {

class RemoteWebViewChannel {
public:
  // Lines go to outFd with WriteLine; or to write, which takes one line without its LF and answers
  // false once the peer is gone.
  explicit RemoteWebViewChannel(int outFd);
  explicit RemoteWebViewChannel(std::function<bool(const std::string&)> write);
  ~RemoteWebViewChannel();
  RemoteWebViewChannel(const RemoteWebViewChannel&) = delete;
  RemoteWebViewChannel& operator=(const RemoteWebViewChannel&) = delete;

  // Creates the web view of an editor opening; one at a time. The channel must outlive it.
  WebViewFactory Factory();
  bool HasView() const { return mView != nullptr; }

  // Writes one object as a compact line (invalid UTF-8 replaced). False once the peer is gone.
  bool Send(const nlohmann::json& line);
  bool Broken() const { return mBroken; }

  enum class EDispatch {
    kHandled,
    kNotMine, // not one of the web view's kinds: the owner's own command, perhaps
    kBad,     // one of them, but malformed or with no view open; error says why
  };
  // One parsed up line (a JSON object).
  EDispatch Dispatch(const nlohmann::json& line, std::string& error);

private:
  class View;
  friend class View;

  std::function<bool(const std::string&)> mWrite;
  bool mBroken = false;
  View* mView = nullptr;
};

} // namespace iplug
