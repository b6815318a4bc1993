// The only symbols a VST3 bundle exports. Compiled into each bundle itself (not taken from an
// archive), so that linking with --exclude-libs,ALL hides everything else.
#include "framework/vst3/Vst3Factory.h"
#include "framework/vst3/Vst3Module.h"
#include "pluginterfaces/base/fplatform.h"

extern "C" {

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() { return iplug::Vst3Factory::Acquire(); }

SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle)
{
  (void)sharedLibraryHandle;
  return iplug::Vst3Module::Enter();
}

SMTG_EXPORT_SYMBOL bool ModuleExit() { return iplug::Vst3Module::Exit(); }

} // extern "C"
