// Page messages in, scripts out, and the default editor-window behaviour of a web-page editor.
#include "framework/web/WebViewEditorDelegate.h"

#include "framework/bridge/BridgeCodec.h"
#include "framework/params/ParamDescription.h"

namespace iplug {
namespace {

const char* ScriptKindName(int kind)
{
  static const char* const kNames[] = {"SPVFD", "SCVFD", "SCMFD", "SAMFD", "SMMFD"};
  return kind >= 0 && kind < 5 ? kNames[kind] : "?";
}

} // namespace

WebViewEditorDelegate::WebViewEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

WebViewEditorDelegate::~WebViewEditorDelegate() = default;

void WebViewEditorDelegate::OnMessageFromWebView(const char* json)
{
  const PageMsgDecodeResult result = DecodePageMsg(json ? std::string_view(json) : std::string_view(), NParams());
  if (!result.Ok()) {
    mRejectionLog.Log(static_cast<int>(result.error), "WebViewEditorDelegate: page message dropped (%s)",
                      PageMsgErrorText(result.error));
    return;
  }
  const PageMsg& msg = result.msg;
  switch (msg.kind) {
  case EPageMsgKind::kSPVFUI:
    SendParameterValueFromUI(msg.paramIdx, msg.value);
    break;
  case EPageMsgKind::kBPCFUI:
    BeginInformHostOfParamChangeFromUI(msg.paramIdx);
    break;
  case EPageMsgKind::kEPCFUI:
    EndInformHostOfParamChangeFromUI(msg.paramIdx);
    break;
  case EPageMsgKind::kSAMFUI:
    SendArbitraryMsgFromUI(msg.msgTag, msg.ctrlTag, msg.DataSize(), msg.DataOrNull());
    break;
  case EPageMsgKind::kSMMFUI:
    SendMidiMsgFromUI(msg.midi);
    break;
  }
}

void WebViewEditorDelegate::OnWebContentLoaded()
{
  SendParamDescriptionsFromDelegate();
  OnUIOpen();
}

void WebViewEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  const IParam* param = GetParam(paramIdx);
  if (!param || !IsWebViewOpen())
    return;
  SendScript(kScriptSPVFD, MakeSPVFDScript(paramIdx, normalized ? value : param->ToNormalized(value)));
}

void WebViewEditorDelegate::SendControlValueFromDelegate(int ctrlTag, double normalizedValue)
{
  if (IsWebViewOpen())
    SendScript(kScriptSCVFD, MakeSCVFDScript(ctrlTag, normalizedValue));
}

void WebViewEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData)
{
  if (IsWebViewOpen())
    SendScript(kScriptSCMFD, MakeSCMFDScript(ctrlTag, msgTag, dataSize, pData));
}

void WebViewEditorDelegate::SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* pData)
{
  if (IsWebViewOpen())
    SendScript(kScriptSAMFD, MakeSAMFDScript(msgTag, dataSize, pData));
}

void WebViewEditorDelegate::SendMidiMsgFromDelegate(const IMidiMsg& msg)
{
  if (IsWebViewOpen())
    SendScript(kScriptSMMFD, MakeSMMFDScript(msg));
}

void WebViewEditorDelegate::SendParamDescriptionsFromDelegate()
{
  if (!IsWebViewOpen())
    return;
  const std::string json = MakeParamDescriptionJson(Params());
  SendArbitraryMsgFromDelegate(-1, static_cast<int>(json.size()), json.data());
}

void* WebViewEditorDelegate::OpenWindow(void* pParent)
{
  return OpenWebView(pParent, 0.f, 0.f, static_cast<float>(GetEditorWidth()), static_cast<float>(GetEditorHeight()),
                     1.f);
}

void WebViewEditorDelegate::CloseWindow()
{
  CloseWebView();
  OnUIClose();
}

void WebViewEditorDelegate::OnParentWindowResize(int width, int height)
{
  SetWebViewBounds(0.f, 0.f, static_cast<float>(width), static_cast<float>(height), 1.f);
}

void WebViewEditorDelegate::SendScript(EScriptKind kind, const std::string& script)
{
  // Until the page has loaded it has not defined the functions these scripts call, and each would
  // throw in it; the plug-in sends the page its whole state once it has loaded.
  if (!IsPageLoaded())
    return;
  // A cut script would break the page and a dropped one would lose its message, so an overlong
  // one still goes out whole; the limit is only reported.
  if (static_cast<long long>(script.size()) > GetMaxJSStringLength())
    mOverflowLog.Log(kind,
                     "WebViewEditorDelegate: %s script of %zu characters exceeds maxJSStringLength=%d, sent whole",
                     ScriptKindName(kind), script.size(), GetMaxJSStringLength());
  EvaluateJavaScript(script);
}

} // namespace iplug
