// The parameter-description message, built with the JSON library so names are escaped properly;
// members keep the order of IParam::GetJSON.
#include "framework/params/ParamDescription.h"

#include <nlohmann/json.hpp>

namespace iplug {

std::string MakeParamDescriptionJson(std::span<const IParam> params)
{
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  int idx = 0;
  for (const IParam& p : params) {
    list.push_back({
        {"id", idx++},
        {"name", p.GetName()},
        {"type", p.GetTypeName()},
        {"min", p.GetMin()},
        {"max", p.GetMax()},
        {"default", p.GetDefault()},
        {"display_type", static_cast<int>(p.GetDisplayType())},
        {"rate", "control"},
    });
  }
  nlohmann::ordered_json root = {{"id", "params"}, {"params", std::move(list)}};
  return root.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace iplug
