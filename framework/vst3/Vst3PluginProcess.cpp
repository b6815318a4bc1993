// Vst3Plugin's audio thread: parameter points, events in and out, and the block in single or
// double precision. Allocates nothing and takes no lock.
#include <algorithm>
#include <cmath>
#include <span>

#include "framework/vst3/Vst3Events.h"
#include "framework/vst3/Vst3Plugin.h"
#include "framework/vst3/Vst3Guard.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

namespace iplug {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Each field is taken only when the host marks it valid and it is finite, and tempo must also be
// positive; otherwise the field keeps ITimeInfo's own default. With no process context the
// plug-in's time info is not updated at all.
void Vst3Plugin::SetTimeInfo(const ProcessData& data)
{
  const ProcessContext* context = data.processContext;
  if (!context)
    return;
  ITimeInfo info;
  if ((context->state & ProcessContext::kTempoValid) && std::isfinite(context->tempo) && context->tempo > 0.0)
    info.mTempo = context->tempo;
  if ((context->state & ProcessContext::kProjectTimeMusicValid) && std::isfinite(context->projectTimeMusic))
    info.mPPQPos = context->projectTimeMusic;
  info.mTransportIsRunning = (context->state & ProcessContext::kPlaying) != 0;
  mPlug->SetTimeInfo(info);
}

// Writes parameter-derived MIDI into mBlockEvents from slot 0 and returns how many it wrote.
// Plug-in parameters give no block event and go straight to the plug-in. Offsets are clamped to
// [0, nFrames-1], so with nFrames 64 an offset of 70 becomes 63.
int Vst3Plugin::CollectParameterChanges(const ProcessData& data, int nFrames)
{
  IParameterChanges* changes = data.inputParameterChanges;
  if (!changes)
    return 0;
  int nEvents = 0;
  const int32 nQueues = changes->getParameterCount();
  for (int32 q = 0; q < nQueues; ++q) {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue)
      continue;
    const ParamID id = queue->getParameterId();
    const int32 nPoints = queue->getPointCount();
    if (nPoints <= 0)
      continue;
    if (mParams.IsPlugParam(id)) {
      int32 offset = 0;
      ParamValue value = 0.0;
      // Only the last point of a plug-in parameter counts, with its value clamped to [0, 1]. If
      // that last value is not finite, the whole queue is ignored and no earlier point is used
      // instead.
      if (queue->getPoint(nPoints - 1, offset, value) == kResultOk && std::isfinite(value))
        mPlug->ProcessParamPoint(static_cast<int>(id), std::clamp(value, 0.0, 1.0),
                                 std::clamp(offset, 0, std::max(nFrames - 1, 0)));
    } else if (mParams.IsMidiParam(id)) {
      // Every point counts: two equal controller values in a row are two messages.
      for (int32 p = 0; p < nPoints && nEvents < kMaxBlockEvents; ++p) {
        // Once kMaxBlockEvents slots are full, the remaining points of this queue and of the later
        // queues are dropped.
        int32 offset = 0;
        ParamValue value = 0.0;
        IMidiMsg msg;
        if (queue->getPoint(p, offset, value) == kResultOk &&
            Vst3Parameters::MidiParamToMsg(id, value, std::clamp(offset, 0, std::max(nFrames - 1, 0)), msg))
          mBlockEvents[static_cast<std::size_t>(nEvents++)] = BlockEvent::Midi(msg);
      }
    }
  }
  return nEvents;
}

// Appends after the nEvents already collected and keeps the same cap. A plug-in without MIDI input
// ignores the host's events but keeps the parameter-derived ones.
int Vst3Plugin::CollectEvents(const ProcessData& data, int nFrames, int nEvents)
{
  IEventList* events = data.inputEvents;
  if (!events || !mPlug->DoesMIDIIn())
    return nEvents;
  const int32 count = events->getEventCount();
  for (int32 i = 0; i < count && nEvents < kMaxBlockEvents; ++i) {
    Event e{};
    BlockEvent be;
    // Events that FromHost refuses are skipped without taking a slot.
    if (events->getEvent(i, e) == kResultOk && Vst3Events::FromHost(e, nFrames, be))
      mBlockEvents[static_cast<std::size_t>(nEvents++)] = be;
  }
  return nEvents;
}

// Pops at most mSysExOut.size() messages per call, and the rest wait for later blocks. With no
// output list the popped messages are still taken, so they are lost.
void Vst3Plugin::EmitSysExForHost(IEventList* out, int nFrames)
{
  // The bytes live in mSysExOut until the next process call, past the host's reading of the list.
  for (std::size_t i = 0; i < mSysExOut.size() && mPlug->PopSysExForHost(mSysExOut[i]); ++i) {
    if (!out)
      continue;
    Event e{};
    Vst3Events::SysExToHost(mSysExOut[i], nFrames, e);
    out->addEvent(e);
  }
}

// mOutputEvents is set only inside process, so a call from any other point returns false.
bool Vst3Plugin::SendMidiOut(const IMidiMsg& msg)
{
  Event e{};
  if (!mOutputEvents || !Vst3Events::ToHost(msg, e))
    return false;
  return mOutputEvents->addEvent(e) == kResultOk;
}

