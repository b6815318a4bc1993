// The AAX builds on the stand-in host: the editor in physical pixels (the web view fitted to the
// host's window whatever its scale, the device-scale switch for the web view's runtime, the window
// state in physical pixels, the unscaled size constraint), and state and rendering through the
// stand-in. Built once per edition.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "io/Logger.h"
#include "params/ParamIndex.h"
#include "framework/aax/AaxStandIn.h"
#include "framework/testhost/TestSandbox.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "tests/core/plugin/PluginTestSupport.h"
#include "tests/core/plugin/StateValueBlock.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/support/AllocationHook.h"

namespace cv9::test {
namespace {

static_assert(kCorvel9API == iplug::kAPIAAX, "built for an AAX edition");

using iplug::test::FakeParent;
using Size = std::pair<int, int>;

constexpr const char* kBrowserArguments = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
constexpr Size kDefaultSize = kCorvel9FxEdition ? Size{900, 200} : Size{1180, 760};

// One AAX instance in its own sandbox, on the manual clock, with the stand-in window as its
// window system.
class AaxHost {
public:
  AaxHost()
  {
    cv9::platform::test::SetSteadyMs(iplug::test::kHeadlessClockStartMs);
    ResetLogger();
    stand = std::make_unique<iplug::AaxStandIn>();
    platform::EditorPlatform facilities;
    facilities.windows = &stand->Windows();
    Plug().SetEditorPlatform(facilities);
  }
  ~AaxHost()
  {
    stand.reset();
    cv9::platform::test::UseRealSteadyClock();
  }
  Corvel9& Plug() { return dynamic_cast<Corvel9&>(stand->Plug()); }
  void Tick(int ticks = 1)
  {
    for (int i = 0; i < ticks; ++i) {
      cv9::platform::test::AdvanceSteadyMs(iplug::IPlugAPIBase::kTimerPeriodMs);
      stand->Tick();
    }
  }
  std::filesystem::path WindowState() const { return sandbox.ConfigHome() / "Corvel-9" / "window-state.json"; }
  Size Bounds() const
  {
    const auto& b = stand->View().LastBounds();
    return {static_cast<int>(std::lround(b.width * 1.5f)), static_cast<int>(std::lround(b.height * 1.5f))};
  }

  iplug::test::TestSandbox sandbox;
  std::unique_ptr<iplug::AaxStandIn> stand;
};

TEST(AaxEditor, TheWebViewRuntimeIsToldToRenderAtScaleOne)
{
  struct Case {
    std::optional<std::string> before;
    std::string after;
  };
  const Case cases[] = {
      {std::nullopt, "--force-device-scale-factor=1"},
      {"", "--force-device-scale-factor=1"},
      {"--disable-gpu", "--disable-gpu --force-device-scale-factor=1"},
      {"--force-device-scale-factor=2", "--force-device-scale-factor=2"},
      {"--force-device-scale-factor", "--force-device-scale-factor"},
      {"--a --force-device-scale-factor=1.25 --b", "--a --force-device-scale-factor=1.25 --b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.value_or("(unset)"));
    cv9::testing::ScopedEnv env;
    if (c.before)
      env.Set(kBrowserArguments, *c.before);
    else
      env.Unset(kBrowserArguments);
    AaxHost host;
    ASSERT_TRUE(host.stand->OpenEditor(FakeParent{kDefaultSize.first, kDefaultSize.second, 1.0}));
    EXPECT_EQ(platform::GetEnv(kBrowserArguments), c.after);
    host.stand->CloseEditor();
    ASSERT_TRUE(host.stand->OpenEditor(FakeParent{kDefaultSize.first, kDefaultSize.second, 1.0}));
    EXPECT_EQ(platform::GetEnv(kBrowserArguments), c.after) << "a second opening leaves it";
  }
}

TEST(AaxEditor, TheWebViewCoversThePhysicalWindowAt150Percent)
{
  AaxHost host;
  EXPECT_EQ(host.stand->ViewSize(), kDefaultSize);
  ASSERT_TRUE(host.stand->OpenEditor(FakeParent{kDefaultSize.first, kDefaultSize.second, 1.5}));
  const auto& bounds = host.stand->View().LastBounds();
  // 1180 / 1.5 = 786.67: the framework scales the bounds back up by the window's scale.
  EXPECT_NEAR(bounds.width, kDefaultSize.first / 1.5, 0.01);
  EXPECT_NEAR(bounds.height, kDefaultSize.second / 1.5, 0.01);
  EXPECT_EQ(bounds.scale, 1.f);
  EXPECT_EQ(host.Bounds(), kDefaultSize);

  host.stand->HostResize(1500, 1000);
  EXPECT_EQ(host.Bounds(), Size(1500, 1000));
  host.Tick(25);
  if constexpr (kCorvel9FxEdition) {
    EXPECT_FALSE(std::filesystem::exists(host.WindowState()));
  } else {
    EXPECT_EQ(ReadFileText(host.WindowState()), "{\n  \"editorHeight\": 1000,\n  \"editorWidth\": 1500\n}\n")
        << "physical pixels";
  }
}

TEST(AaxEditor, ThePageAsksTheHostThenTheWebViewFollows)
{
  AaxHost host;
  ASSERT_TRUE(host.stand->OpenEditor(FakeParent{kDefaultSize.first, kDefaultSize.second, 1.5}));
  const std::int32_t request[2] = {1300, 900};
  EXPECT_TRUE(host.Plug().OnMessage(kMsgTagResizeEditor, -1, 8, request));
  if constexpr (kCorvel9FxEdition) {
    EXPECT_TRUE(host.stand->ResizeRequests().empty()) << "always 900 x 200";
  } else {
    EXPECT_EQ(host.stand->ResizeRequests(), (std::vector<Size>{{1300, 900}}));
    EXPECT_EQ(host.stand->ViewSize(), Size(1300, 900));
    EXPECT_EQ(host.Bounds(), Size(1300, 900));
    EXPECT_TRUE(host.Plug().ResizeWatchRunning());
  }
}

TEST(AaxEditor, TheConstraintIsUnscaledAndClosingWritesAPendingSizeAtOnce)
{
  AaxHost host;
  ASSERT_TRUE(host.stand->OpenEditor(FakeParent{1770, 1140, 1.5}));
  int w = 900, h = 2000;
  EXPECT_FALSE(host.Plug().ConstrainEditorResize(w, h));
  EXPECT_EQ(Size(w, h), kCorvel9FxEdition ? Size(900, 200) : Size(910, 2000));

  host.stand->HostResize(1600, 1100);
  host.stand->CloseEditor();
  EXPECT_EQ(host.Plug().NativeParent(), nullptr);
  if constexpr (kCorvel9FxEdition) {
    EXPECT_FALSE(std::filesystem::exists(host.WindowState()));
  } else {
    EXPECT_EQ(ReadFileText(host.WindowState()), "{\n  \"editorHeight\": 1100,\n  \"editorWidth\": 1600\n}\n");
  }
}

TEST(AaxStandIn, StateAndRenderingThroughTheHost)
{
  AaxHost host;
  iplug::AaxStandIn& stand = *host.stand;
  ASSERT_GT(stand.NumParams(), kParamMaster);
  stand.Prepare(48000.0, 256);
  stand.SetNormalized(kParamMaster, 0.5);
  EXPECT_NE(stand.GetNormalized(kParamMaster), 0.5) << "applied with the next block";

  std::vector<iplug::sample> input(256);
  for (std::size_t i = 0; i < input.size(); ++i)
    input[i] = 0.5 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 48000.0);
  const std::span<iplug::sample> inputs[] = {input, input};
  double peak = 0.0;
  for (int block = 0; block < 20; ++block)
    for (const auto& channel : stand.Render(256, inputs))
      for (iplug::sample s : channel) {
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::abs(s));
      }
  EXPECT_NEAR(stand.GetNormalized(kParamMaster), 0.5, 1e-9);
  if constexpr (kCorvel9FxEdition) {
    EXPECT_GT(peak, 0.01) << "the effect passes its input";
  }

