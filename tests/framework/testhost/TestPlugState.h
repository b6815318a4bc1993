// The state the framework's test plug-ins save: a marker text, then each parameter's plain value.
#pragma once

#include <string>
#include <vector>

#include "framework/base/IByteChunk.h"
#include "framework/plugin/IPlugAPIBase.h"

namespace iplug::test {

inline bool WriteTestPlugState(const IPlugAPIBase& plug, const char* marker, IByteChunk& chunk)
{
  if (chunk.PutStr(marker) == 0)
    return false;
  for (int i = 0; i < plug.NParams(); ++i) {
    const double v = plug.GetParam(i)->Value();
    if (chunk.Put(&v) == 0)
      return false;
  }
  return true;
}

// Changes nothing unless the whole state reads; answers the position after it, or -1.
inline int ReadTestPlugState(IPlugAPIBase& plug, const char* marker, const IByteChunk& chunk, int startPos)
{
  std::string text;
  int pos = chunk.GetStr(text, startPos);
  if (pos < 0 || text != marker)
    return -1;
  std::vector<double> values(static_cast<std::size_t>(plug.NParams()));
  for (double& v : values)
    if ((pos = chunk.Get(&v, pos)) < 0)
      return -1;
  for (int i = 0; i < plug.NParams(); ++i)
    plug.GetParam(i)->Set(values[static_cast<std::size_t>(i)]);
  for (int i = 0; i < plug.NParams(); ++i)
    plug.OnParamChange(i, kPresetRecall);
  return pos;
}

} // namespace iplug::test
