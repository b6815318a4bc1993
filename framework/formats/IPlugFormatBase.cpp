// Host-facing entry points shared by the formats.
#include "framework/formats/IPlugFormatBase.h"

namespace iplug {

IPlugFormatBase::IPlugFormatBase(const Config& config, EAPI api) : IPlugAPIBase(config, api), IPlugProcessor(config) {}

IPlugFormatBase::~IPlugFormatBase() = default;

void IPlugFormatBase::InitializeFromHost(const std::string& hostName)
{
  // Later calls return here, so the host is recorded and OnParamReset(kReset) runs only once per
  // instance, however many times an adapter introduces the host.
  if (mInitialized)
    return;
  mInitialized = true;
  SetHost(hostName);
  OnParamReset(kReset);
}

void IPlugFormatBase::SetupProcessing(double sampleRate, int maxBlockSize)
{
  SetSampleRate(sampleRate);
  SetBlockSize(maxBlockSize);
}

void IPlugFormatBase::SetActive(bool active)
{
  OnActivate(active);
  // Deactivating calls OnActivate(false) alone; only a switch to active is followed by OnReset,
  // after OnActivate.
  if (active)
    OnReset();
}

} // namespace iplug
