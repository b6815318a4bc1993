// The FUnknown side of our VST3 objects, written once: the reference count (created with one
// reference, the creator's; deleted by the release that drops the last) and queryInterface's
// answer.
#pragma once

#include <atomic>

#include "pluginterfaces/base/funknown.h"

namespace iplug {

class Vst3RefCount {
public:
  Steinberg::uint32 AddRef() { return mCount.fetch_add(1, std::memory_order_relaxed) + 1; }

  // Drops one reference and deletes the owner with the last; returns the references left. The
  // owner's destructor may be private when the owner befriends this class.
  template <class Owner>
  Steinberg::uint32 Release(Owner* owner)
  {
    const Steinberg::uint32 left = mCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
      delete owner;
    return left;
  }

private:
  std::atomic<Steinberg::uint32> mCount{1};
};

// Whether iid names one of the interfaces.
template <class... Interfaces>
bool Vst3IidIsOneOf(const Steinberg::TUID iid)
{
  return (Steinberg::FUnknownPrivate::iidEqual(iid, Interfaces::iid) || ...);
}

// queryInterface's answer: `found` (null when the object does not offer the interface) with a
// reference added for the caller.
template <class Interface>
Steinberg::tresult Vst3Answer(Interface* found, void** obj)
{
  if (!obj)
    return Steinberg::kInvalidArgument;
  if (!found) {
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  found->addRef();
  *obj = found;
  return Steinberg::kResultOk;
}

} // namespace iplug
