// Where the plug-in's notifications to the host go. The VST3 interfaces want IComponentHandler
// called on the host's own thread. On it (a host call, or a tick the host's run loop runs) they
// are made at once. From the plug-in's own tick thread (a host that offers no run loop) they wait:
// a value for the next process call, which hands it to the host as an output parameter change, or
// for the next host call on its own thread (Flush), whichever comes first; a gesture's end and a
// restart wait for Flush alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/base/IPlugQueue.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace iplug {

class Vst3HostNotifications {
public:
  // Parameters 0..nParams-1.
  explicit Vst3HostNotifications(int nParams);

  // UI mutex held, never on the audio thread. hostThread: the caller runs on the host's thread.
  // A value outside a gesture the host knows of is wrapped in one of its own (hosts record
  // automation only inside an edit). handler may be nullptr (nothing to tell on the host's thread).
  void Value(Steinberg::Vst::IComponentHandler* handler, int paramIdx, double normalized, bool hostThread);
  void BeginGesture(Steinberg::Vst::IComponentHandler* handler, int paramIdx, bool hostThread);
  void EndGesture(Steinberg::Vst::IComponentHandler* handler, int paramIdx, bool hostThread);
  void Restart(Steinberg::Vst::IComponentHandler* handler, Steinberg::int32 flags, bool hostThread);
  // UI mutex held, on the host's thread: everything that waits, values first.
  void Flush(Steinberg::Vst::IComponentHandler* handler);
  // Forgets what waits and every gesture (the host's handler went away).
  void Clear();

  // Audio thread, no lock and no allocation: the waiting values as output parameter changes at
  // the start of the block. Nothing is taken when the host passes no list.
  void DrainToProcess(Steinberg::Vst::IParameterChanges* out);

private:
  void Tell(Steinberg::Vst::IComponentHandler* handler, int paramIdx, double normalized);
  void Take(Steinberg::Vst::IParameterChanges* out, int paramIdx);

  int mNParams;
  // Shared with the audio thread: the latest waiting value per parameter, and whether one waits.
  std::unique_ptr<std::atomic<double>[]> mWaiting;
  std::unique_ptr<std::atomic<bool>[]> mIsWaiting;
  // Parameters whose value started waiting, for the audio thread; when full, it looks at all.
  IPlugQueue<std::int32_t> mWaitingOrder;
  std::atomic<bool> mOrderOverflowed{false};
  // UI mutex.
  bool mAnyWaiting = false;
  Steinberg::int32 mRestartFlags = 0;
  std::vector<std::uint8_t> mGestureSent; // the host has the gesture's beginEdit
  std::vector<std::uint8_t> mEndWaiting;
};

} // namespace iplug
