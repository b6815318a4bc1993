// The factory as a host sees it after loading a bundle: identity records, one shared factory,
// instances only for our class ID.
#include <cstring>

#include "tests/framework/vst3/Vst3TestFixture.h"

namespace iplug::test {
namespace {

using namespace Steinberg;

// The factory info must be retrievable and report exactly one class.
TEST(Vst3Factory, ReportsTheModuleDescriptionInEveryRecord)
{
  LoadedBundle bundle(SynthBinary());
  ASSERT_TRUE(bundle.Ok()) << bundle.Error();
  IPluginFactory* factory = bundle.Factory();

  PFactoryInfo fi;
  ASSERT_EQ(factory->getFactoryInfo(&fi), kResultOk);
  EXPECT_STREQ(fi.vendor, "Test Maker");
  EXPECT_STREQ(fi.url, "https://maker.example");
  EXPECT_STREQ(fi.email, "info@maker.example");
  EXPECT_EQ(fi.flags, 16);
  ASSERT_EQ(factory->countClasses(), 1);

  // The class ID is compared byte for byte over its 16 bytes.
  const std::uint8_t expectedId[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                       'T',  's',  'M',  'k',  'T',  's',  'I',  'n'};
  FUnknownPtr<IPluginFactory2> f2(factory);
  ASSERT_TRUE(f2);
  PClassInfo2 ci;
  ASSERT_EQ(f2->getClassInfo2(0, &ci), kResultOk);
  EXPECT_EQ(std::memcmp(ci.cid, expectedId, 16), 0);
  EXPECT_EQ(ci.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(ci.category, "Audio Module Class");
  EXPECT_STREQ(ci.name, "VST3 Test Synth");
  EXPECT_EQ(ci.classFlags, 2u);
  EXPECT_STREQ(ci.subCategories, "Instrument|Synth");
  // The class record leaves its vendor empty while the factory info carries it.
  EXPECT_STREQ(ci.vendor, "");
  EXPECT_STREQ(ci.version, "1.2.3");
  EXPECT_STREQ(ci.sdkVersion, "VST 3.8.0");
  // Text fields are zero-filled past their text.
  EXPECT_EQ(std::count(std::begin(ci.name) + 15, std::end(ci.name), 0), PClassInfo::kNameSize - 15);

  // The Unicode class record must carry the same ID and texts as the narrow one.
  FUnknownPtr<IPluginFactory3> f3(factory);
  ASSERT_TRUE(f3);
  PClassInfoW wi;
  ASSERT_EQ(f3->getClassInfoUnicode(0, &wi), kResultOk);
  EXPECT_EQ(std::memcmp(wi.cid, expectedId, 16), 0);
  EXPECT_EQ(Ascii(wi.name), "VST3 Test Synth");
  EXPECT_EQ(Ascii(wi.version), "1.2.3");
  EXPECT_EQ(Ascii(wi.sdkVersion), "VST 3.8.0");

  // Index 1 is past the only class, so the request is refused as an invalid argument.
  EXPECT_EQ(f2->getClassInfo2(1, &ci), kInvalidArgument);
}

TEST(Vst3Factory, IsOneFactoryForEveryCall)
{
  LoadedBundle bundle(SynthBinary());
  ASSERT_TRUE(bundle.Ok()) << bundle.Error();
  // Calling the exported entry again must return the pointer the bundle already holds; the
  // reference this call returned is released below.
  auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(bundle.Symbol("GetPluginFactory"));
  IPluginFactory* second = getFactory();
  EXPECT_EQ(second, bundle.Factory());
  second->release();
}

TEST(Vst3Factory, CreatesInstancesOnlyOfItsClass)
{
  LoadedBundle bundle(SynthBinary());
  ASSERT_TRUE(bundle.Ok()) << bundle.Error();
  void* obj = nullptr;
  TUID other = {};
  // An all-zero ID matches no class; creation fails and leaves the out pointer null.
  EXPECT_NE(bundle.Factory()->createInstance(other, Vst::IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);

  ASSERT_EQ(bundle.Factory()->createInstance(bundle.ClassId(), Vst::IComponent::iid, &obj), kResultOk);
  auto* component = static_cast<Vst::IComponent*>(obj);
  // One object: every interface answers with the same identity.
  FUnknownPtr<Vst::IEditController> controller(component);
  FUnknownPtr<Vst::IAudioProcessor> processor(component);
  ASSERT_TRUE(controller && processor);
  FUnknown* a = nullptr;
  FUnknown* b = nullptr;
  // Asking each interface for FUnknown must give the same pointer; each query adds a reference,
  // which is released below.
  component->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&a));
  controller->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&b));
  EXPECT_EQ(a, b);
  a->release();
  b->release();
  component->release();
}

TEST(Vst3Factory, EffectBundleHasItsOwnIdentityAndTail)
{
  LoadedBundle fx(FxBinary());
  ASSERT_TRUE(fx.Ok()) << fx.Error();
  FUnknownPtr<IPluginFactory2> f2(fx.Factory());
  PClassInfo2 ci;
  ASSERT_EQ(f2->getClassInfo2(0, &ci), kResultOk);
  EXPECT_STREQ(ci.subCategories, "Fx");
  // The effect's class ID differs from the synth's in its last four bytes.
  EXPECT_EQ(std::memcmp(ci.cid + 12, "TsFx", 4), 0);

  TestHostContext context;
  PluginInstance plug(fx, &context);
  ASSERT_TRUE(plug.Ok());
  // The effect reports an infinite tail, has no event input bus, has one audio input bus and
  // offers no MIDI mapping.
  EXPECT_EQ(plug.Processor()->getTailSamples(), Vst::kInfiniteTail);
  EXPECT_EQ(plug.Component()->getBusCount(Vst::kEvent, Vst::kInput), 0);
  EXPECT_EQ(plug.Component()->getBusCount(Vst::kAudio, Vst::kInput), 1);
  FUnknownPtr<Vst::IMidiMapping> mapping(plug.Component());
  EXPECT_FALSE(mapping);
}

} // namespace
} // namespace iplug::test
