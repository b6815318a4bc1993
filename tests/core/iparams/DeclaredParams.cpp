// Declares the parameters into a plain array, as the plug-in class will into its own storage.
#include "DeclaredParams.h"

#include "core/iparams/ParamDeclarations.h"

namespace cv9::test {

const std::array<iplug::IParam, 378>& DeclaredParams()
{
  static const std::array<iplug::IParam, 378>& params = []() -> std::array<iplug::IParam, 378>& {
    static std::array<iplug::IParam, 378> storage;
    DeclareParams([](int index) -> iplug::IParam& { return storage.at(static_cast<std::size_t>(index)); });
    return storage;
  }();
  return params;
}

const iplug::IParam& DeclaredParam(int index) { return DeclaredParams().at(static_cast<std::size_t>(index)); }

} // namespace cv9::test
