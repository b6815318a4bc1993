// The page's messages: the filter in front of the framework's decoder and the dispatch of the
// program's own messages by tag.
#include "core/plugin/Corvel9Core.h"

#include <cstring>

#include "io/BoundedJson.h"
#include "io/Logger.h"
#include "io/OperationResult.h"
#include "editor/bridge/SettingsFiles.h"

namespace cv9 {

void Corvel9Core::OnMessageFromWebView(const char* json)
{
  // The cheap substring test comes first, so only messages containing "SKPFUI" are parsed. One
  // whose "msg" member equals exactly "SKPFUI" is dropped and never reaches the framework's
  // decoder. Anything that merely contains the text is passed on.
  if (json && std::strstr(json, "SKPFUI")) {
    nlohmann::json msg;
    if (ParseJsonBounded(json, msg) && msg.is_object()) {
      const auto kind = msg.find("msg");
      if (kind != msg.end() && kind->is_string() && kind->get_ref<const std::string&>() == "SKPFUI")
        return;
    }
  }
  // The qualified call goes to the framework's own decoder rather than back through this override.
  mPlug.iplug::WebViewEditorDelegate::OnMessageFromWebView(json);
}

bool Corvel9Core::OnMessage(int msgTag, int ctrlTag, int dataSize, const void* data)
{
  (void)ctrlTag;
  // Null data or a size below 1 counts as empty, and the view is then left empty rather than built
  // from a null pointer.
  const bool empty = data == nullptr || dataSize < 1;
  const std::string_view text =
      empty ? std::string_view() : std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(dataSize));
  // Each handled tag returns true and an unknown tag returns false. ResizeEditor is the exception
  // and returns OnResizeEditor's own result.
  switch (msgTag) {
  case kMsgTagRequestInit:
    Logger::Instance().Log("OnMessage[RequestInit]: re-sending initial state to UI");
    SendInitialUiState();
    return true;
  case kMsgTagBankState:
    OnBankState(text);
    return true;
  case kMsgTagPresetAction:
    // An empty preset payload is still answered with an error result.
    if (empty)
      SendJsonToUI(kMsgTagPresetActionResult,
                   MakeOperationResult("unknown", "error", "Preset action payload is empty"));
    else
      HandlePresetAction(text);
    return true;
  case kMsgTagUIPrefs:
    // Empty prefs clear the stored JSON. The knob mode is applied again in both cases.
    if (empty)
      mUiPrefsJson.clear();
    else
      SaveUIPrefs(text);
    ApplyKnobModePref();
    return true;
  case kMsgTagOpenUrl:
    if (!empty)
      OpenUrl(text);
    return true;
  case kMsgTagMidiPortSelect:
    // An empty selection just resends the port list with no names chosen.
    if (empty)
      SendMidiPortList("", "");
    else
      MidiPortSelect(text);
    return true;
  case kMsgTagMidiPortRefresh:
    RefreshMidiPorts();
    return true;
  case kMsgTagForwardKeyEvent:
    if (!empty)
      ForwardKeyEvent(text);
    return true;
  case kMsgTagClipboardWrite:
    if (!empty)
      WriteClipboardText(std::string(text));
    return true;
  case kMsgTagClipboardReadRequest:
    // A reply is sent even when the clipboard is empty; SendTextToUI then passes a null pointer
    // with size 0.
    SendTextToUI(kMsgTagClipboardReadResult, ReadClipboardText());
    return true;
  case kMsgTagMidiLearnRequest:
    if (!empty)
      OnMidiLearnRequest(data, dataSize);
    return true;
  case kMsgTagOpenManualPdf:
    // This is called even with empty text; ManualLanguage decides what an empty payload means.
    OpenManualPdf(text);
    return true;
  case kMsgTagResizeEditor:
    return OnResizeEditor(dataSize, data);
  default:
    return false;
  }
}

void Corvel9Core::OnBankState(std::string_view text)
{
  {
    // The stored copy is replaced under the mutex that the host's state calls share.
    std::lock_guard<std::mutex> lock(mBankStateMutex);
    mBankStateJson.assign(text);
  }
  // The text is read again outside the lock; the host's state calls may want it meanwhile.
  mExpandedTones = !text.empty() && ReadExpandedTones(text);
  // Size limits are applied only after the expanded-tones flag has been updated.
  ApplySizeLimits();
}

void Corvel9Core::SendTextToUI(int msgTag, std::string_view text)
{
  // Empty text is sent as a null pointer with size 0.
  mPlug.SendArbitraryMsgFromDelegate(msgTag, static_cast<int>(text.size()), text.empty() ? nullptr : text.data());
}

} // namespace cv9
