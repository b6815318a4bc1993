// The fake web view and the per-opening view object the plug-in owns.
#include "framework/testhost/FakeWebView.h"

#include <cassert>

#include "framework/base/Base64.h"
#include "platform/CLocale.h"

namespace iplug::test {

// The object the plug-in owns while its editor is open; everything goes to the FakeWebView.
class FakeWebView::View : public IWebViewPlatform {
public:
  explicit View(FakeWebView& owner) : mOwner(owner) {}
  // Destroying this view is what marks the FakeWebView closed; after that, Ready, PageLoaded and
  // Post answer false.
  ~View() override { mOwner.mOpen = false; }

  // The view object itself serves as the native handle.
  void* GetHandle() override { return this; }
  void SetEnableDevTools(bool enable) override { mOwner.mDevTools = enable; }
  void LoadFile(const std::string& fileName, const std::string& bundleID) override
  {
    mOwner.mLoads.push_back(Load{true, fileName, bundleID});
  }
  void LoadHTML(const std::string& html) override { mOwner.mLoads.push_back(Load{false, html, ""}); }
  void EvaluateJavaScript(const std::string& script, Completion completion) override
  {
    // Every script is logged, whether or not a completion waits on it.
    mOwner.mPage.Add(script);
    if (!completion)
      return;
    const std::optional<std::string> result = mOwner.mResults ? mOwner.mResults(script) : std::nullopt;
    // The completion gets nullptr when no provider is set or the provider answers nullopt;
    // otherwise the pointer refers to a local string and lasts only for this call.
    completion(result ? result->c_str() : nullptr);
  }
  void SetBounds(float x, float y, float width, float height, float scale) override
  {
    mOwner.mBounds = Bounds{x, y, width, height, scale};
  }

private:
  FakeWebView& mOwner;
};

FakeWebView::FakeWebView() = default;

FakeWebView::~FakeWebView()
{
  // A plug-in still holding a view would write into freed memory.
  assert(!mOpen);
}

WebViewFactory FakeWebView::Factory()
{
  // Each opening overwrites the client, parent and bounds and bumps the count; the returned view
  // holds this object by reference, so it must be destroyed first.
  return [this](IWebView& client, void* pParent, float x, float y, float width, float height,
                float scale) -> std::unique_ptr<IWebViewPlatform> {
    mClient = &client;
    mParent = pParent;
    mOpen = true;
    ++mOpenCount;
    mBounds = Bounds{x, y, width, height, scale};
    return std::make_unique<View>(*this);
  };
}

bool FakeWebView::Ready()
{
  if (!mOpen || !mClient)
    return false;
  mClient->OnWebViewReady();
  return true;
}

bool FakeWebView::PageLoaded()
{
  if (!mOpen || !mClient)
    return false;
  mClient->WebContentLoaded();
  return true;
}

bool FakeWebView::Post(const std::string& json)
{
  if (!mOpen || !mClient)
    return false;
  mClient->OnMessageFromWebView(json.c_str());
  return true;
}

bool FakeWebView::SetParam(int paramIdx, double normalizedValue)
{
  // %.17g prints enough digits for the double to read back as the same value.
  return Post(
      cv9::platform::FormatC("{\"msg\":\"SPVFUI\",\"paramIdx\":%d,\"value\":%.17g}", paramIdx, normalizedValue));
}

bool FakeWebView::Gesture(int paramIdx, bool begin)
{
  // begin picks the first message name, otherwise the second; both carry only the parameter index.
  return Post(cv9::platform::FormatC("{\"msg\":\"%s\",\"paramIdx\":%d}", begin ? "BPCFUI" : "EPCFUI", paramIdx));
}

bool FakeWebView::Msg(int msgTag, const void* data, std::size_t size, int ctrlTag)
{
  // The bytes travel as Base64 text, so any binary payload fits inside the JSON string.
  return Post(cv9::platform::FormatC("{\"msg\":\"SAMFUI\",\"msgTag\":%d,\"ctrlTag\":%d,\"data\":\"%s\"}", msgTag,
                                     ctrlTag, Base64Encode(data, size).c_str()));
}

bool FakeWebView::Midi(int status, int data1, int data2)
{
  return Post(cv9::platform::FormatC("{\"msg\":\"SMMFUI\",\"statusByte\":%d,\"dataByte1\":%d,\"dataByte2\":%d}", status,
                                     data1, data2));
}

} // namespace iplug::test
