// The AAX editor in the host's window. The host sizes the window in physical pixels and the web
// view renders at a device scale of 1, so one page pixel is one physical pixel: the editor size,
// the page's resize requests and the saved window state are all physical pixels.
#include <cmath>
#include <string>

#include "io/Logger.h"
#include "core/plugin/Corvel9Core.h"
#include "platform/Environment.h"

namespace cv9 {

namespace {

constexpr const char* kBrowserArgumentsVariable = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
constexpr std::string_view kDeviceScaleSwitch = "--force-device-scale-factor";
constexpr const char* kDeviceScaleOne = "--force-device-scale-factor=1";

// The web view's browser processes read their extra switches from the host process's
// environment; the variable stays set after the editor closes.
void RequestDeviceScaleOne()
{
  const std::string value = platform::GetEnv(kBrowserArgumentsVariable);
  if (value.find(kDeviceScaleSwitch) != std::string::npos)
    return;
  platform::SetEnv(kBrowserArgumentsVariable, value.empty() ? kDeviceScaleOne : value + " " + kDeviceScaleOne);
}

} // namespace

void* Corvel9Core::OpenAaxWindow(void* parent)
{
  RequestDeviceScaleOne();
  mNativeParent = parent;
  void* result = mPlug.iplug::WebViewEditorDelegate::OpenWindow(parent);
  const int w = mPlug.GetEditorWidth();
  const int h = mPlug.GetEditorHeight();
  Logger::Instance().Log("OpenWindow: hwnd=%p, editor=%dx%d, result=%p", parent, w, h, result);
  FitWebViewToParent(w, h);
  return result;
}

void Corvel9Core::FitWebViewToParent(int width, int height)
{
  // The view's bounds are scaled back up by the window's scale, so they cover width x height
  // physical pixels.
  double d = 1.0;
  if (mNativeParent) {
    const double s = mEditorPlatform.Windows().DpiScale(mNativeParent);
    if (std::isfinite(s) && s > 0.0)
      d = 1.0 / s;
  }
  mPlug.SetWebViewBounds(0.f, 0.f, static_cast<float>(width * d), static_cast<float>(height * d), 1.f);
}

void Corvel9Core::OnAaxParentResize(int width, int height)
{
  Logger::Instance().Log("OnParentWindowResize: arg=%dx%d, mNativeParent=%p", width, height, mNativeParent);
  FitWebViewToParent(width, height);
  mPlug.EditorResizeFromUI(width, height, false);
  int cw = 0, ch = 0;
  if (!mBuild.fxEdition && mNativeParent && mEditorPlatform.Windows().ClientSize(mNativeParent, cw, ch) && cw > 0 &&
      ch > 0)
    NoteEditorSizeForSave(cw, ch);
}

} // namespace cv9
