// The parameter-change paths and the timer tick.
#include "framework/plugin/IPlugAPIBase.h"

namespace iplug {

// Only sets up the base; the editor size and its limits come from the configuration in
// IPluginBase's constructor.
IPlugAPIBase::IPlugAPIBase(const Config& config, EAPI api) : IPluginBase(config, api) {}

IPlugAPIBase::~IPlugAPIBase() = default;

void IPlugAPIBase::OnParamReset(EParamSource source)
{
  // Goes through the three-argument overload, so a plug-in that overrides it sees each reset with
  // its source, while the default passes each index on to OnParamChange(int).
  for (int i = 0; i < NParams(); ++i)
    OnParamChange(i, source);
}

void IPlugAPIBase::OnParamChange(int paramIdx, EParamSource source, int sampleOffset)
{
  (void)source;
  (void)sampleOffset;
  // The index check keeps an override of OnParamChange(int) from ever receiving an index outside
  // 0..NParams()-1.
  if (IsValidParamIdx(paramIdx))
    OnParamChange(paramIdx);
}

void IPlugAPIBase::SetParameterValue(int paramIdx, double normalizedValue)
{
  IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  param->SetNormalized(normalizedValue);
  // The host is told the value read back from the parameter, not the argument, so it gets whatever
  // SetNormalized stored.
  InformHostOfParamChange(paramIdx, param->GetNormalized());
  // An offset of -1 marks a change with no position inside an audio block.
  OnParamChange(paramIdx, kUI, -1);
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  // SetParameterValue already ignores a bad index; this check also keeps OnParamChangeUI from
  // running for one.
  if (!IsValidParamIdx(paramIdx))
    return;
  SetParameterValue(paramIdx, normalizedValue);
  OnParamChangeUI(paramIdx, kUI);
}

void IPlugAPIBase::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
  IHostBinding* binding = GetHostBinding();
  if (binding && IsValidParamIdx(paramIdx))
    binding->BeginInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::EndInformHostOfParamChangeFromUI(int paramIdx)
{
  IHostBinding* binding = GetHostBinding();
  if (binding && IsValidParamIdx(paramIdx))
    binding->EndInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  IHostBinding* binding = GetHostBinding();
  if (!binding || !IsValidParamIdx(paramIdx))
    return;
  // The counter is above zero while at least one ChangesFromProcessor scope lives; two nested
  // scopes give 2, and the edit path returns only when both have ended.
  if (mChangesFromProcessor > 0)
    binding->InformHostOfProcessorParamChange(paramIdx, normalizedValue);
  else
    binding->InformHostOfParamChange(paramIdx, normalizedValue);
}

void IPlugAPIBase::DirtyParametersFromUI()
{
  // GetParam(i) cannot be null here because i stays inside 0..NParams()-1; with no binding each
  // call returns early.
  for (int i = 0; i < NParams(); ++i)
    InformHostOfParamChange(i, GetParam(i)->GetNormalized());
  if (IHostBinding* binding = GetHostBinding())
    binding->ParametersDirty();
}

bool IPlugAPIBase::SetParameterValueFromHost(int paramIdx, double normalizedValue, int sampleOffset)
{
  IParam* param = GetParam(paramIdx);
  if (!param)
    return false;
  const double plain = param->FromNormalized(normalizedValue);
  // Compared as plain values after FromNormalized, so a host echo of our own edit matches exactly
  // and returns false without calling OnParamChange or queueing an editor update.
  if (plain == param->Value())
    return false;
  param->Set(plain);
  OnParamChange(paramIdx, kHost, sampleOffset);
  // OnTimer drains this queue and sends the plain value to the editor with normalized == false.
  mParamChangeFromProcessor.Push(ParamChange{paramIdx, plain});
  return true;
}

void IPlugAPIBase::SendMidiMsgFromUI(const IMidiMsg& msg)
{
  IMidiMsg queued = msg;
  // The editor's offset is overwritten so the message lands at the start of the next block.
  queued.mOffset = 0;
  mMidiMsgsFromEditor.Push(queued);
}

void IPlugAPIBase::OnTimer()
{
  // Only what is queued when the tick starts, so a busy audio thread cannot keep the tick going.
  ParamChange change;
  // n is taken once when the loop starts: with 3 values queued and 2 more pushed during the loop,
  // only 3 are sent now and the other 2 on the next tick.
  for (std::size_t n = mParamChangeFromProcessor.ElementsAvailable(); n > 0 && mParamChangeFromProcessor.Pop(change);
       --n)
    SendParameterValueFromDelegate(change.paramIdx, change.plainValue, false);

  IMidiMsg msg;
  for (std::size_t n = mMidiMsgsFromProcessor.ElementsAvailable(); n > 0 && mMidiMsgsFromProcessor.Pop(msg); --n)
    SendMidiMsgFromDelegate(msg);

  // The format's queue work and OnIdle run after both framework queues were drained.
  OnTimerFormatQueues();
  OnIdle();
}

bool IPlugAPIBase::RequestHostResize(int width, int height)
{
  IHostBinding* binding = GetHostBinding();
  // False when no binding is set.
  return binding && binding->ResizeView(width, height);
}

} // namespace iplug
