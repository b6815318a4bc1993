// Operation replies.
#include "io/OperationResult.h"

#include <string>

namespace cv9 {

nlohmann::json MakeOperationResult(std::string_view operation, std::string_view status, std::string_view message)
{
  nlohmann::json reply = nlohmann::json::object();
  reply["operation"] = std::string(operation);
  reply["status"] = std::string(status);
  // An empty message leaves the key out entirely, so the reply then holds only operation and
  // status.
  if (!message.empty())
    reply["message"] = std::string(message);
  return reply;
}

} // namespace cv9
