// Rendering of a tone engine: the reference voice loop, the voice kernel's lane groups, and both
// tones rendered in shared lane groups.
#include "engine/ToneEngine.h"

#include "engine/CpuFeatures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace cv9::dsp {

namespace {

// Samples a block is rendered in (the kernel's buffers hold as many).
constexpr int kBlockSamples = 64;

// Voices of a lane width's groups, as voice bits: every group, and the first half of each.
std::uint32_t groupMaskOf(int width) { return width == 8 ? 0xFFu : (width == 4 ? 0xFu : 0x1u); }
std::uint32_t firstHalvesOf(int width) { return width == 8 ? 0x0F0F0F0Fu : (width == 4 ? 0x33333333u : 0u); }

int renderLaneGroup(int width, VoiceLaneStore& store, const VoiceLaneConfig& config,
                    const VoiceLaneConstants& constants, const VoiceLaneBlock& block, int first, int live, bool fresh,
                    double* acc)
{
#if defined(CV9_VOICE_LANES)
  if (width == 8)
    return renderVoiceLanesAvx512(store, config, constants, block, first, live, fresh, acc);
  if (width == 4)
    return renderVoiceLanesAvx2(store, config, constants, block, first, live, fresh, acc);
#else
  (void)width;
#endif
  return renderVoiceLanesScalar(store, config, constants, block, first, live, fresh, acc);
}

void settleLaneGroup(int width, VoiceLaneStore& store, const VoiceLaneConfig& config,
                     const VoiceLaneConstants& constants, const double* lfo, const double* partnerLfo, int first,
                     int live)
{
#if defined(CV9_VOICE_LANES)
  if (width == 8)
    return settleVoiceLanesAvx512(store, config, constants, lfo, partnerLfo, first, live);
  if (width == 4)
    return settleVoiceLanesAvx2(store, config, constants, lfo, partnerLfo, first, live);
#else
  (void)width;
#endif
  settleVoiceLanesScalar(store, config, constants, lfo, partnerLfo, first, live);
}

#if defined(CV9_ENGINE_THREAD_CHECKS)
// Marks an engine as rendering on this thread for the scope's duration.
struct RenderingMark {
  explicit RenderingMark(std::atomic<std::thread::id>& thread) : id(thread)
  {
    id.store(std::this_thread::get_id(), std::memory_order_release);
  }
  ~RenderingMark() { id.store(std::thread::id{}, std::memory_order_release); }
  RenderingMark(const RenderingMark&) = delete;
  RenderingMark& operator=(const RenderingMark&) = delete;
  std::atomic<std::thread::id>& id;
};
#endif

} // namespace

ToneEngine::~ToneEngine()
{
  if (mGuest != nullptr || mHost != nullptr)
    settleLiveVoices();
}

void ToneEngine::setReferencePath(bool on)
{
  settleLanes();
  mReferencePath = on ? 1 : 0;
}

void ToneEngine::setLaneWidth(int width)
{
  settleLanes();
  int w = 1;
#if defined(CV9_VOICE_LANES)
  if (width >= 8 && kCpuHasAvx512)
    w = 8;
  else if (width >= 4 && kCpuHasAvx2)
    w = 4;
#else
  (void)width;
#endif
  mLaneWidth = static_cast<std::uint8_t>(w);
}

void ToneEngine::settleLiveVoices() const
{
  if (mHost != nullptr) {
    mHost->settleLiveVoices();
    return;
  }
  // A group in the middle of a control period ends it where its rendering stopped (the guest's voices
  // sit in the second half of each group).
  const int width = mLaneWidth;
  const int half = width / 2;
  const std::uint32_t lanes = mLive | (mGuest != nullptr ? mGuest->mLive << half : 0u);
  const double* guestLfo = mGuest != nullptr ? mGuest->mLastLfo.data() : nullptr;
  for (int first = 0; first < kNumVoices; first += width) {
    const int live = static_cast<int>((lanes >> first) & groupMaskOf(width));
    if (live == 0 || mLanes.periods.done[first] >= mLanes.periods.length[first])
      continue;
    settleLaneGroup(width, mLanes, mGroupConfig[static_cast<std::size_t>(first / width)], mLaneConstants,
                    mLastLfo.data(), guestLfo, first, live);
  }
  for (std::uint32_t bits = mLive; bits != 0; bits &= bits - 1) {
    const int i = std::countr_zero(bits);
    mVoices[static_cast<std::size_t>(i)].fromLanes(mLanes.state, i, true);
  }
  mLive = 0;
  if (mGuest != nullptr) {
    for (std::uint32_t bits = mGuest->mLive; bits != 0; bits &= bits - 1) {
      const int i = std::countr_zero(bits);
      mGuest->mVoices[static_cast<std::size_t>(i)].fromLanes(mLanes.state, i + half, true);
    }
    mGuest->mLive = 0;
    mGuest->mHost = nullptr;
    mGuest = nullptr;
  }
}

