// Forwards the web-view surface to the platform view while one is open.
#include "framework/web/IWebView.h"

#include "framework/base/FrameworkLog.h"

namespace iplug {

IWebView::IWebView() = default;
IWebView::~IWebView() = default;

void IWebView::SetEnableDevTools(bool enable)
{
  // The setting is stored even without a view, so OpenWebView can apply it to a view opened later.
  mEnableDevTools = enable;
  if (mPlatform)
    mPlatform->SetEnableDevTools(enable);
}

void IWebView::LoadFile(const char* fileName, const char* bundleID)
{
  // The flag is cleared even without a view, so IsPageLoaded stays false until the platform next
  // reports a loaded page.
  mPageLoaded = false;
  // Null arguments are passed on as empty strings, because the platform interface takes
  // std::string.
  if (mPlatform)
    mPlatform->LoadFile(fileName ? fileName : "", bundleID ? bundleID : "");
}

void IWebView::LoadHTML(const char* html)
{
  mPageLoaded = false;
  if (mPlatform)
    mPlatform->LoadHTML(html ? html : "");
}

void IWebView::EvaluateJavaScript(const char* script, Completion completion)
{
  // A null script is treated like a missing view, and the completion receives nullptr.
  if (mPlatform && script)
    EvaluateJavaScript(std::string(script), std::move(completion));
  else if (completion)
    completion(nullptr);
}

void IWebView::EvaluateJavaScript(const std::string& script, Completion completion)
{
  if (mPlatform)
    mPlatform->EvaluateJavaScript(script, std::move(completion));
  else if (completion)
    completion(nullptr);
}

void IWebView::SetWebViewBounds(float x, float y, float width, float height, float scale)
{
  if (mPlatform)
    mPlatform->SetBounds(x, y, width, height, scale);
}

void IWebView::CloseWebView()
{
  // Moved out first: a platform view that reports back while being destroyed finds it closed.
  std::unique_ptr<IWebViewPlatform> view = std::move(mPlatform);
  mPageLoaded = false;
  view.reset();
}

void IWebView::OnWebViewReady()
{
  if (mEditorInitFunc)
    mEditorInitFunc();
}

void IWebView::WebContentLoaded()
{
  mPageLoaded = true;
  OnWebContentLoaded();
}

void* IWebView::OpenWebView(void* pParent, float x, float y, float width, float height, float scale)
{
  // If a view is already open, its handle is returned and no second view is created.
  if (mPlatform)
    return mPlatform->GetHandle();
  if (!mFactory) {
    FrameworkLog("IWebView: no web view available, editor left empty");
    return nullptr;
  }
  // The flag is cleared before the factory runs, so only a load the new view reports can set it
  // again.
  mPageLoaded = false;
  mPlatform = mFactory(*this, pParent, x, y, width, height, scale);
  if (!mPlatform) {
    FrameworkLog("IWebView: FAILED to create the web view");
    return nullptr;
  }
  // Applies the developer-tools setting that SetEnableDevTools may have stored while no view
  // existed.
  mPlatform->SetEnableDevTools(mEnableDevTools);
  return mPlatform->GetHandle();
}

} // namespace iplug
