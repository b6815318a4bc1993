// The web view as the plug-in drives it: page loading, scripts, bounds and the page's messages.
// The platform's view (or a test fake) sits behind it as an IWebViewPlatform, created when the
// editor opens and destroyed when it closes. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace iplug {

class IWebView;

// What a platform web view implements. It reports back through the IWebView it was created for:
// OnWebViewReady once it can load content, WebContentLoaded after each page load, and
// OnMessageFromWebView for every message the page posts (JSON text).
class IWebViewPlatform {
public:
  // Receives the JSON encoding of the script's result, or nullptr when there is none.
  using Completion = std::function<void(const char* jsonResult)>;

  virtual ~IWebViewPlatform() = default;
  // The native handle the editor window shows (what OpenWindow returns).
  virtual void* GetHandle() = 0;
  virtual void SetEnableDevTools(bool enable) = 0;
  virtual void LoadFile(const std::string& fileName, const std::string& bundleID) = 0;
  virtual void LoadHTML(const std::string& html) = 0;
  virtual void EvaluateJavaScript(const std::string& script, Completion completion) = 0;
  // Logical coordinates; the view converts them to physical pixels itself.
  virtual void SetBounds(float x, float y, float width, float height, float scale) = 0;
};

// Creates the platform view inside a parent window.
using WebViewFactory = std::function<std::unique_ptr<IWebViewPlatform>(
    IWebView& client, void* pParent, float x, float y, float width, float height, float scale)>;

class IWebView {
public:
  using Completion = IWebViewPlatform::Completion;

  static constexpr int kDefaultMaxJSStringLength = 262144;

  IWebView();
  virtual ~IWebView();
  IWebView(const IWebView&) = delete;
  IWebView& operator=(const IWebView&) = delete;

  // Runs once the view exists (each time the editor opens); it loads the page.
  void SetEditorInitFunc(std::function<void()> func) { mEditorInitFunc = std::move(func); }
  // Developer tools, the default context menu and browser accelerator keys; off by default.
  void SetEnableDevTools(bool enable);
  bool GetEnableDevTools() const { return mEnableDevTools; }
  // The longest script the page is expected to take. Longer scripts are still sent (and logged).
  void SetMaxJSStringLength(int length) { mMaxJSStringLength = length; }
  int GetMaxJSStringLength() const { return mMaxJSStringLength; }

  // Where the view comes from; set by the format adapter or the test host before the editor opens.
  void SetWebViewFactory(WebViewFactory factory) { mFactory = std::move(factory); }
  bool HasWebViewFactory() const { return static_cast<bool>(mFactory); }

  // Navigates to a file (its folder becomes the page's origin) or shows an HTML text (up to its
  // first NUL). Without an open view nothing happens.
  void LoadFile(const char* fileName, const char* bundleID);
  void LoadHTML(const char* html);
  // Runs a script in the page. Without an open view the script is dropped and the completion,
  // when given, is called with nullptr.
  void EvaluateJavaScript(const char* script, Completion completion = nullptr);
  void EvaluateJavaScript(const std::string& script, Completion completion = nullptr);
  void SetWebViewBounds(float x, float y, float width, float height, float scale = 1.f);
  // Destroys the view; the page is gone until the next OpenWebView.
  void CloseWebView();
  bool IsWebViewOpen() const { return mPlatform != nullptr; }
  // From the platform's report that the page has loaded until the next load starts or the view
  // closes: only then has the page defined what scripts call in it.
  bool IsPageLoaded() const { return mPlatform != nullptr && mPageLoaded; }

  // --- Called by the platform view.
  // Runs the editor-init function.
  virtual void OnWebViewReady();
  // The page has loaded: marks it so, then OnWebContentLoaded.
  void WebContentLoaded();
  virtual void OnWebContentLoaded() {}
  virtual void OnMessageFromWebView(const char* json) { (void)json; }

protected:
  // Creates the view in the parent; returns its handle, or nullptr when no view could be made.
  void* OpenWebView(void* pParent, float x, float y, float width, float height, float scale);

private:
  std::function<void()> mEditorInitFunc;
  WebViewFactory mFactory;
  std::unique_ptr<IWebViewPlatform> mPlatform;
  bool mEnableDevTools = false;
  bool mPageLoaded = false;
  int mMaxJSStringLength = kDefaultMaxJSStringLength;
};

} // namespace iplug
