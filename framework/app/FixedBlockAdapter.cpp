// Fixed-size blocks from callbacks of any size.
#include "framework/app/FixedBlockAdapter.h"

#include <algorithm>
#include <cstring>

namespace iplug {

void FixedBlockAdapter::Reset(int nInputs, int nOutputs)
{
  // Counts are clamped to 0..kMaxChannels, so 10 requested inputs become 8 and -1 becomes 0.
  mInputs = std::clamp(nInputs, 0, kMaxChannels);
  mOutputs = std::clamp(nOutputs, 0, kMaxChannels);
  mBuffered = false;
  mFill = 0;
  for (Block& b : mIn)
    b.fill(0.0);
  for (Block& b : mOut)
    b.fill(0.0);
}

void FixedBlockAdapter::Process(const double* input, int nDeviceInputs, double* output, int nDeviceOutputs, int nFrames,
                                IFixedBlockProcessor& processor)
{
  // An empty or negative callback touches neither the buffers nor the output.
  if (nFrames <= 0)
    return;
  // A null buffer counts as no channels, so that side is neither read nor written.
  if (!input)
    nDeviceInputs = 0;
  if (!output)
    nDeviceOutputs = 0;
  // Buffering is one-way until Reset, which keeps the latency constant. For example, callbacks of
  // 128 run in place; one of 100 switches to buffering, and later callbacks of 128 stay buffered.
  if (!mBuffered && nFrames % kBlockSize != 0)
    mBuffered = true;
  if (mBuffered)
    ProcessBuffered(input, nDeviceInputs, output, nDeviceOutputs, nFrames, processor);
  else
    ProcessInPlace(input, nDeviceInputs, output, nDeviceOutputs, nFrames, processor);
}

void FixedBlockAdapter::ProcessInPlace(const double* input, int nDeviceInputs, double* output, int nDeviceOutputs,
                                       int nFrames, IFixedBlockProcessor& processor)
{
  // Here nFrames is a multiple of 64, so each pass moves one whole block at the offset.
  for (int offset = 0; offset < nFrames; offset += kBlockSize) {
    // Copied, not aliased: the device's input and output buffers may overlap, and a processor
    // may write its outputs before it has read all of its inputs.
    for (int c = 0; c < mInputs; ++c) {
      if (c < nDeviceInputs)
        std::memcpy(mIn[c].data(), input + c * nFrames + offset, sizeof(Block));
      else
        mIn[c].fill(0.0);
      mInPtr[c] = mIn[c].data();
    }
    for (int c = 0; c < mOutputs; ++c)
      mOutPtr[c] = mOut[c].data();
    processor.ProcessFixedBlock(mInPtr.data(), mOutPtr.data());
    // Device outputs beyond the processor's are written silent rather than left holding old data.
    for (int c = 0; c < nDeviceOutputs; ++c) {
      double* dst = output + c * nFrames + offset;
      if (c < mOutputs)
        std::memcpy(dst, mOut[c].data(), sizeof(Block));
      else
        std::fill(dst, dst + kBlockSize, 0.0);
    }
  }
}

void FixedBlockAdapter::ProcessBuffered(const double* input, int nDeviceInputs, double* output, int nDeviceOutputs,
                                        int nFrames, IFixedBlockProcessor& processor)
{
  // Each step stores input at mFill and sends the previous block's output from the same position.
  // The processor runs whenever the block fills. For example, from mFill 0 a callback of 100 runs
  // one block after 64 frames and leaves mFill at 36. The next callback of 100 runs one after 28
  // frames and another after 64 more, then leaves mFill at 8.
  int done = 0;
  while (done < nFrames) {
    const int n = std::min(kBlockSize - mFill, nFrames - done);
    for (int c = 0; c < mInputs; ++c) {
      double* dst = mIn[c].data() + mFill;
      if (c < nDeviceInputs)
        std::memcpy(dst, input + c * nFrames + done, n * sizeof(double));
      else
        std::fill(dst, dst + n, 0.0);
    }
    for (int c = 0; c < nDeviceOutputs; ++c) {
      double* dst = output + c * nFrames + done;
      if (c < mOutputs)
        std::memcpy(dst, mOut[c].data() + mFill, n * sizeof(double));
      else
        std::fill(dst, dst + n, 0.0);
    }
    mFill += n;
    done += n;
    if (mFill == kBlockSize) {
      // Every frame of mOut has been sent, so the next block can be written straight into it.
      for (int c = 0; c < mInputs; ++c)
        mInPtr[c] = mIn[c].data();
      for (int c = 0; c < mOutputs; ++c)
        mOutPtr[c] = mOut[c].data();
      processor.ProcessFixedBlock(mInPtr.data(), mOutPtr.data());
      mFill = 0;
    }
  }
}

} // namespace iplug
