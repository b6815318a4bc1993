// Replies to the page: JSON messages, the MIDI port list, the browser-state reply, and the
// defaults of the page operations that other subsystems own.
#include "core/plugin/Corvel9Core.h"

#include <exception>

#include "io/Logger.h"
#include "io/OperationResult.h"

namespace cv9 {

void Corvel9Core::SendJsonToUI(int msgTag, const nlohmann::json& value)
{
  using Handler = nlohmann::json::error_handler_t;
  std::string text;
  try {
    text = value.dump(-1, ' ', false, Handler::strict);
  } catch (const nlohmann::json::exception& e) {
    // File and port names on Linux can be any bytes; the page still gets its answer.
    Logger::Instance().Log("SendJsonToUI: tag %d: %s", msgTag, e.what());
    try {
      text = value.dump(-1, ' ', false, Handler::replace);
    } catch (const std::exception&) {
      return;
    }
  } catch (const std::exception& e) {
    Logger::Instance().Log("SendJsonToUI: tag %d: %s", msgTag, e.what());
    return;
  }
  mPlug.SendArbitraryMsgFromDelegate(msgTag, static_cast<int>(text.size()), text.data());
}

void Corvel9Core::SendMidiPortList(const std::string& direction, const std::string& name)
{
  const MidiPortNames ports = MidiPorts();
  std::string openIn, openOut;
  OpenMidiPortNames(openIn, openOut);
  nlohmann::json list = nlohmann::json::object();
  list["inputs"] = ports.inputs;
  list["outputs"] = ports.outputs;
  list["selectedIn"] = openIn;
  list["selectedOut"] = openOut;
  if (!direction.empty() && !name.empty())
    list["openFailed"] = {{"direction", direction}, {"name", name}};
  SendJsonToUI(kMsgTagMidiPortList, list);
}

void Corvel9Core::SendBrowserStateReply(const nlohmann::json& state)
{
  nlohmann::json reply = MakeOperationResult("browserState", "ok");
  reply["state"] = state;
  SendJsonToUI(kMsgTagPresetActionResult, reply);
}

} // namespace cv9
