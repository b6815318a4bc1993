// A stand-in for an AAX host driving one plug-in instance, without SDK types: the AAX SDK is not
// available here and AAX plug-ins do not exist on Linux, so the AAX builds are driven the way a
// host would drive them, for tests. The instance comes from MakePlug in an AAX build; the host
// initialises it, reads and writes its parameters as normalized values, renders blocks, saves and
// restores its state chunk, and opens the editor through the plug-in's view interface in a
// stand-in window with a display scale, resizes that window, and answers the plug-in's resize
// requests as a scripted host does. Every call comes from the test's one thread. As an adapter
// must, it lets no exception of the plug-in through (framework/base/EntryGuard.h): a failed call
// is logged and answered as below.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/formats/IPlugAAX.h"
#include "framework/testhost/FakeParent.h"
#include "framework/testhost/FakeParentWindows.h"
#include "framework/testhost/FakeWebView.h"
#include "framework/testhost/HostBuffers.h"
#include "framework/testhost/RecordingBinding.h"

namespace iplug {

class AaxStandIn {
public:
  // Creates the instance (MakePlug) and initialises it as the named host. Valid() is false when
  // MakePlug gave nothing or no AAX instance, or the creation failed.
  explicit AaxStandIn(const std::string& hostName = "Pro Tools");
  ~AaxStandIn();
  AaxStandIn(const AaxStandIn&) = delete;
  AaxStandIn& operator=(const AaxStandIn&) = delete;

  bool Valid() const { return mPlug != nullptr; }
  IPlugAAX& Plug() { return *mPlug; }

  // --- Parameters, as the host's table of normalized values. A value the host sets takes effect
  // at the start of the next block, as a host's control change does.
  int NumParams() const;
  double GetNormalized(int paramIdx) const;
  void SetNormalized(int paramIdx, double normalized);

  // --- Audio. Prepare once before rendering (false when it failed: Render then leaves the
  // plug-in alone and answers silence);
  // Render takes one span per input channel (a missing one arrives as null) and answers the
  // outputs, nFrames (at most maxBlock) valid samples each, silence when the plug-in failed.
  bool Prepare(double sampleRate, int maxBlock);
  const std::vector<std::vector<sample>>& Render(int nFrames, std::span<const std::span<sample>> inputs = {});

  // --- State chunk. Empty when the plug-in could not write it; SetChunk answers what it read
  // (-1 when it failed).
  std::vector<std::uint8_t> GetChunk() const;
  int SetChunk(const std::vector<std::uint8_t>& bytes);

  // --- Editor. OpenEditor attaches a view to the window (false when the plug-in has no view
  // interface); the web view becomes ready and the page loaded. The plug-in's platform should use
  // Windows() for the window.
  bool OpenEditor(test::FakeParent window);
  // The host resizes the view's window to this client size (physical pixels); the view hears of it.
  void HostResize(int width, int height);
  std::pair<int, int> ViewSize() const;
  void CloseEditor();
  // How the host answers the plug-in's resize requests: accepted ones resize the window (the host
  // sized it on the plug-in's request, so the view is not told again). Default: accept.
  void AcceptResizes(bool accept) { mAcceptResizes = accept; }
  const std::vector<std::pair<int, int>>& ResizeRequests() const { return mResizeRequests; }
  // The plug-in's idle timer, as the host's UI thread runs it.
  void Tick();

  test::FakeParent& Window() { return mWindow; }
  test::FakeParentWindows& Windows() { return mWindows; }
  test::FakeWebView& View() { return mView; }
  test::RecordingBinding& Binding() { return mBinding; }

private:
  void Create(const std::string& hostName);

  test::RecordingBinding mBinding;
  test::FakeWebView mView; // outlives the plug-in, which may hold one of its views
  test::FakeParent mWindow;
  test::FakeParentWindows mWindows;
  std::unique_ptr<IPlugAAX> mPlug;
  IPlugAAXView_Interface* mViewInterface = nullptr;
  bool mAcceptResizes = true;
  std::vector<std::pair<int, int>> mResizeRequests;
  std::vector<std::pair<int, double>> mPendingParams;
  std::vector<BlockEvent> mNoEvents;
  test::HostBuffers mBuffers;
  int mMaxBlock = 0;
  bool mPrepared = false;
};

} // namespace iplug