// The plug-in always works on double buffers. 32-bit host buffers go through the scratch buffers
// in both directions.
bool Vst3Plugin::RenderAudio(ProcessData& data, std::span<BlockEvent> events)
{
  const int n = data.numSamples;
  const bool is64 = data.symbolicSampleSize == kSample64;
  const auto frames = static_cast<std::size_t>(mMaxFrames);

  // Inputs are always copied: hosts may process in place, and a missing or inactive bus is silence.
  const AudioBusBuffers* inBus = (data.numInputs > 0 && data.inputs) ? &data.inputs[0] : nullptr;
  // channelBuffers32 and channelBuffers64 share a union in AudioBusBuffers, so the 64-bit null
  // test covers both sample sizes.
  const bool haveInput =
      inBus && inBus->numChannels > 0 && inBus->channelBuffers64 && mInputBusActive.load(std::memory_order_relaxed);
  for (int c = 0; c < mNIn; ++c) {
    double* dst = &mScratchIn[static_cast<std::size_t>(c) * frames];
    const int hostChannels = haveInput ? inBus->numChannels : 0;
    // With a one-channel host bus and a one-channel set-up, the plug-in's second input gets a null
    // pointer instead of a silent buffer.
    if (hostChannels == 1 && c == 1 && mInputChannels == 1) {
      mInPtrs[1] = nullptr;
      continue;
    }
    mInPtrs[static_cast<std::size_t>(c)] = dst;
    const void* src = c < hostChannels ? (is64 ? static_cast<const void*>(inBus->channelBuffers64[c])
                                               : static_cast<const void*>(inBus->channelBuffers32[c]))
                                       : nullptr;
    if (!src)
      std::fill(dst, dst + n, 0.0);
    else if (is64)
      std::copy_n(static_cast<const double*>(src), n, dst);
    else
      std::copy_n(static_cast<const float*>(src), n, dst);
  }

  AudioBusBuffers* outBus = (data.numOutputs > 0 && data.outputs) ? &data.outputs[0] : nullptr;
  const int hostOut = (outBus && outBus->channelBuffers64) ? outBus->numChannels : 0;
  for (int c = 0; c < mNOut; ++c) {
    // For 64-bit hosts the plug-in writes straight into the host's output. Otherwise, or past the
    // host's channel count, it writes into scratch.
    double* direct = (is64 && c < hostOut) ? outBus->channelBuffers64[c] : nullptr;
    mOutPtrs[static_cast<std::size_t>(c)] = direct ? direct : &mScratchOut[static_cast<std::size_t>(c) * frames];
  }

  mPlug->ProcessHostBlock(events, mInPtrs.data(), mOutPtrs.data(), n);

  for (int c = 0; c < std::min(mNOut, hostOut); ++c) {
    const double* src = mOutPtrs[static_cast<std::size_t>(c)];
    if (is64) {
      // Skips the copy when the plug-in already wrote into this host buffer directly.
      if (outBus->channelBuffers64[c] && outBus->channelBuffers64[c] != src)
        std::copy_n(src, n, outBus->channelBuffers64[c]);
    } else if (float* dst = outBus->channelBuffers32[c]) {
      for (int i = 0; i < n; ++i)
        dst[i] = static_cast<float>(src[i]);
    }
  }
  // Channels the plug-in does not fill are silent.
  for (int c = mNOut; c < hostOut; ++c) {
    if (is64 && outBus->channelBuffers64[c])
      std::fill(outBus->channelBuffers64[c], outBus->channelBuffers64[c] + n, 0.0);
    else if (!is64 && outBus->channelBuffers32[c])
      std::fill(outBus->channelBuffers32[c], outBus->channelBuffers32[c] + n, 0.0f);
  }
  // Zero flags tell the host that no output channel is silent.
  if (outBus)
    outBus->silenceFlags = 0;
  return true;
}

tresult PLUGIN_API Vst3Plugin::process(ProcessData& data)
{
  return Vst3GuardedAudio([&]() -> tresult {
    const int n = data.numSamples;
    // Before the parameter points: what they start may depend on it.
    mPlug->SetRenderingOffline(mSetupOffline.load(std::memory_order_relaxed) || data.processMode == kOffline);
    SetTimeInfo(data);
    // Points are applied before the size check, so a rejected block still delivers them. With n =
    // 0, max(n, 1) gives 1, and every offset clamps to 0.
    int nEvents = CollectParameterChanges(data, std::max(n, 1));
    // The scratch buffers hold mMaxFrames frames, so a larger block is refused. Calls with 0
    // samples skip this check.
    if (n > 0 && (n > mMaxFrames || (data.symbolicSampleSize != kSample32 && data.symbolicSampleSize != kSample64)))
      return kInvalidArgument;

    nEvents = CollectEvents(data, std::max(n, 1), nEvents);
    // Runs on every call, including calls with 0 samples.
    mNotifications.DrainToProcess(data.outputParameterChanges, n);
    mOutputEvents = mPlug->DoesMIDIOut() ? data.outputEvents : nullptr;
    const std::span<BlockEvent> events(mBlockEvents.data(), static_cast<std::size_t>(nEvents));
    if (n > 0) {
      EmitSysExForHost(mOutputEvents, n);
      RenderAudio(data, events);
    } else {
      // Hosts flush parameters (and the controllers among them) with calls of no samples.
      mPlug->ProcessHostEvents(events);
    }
    // Cleared so that SendMidiOut outside process finds no list.
    mOutputEvents = nullptr;
    return kResultOk;
  });
}

} // namespace iplug
