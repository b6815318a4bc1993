// Cuts the audio device's callbacks into blocks of exactly kBlockSize frames. A callback whose
// size is a multiple of the block is cut in place; any other size goes through an input and an
// output buffer of one block, which delays the output by kBlockSize frames (from the first such
// callback until the next Reset). Audio thread; allocates nothing.
#pragma once

#include <array>

namespace iplug {

class IFixedBlockProcessor {
public:
  virtual ~IFixedBlockProcessor() = default;
  // kBlockSize frames per channel; the adapter's channel counts.
  virtual void ProcessFixedBlock(double* const* inputs, double* const* outputs) = 0;
};

class FixedBlockAdapter {
public:
  static constexpr int kBlockSize = 64;
  static constexpr int kMaxChannels = 8;

  // Outside the stream: the processor's channel counts (at most kMaxChannels each); clears the
  // buffers and returns to cutting in place.
  void Reset(int nInputs, int nOutputs);

  // Device channels are laid out one after the other, nFrames each. Processor inputs the device
  // does not have are silent; device outputs the processor does not have are written silent.
  void Process(const double* input, int nDeviceInputs, double* output, int nDeviceOutputs, int nFrames,
               IFixedBlockProcessor& processor);

  // Frames by which the output lags the input now: 0 or kBlockSize.
  int Latency() const { return mBuffered ? kBlockSize : 0; }

private:
  using Block = std::array<double, kBlockSize>;

  void ProcessInPlace(const double* input, int nDeviceInputs, double* output, int nDeviceOutputs, int nFrames,
                      IFixedBlockProcessor& processor);
  void ProcessBuffered(const double* input, int nDeviceInputs, double* output, int nDeviceOutputs, int nFrames,
                       IFixedBlockProcessor& processor);

  int mInputs = 0;
  int mOutputs = 0;
  bool mBuffered = false;
  // Frames gathered in mIn, which equals the frames of mOut already sent.
  int mFill = 0;
  std::array<Block, kMaxChannels> mIn{};
  std::array<Block, kMaxChannels> mOut{};
  std::array<double*, kMaxChannels> mInPtr{};
  std::array<double*, kMaxChannels> mOutPtr{};
};

} // namespace iplug
