// The bridge's notice-printing facilities.
#include "tools/bridge/BridgePlatform.h"

namespace cv9::bridge {

using nlohmann::json;

// Each facility gets a back pointer to this object so that its overrides can reach mSink.
BridgePlatform::BridgePlatform(NoticeSink sink) : mSink(std::move(sink))
{
  mClipboard.owner = this;
  // Turns each dialog request into a notice carrying what the driver needs to choose an answer to
  // queue.
  mDialogs.SetWhileOpen([this](const platform::fake::ScriptedFileDialogs::Request& r) {
    json notice = {
        {"kind", "notice"}, {"what", "dialog"}, {"save", r.save}, {"folder", r.initialFolder}, {"name", r.name}};
    // A folder dialog reports "folder" as its type instead of the request's file type.
    notice["type"] = r.folder ? json("folder") : json(r.type);
    mSink(notice);
  });
  mShell.owner = this;
  mKeys.owner = this;
}

platform::EditorPlatform BridgePlatform::Facilities(platform::IWindowSystem* windows)
{
  // The pointers lead into this object and stay valid only as long as it lives.
  return {.windows = windows, .clipboard = &mClipboard, .dialogs = &mDialogs, .shell = &mShell, .keys = &mKeys};
}

bool BridgePlatform::Clipboard::WriteText(const std::string& t)
{
  // The text is kept so that a later ReadText returns it, and it is reported; this always
  // succeeds.
  text = t;
  owner->mSink({{"kind", "notice"}, {"what", "clipboard-write"}, {"text", t}});
  return true;
}

bool BridgePlatform::Shell::OpenUri(const std::string& uri)
{
  owner->mSink({{"kind", "notice"}, {"what", "open"}, {"target", uri}});
  return true;
}

bool BridgePlatform::Shell::OpenFile(const std::string& path)
{
  // Same notice shape as OpenUri, so the driver tells the two apart only by the target.
  owner->mSink({{"kind", "notice"}, {"what", "open"}, {"target", path}});
  return true;
}

bool BridgePlatform::Keys::DeliverKey(void*, const platform::KeyForward& key)
{
  // The window handle is ignored and the key goes nowhere but the notice; this always reports
  // success.
  owner->mSink({{"kind", "notice"}, {"what", "key"}, {"vk", key.vk}, {"message", key.message}, {"lParam", key.lParam}});
  return true;
}

} // namespace cv9::bridge
