// The editor delegate of a web-page editor: decodes the page's messages into the plug-in's calls,
// sends the plug-in's messages to the page as script calls, and opens, sizes and closes the web
// view in the editor window. UI thread only.
#pragma once

#include <string>

#include "framework/base/FrameworkLog.h"
#include "framework/plugin/IEditorDelegate.h"
#include "framework/web/IWebView.h"

namespace iplug {

// True once a page has defined every function the delegate calls in it: what a web view waits for
// before it tells the delegate the page has loaded (WebKitViewOptions::pageReadyScript).
inline constexpr const char* kEditorPageReadyScript =
    "['SPVFD', 'SCVFD', 'SCMFD', 'SAMFD', 'SMMFD'].every(f => typeof window[f] === 'function')";

class WebViewEditorDelegate : public IEditorDelegate, public IWebView {
public:
  explicit WebViewEditorDelegate(int nParams);
  ~WebViewEditorDelegate() override;

  // --- Page to plug-in. Decodes one JSON message and makes the matching call; a message that does
  // not decode (or names a parameter that does not exist, a non-finite value, bad Base64 or MIDI
  // bytes out of range) is dropped and logged once per kind of rejection.
  void OnMessageFromWebView(const char* json) override;
  // Sends the parameter description, then calls OnUIOpen.
  void OnWebContentLoaded() override;

  // --- Plug-in to page, one script each, once the page has loaded (before, nothing is sent: the
  // page has not defined its receivers, and it gets the whole state at its load). Scripts longer
  // than the maximum are sent whole; the first one of each kind is logged.
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;
  void SendControlValueFromDelegate(int ctrlTag, double normalizedValue) override;
  void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData) override;
  void SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* pData) override;
  void SendMidiMsgFromDelegate(const IMidiMsg& msg) override;
  // The parameter description: {"id":"params","params":[...]} on message tag -1.
  void SendParamDescriptionsFromDelegate();

  // --- Editor window.
  // Creates the web view in the parent at (0, 0, editor size), scale 1; returns its handle.
  void* OpenWindow(void* pParent) override;
  // Closes the web view, then OnUIClose.
  void CloseWindow() override;
  // Fits the web view to the new size; the host is not asked.
  void OnParentWindowResize(int width, int height) override;

private:
  enum EScriptKind { kScriptSPVFD, kScriptSCVFD, kScriptSCMFD, kScriptSAMFD, kScriptSMMFD };

  void SendScript(EScriptKind kind, const std::string& script);

  OncePerKindLog mRejectionLog;
  OncePerKindLog mOverflowLog;
};

} // namespace iplug
