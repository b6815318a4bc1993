// Splitting a block into the runs of frames an effect can work at once.
#pragma once

#include <algorithm>

namespace cv9::dsp {

// Calls run(first, frames) for consecutive chunks of at most `chunk` frames covering `frames`.
template <class Run>
inline void forEachChunk(int frames, int chunk, Run&& run)
{
  for (int done = 0; done < frames; done += chunk)
    run(done, std::min(chunk, frames - done));
}

} // namespace cv9::dsp
