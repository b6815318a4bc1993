// The plug-in's notifications: at once on the host's thread, otherwise through process or Flush;
// the processor's own changes through process unless the host's blocks do not take them.
#include "framework/vst3/Vst3HostNotifications.h"

#include <algorithm>

namespace iplug {

using namespace Steinberg;
using namespace Steinberg::Vst;

Vst3HostNotifications::Vst3HostNotifications(int nParams)
    : mNParams(nParams > 0 ? nParams : 0), mWaiting(new std::atomic<double>[static_cast<std::size_t>(mNParams)]),
      mIsWaiting(new std::atomic<bool>[static_cast<std::size_t>(mNParams)]), mWaitingOrder(2 * mNParams + 16),
      mGestureSent(static_cast<std::size_t>(mNParams), 0), mEndWaiting(static_cast<std::size_t>(mNParams), 0),
      mForProcess(static_cast<std::size_t>(mNParams), 0)
{
  for (int i = 0; i < mNParams; ++i) {
    mWaiting[static_cast<std::size_t>(i)].store(0.0, std::memory_order_relaxed);
    mIsWaiting[static_cast<std::size_t>(i)].store(false, std::memory_order_relaxed);
  }
}

void Vst3HostNotifications::Tell(IComponentHandler* handler, int paramIdx, double normalized)
{
  const auto id = static_cast<ParamID>(paramIdx);
  const bool inGesture = mGestureSent[static_cast<std::size_t>(paramIdx)] != 0;
  if (!inGesture)
    handler->beginEdit(id);
  handler->performEdit(id, normalized);
  if (!inGesture)
    handler->endEdit(id);
}

// Range-checks paramIdx itself, because Tell and Wait index the per-parameter arrays without any
// check of their own.
void Vst3HostNotifications::Value(IComponentHandler* handler, int paramIdx, double normalized, bool hostThread)
{
  if (paramIdx < 0 || paramIdx >= mNParams)
    return;
  const auto i = static_cast<std::size_t>(paramIdx);
  if (hostThread) {
    // An older waiting value must not arrive after this one.
    mIsWaiting[i].store(false, std::memory_order_relaxed);
    if (handler)
      Tell(handler, paramIdx, normalized);
    return;
  }
  // A value made off the host's thread waits with forProcess false, so Flush may tell it even
  // while the host's process calls are taking output changes.
  Wait(paramIdx, normalized, false);
}

void Vst3HostNotifications::ProcessorValue(int paramIdx, double normalized)
{
  if (paramIdx >= 0 && paramIdx < mNParams)
    Wait(paramIdx, normalized, true);
}

// The value is stored before the flag is exchanged, so the audio thread's exchange in Take sees
// this value. Only the first value since the last take pushes the index; later ones only overwrite
// mWaiting, so the host gets the latest. A failed push sets the overflow flag, and the next
// DrainToProcess then scans every parameter.
void Vst3HostNotifications::Wait(int paramIdx, double normalized, bool forProcess)
{
  const auto i = static_cast<std::size_t>(paramIdx);
  // The last writer decides: a host-thread Value after a ProcessorValue makes the waiting value
  // one that Flush may tell at once.
  mForProcess[i] = forProcess ? 1 : 0;
  mWaiting[i].store(normalized, std::memory_order_relaxed);
  mAnyWaiting = true;
  if (!mIsWaiting[i].exchange(true, std::memory_order_acq_rel) &&
      !mWaitingOrder.Push(static_cast<std::int32_t>(paramIdx)))
    mOrderOverflowed.store(true, std::memory_order_release);
}

void Vst3HostNotifications::BeginGesture(IComponentHandler* handler, int paramIdx, bool hostThread)
{
  // A begin off the host's thread is dropped; values in that gesture then reach the host through
  // process, or each is wrapped in its own begin/end pair by Tell.
  if (paramIdx < 0 || paramIdx >= mNParams || !hostThread || !handler)
    return;
  const auto i = static_cast<std::size_t>(paramIdx);
  // Example: an end waits, then a new begin comes before Flush. The pending end is cancelled, so
  // the host sees one continuous gesture.
  if (mEndWaiting[i]) {
    // The end of the previous gesture has not gone out yet: this one continues it.
    mEndWaiting[i] = 0;
    return;
  }
  if (mGestureSent[i])
    return;
  handler->beginEdit(static_cast<ParamID>(paramIdx));
  mGestureSent[i] = 1;
}

void Vst3HostNotifications::EndGesture(IComponentHandler* handler, int paramIdx, bool hostThread)
{
  if (paramIdx < 0 || paramIdx >= mNParams)
    return;
  const auto i = static_cast<std::size_t>(paramIdx);
  // An end with no beginEdit sent to the host does nothing. This covers gestures that began off
  // the host's thread.
  if (!mGestureSent[i])
    return;
  if (!hostThread || !handler) {
    mEndWaiting[i] = 1;
    mAnyWaiting = true;
    return;
  }
  handler->endEdit(static_cast<ParamID>(paramIdx));
  mGestureSent[i] = 0;
}

void Vst3HostNotifications::Restart(IComponentHandler* handler, int32 flags, bool hostThread)
{
  if (hostThread && handler) {
    handler->restartComponent(flags);
    return;
  }
  // Flags from several deferred restarts are ORed, so they go out as one restartComponent call.
  mRestartFlags |= flags;
  mAnyWaiting = true;
}

// Compares the audio thread's counters with the previous tick's. If a list came, the quiet count
// restarts at 0. Otherwise it counts up to kQuietTicks and stays there, and mBlocksWithoutList
// records whether blocks came without any list.
void Vst3HostNotifications::Tick()
{
  const std::uint32_t blocks = mBlocks.load(std::memory_order_relaxed);
  const std::uint32_t lists = mListCalls.load(std::memory_order_relaxed);
  if (lists != mListCallsSeen) {
    mQuietTicks = 0;
    mBlocksWithoutList = false;
  } else {
    mQuietTicks = std::min(mQuietTicks + 1, kQuietTicks);
    mBlocksWithoutList = blocks != mBlocksSeen;
  }
  mBlocksSeen = blocks;
  mListCallsSeen = lists;
}

void Vst3HostNotifications::Flush(IComponentHandler* handler)
{
  if (!mAnyWaiting || !handler)
    return;
  // What started on the audio thread stays for the host's next block while its blocks take it.
  const bool leaveToProcess = ProcessTakesValues();
  mAnyWaiting = false;
  for (int p = 0; p < mNParams; ++p) {
    const auto i = static_cast<std::size_t>(p);
    // The acquire load leaves the flag set for Take. mAnyWaiting stays true so the next Flush
    // looks at it again.
    if (leaveToProcess && mForProcess[i] && mIsWaiting[i].load(std::memory_order_acquire))
      mAnyWaiting = true;
    else if (mIsWaiting[i].exchange(false, std::memory_order_acq_rel))
      Tell(handler, p, mWaiting[i].load(std::memory_order_relaxed));
  }
  // Gesture ends go out after the values, so the values just told land inside their gesture.
  for (int p = 0; p < mNParams; ++p) {
    const auto i = static_cast<std::size_t>(p);
    // mGestureSent is cleared here, so a later BeginGesture sends a fresh beginEdit.
    if (mEndWaiting[i]) {
      mEndWaiting[i] = 0;
      mGestureSent[i] = 0;
      handler->endEdit(static_cast<ParamID>(p));
    }
  }
  if (const int32 flags = mRestartFlags) {
    mRestartFlags = 0;
    handler->restartComponent(flags);
  }
}

void Vst3HostNotifications::ForgetValues()
{
  for (int p = 0; p < mNParams; ++p)
    mIsWaiting[static_cast<std::size_t>(p)].store(false, std::memory_order_relaxed);
}

void Vst3HostNotifications::Clear()
{
  ForgetValues();
  for (int p = 0; p < mNParams; ++p) {
    const auto i = static_cast<std::size_t>(p);
    mGestureSent[i] = 0;
    mEndWaiting[i] = 0;
  }
  mRestartFlags = 0;
  mAnyWaiting = false;
}

// Clearing the flag before reading the value means a racing Wait sees the flag false and pushes
// the index again, so its newer value goes out in the next block. The point goes at sample offset
// 0.
void Vst3HostNotifications::Take(IParameterChanges* out, int paramIdx)
{
  const auto i = static_cast<std::size_t>(paramIdx);
  if (!mIsWaiting[i].exchange(false, std::memory_order_acq_rel))
    return;
  int32 queueIndex = 0;
  int32 pointIndex = 0;
  IParamValueQueue* queue = out->addParameterData(static_cast<ParamID>(paramIdx), queueIndex);
  if (queue && queue->addPoint(0, mWaiting[i].load(std::memory_order_relaxed), pointIndex) == kResultOk)
    return;
  // The host's list is full: the value waits for the next block, which looks at every parameter.
  mIsWaiting[i].store(true, std::memory_order_release);
  mOrderOverflowed.store(true, std::memory_order_release);
}

// Blocks with samples are counted even when no list is passed. The list count then stays still,
// and Tick treats those blocks as blocks without a list.
void Vst3HostNotifications::DrainToProcess(IParameterChanges* out, int nFrames)
{
  if (nFrames > 0)
    mBlocks.fetch_add(1, std::memory_order_relaxed);
  if (!out)
    return;
  mListCalls.fetch_add(1, std::memory_order_relaxed);
  if (mOrderOverflowed.exchange(false, std::memory_order_acq_rel))
    for (int p = 0; p < mNParams; ++p)
      Take(out, p);
  std::int32_t p = 0;
  // The loop is bounded by the count at the start, so indices pushed during the drain wait for the
  // next call. Popped indices are range-checked before Take uses them.
  for (std::size_t n = mWaitingOrder.ElementsAvailable(); n > 0 && mWaitingOrder.Pop(p); --n)
    if (p >= 0 && p < mNParams)
      Take(out, p);
}

} // namespace iplug
