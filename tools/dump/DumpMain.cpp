// cv9-dump: writes the parameter schema, the value curves and the effect knob layout, exactly as the
// standalone program does when started with the dump variables, then exits with its code.
#include "core/iparams/ParamDeclarations.h"
#include "core/iparams/ParamDumps.h"
#include "params/ParamIndex.h"

#include <array>
#include <cstdio>

int main()
{
  static std::array<iplug::IParam, cv9::kNumParams> params;
  cv9::DeclareParams([](int index) -> iplug::IParam& { return params.at(static_cast<std::size_t>(index)); });
  const std::optional<int> code = cv9::WriteRequestedDumps(
      [](int index) -> const iplug::IParam& { return params.at(static_cast<std::size_t>(index)); });
  if (!code) {
    std::fprintf(stderr, "cv9-dump: set CV9_DUMP_SCHEMA_PATH, CV9_DUMP_CURVES_PATH and/or CV9_DUMP_FX_LAYOUT_PATH "
                         "to the files to write\n");
    return 2;
  }
  return *code;
}
