// The initial state push: everything a freshly loaded page needs, in a fixed order, each item one
// message; nothing waits for an answer. It reads the current state, so running it twice sends the
// same picture twice.
#include "core/plugin/Corvel9Core.h"

#include <cstdint>

#include "io/Logger.h"
#include "core/plugin/Corvel9Config.h"
#include "params/ParamIndex.h"

namespace cv9 {

namespace {

// Only logged: what the page sees of its window, and the first error it met.
constexpr const char* kViewportProbeScript =
    "JSON.stringify({iw: window.innerWidth,ih: window.innerHeight,dpr: window.devicePixelRatio,docW: "
    "document.documentElement.scrollWidth,docH: document.documentElement.scrollHeight,bodyW: document.body ? "
    "document.body.scrollWidth : -1,bodyH: document.body ? document.body.scrollHeight : -1,rootKids: "
    "(function(r){return r ? r.childNodes.length : -1})(document.getElementById('root')),err: "
    "window.__cv9FirstError || null,ua: navigator.userAgent})";

} // namespace

void Corvel9Core::OnWebContentLoaded()
{
  Logger::Instance().Log("OnWebContentLoaded");
  if (mBuild.api == iplug::kAPIVST3)
    PollParentWindowSize();
  SendInitialUiState();
}

void Corvel9Core::SendInitialUiState()
{
  Logger& log = Logger::Instance();
  mPlug.SendParamDescriptionsFromDelegate();
  mPlug.OnUIOpen();
  SendTextToUI(kMsgTagPluginVariant, mBuild.fxEdition ? "fx" : "synth");
  SendTextToUI(kMsgTagPluginVersion, kPluginVersionText);
  if (mBuild.api == iplug::kAPIVST3)
    SendDeferredHostResize();

  // 378 records {int32 index, float64 plain value}, little-endian, in one message.
  iplug::IByteChunk values;
  for (std::int32_t i = 0; i < kNumParams; ++i) {
    const double plain = Plain(i);
    values.Put(&i);
    values.Put(&plain);
  }
  mPlug.SendArbitraryMsgFromDelegate(kMsgTagParamRealValue, values.Size(), values.GetData());

  const std::string bank = BankStateJson();
  if (bank.empty()) {
    log.Log("BankStateRestore skipped (empty)");
  } else {
    SendTextToUI(kMsgTagBankStateRestore, bank);
    log.Log("BankStateRestore sent: %zu bytes", bank.size());
  }
  if (!mBuild.fxEdition)
    SendPresetLibrary();
  if (mUiPrefsJson.empty()) {
    log.Log("UIPrefs: no preferences file yet");
  } else {
    SendTextToUI(kMsgTagUIPrefs, mUiPrefsJson);
    log.Log("UIPrefs sent: %zu bytes", mUiPrefsJson.size());
  }
  if (!mBuild.fxEdition)
    SendBrowserState();
  SendMidiPortList("", "");
  SendMidiLearnState();
  mPlug.EvaluateJavaScript(kViewportProbeScript, &Corvel9Core::ViewportProbeCallback);
}

void Corvel9Core::ViewportProbeCallback(const char* result)
{
  Logger::Instance().Log("Viewport: %s", result ? result : "(null)");
}

} // namespace cv9
