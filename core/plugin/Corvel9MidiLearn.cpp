// MIDI learn on the UI thread: the captures the audio thread hands over, the page's requests and
// the state sent back to it.
#include "core/plugin/Corvel9Core.h"

#include <cstdint>
#include <string>

#include "params/ParamIndex.h"
#include "midi/ccmap/MidiLearn.h"

namespace cv9 {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

} // namespace

void Corvel9Core::ApplyLearnCaptures()
{
  bool applied = false;
  LearnItem item{};
  while (mLearnQueue.Pop(item)) {
    const int action = LearnTargetToActionIndex(item.target);
    if (action >= 0 && item.cc >= 0 && item.cc <= CcMapState::kMaxMappedCc)
      SetActionCc(action, item.cc);
    else if (action < 0 && IsLearnTarget(item.target) && item.cc >= 0 && item.cc <= 127)
      SetParamCc(item.target, item.cc);
    else
      continue;
    applied = true;
  }
  if (!applied)
    return;
  // Learn stays on, waiting for the page to pick the next target.
  mCcMap.learnTarget.store(-1, kRelaxed);
  SendMidiLearnState();
}

void Corvel9Core::SendMidiLearnState()
{
  const std::string json = MidiLearnStateJson(mCcMap);
  mPlug.SendArbitraryMsgFromDelegate(kMsgTagMidiLearnState, static_cast<int>(json.size()), json.data());
}

void Corvel9Core::OnMidiLearnRequest(const void* data, int size)
{
  using Op = MidiLearnRequest::Op;
  const MidiLearnRequest request = ParseMidiLearnRequest(data, size);
  switch (request.op) {
  case Op::kSetActive:
    mCcMap.learnActive.store(request.active, kRelaxed);
    if (!request.active)
      mCcMap.learnTarget.store(-1, kRelaxed);
    break;
  case Op::kSelectTarget:
    mCcMap.learnTarget.store(IsLearnTarget(request.paramIdx) ? request.paramIdx : -1, kRelaxed);
    break;
  case Op::kAssign:
    if (IsLearnTarget(request.paramIdx) && request.cc >= 0 && request.cc <= CcMapState::kMaxMappedCc) {
      const int action = LearnTargetToActionIndex(request.paramIdx);
      if (action >= 0)
        SetActionCc(action, request.cc);
      else
        SetParamCc(request.paramIdx, request.cc);
    }
    mCcMap.learnTarget.store(-1, kRelaxed);
    break;
  case Op::kClearTarget:
    if (const int action = LearnTargetToActionIndex(request.paramIdx); action >= 0)
      SetActionCc(action, -1);
    else if (request.paramIdx >= 0 && request.paramIdx < kNumSoundParams)
      SetParamCc(request.paramIdx, -1);
    break;
  case Op::kClearAll:
    MidiMapClearAll();
    break;
  // The file operations answer with MidiLearnActionResult (a load also sends the new state).
  case Op::kSave:
    MidiMapSave();
    return;
  case Op::kLoad:
    MidiMapLoad();
    return;
  case Op::kSetDefault:
    MidiMapSetDefault();
    return;
  default:
    return;
  }
  SendMidiLearnState();
}

} // namespace cv9
