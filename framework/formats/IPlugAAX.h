// Format base of the AAX plug-ins, free of SDK types. The AAX adapter (a stand-in while the SDK is
// not available) drives it through the calls of IPlugFormatBase. MIDI and SysEx out are dropped.
#pragma once

#include "framework/formats/IPlugAAXView_Interface.h"
#include "framework/formats/IPlugFormatBase.h"
#include "framework/plugin/InstanceInfo.h"

namespace iplug {

class IPlugAAX : public IPlugFormatBase {
public:
  IPlugAAX(const InstanceInfo& info, const Config& config);

  // The view interface the host's view object uses; nullptr (no editor) unless the plug-in gives one.
  virtual IPlugAAXView_Interface* GetAAXViewInterface() { return nullptr; }
};

} // namespace iplug