#if defined(CV9_ENGINE_THREAD_CHECKS)
void ToneEngine::checkRenderingThread() const
{
  const std::thread::id renderer = mRenderingThread.load(std::memory_order_acquire);
  if (renderer != std::thread::id{} && renderer != std::this_thread::get_id()) {
    std::fputs("ToneEngine: voices read or changed on another thread while the engine renders\n", stderr);
    std::abort();
  }
}
#endif

void ToneEngine::renderBlock(const double* noise, double* out, int samples)
{
#if defined(CV9_ENGINE_THREAD_CHECKS)
  const RenderingMark mark(mRenderingThread);
#endif
  applyPending();
  // Rendered alone, the engine's voices leave shared lane groups.
  if (mGuest != nullptr || mHost != nullptr)
    settleLiveVoices();
  while (samples > 0) {
    const int n = std::min(samples, kBlockSamples);
    renderAlone(noise, out, n);
    if (noise)
      noise += n;
    out += n;
    samples -= n;
  }
}

void ToneEngine::renderTones(ToneEngine& upper, ToneEngine& lower, const double* noise, double* upperOut,
                             double* lowerOut, int samples)
{
#if defined(CV9_ENGINE_THREAD_CHECKS)
  const RenderingMark upperMark(upper.mRenderingThread), lowerMark(lower.mRenderingThread);
#endif
  upper.applyPending();
  lower.applyPending();
  while (samples > 0) {
    const int n = std::min(samples, kBlockSamples);
    if (!upper.renderShared(lower, noise, upperOut, lowerOut, n)) {
      upper.renderAlone(noise, upperOut, n);
      lower.renderAlone(noise, lowerOut, n);
    }
    if (noise)
      noise += n;
    upperOut += n;
    lowerOut += n;
    samples -= n;
  }
}

void ToneEngine::renderAlone(const double* noise, double* out, int samples)
{
  if (mReferencePath)
    renderReference(noise, out, samples);
  else
    renderLanes(noise, out, nullptr, nullptr, samples);
}

void ToneEngine::voiceFellSilent(int i)
{
  mNote[static_cast<std::size_t>(i)] = -1;
  mKeyHeld[static_cast<std::size_t>(i)] = 0;
}

void ToneEngine::laneFellSilent(int i, const VoiceLaneState& state, int slot)
{
  mVoices[static_cast<std::size_t>(i)].fromLanes(state, slot, false);
  mLive &= ~(1u << i);
  mVisit &= ~(1u << i);
  voiceFellSilent(i);
}

// The reference: every voice started by this engine, sample by sample, with the exact formulas.
void ToneEngine::renderReference(const double* noise, double* out, int samples)
{
  for (int s = 0; s < samples; ++s) {
    const double n = noise ? noise[s] : 0.0;
    const double l1 = mLfo.tick();
    const double l2 = mLfo2.tick();
    double sum = 0.0;
    for (std::uint32_t bits = mVisit; bits != 0; bits &= bits - 1) {
      const int i = std::countr_zero(bits);
      Voice& v = mVoices[static_cast<std::size_t>(i)];
      const bool wasActive = v.active();
      sum += v.renderSample(n, l1, l2);
      if (!v.active()) {
        voiceFellSilent(i);
        // A voice that was active needs one more visit while idle (it clears its VCO2 history then).
        if (!wasActive)
          mVisit &= ~(1u << i);
      }
    }
    out[s] = sum;
  }
  mOutputFilter.processBlock(out, samples);
}

void ToneEngine::visitIdleVoices()
{
  for (std::uint32_t bits = mVisit & ~mLive; bits != 0; bits &= bits - 1) {
    const int i = std::countr_zero(bits);
    Voice& v = mVoices[static_cast<std::size_t>(i)];
    if (!v.active()) {
      // The idle visit of the plain loop: the VCO2 history is cleared, the voice is done.
      v.renderSample(0.0, 0.0, 0.0);
      mVisit &= ~(1u << i);
    }
  }
}

