// A web view for tests: records what the plug-in loads and where it puts the view, decodes every
// script into the PageLog, answers scripts with scripted results, and posts page messages back the
// way the page does. It outlives each opening of the editor; the views it hands to the plug-in
// must not outlive it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "framework/testhost/PageLog.h"
#include "framework/web/IWebView.h"

namespace iplug::test {

class FakeWebView {
public:
  struct Load {
    bool isFile;          // LoadFile; false: LoadHTML
    std::string text;     // the file name or the HTML
    std::string bundleID; // LoadFile only
  };

  struct Bounds {
    float x = 0.f, y = 0.f, width = 0.f, height = 0.f, scale = 0.f;
  };

  // The JSON text a script evaluates to, or nullopt for no result.
  using ResultProvider = std::function<std::optional<std::string>(const std::string& script)>;

  FakeWebView();
  ~FakeWebView();
  FakeWebView(const FakeWebView&) = delete;
  FakeWebView& operator=(const FakeWebView&) = delete;

  // Install on the plug-in: plug.SetWebViewFactory(fake.Factory()).
  WebViewFactory Factory();

  // --- What the plug-in did.
  bool IsOpen() const { return mOpen; }
  int OpenCount() const { return mOpenCount; }
  void* Parent() const { return mParent; }
  const std::vector<Load>& Loads() const { return mLoads; }
  const Bounds& LastBounds() const { return mBounds; }
  bool DevToolsEnabled() const { return mDevTools; }
  PageLog& Page() { return mPage; }
  const PageLog& Page() const { return mPage; }

  void SetResultProvider(ResultProvider provider) { mResults = std::move(provider); }

  // --- The page's side. Without an open view there is no page: nothing happens and the result is false.
  // The view can load content now: runs the plug-in's editor-init function.
  bool Ready();
  // The page finished loading.
  bool PageLoaded();
  // One message as the page posts it.
  bool Post(const std::string& json);
  bool SetParam(int paramIdx, double normalizedValue);
  bool Gesture(int paramIdx, bool begin);
  bool Msg(int msgTag, const void* data, std::size_t size, int ctrlTag = -1);
  bool Msg(int msgTag, const std::string& text, int ctrlTag = -1)
  {
    return Msg(msgTag, text.data(), text.size(), ctrlTag);
  }
  bool Midi(int status, int data1, int data2);

private:
  class View;
  friend class View;

  IWebView* mClient = nullptr;
  void* mParent = nullptr;
  bool mOpen = false;
  int mOpenCount = 0;
  bool mDevTools = false;
  std::vector<Load> mLoads;
  Bounds mBounds;
  PageLog mPage;
  ResultProvider mResults;
};

} // namespace iplug::test
