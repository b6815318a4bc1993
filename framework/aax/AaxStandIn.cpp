// The AAX stand-in host.
#include "framework/aax/AaxStandIn.h"

#include <algorithm>

#include "framework/base/EntryGuard.h"
#include "framework/plugin/MakePlug.h"

namespace iplug {

// RunGuarded answers kNone only when Create ran to its end without a failure; any other answer
// drops mPlug, so Valid() is false.
AaxStandIn::AaxStandIn(const std::string& hostName)
{
  // A failure leaves no instance: what was built is released.
  if (RunGuarded("AAX", "instance creation", [&] { Create(hostName); }) != GuardedFailure::kNone)
    mPlug.reset();
}

void AaxStandIn::Create(const std::string& hostName)
{
  // The unique_ptr owns what MakePlug gave. An instance that is not an IPlugAAX is destroyed when
  // the function returns. A null result is handled the same way.
  std::unique_ptr<IPlugAPIBase> made(MakePlug(InstanceInfo{}));
  if (auto* aax = dynamic_cast<IPlugAAX*>(made.get())) {
    // Ownership is released before mPlug takes the pointer, so that exactly one owner remains.
    made.release();
    mPlug.reset(aax);
  }
  if (!mPlug)
    return;
  // Every request is recorded, the refused ones too. An accepted one writes the window's size
  // directly and answers true. A refused one answers false and leaves the window as it was.
  mBinding.SetResizeHandler([this](int width, int height) {
    mResizeRequests.emplace_back(width, height);
    if (!mAcceptResizes)
      return false;
    mWindow.width = width;
    mWindow.height = height;
    return true;
  });
  // The binding, the view factory and the window list are all in place before InitializeFromHost
  // runs.
  mPlug->SetHostBinding(&mBinding);
  mPlug->SetWebViewFactory(mView.Factory());
  mWindows.Attach(&mWindow);
  mPlug->InitializeFromHost(hostName);
}

AaxStandIn::~AaxStandIn()
{
  if (mPlug && mViewInterface)
    RunGuarded("AAX", "CloseView", [&] { mViewInterface->CloseView(); });
  mPlug.reset();
}

// Requires Valid(): mPlug is used without a check here, as in Tick, Prepare and the editor calls.
int AaxStandIn::NumParams() const { return mPlug->NParams(); }

double AaxStandIn::GetNormalized(int paramIdx) const
{
  const IParam* p = mPlug->GetParam(paramIdx);
  // A null parameter answers 0.0.
  return p ? p->GetNormalized() : 0.0;
}

void AaxStandIn::SetNormalized(int paramIdx, double normalized)
{
  // The value is only queued. Render hands each queued point to the plug-in in the order it was
  // set, at sample offset 0 of the next block.
  RunGuarded("AAX", "SetParameter", [&] { mPendingParams.emplace_back(paramIdx, normalized); });
}

bool AaxStandIn::Prepare(double sampleRate, int maxBlock)
{
  // Cleared first, so a failed second Prepare leaves Render silent even after an earlier success.
  mPrepared = false;
  const GuardedFailure failure = RunGuarded("AAX", "Prepare", [&] {
    mMaxBlock = maxBlock;
    mPlug->SetupProcessing(sampleRate, maxBlock);
    // The buffers hold maxBlock frames for each of the plug-in's input and output channels.
    mBuffers.Allocate(mPlug->NInChannels(), mPlug->NOutChannels(), maxBlock);
    mPlug->SetActive(true);
  });
  mPrepared = failure == GuardedFailure::kNone;
  return mPrepared;
}

const std::vector<std::vector<sample>>& AaxStandIn::Render(int nFrames, std::span<const std::span<sample>> inputs)
{
  // An instance whose preparation failed is not run: its buffers and its own state may be half made.
  if (!mPrepared) {
    mBuffers.Silence();
    return mBuffers.OutputChannels();
  }
  // For example, with maxBlock 512, a request of 1000 frames renders 512 and a negative one
  // renders 0. The output vectors keep their full length, and only the first nFrames samples are
  // new.
  nFrames = std::clamp(nFrames, 0, mMaxBlock);
  // The audio thread: a failure is silent, in the log and in the outputs.
  const GuardedFailure failure = RunGuardedSilently([&] {
    for (const auto& [paramIdx, normalized] : mPendingParams)
      mPlug->ProcessParamPoint(paramIdx, normalized, 0);
    mPendingParams.clear();
    mPlug->ProcessHostBlock(mNoEvents, mBuffers.Inputs(inputs), mBuffers.Outputs(), nFrames);
  });
  // Whatever the plug-in wrote before failing is replaced by silence.
  if (failure != GuardedFailure::kNone)
    mBuffers.Silence();
  return mBuffers.OutputChannels();
}

std::vector<std::uint8_t> AaxStandIn::GetChunk() const
{
  // Stays empty when GetState answers false or throws.
  std::vector<std::uint8_t> bytes;
  RunGuarded("AAX", "GetChunk", [&] {
    IByteChunk chunk;
    if (mPlug->GetState(chunk))
      bytes.assign(chunk.GetData(), chunk.GetData() + chunk.Size());
  });
  return bytes;
}

int AaxStandIn::SetChunk(const std::vector<std::uint8_t>& bytes)
{
  int end = -1;
  RunGuarded("AAX", "SetChunk", [&] {
    IByteChunk chunk;
    // The plug-in is given the chunk only when every byte went in; otherwise end stays -1.
    if (chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size()))
      end = mPlug->SetState(chunk);
  });
  return end;
}

bool AaxStandIn::OpenEditor(test::FakeParent window)
{
  bool opened = false;
  RunGuarded("AAX", "OpenView", [&] {
    // The interface is fetched anew at each open. With none, mWindow and the web view are left
    // untouched.
    mViewInterface = mPlug->GetAAXViewInterface();
    if (!mViewInterface)
      return;
    // The parent is copied into the member, and the view gets the member's address. That address
    // stays valid, and the host's resizes update the window behind it.
    mWindow = window;
    mViewInterface->OpenView(&mWindow);
    // Ready is reported before PageLoaded, in the order a real web view reports them.
    mView.Ready();
    mView.PageLoaded();
    opened = true;
  });
  return opened;
}

void AaxStandIn::HostResize(int width, int height)
{
  // The window has its new size before the view is told of it.
  mWindow.width = width;
  mWindow.height = height;
  if (mViewInterface)
    RunGuarded("AAX", "ParentResized", [&] { mViewInterface->ParentResized(width, height); });
}

std::pair<int, int> AaxStandIn::ViewSize() const
{
  int width = 0, height = 0;
  RunGuarded("AAX", "GetViewSize", [&] {
    // The interface is asked for here, not taken from mViewInterface, so the size can be read with
    // no editor open. With no interface the answer is {0, 0}.
    if (IPlugAAXView_Interface* view = mPlug->GetAAXViewInterface())
      view->GetViewSize(width, height);
  });
  return {width, height};
}

void AaxStandIn::CloseEditor()
{
  if (mViewInterface)
    RunGuarded("AAX", "CloseView", [&] { mViewInterface->CloseView(); });
  // Cleared even when CloseView failed, so neither a second close nor the destructor calls it
  // again.
  mViewInterface = nullptr;
}

void AaxStandIn::Tick()
{
  RunGuarded("AAX", "idle tick", [&] { mPlug->OnTimer(); });
}

} // namespace iplug
