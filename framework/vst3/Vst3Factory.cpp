// The factory: fixed-size identity records filled once, instances created through MakePlug.
#include "framework/vst3/Vst3Factory.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "framework/base/FrameworkLog.h"
#include "framework/formats/IPlugVST3.h"
#include "framework/plugin/MakePlug.h"
#include "framework/vst3/Vst3Guard.h"
#include "framework/vst3/Vst3Plugin.h"
#include "framework/vst3/Vst3Text.h"

namespace iplug {

using namespace Steinberg;

namespace {

// Namespace-scope and in this order: the unload guard below must be destroyed before them.
std::mutex gFactoryMutex;
// Guarded by gFactoryMutex, and non-null while the module holds its reference.
Vst3Factory* gFactory = nullptr;

// A single access point, so Acquire and ReleaseModuleReference always lock the same mutex.
std::mutex& FactoryMutex() { return gFactoryMutex; }

// A host that unloads the library without calling the module exit still gets the factory freed.
struct UnloadGuard {
  // Runs during static destruction. If ModuleExit has already released the factory, gFactory is
  // null and this does nothing.
  ~UnloadGuard() { Vst3Factory::ReleaseModuleReference(); }
} gUnloadGuard;

} // namespace

Vst3Factory* Vst3Factory::Acquire()
{
  // Stays nullptr when the body fails (an allocation, for instance), and that nullptr is what
  // GetPluginFactory hands the host.
  Vst3Factory* acquired = nullptr;
  Vst3Guarded("GetPluginFactory", [&] {
    std::lock_guard<std::mutex> lock(FactoryMutex());
    if (!gFactory)
      gFactory = new Vst3Factory(GetVst3ModuleDescription());
    // One reference per caller, separate from the module's, so a host that still holds the factory
    // keeps it alive after the module lets go of it.
    gFactory->addRef();
    acquired = gFactory;
    return kResultOk;
  });
  return acquired;
}

void Vst3Factory::ReleaseModuleReference()
{
  Vst3Factory* factory = nullptr;
  {
    std::lock_guard<std::mutex> lock(FactoryMutex());
    factory = gFactory;
    // Cleared under the lock, so a second call (module exit, then unload) finds nothing. The
    // release itself runs after unlocking, since it may delete the factory.
    gFactory = nullptr;
  }
  if (factory)
    factory->release();
}

Vst3Factory::Vst3Factory(const Vst3ModuleDescription& d)
    : mTailSamples(d.tailSamples), mPrepareInstance(d.prepareInstance)
{
  // Each text is copied into its fixed-size field with that field's size from the SDK.
  Vst3Text::CopyField(d.vendor, mFactoryInfo.vendor, PFactoryInfo::kNameSize);
  Vst3Text::CopyField(d.url, mFactoryInfo.url, PFactoryInfo::kURLSize);
  Vst3Text::CopyField(d.email, mFactoryInfo.email, PFactoryInfo::kEmailSize);
  mFactoryInfo.flags = d.factoryFlags;

  // The four 32-bit words of d.classId form the class id shared by both class records and compared
  // in createInstance.
  const FUID cid(d.classId[0], d.classId[1], d.classId[2], d.classId[3]);
  cid.toTUID(mClassInfo.cid);
  mClassInfo.cardinality = d.cardinality;
  Vst3Text::CopyField(d.category, mClassInfo.category, PClassInfo::kCategorySize);
  Vst3Text::CopyField(d.className, mClassInfo.name, PClassInfo::kNameSize);
  mClassInfo.classFlags = d.classFlags;
  Vst3Text::CopyField(d.subCategories, mClassInfo.subCategories, PClassInfo2::kSubCategoriesSize);
  Vst3Text::CopyField(d.classVendor, mClassInfo.vendor, PClassInfo2::kVendorSize);
  Vst3Text::CopyField(d.version, mClassInfo.version, PClassInfo2::kVersionSize);
  Vst3Text::CopyField(d.sdkVersion, mClassInfo.sdkVersion, PClassInfo2::kVersionSize);

  cid.toTUID(mClassInfoW.cid);
  mClassInfoW.cardinality = d.cardinality;
  Vst3Text::CopyField(d.category, mClassInfoW.category, PClassInfo::kCategorySize);
  // The Unicode record keeps category and subcategories as 8-bit text, as the SDK's PClassInfoW
  // declares them, and converts only the name, vendor and versions.
  Vst3Text::ToUtf16(d.className, mClassInfoW.name, PClassInfo::kNameSize);
  mClassInfoW.classFlags = d.classFlags;
  Vst3Text::CopyField(d.subCategories, mClassInfoW.subCategories, PClassInfoW::kSubCategoriesSize);
  Vst3Text::ToUtf16(d.classVendor, mClassInfoW.vendor, PClassInfoW::kVendorSize);
  Vst3Text::ToUtf16(d.version, mClassInfoW.version, PClassInfoW::kVersionSize);
  Vst3Text::ToUtf16(d.sdkVersion, mClassInfoW.sdkVersion, PClassInfoW::kVersionSize);
}

tresult PLUGIN_API Vst3Factory::queryInterface(const TUID iid, void** obj)
{
  const bool offered = Vst3IidIsOneOf<FUnknown, IPluginFactory, IPluginFactory2, IPluginFactory3>(iid);
  // IPluginFactory3 derives in a single chain from FUnknown through IPluginFactory2, so one
  // pointer serves all four interfaces.
  return Vst3Answer(offered ? static_cast<IPluginFactory3*>(this) : nullptr, obj);
}

uint32 PLUGIN_API Vst3Factory::addRef() { return mRefs.AddRef(); }

uint32 PLUGIN_API Vst3Factory::release() { return mRefs.Release(this); }

tresult PLUGIN_API Vst3Factory::getFactoryInfo(PFactoryInfo* info)
{
  if (!info)
    return kInvalidArgument;
  // Whole-record copies work because the records were filled at construction and never change
  // afterwards.
  std::memcpy(info, &mFactoryInfo, sizeof(PFactoryInfo));
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::getClassInfo(int32 index, PClassInfo* info)
{
  // countClasses is 1, so index 0 is the only valid index.
  if (!info || index != 0)
    return kInvalidArgument;
  *info = PClassInfo();
  // PClassInfo is rebuilt field by field from the PClassInfo2 record after being zeroed, since the
  // two structs differ in layout.
  std::memcpy(info->cid, mClassInfo.cid, sizeof(TUID));
  info->cardinality = mClassInfo.cardinality;
  std::memcpy(info->category, mClassInfo.category, sizeof(info->category));
  std::memcpy(info->name, mClassInfo.name, sizeof(info->name));
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::getClassInfo2(int32 index, PClassInfo2* info)
{
  if (!info || index != 0)
    return kInvalidArgument;
  std::memcpy(info, &mClassInfo, sizeof(PClassInfo2));
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  if (!info || index != 0)
    return kInvalidArgument;
  std::memcpy(info, &mClassInfoW, sizeof(PClassInfoW));
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::setHostContext(FUnknown* context)
{
  (void)context;
  // The host context is accepted but not kept.
  return kResultOk;
}

tresult PLUGIN_API Vst3Factory::createInstance(FIDString cid, FIDString iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  // Only the single class id can be created; the comparison covers the whole 16-byte id.
  if (!cid || !iid || !FUnknownPrivate::iidEqual(cid, mClassInfo.cid))
    return kInvalidArgument;

  // A constructor that throws has freed what it built; a half-made instance is released here.
  return Vst3Guarded("createInstance", [&]() -> tresult {
    // The unique_ptr owns the plug-in until it is handed over, so a failed cast or a throwing
    // mPrepareInstance frees it.
    std::unique_ptr<IPlugAPIBase> base(MakePlug(InstanceInfo{}));
    if (!base) {
      FrameworkLog("VST3: createInstance failed: no memory for the plug-in");
      return kOutOfMemory;
    }
    auto* plug = dynamic_cast<IPlugVST3*>(base.get());
    if (!plug) {
      FrameworkLog("VST3: the plug-in class is not a VST3 plug-in");
      return kNotImplemented;
    }
    // The optional per-module hook adjusts the plug-in before the VST3 wrapper around it exists.
    if (mPrepareInstance)
      mPrepareInstance(*plug);
    // From here on, ownership of the plug-in passes to Vst3Plugin::Create.
    base.release();
    Vst3Plugin* instance = Vst3Plugin::Create(plug, mTailSamples);
    if (!instance) {
      FrameworkLog("VST3: createInstance failed: no memory for the instance");
      return kOutOfMemory;
    }
    // On success, queryInterface adds the host's reference, and the release below drops the
    // creation reference, leaving the host's as the one that keeps the instance. When the iid is
    // not offered, the host gets no reference.
    const tresult result = instance->queryInterface(iid, obj);
    instance->release();
    return result;
  });
}

} // namespace iplug
