// Where the plug-in's notifications to the host go. The VST3 interfaces want IComponentHandler
// called on the host's own thread, and the processor's own changes handed to the host by process.
//  - An edit (the editor, a patch load from the page) on the host's thread (a host call, or a tick
//    the host's run loop runs) is made at once: beginEdit/performEdit/endEdit.
//  - An edit on the plug-in's own tick thread (a host that offers no run loop) waits: for the next
//    process call, which hands it to the host as an output parameter change, or for the next host
//    call on its own thread (Flush), whichever comes first.
//  - A value whose change started on the audio thread (MIDI or SysEx that came with a block) waits
//    for the next process call, whatever thread the tick runs on. Only when the host's process calls
//    do not take it (they pass no output list, or none came for kQuietTicks ticks) does the host's
//    thread tell it as an edit (Flush).
//  - A gesture's end and a restart that arise off the host's thread wait for Flush.
// Everything waits in one place per parameter; the audio thread takes it without lock or allocation.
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
  // Ticks (20 ms each) without a process call that passes an output list after which the host's
  // thread tells a waiting value itself: half a second, longer than any block a host plays in real
  // time, so only a host that stopped processing (inactive, suspended) reaches it.
  static constexpr int kQuietTicks = 25;

  // Parameters 0..nParams-1.
  explicit Vst3HostNotifications(int nParams);

  // UI mutex held, never on the audio thread. hostThread: the caller runs on the host's thread.
  // A value outside a gesture the host knows of is wrapped in one of its own (hosts record
  // automation only inside an edit). handler may be nullptr (nothing to tell on the host's thread).
  void Value(Steinberg::Vst::IComponentHandler* handler, int paramIdx, double normalized, bool hostThread);
  // UI mutex held: a value whose change started on the audio thread; it waits for process.
  void ProcessorValue(int paramIdx, double normalized);
  void BeginGesture(Steinberg::Vst::IComponentHandler* handler, int paramIdx, bool hostThread);
  void EndGesture(Steinberg::Vst::IComponentHandler* handler, int paramIdx, bool hostThread);
  void Restart(Steinberg::Vst::IComponentHandler* handler, Steinberg::int32 flags, bool hostThread);
  // UI mutex held, once at the start of every idle tick (either thread): notes whether the host's
  // process calls have been taking output parameter changes since the tick before.
  void Tick();
  // UI mutex held, on the host's thread: everything that waits for it, values first.
  void Flush(Steinberg::Vst::IComponentHandler* handler);
  // Forgets the values that wait (a restored state supersedes them: the host re-reads them all).
  void ForgetValues();
  // Forgets what waits and every gesture (the host's handler went away).
  void Clear();

  // Audio thread, no lock and no allocation, once per process call (nFrames: the call's samples):
  // the waiting values as output parameter changes at the start of the block. Nothing is taken
  // when the host passes no list; a value the list has no room for waits for the next call.
  void DrainToProcess(Steinberg::Vst::IParameterChanges* out, int nFrames);

private:
  void Tell(Steinberg::Vst::IComponentHandler* handler, int paramIdx, double normalized);
  void Wait(int paramIdx, double normalized, bool forProcess);
  // UI mutex: the host's process calls are taking output parameter changes (one that passed a list
  // since the last tick shows it too: the tick that notes it may not have come yet).
  bool ProcessTakesValues() const
  {
    return mListCalls.load(std::memory_order_relaxed) != mListCallsSeen ||
           (!mBlocksWithoutList && mQuietTicks < kQuietTicks);
  }
  void Take(Steinberg::Vst::IParameterChanges* out, int paramIdx);

  int mNParams;
  // Shared with the audio thread: the latest waiting value per parameter, and whether one waits.
  std::unique_ptr<std::atomic<double>[]> mWaiting;
  std::unique_ptr<std::atomic<bool>[]> mIsWaiting;
  // Parameters whose value started waiting, for the audio thread; when full, it looks at all.
  IPlugQueue<std::int32_t> mWaitingOrder;
  std::atomic<bool> mOrderOverflowed{false};
  // Counted by the audio thread: process calls with samples, and those that passed an output list.
  std::atomic<std::uint32_t> mBlocks{0};
  std::atomic<std::uint32_t> mListCalls{0};
  // UI mutex.
  bool mAnyWaiting = false;
  Steinberg::int32 mRestartFlags = 0;
  std::vector<std::uint8_t> mGestureSent; // the host has the gesture's beginEdit
  std::vector<std::uint8_t> mEndWaiting;
  std::vector<std::uint8_t> mForProcess; // the waiting value started on the audio thread
  std::uint32_t mBlocksSeen = 0;
  std::uint32_t mListCallsSeen = 0;
  // Until the host's first process call with a list, nothing is left to process.
  int mQuietTicks = kQuietTicks;
  bool mBlocksWithoutList = false; // blocks came since the last tick, none with a list
};

} // namespace iplug
