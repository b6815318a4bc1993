// The module description of one bundle: built into Corvel9.vst3 and Corvel9FX.vst3 with the
// edition's CV9_FX_EDITION, filled once on first use.
#include "formats/vst3/Corvel9Vst3Editor.h"
#include "formats/vst3/Vst3FactoryIdentity.h"

const iplug::Vst3ModuleDescription& iplug::GetVst3ModuleDescription()
{
  static const Vst3ModuleDescription description = [] {
    Vst3ModuleDescription d = cv9::MakeVst3ModuleDescription(CV9_FX_EDITION != 0);
    d.prepareInstance = &cv9::PrepareVst3Editor;
    return d;
  }();
  return description;
}
