// Keys the page forwards to the host window, and the clipboard the page uses through the plug-in.
#include "core/plugin/Corvel9Core.h"

#include "io/BoundedJson.h"
#include "io/Logger.h"
#include "platform/KeyForward.h"

namespace cv9 {

namespace {

// Members missing or of another type keep their defaults.
platform::KeyFwdEvent ReadKeyEvent(const nlohmann::json& doc)
{
  // Each member keeps its default unless the key is present with the matching JSON type, so a
  // wrong or missing key never throws.
  platform::KeyFwdEvent e;
  const auto text = [&doc](const char* key, std::string& out) {
    const auto it = doc.find(key);
    if (it != doc.end() && it->is_string())
      out = it->get<std::string>();
  };
  const auto flag = [&doc](const char* key, bool& out) {
    const auto it = doc.find(key);
    if (it != doc.end() && it->is_boolean())
      out = it->get<bool>();
  };
  text("type", e.type);
  text("key", e.key);
  text("code", e.code);
  // Only a JSON integer is read; values outside 1 to 0x7FFFFFFF become 0 before narrowing to int.
  // For example, -5 gives 0 and 0x80000000 gives 0.
  if (const auto it = doc.find("keyCode"); it != doc.end() && it->is_number_integer()) {
    const std::int64_t v = it->get<std::int64_t>();
    e.keyCode = v > 0 && v <= 0x7FFFFFFF ? static_cast<int>(v) : 0;
  }
  flag("repeat", e.repeat);
  flag("shiftKey", e.shiftKey);
  flag("ctrlKey", e.ctrlKey);
  flag("altKey", e.altKey);
  flag("metaKey", e.metaKey);
  return e;
}

} // namespace

void Corvel9Core::ForwardKeyEvent(std::string_view json)
{
  nlohmann::json doc;
  if (!ParseJsonBounded(json, doc) || !doc.is_object())
    return;
  const platform::KeyFwdEvent event = ReadKeyEvent(doc);
  Logger& log = Logger::Instance();
  // Only keydown events are logged. The post-or-send mode is worked out here only for the log:
  // Logic and Bitwig show as "post" and every other host as "send".
  if (event.type == "keydown") {
    const iplug::EHost host = mPlug.GetHost();
    const bool post = host == iplug::kHostLogic || host == iplug::kHostBitwig;
    log.Log("KeyFwd: host=%d mode=%s code=%s", static_cast<int>(host), post ? "post" : "send", event.code.c_str());
  }
  // Nothing is delivered when BuildKeyForward returns no forward for the event, or when there is
  // no native parent window to receive it.
  const std::optional<platform::KeyForward> key = platform::BuildKeyForward(event);
  if (!key || !mNativeParent)
    return;
  // The sameThread field is always logged as 1.
  log.Log("KeyFwd(win): code=%s vk=%u msg=0x%X mods(C%dS%dA%d) sameThread=%d host=%p", key->code.c_str(),
          static_cast<unsigned>(key->vk), static_cast<unsigned>(key->message), key->ctrl ? 1 : 0, key->shift ? 1 : 0,
          key->alt ? 1 : 0, 1, mNativeParent);
  mEditorPlatform.Keys().DeliverKey(mNativeParent, *key);
}

// The clipboard calls pass straight through to the editor platform's clipboard.
bool Corvel9Core::WriteClipboardText(const std::string& text) { return mEditorPlatform.Clipboard().WriteText(text); }

std::string Corvel9Core::ReadClipboardText() { return mEditorPlatform.Clipboard().ReadText(); }

} // namespace cv9