  const std::vector<std::uint8_t> chunk = stand.GetChunk();
  ASSERT_FALSE(chunk.empty());
  AaxHost other;
  EXPECT_EQ(other.stand->SetChunk(chunk), static_cast<int>(chunk.size()));
  EXPECT_NEAR(other.stand->GetNormalized(kParamMaster), 0.5, 1e-9);
}

// Memory running out in the stand-in's creation of the instance, its preparation or a state
// restore: no exception reaches the host, a failed creation leaves no instance behind (the
// sanitizer build checks for leaks) and a failed preparation renders silence; afterwards a new
// instance works. The VST3 sweep walks the plug-in's own allocations densely; this one checks the
// stand-in's guard, so it takes every 97th allocation after the first 50.
TEST(AaxStandIn, MemoryRunningOutInAnyHostCallIsAnsweredNotThrown)
{
  iplug::test::TestSandbox sandbox;
  std::vector<std::uint8_t> chunk;
  {
    iplug::AaxStandIn source;
    ASSERT_TRUE(source.Valid() && source.Prepare(48000.0, 64));
    chunk = source.GetChunk();
  }
  // The value block alone: the JSON reader's documents allocate in their destructors, so a failure
  // there ends in std::terminate whatever the plug-in does (the state tests cover the texts).
  ASSERT_GT(chunk.size(), kStateValueBlockBytes);
  chunk.resize(kStateValueBlockBytes);
  enum class Stage { kCreate, kPrepare, kSetChunk };
  for (Stage stage : {Stage::kCreate, Stage::kPrepare, Stage::kSetChunk}) {
    const int failures = ForEachAllocationToFail(50, 97, [&](std::size_t n) {
      std::optional<ScopedAllocationFailure> failure;
      const auto arm = [&](Stage at) {
        if (at == stage)
          failure.emplace(n);
      };
      arm(Stage::kCreate);
      iplug::AaxStandIn stand;
      if (!stand.Valid())
        return failure && failure->Reached();
      arm(Stage::kPrepare);
      const bool prepared = stand.Prepare(48000.0, 64);
      arm(Stage::kSetChunk);
      stand.SetChunk(chunk);
      for (const auto& channel : stand.Render(64))
        for (iplug::sample s : channel)
          EXPECT_TRUE(prepared ? std::isfinite(s) : s == 0.0);
      return failure && failure->Reached();
    });
    EXPECT_GT(failures, 0) << static_cast<int>(stage);
  }
  iplug::AaxStandIn fresh;
  ASSERT_TRUE(fresh.Valid() && fresh.Prepare(48000.0, 64));
  EXPECT_EQ(fresh.SetChunk(chunk), static_cast<int>(chunk.size()));
}

} // namespace
} // namespace cv9::test