// Sounding voices that are not in the lanes move in (the voices of an engine share their settings,
// so a group's settings are those of any voice in it; should they differ, every voice moves out
// and back in with its own).
void ToneEngine::enterLanes()
{
  visitIdleVoices();
  std::uint32_t entering = mVisit & ~mLive;
  if (entering == 0)
    return;
  const int width = mLaneWidth;
  VoiceLaneConfig config;
  for (std::uint32_t bits = entering; bits != 0 && mLive != 0; bits &= bits - 1) {
    const int i = std::countr_zero(bits);
    const int group = i / width;
    mVoices[static_cast<std::size_t>(i)].laneConfig(config);
    const std::uint32_t members = groupMaskOf(width) << (group * width);
    if ((mLive & members) != 0 && !(config == mGroupConfig[static_cast<std::size_t>(group)])) {
      entering |= mLive;
      settleLiveVoices();
    }
  }
  for (std::uint32_t bits = entering; bits != 0; bits &= bits - 1) {
    const int i = std::countr_zero(bits);
    const int group = i / width;
    Voice& v = mVoices[static_cast<std::size_t>(i)];
    v.laneConfig(config);
    mGroupConfig[static_cast<std::size_t>(group)] = config;
    v.toLanes(mLanes.state, i);
    mLive |= 1u << i;
    mFreshGroups |= 1u << group;
  }
}

void ToneEngine::advanceLfos(int samples, double* lfo, double* lfo2, std::uint64_t* breaks)
{
  // Both LFOs over the block and as far after it as a control period that starts in it may reach
  // (worked out on copies: the LFOs advance by the block alone, so that a change made to them
  // between blocks applies from there on).
  constexpr int kAfter = kLaneMaxPeriod + 1;
  mLfo.fill(lfo, samples);
  mLfo2.fill(lfo2, samples);
  Lfo ahead = mLfo, ahead2 = mLfo2;
  ahead.fill(lfo + samples, kAfter);
  ahead2.fill(lfo2 + samples, kAfter);
  // Where an LFO bends (a corner, a step, a wrap): the kernel's interpolation never spans one. The
  // step into the block's first sample is the one from the last block's last.
  double into1 = lfo[0] - mLastLfo[0], into2 = lfo2[0] - mLastLfo[1];
  for (int s = 0; s < samples + kLaneMaxPeriod; ++s) {
    const double from1 = lfo[s + 1] - lfo[s], from2 = lfo2[s + 1] - lfo2[s];
    const bool bends = (std::fabs(from1 - into1) > 1e-12) | (std::fabs(from2 - into2) > 1e-12);
    breaks[s / 64] |= std::uint64_t{bends} << (s % 64);
    into1 = from1;
    into2 = from2;
  }
  mLastLfo[0] = lfo[samples - 1];
  mLastLfo[1] = lfo2[samples - 1];
}

void ToneEngine::mixLanes(const double* sums, int width, int from, int to, double* out, int samples)
{
  for (int s = 0; s < samples; ++s) {
    double sum = 0.0;
    for (int l = from; l < to; ++l)
      sum += sums[s * width + l];
    out[s] = sum;
  }
  mOutputFilter.processBlock(out, samples);
}

