// Memory running out while the MIDI library is asked what it was built with.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "midi/ports/MidiApi.h"
#include "tests/support/AllocationHook.h"

namespace cv9::midi {
namespace {

// The stack probe asks this while an instance is made: a failed allocation must be an exception
// its caller answers, never the end of the host (a library call declared not to throw that
// allocates ends the process).
TEST(MidiSystemFaults, RunningOutOfMemoryWhileListingTheApisIsAnException)
{
  const std::vector<std::string> expected = SystemMidiInfo().CompiledApis();
  ASSERT_FALSE(expected.empty());
  const int failures = test::ForEachAllocationToFail(64, 1, [&](std::size_t n) {
    test::ScopedAllocationFailure failure(n);
    try {
      EXPECT_EQ(SystemMidiInfo().CompiledApis(), expected);
    } catch (const std::bad_alloc&) {}
    return failure.Reached();
  });
  EXPECT_GT(failures, 0);
}

} // namespace
} // namespace cv9::midi
