// The remote web view: calls out as lines, the web-view side's lines in.
#include "framework/web/RemoteWebView.h"

#include "framework/web/LineReader.h"

namespace iplug {

using nlohmann::json;

class RemoteWebViewChannel::View final : public IWebViewPlatform {
public:
  // Registers itself as the channel's open view, so Factory returns null until this view is
  // destroyed.
  View(RemoteWebViewChannel& channel, IWebView& client) : mChannel(channel), mClient(client) { mChannel.mView = this; }
  // Clears the channel's pointer before sending "close", so an up line that arrives afterwards
  // gets kBad ("no web view is open") instead of reaching a destroyed view. The "close" line is
  // still attempted on a broken channel; Send then just returns false.
  ~View() override
  {
    // Scripts still waiting for their results are dropped with the page.
    mChannel.mView = nullptr;
    mChannel.Send({{"kind", "close"}});
  }

  // The handle is this object itself, not a native widget: there is no window on this side of the
  // protocol.
  void* GetHandle() override { return this; }
  void SetEnableDevTools(bool enable) override { mChannel.Send({{"kind", "devtools"}, {"enabled", enable}}); }
  void LoadFile(const std::string& fileName, const std::string& bundleID) override
  {
    mChannel.Send({{"kind", "load"}, {"file", fileName}, {"bundleId", bundleID}});
  }
  void LoadHTML(const std::string& html) override { mChannel.Send({{"kind", "load"}, {"html", html}}); }
  // A script without a completion goes out with no "id", so the peer is not asked for a "result".
  void EvaluateJavaScript(const std::string& script, Completion completion) override
  {
    if (!completion) {
      mChannel.Send({{"kind", "script"}, {"text", script}});
      return;
    }
    // Ids start at 1 and only increase for this view: the first awaited script gets id 1, the next
    // id 2. The peer echoes the id back in its "result" line.
    const std::int64_t id = ++mLastId;
    mPending.emplace(id, std::move(completion));
    mChannel.Send({{"kind", "script"}, {"text", script}, {"id", id}});
  }
  void SetBounds(float x, float y, float width, float height, float scale) override
  {
    mChannel.Send({{"kind", "bounds"}, {"x", x}, {"y", y}, {"width", width}, {"height", height}, {"scale", scale}});
  }

  // The channel calls this only for "ready", "loaded", "post" and "result", so any kind that is
  // not one of the first three is handled as "result".
  RemoteWebViewChannel::EDispatch Dispatch(const std::string& kind, const json& line, std::string& error)
  {
    using E = RemoteWebViewChannel::EDispatch;
    if (kind == "ready") {
      mClient.OnWebViewReady();
      return E::kHandled;
    }
    if (kind == "loaded") {
      mClient.WebContentLoaded();
      return E::kHandled;
    }
    if (kind == "post") {
      const auto text = line.find("json");
      if (text == line.end() || !text->is_string()) {
        error = "post: \"json\" must be the page's message text";
        return E::kBad;
      }
      // The pointer refers to text inside `line` and is valid only for the duration of this call.
      mClient.OnMessageFromWebView(text->get_ref<const std::string&>().c_str());
      return E::kHandled;
    }
    // "result"
    const auto id = line.find("id");
    const auto value = line.find("json");
    if (id == line.end() || !id->is_number_integer() || value == line.end() ||
        !(value->is_string() || value->is_null())) {
      error = "result: needs an integer \"id\" and \"json\" (a text or null)";
      return E::kBad;
    }
    // Each id is answered at most once, because its entry is erased below; a repeated or unknown
    // id yields kBad.
    const auto pending = mPending.find(id->get<std::int64_t>());
    if (pending == mPending.end()) {
      error = "result: no script is waiting for this id";
      return E::kBad;
    }
    // The completion is moved out and erased before it is called, so a completion that starts
    // another script can change mPending without touching this entry.
    Completion completion = std::move(pending->second);
    mPending.erase(pending);
    // A JSON null from the peer reaches the completion as a null pointer, the same as when no
    // value was produced.
    completion(value->is_string() ? value->get_ref<const std::string&>().c_str() : nullptr);
    return E::kHandled;
  }

private:
  RemoteWebViewChannel& mChannel;
  IWebView& mClient;
  std::int64_t mLastId = 0;
  // Completions keyed by script id, waiting for the peer's "result" line.
  std::map<std::int64_t, Completion> mPending;
};

// Each line goes to the descriptor through WriteLine; its result becomes the channel's sticky
// broken state in Send.
RemoteWebViewChannel::RemoteWebViewChannel(int outFd)
    : mWrite([outFd](const std::string& line) { return WriteLine(outFd, line); })
{}

RemoteWebViewChannel::RemoteWebViewChannel(std::function<bool(const std::string&)> write) : mWrite(std::move(write)) {}

RemoteWebViewChannel::~RemoteWebViewChannel() = default;

WebViewFactory RemoteWebViewChannel::Factory()
{
  // The parent pointer, position and size are ignored, since the page lives on the far side. While
  // a view is open, this returns null.
  return [this](IWebView& client, void*, float, float, float, float, float) -> std::unique_ptr<IWebViewPlatform> {
    if (mView)
      return nullptr;
    return std::make_unique<View>(*this, client);
  };
}

// After the first failed write, mBroken stays set and every later Send returns false without
// writing. dump(-1, ...) gives one compact line with no indentation, and ensure_ascii false keeps
// UTF-8 as it is.
bool RemoteWebViewChannel::Send(const json& line)
{
  if (mBroken)
    return false;
  if (!mWrite(line.dump(-1, ' ', false, json::error_handler_t::replace)))
    mBroken = true;
  return !mBroken;
}

// A line that is not an object, or whose "kind" is missing or not a string, is left to the owner
// as kNotMine.
RemoteWebViewChannel::EDispatch RemoteWebViewChannel::Dispatch(const json& line, std::string& error)
{
  const auto kind = line.is_object() ? line.find("kind") : line.end();
  if (!line.is_object() || kind == line.end() || !kind->is_string())
    return EDispatch::kNotMine;
  const std::string& name = kind->get_ref<const std::string&>();
  if (name != "ready" && name != "loaded" && name != "post" && name != "result")
    return EDispatch::kNotMine;
  if (!mView) {
    error = name + ": no web view is open";
    return EDispatch::kBad;
  }
  return mView->Dispatch(name, line, error);
}

} // namespace iplug
