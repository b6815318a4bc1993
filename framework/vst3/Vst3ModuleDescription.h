// What a VST3 bundle registers: the factory's and its one class's identity, and the tail the
// processor reports. The product defines GetVst3ModuleDescription() once per bundle.
#pragma once

#include <cstdint>
#include <string>

namespace iplug {

class IPlugVST3;

struct Vst3ModuleDescription {
  // Factory information.
  std::string vendor;
  std::string url;
  std::string email;
  std::int32_t factoryFlags = 0;

  // The one class: its ID as the SDK's four 32-bit numbers, and its second class-info record.
  std::uint32_t classId[4] = {};
  std::int32_t cardinality = 0;
  std::string category;
  std::string className;
  std::uint32_t classFlags = 0;
  std::string subCategories;
  std::string classVendor;
  std::string version;
  std::string sdkVersion;

  // IAudioProcessor::getTailSamples (0: none; 0xFFFFFFFF: infinite).
  std::uint32_t tailSamples = 0;

  // Called for every new instance before the host gets it (the product gives it its editor); may
  // be null.
  void (*prepareInstance)(IPlugVST3& plug) = nullptr;
};

// Defined by the product in each bundle; the factory reads it once, on first use.
const Vst3ModuleDescription& GetVst3ModuleDescription();

} // namespace iplug