// The lane groups over one block: this engine's voices, and with a guest, the guest's voices in the
// second half of each group (reading the guest's LFOs; the guest's output goes to guestOut).
void ToneEngine::renderLanes(const double* noise, double* out, ToneEngine* guest, double* guestOut, int samples)
{
  alignas(64) double lfo[kBlockSamples + kLaneMaxPeriod + 1];
  alignas(64) double lfo2[kBlockSamples + kLaneMaxPeriod + 1];
  alignas(64) double guestLfo[kBlockSamples + kLaneMaxPeriod + 1];
  alignas(64) double guestLfo2[kBlockSamples + kLaneMaxPeriod + 1];
  alignas(64) double silence[kBlockSamples];
  VoiceLaneBlock block{noise, lfo, lfo2, samples, {0, 0}};
  advanceLfos(samples, lfo, lfo2, block.breaks);
  if (guest != nullptr) {
    guest->advanceLfos(samples, guestLfo, guestLfo2, block.breaks);
    block.partnerLfo = guestLfo;
    block.partnerLfo2 = guestLfo2;
  } else {
    enterLanes();
  }
  if (!noise) {
    std::fill(silence, silence + samples, 0.0);
    block.noise = silence;
  }
  const int width = mLaneWidth;
  const int own = guest != nullptr ? width / 2 : width;
  alignas(64) double sums[kBlockSamples * 8];
  std::fill(sums, sums + samples * width, 0.0);
  for (int first = 0; first < kNumVoices; first += width) {
    const int group = first / width;
    const std::uint32_t lanes = mLive | (guest != nullptr ? guest->mLive << own : 0u);
    const int live = static_cast<int>((lanes >> first) & groupMaskOf(width));
    if (live == 0)
      continue;
    const int silenced = renderLaneGroup(width, mLanes, mGroupConfig[static_cast<std::size_t>(group)], mLaneConstants,
                                         block, first, live, (mFreshGroups >> group) & 1u, sums);
    for (std::uint32_t bits = static_cast<std::uint32_t>(silenced); bits != 0; bits &= bits - 1) {
      const int l = std::countr_zero(bits);
      if (l < own)
        laneFellSilent(first + l, mLanes.state, first + l);
      else
        guest->laneFellSilent(first + l - own, mLanes.state, first + l);
    }
  }
  mFreshGroups = 0;
  mixLanes(sums, width, 0, own, out, samples);
  if (guest != nullptr)
    guest->mixLanes(sums, width, own, width, guestOut, samples);
}

// ---- Both tones in shared lane groups ----

bool ToneEngine::canShareLanesWith(const ToneEngine& guest) const
{
  // Both on the kernel at the same width and rate, every voice of both in the first half of its
  // group, and the same settings for all of them.
  const int width = mLaneWidth;
  if (mReferencePath || guest.mReferencePath || width < 4 || guest.mLaneWidth != width ||
      !(mLaneConstants == guest.mLaneConstants) || mVisit == 0 || guest.mVisit == 0 ||
      ((mVisit | guest.mVisit) & ~firstHalvesOf(width)) != 0)
    return false;
  VoiceLaneConfig config, other;
  mVoices[static_cast<std::size_t>(std::countr_zero(mVisit))].laneConfig(config);
  for (const ToneEngine* e : {this, &guest}) {
    for (std::uint32_t bits = e->mVisit; bits != 0; bits &= bits - 1) {
      e->mVoices[static_cast<std::size_t>(std::countr_zero(bits))].laneConfig(other);
      if (!(other == config))
        return false;
    }
  }
  return true;
}

void ToneEngine::takeGuest(ToneEngine& guest)
{
  // Everything enters afresh: this engine's voices in their own slots, the guest's in the second
  // half of the same groups.
  settleLanes();
  guest.settleLanes();
  enterLanes();
  const int width = mLaneWidth;
  const int half = width / 2;
  VoiceLaneConfig config;
  for (std::uint32_t bits = guest.mVisit; bits != 0; bits &= bits - 1) {
    const int i = std::countr_zero(bits);
    const int group = i / width;
    Voice& v = guest.mVoices[static_cast<std::size_t>(i)];
    v.laneConfig(config);
    mGroupConfig[static_cast<std::size_t>(group)] = config;
    v.toLanes(mLanes.state, i + half);
    guest.mLive |= 1u << i;
    mFreshGroups |= 1u << group;
  }
  mGuest = &guest;
  guest.mHost = this;
}

bool ToneEngine::renderShared(ToneEngine& guest, const double* noise, double* out, double* guestOut, int samples)
{
  // Voices entering (after a note or a change) decide anew whether the tones share their groups;
  // until then the sharing goes on, so that where blocks end never changes the output.
  visitIdleVoices();
  guest.visitIdleVoices();
  const bool entering = (mVisit & ~mLive) != 0 || (guest.mVisit & ~guest.mLive) != 0;
  if (!entering && mGuest != &guest)
    return false;
  if (entering) {
    if (!canShareLanesWith(guest)) {
      if (mGuest != nullptr || mHost != nullptr)
        settleLiveVoices();
      if (guest.mGuest != nullptr || guest.mHost != nullptr)
        guest.settleLiveVoices();
      return false;
    }
    takeGuest(guest);
  }
  renderLanes(noise, out, &guest, guestOut, samples);
  return true;
}

} // namespace cv9::dsp
