// AAX format base.
#include "framework/formats/IPlugAAX.h"

namespace iplug {

IPlugAAX::IPlugAAX(const InstanceInfo& info, const Config& config) : IPlugFormatBase(config, kAPIAAX) { (void)info; }

} // namespace iplug
