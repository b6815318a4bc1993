// The AAX stand-in host.
#include "framework/aax/AaxStandIn.h"

#include <algorithm>

#include "framework/plugin/MakePlug.h"

namespace iplug {

AaxStandIn::AaxStandIn(const std::string& hostName)
{
  std::unique_ptr<IPlugAPIBase> made(MakePlug(InstanceInfo{}));
  if (auto* aax = dynamic_cast<IPlugAAX*>(made.get())) {
    made.release();
    mPlug.reset(aax);
  }
  if (!mPlug)
    return;
  mBinding.SetResizeHandler([this](int width, int height) {
    mResizeRequests.emplace_back(width, height);
    if (!mAcceptResizes)
      return false;
    mWindow.width = width;
    mWindow.height = height;
    return true;
  });
  mPlug->SetHostBinding(&mBinding);
  mPlug->SetWebViewFactory(mView.Factory());
  mWindows.Attach(&mWindow);
  mPlug->InitializeFromHost(hostName);
}

AaxStandIn::~AaxStandIn()
{
  if (mPlug && mViewInterface)
    mViewInterface->CloseView();
  mPlug.reset();
}

int AaxStandIn::NumParams() const { return mPlug->NParams(); }

double AaxStandIn::GetNormalized(int paramIdx) const
{
  const IParam* p = mPlug->GetParam(paramIdx);
  return p ? p->GetNormalized() : 0.0;
}

void AaxStandIn::SetNormalized(int paramIdx, double normalized) { mPendingParams.emplace_back(paramIdx, normalized); }

void AaxStandIn::Prepare(double sampleRate, int maxBlock)
{
  mMaxBlock = maxBlock;
  mPlug->SetupProcessing(sampleRate, maxBlock);
  mBuffers.Allocate(mPlug->NInChannels(), mPlug->NOutChannels(), maxBlock);
  mPlug->SetActive(true);
}

const std::vector<std::vector<sample>>& AaxStandIn::Render(int nFrames, std::span<const std::span<sample>> inputs)
{
  nFrames = std::clamp(nFrames, 0, mMaxBlock);
  for (const auto& [paramIdx, normalized] : mPendingParams)
    mPlug->ProcessParamPoint(paramIdx, normalized, 0);
  mPendingParams.clear();
  mPlug->ProcessHostBlock(mNoEvents, mBuffers.Inputs(inputs), mBuffers.Outputs(), nFrames);
  return mBuffers.OutputChannels();
}

std::vector<std::uint8_t> AaxStandIn::GetChunk() const
{
  IByteChunk chunk;
  if (!mPlug->GetState(chunk))
    return {};
  return std::vector<std::uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

int AaxStandIn::SetChunk(const std::vector<std::uint8_t>& bytes)
{
  IByteChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  return mPlug->SetState(chunk);
}

bool AaxStandIn::OpenEditor(test::FakeParent window)
{
  mViewInterface = mPlug->GetAAXViewInterface();
  if (!mViewInterface)
    return false;
  mWindow = window;
  mViewInterface->OpenView(&mWindow);
  mView.Ready();
  mView.PageLoaded();
  return true;
}

void AaxStandIn::HostResize(int width, int height)
{
  mWindow.width = width;
  mWindow.height = height;
  if (mViewInterface)
    mViewInterface->ParentResized(width, height);
}

std::pair<int, int> AaxStandIn::ViewSize() const
{
  int width = 0, height = 0;
  if (IPlugAAXView_Interface* view = mPlug->GetAAXViewInterface())
    view->GetViewSize(width, height);
  return {width, height};
}

void AaxStandIn::CloseEditor()
{
  if (mViewInterface)
    mViewInterface->CloseView();
  mViewInterface = nullptr;
}

} // namespace iplug
