// The VST3 identity of each edition, taken from the edition's configuration where it names the
// same thing (maker, plug-in name, version, four-character codes).
#include "formats/vst3/Vst3FactoryIdentity.h"

#include "core/plugin/Corvel9Config.h"
#include "framework/plugin/IPluginBase.h"

namespace cv9 {

iplug::Vst3ModuleDescription MakeVst3ModuleDescription(bool fxEdition)
{
  const iplug::Config config = MakeCorvel9Config(fxEdition);
  iplug::Vst3ModuleDescription d;
  d.vendor = config.mfrName;
  d.url = kMakerUrl;
  d.email = "";
  d.factoryFlags = 16; // texts in Unicode
  d.classId[0] = 0xF2AEE70D;
  d.classId[1] = 0x00DE4F4E;
  d.classId[2] = static_cast<std::uint32_t>(config.mfrID);
  d.classId[3] = static_cast<std::uint32_t>(config.uniqueID);
  d.cardinality = 0x7FFFFFFF;
  d.category = "Audio Module Class";
  d.className = config.pluginName;
  d.classFlags = 2; // simple mode: component and controller are one object
  d.subCategories = fxEdition ? "Fx" : "Instrument|Synth";
  d.classVendor = "";
  d.version = iplug::IPluginBase::VersionText(config.vendorVersion);
  // The SDK subset we build on says "VST 3.7.2"; hosts are told the version the product targets.
  d.sdkVersion = "VST 3.8.0";
  // Reverb and delay tails of the effect-only edition must not be cut by the host.
  d.tailSamples = fxEdition ? 0xFFFFFFFFu : 0u;
  return d;
}

} // namespace cv9
