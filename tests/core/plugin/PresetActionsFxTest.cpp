// The effect-only edition loads no patches: "loadPatch" is answered as unsupported there, and every
// other operation is dispatched as in the instrument.
#include <gtest/gtest.h>

#include "tests/core/plugin/PresetTestSupport.h"

namespace cv9::test {
namespace {
using nlohmann::json;

TEST(PresetActionsFx, LoadPatchIsUnsupportedInTheEffectOnlyEdition)
{
  PresetHost<PresetCorvel9> host;
  ASSERT_TRUE(host.P().Build().fxEdition);
  EXPECT_EQ(
      host.Reply({{"operation", "loadPatch"}, {"path", "builtin:init"}}),
      (json{{"operation", "loadPatch"}, {"status", "error"}, {"message", "Unsupported preset action: loadPatch"}}));
  EXPECT_EQ(host.Reply({{"operation", "readPatchDocuments"}, {"paths", {"builtin:init"}}})["status"], "ok");
  EXPECT_EQ(host.Reply({{"operation", "loadTone"}, {"path", "builtin:init"}})["status"], "ok");
}

} // namespace
} // namespace cv9::test
