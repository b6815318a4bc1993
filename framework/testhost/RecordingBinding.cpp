// Records host calls for tests.
#include "framework/testhost/RecordingBinding.h"

namespace iplug::test {

void RecordingBinding::SetResizeHandler(ResizeHandler handler)
{
  // The handler is replaced under the lock because ResizeView may read it from another thread.
  std::lock_guard<std::mutex> lock(mMutex);
  mResizeHandler = std::move(handler);
}

void RecordingBinding::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  Event e;
  e.kind = EKind::kInform;
  e.paramIdx = paramIdx;
  e.value = normalizedValue;
  // Each recording method builds its event locally and hands it to Record, which alone takes the
  // lock to append it.
  Record(std::move(e));
}

void RecordingBinding::BeginInformHostOfParamChange(int paramIdx)
{
  Event e;
  e.kind = EKind::kBegin;
  e.paramIdx = paramIdx;
  Record(std::move(e));
}

void RecordingBinding::EndInformHostOfParamChange(int paramIdx)
{
  Event e;
  e.kind = EKind::kEnd;
  e.paramIdx = paramIdx;
  Record(std::move(e));
}

void RecordingBinding::ParametersDirty()
{
  Event e;
  e.kind = EKind::kDirty;
  Record(std::move(e));
}

bool RecordingBinding::ResizeView(int width, int height)
{
  Event e;
  e.kind = EKind::kResize;
  e.width = width;
  e.height = height;
  // The request is recorded before the handler runs, so it is logged even when the handler refuses
  // it.
  Record(std::move(e));
  ResizeHandler handler;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Copying the handler under the lock lets SetResizeHandler replace it while this copy runs.
    handler = mResizeHandler;
  }
  // Called outside the lock: a handler that resizes the parent calls back into the plug-in.
  return handler ? handler(width, height) : true;
}

bool RecordingBinding::SendMidiOut(const IMidiMsg& msg)
{
  Event e;
  e.kind = EKind::kMidiOut;
  e.midi = msg;
  Record(std::move(e));
  return true;
}

void RecordingBinding::RefuseSysEx(bool refuse)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mRefuseSysEx = refuse;
}

bool RecordingBinding::SendSysExOut(const ISysEx& msg)
{
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // A refused message is not recorded; the lock is released before recording because Record
    // takes the same non-recursive mutex.
    if (mRefuseSysEx)
      return false;
  }
  Event e;
  e.kind = EKind::kSysExOut;
  // Null data or a non-positive size leaves the bytes empty but still records the event and its
  // offset.
  if (msg.mData && msg.mSize > 0)
    e.sysEx.assign(msg.mData, msg.mData + msg.mSize);
  e.sysExOffset = msg.mOffset;
  Record(std::move(e));
  return true;
}

std::vector<RecordingBinding::Event> RecordingBinding::Events() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  // Returns a copy made under the lock, so the caller can read it while other threads keep
  // recording.
  return mEvents;
}

std::vector<RecordingBinding::Event> RecordingBinding::EventsOfKind(EKind kind) const
{
  std::vector<Event> out;
  std::lock_guard<std::mutex> lock(mMutex);
  // The lock is held for the whole filter, so the result is one consistent snapshot.
  for (const Event& e : mEvents)
    if (e.kind == kind)
      out.push_back(e);
  return out;
}

int RecordingBinding::Count(EKind kind) const
{
  std::lock_guard<std::mutex> lock(mMutex);
  int n = 0;
  for (const Event& e : mEvents)
    n += e.kind == kind ? 1 : 0;
  return n;
}

void RecordingBinding::Clear()
{
  std::lock_guard<std::mutex> lock(mMutex);
  mEvents.clear();
}

void RecordingBinding::Record(Event e)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mEvents.push_back(std::move(e));
}

} // namespace iplug::test
