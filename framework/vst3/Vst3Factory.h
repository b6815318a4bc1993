// The module's one reference-counted IPluginFactory3 (also answering as IPluginFactory and
// IPluginFactory2): the identity of Vst3ModuleDescription and instances made through MakePlug.
#pragma once

#include "framework/vst3/Vst3ModuleDescription.h"
#include "framework/vst3/Vst3RefCount.h"
#include "pluginterfaces/base/ipluginbase.h"

namespace iplug {

class Vst3Factory final : public Steinberg::IPluginFactory3 {
public:
  // The module's factory, created on the first call (thread-safe) and kept by the module; every
  // call adds a reference for the caller. nullptr (logged) when it cannot be made.
  static Vst3Factory* Acquire();
  // Drops the module's own reference (module exit or unload); a later Acquire makes a new one.
  static void ReleaseModuleReference();

  explicit Vst3Factory(const Vst3ModuleDescription& description);

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
  Steinberg::int32 PLUGIN_API countClasses() override { return 1; }
  Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid, void** obj) override;
  Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
  Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
  Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

private:
  friend class Vst3RefCount; // deletes it with the last reference
  ~Vst3Factory() = default;

  Vst3RefCount mRefs;
  Steinberg::PFactoryInfo mFactoryInfo{};
  Steinberg::PClassInfo2 mClassInfo{};
  Steinberg::PClassInfoW mClassInfoW{};
  std::uint32_t mTailSamples = 0;
  void (*mPrepareInstance)(IPlugVST3&) = nullptr;
};

} // namespace iplug
