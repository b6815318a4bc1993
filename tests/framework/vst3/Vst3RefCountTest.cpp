// The FUnknown side every VST3 object of ours shares: counting, deletion with the last reference,
// and queryInterface's answers.
#include <gtest/gtest.h>

#include "framework/vst3/Vst3RefCount.h"
#include "pluginterfaces/base/ipluginbase.h"

namespace iplug::test {
namespace {

using namespace Steinberg;

// Offers FUnknown and IPluginBase; counts its deletions.
class Counted final : public IPluginBase {
public:
  // Keeps a reference to the test's counter, so the counter must outlive the object.
  explicit Counted(int& deletions) : mDeletions(deletions) {}

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    // Vst3Answer hands out this object as IPluginBase for FUnknown and IPluginBase, and null for
    // anything else. As the tests below show, it adds a reference only when it answers kResultOk,
    // and it refuses a null out-pointer.
    return Vst3Answer(Vst3IidIsOneOf<FUnknown, IPluginBase>(iid) ? static_cast<IPluginBase*>(this) : nullptr, obj);
  }
  uint32 PLUGIN_API addRef() override { return mRefs.AddRef(); }
  uint32 PLUGIN_API release() override { return mRefs.Release(this); }
  tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
  tresult PLUGIN_API terminate() override { return kResultOk; }

private:
  // The destructor is private, so only Vst3RefCount's release path, made a friend here, can delete
  // the object.
  friend class iplug::Vst3RefCount;
  ~Counted() { ++mDeletions; }
  Vst3RefCount mRefs;
  int& mDeletions;
};

TEST(Vst3RefCount, TheLastReleaseDeletesOnce)
{
  int deletions = 0;
  // A new object starts with a count of 1, so addRef returns 2.
  auto* object = new Counted(deletions); // the creator's reference
  EXPECT_EQ(object->addRef(), 2u);
  void* asked = nullptr;
  ASSERT_EQ(object->queryInterface(IPluginBase::iid, &asked), kResultOk);
  EXPECT_EQ(asked, static_cast<IPluginBase*>(object));
  EXPECT_EQ(object->release(), 2u) << "queryInterface added a reference for its caller";
  EXPECT_EQ(object->release(), 1u);
  EXPECT_EQ(deletions, 0);
  EXPECT_EQ(object->release(), 0u);
  EXPECT_EQ(deletions, 1);
}

TEST(Vst3RefCount, AnInterfaceNotOfferedIsAnsweredWithNull)
{
  int deletions = 0;
  auto* object = new Counted(deletions);
  int placeholder = 0;
  void* asked = &placeholder;
  EXPECT_EQ(object->queryInterface(IPluginFactory::iid, &asked), kNoInterface);
  EXPECT_EQ(asked, nullptr);
  EXPECT_EQ(object->queryInterface(FUnknown::iid, nullptr), kInvalidArgument);
  // Refused queries leave the count at the creator's 1, so this single release deletes the object.
  EXPECT_EQ(object->release(), 0u) << "a refused query added a reference";
  EXPECT_EQ(deletions, 1);
}

} // namespace
} // namespace iplug::test
