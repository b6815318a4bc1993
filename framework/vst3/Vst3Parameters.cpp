// Parameter export, hidden controller parameters, units and the controller's values.
#include "framework/vst3/Vst3Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/vst3/Vst3Text.h"

namespace iplug {

using namespace Steinberg;
using namespace Steinberg::Vst;

Vst3Parameters::Vst3Parameters(IPlugVST3& plug, bool withMidiParams)
    : mPlug(plug), mNPlugParams(plug.NParams()), mWithMidi(withMidiParams),
      mValues(std::make_unique<std::atomic<double>[]>(static_cast<std::size_t>(Count()))),
      mPlugSeen(std::make_unique<double[]>(static_cast<std::size_t>(mNPlugParams)))
{
  // Parameters with an empty group stay in root unit 0. Groups get units from 1 in order of first
  // appearance. Example: groups "", "Filter", "Amp", "Filter" give units 0, 1, 2, 1.
  mUnitOfParam.assign(static_cast<std::size_t>(mNPlugParams), kRootUnitId);
  for (int i = 0; i < mNPlugParams; ++i) {
    const std::string group = mPlug.GetParam(i)->GetGroup();
    if (group.empty())
      continue;
    // A linear search over the names found so far.
    auto it = std::find(mUnitNames.begin(), mUnitNames.end(), group);
    if (it == mUnitNames.end())
      it = mUnitNames.insert(mUnitNames.end(), group);
    mUnitOfParam[static_cast<std::size_t>(i)] = static_cast<UnitID>(it - mUnitNames.begin()) + 1;
  }
  // SyncFromPlug fills the plug-in slots and mPlugSeen. Hidden slots start at their MIDI rest
  // value: 0.5 (centre) for pitch bend and 0 for the others.
  SyncFromPlug();
  for (int m = 0; mWithMidi && m < kNumMidiParams; ++m)
    mValues[static_cast<std::size_t>(mNPlugParams + m)].store(m % kMidiParamsPerChannel == kMidiPitchBend ? 0.5 : 0.0,
                                                              std::memory_order_relaxed);
}

// Plug-in IDs map to their own slot, and hidden IDs follow the plug-in slots. Example with 10
// plug-in parameters: kMidiParamBase+5 gives slot 15. Hidden IDs give -1 when MIDI parameters are
// off, because IsMidiParam checks mWithMidi.
int Vst3Parameters::ValueSlot(ParamID id) const
{
  if (IsPlugParam(id))
    return static_cast<int>(id);
  if (IsMidiParam(id))
    return mNPlugParams + static_cast<int>(id - kMidiParamBase);
  return -1;
}

bool Vst3Parameters::GetInfo(int index, ParameterInfo& info) const
{
  if (index < 0 || index >= Count())
    return false;
  // Indices past the plug-in parameters list the hidden ones, so hosts enumerate both through one
  // range.
  if (index >= mNPlugParams)
    return GetMidiInfo(index - mNPlugParams, info);

  const IParam& p = *mPlug.GetParam(index);
  info = ParameterInfo{};
  info.id = static_cast<ParamID>(index);
  Vst3Text::ToUtf16(p.GetName(), info.title, 128);
  Vst3Text::ToUtf16("", info.shortTitle, 128);
  Vst3Text::ToUtf16(p.GetLabel(), info.units, 128);
  const bool isEnum = p.Type() == IParam::kTypeEnum;
  // An enum with N entries has N-1 steps, for example 4 entries give 3 steps. An enum with no
  // entries gives 0, which the SDK treats as continuous.
  info.stepCount = isEnum ? std::max(p.NEnums() - 1, 0) : 0;
  info.defaultNormalizedValue = p.GetDefault(true);
  info.unitId = mUnitOfParam[static_cast<std::size_t>(index)];
  info.flags = (p.GetCanAutomate() ? ParameterInfo::kCanAutomate : 0) | (isEnum ? ParameterInfo::kIsList : 0);
  return true;
}

bool Vst3Parameters::GetMidiInfo(int midiIndex, ParameterInfo& info) const
{
  // Example: midiIndex 259 gives channel 1 and controller 129, titled "MIDI Pitch Bend Ch 2".
  // Titles count channels from 1.
  const int channel = midiIndex / kMidiParamsPerChannel;
  const int controller = midiIndex % kMidiParamsPerChannel;
  char title[64];
  if (controller == kMidiChannelPressure)
    std::snprintf(title, sizeof title, "MIDI Channel Pressure Ch %d", channel + 1);
  else if (controller == kMidiPitchBend)
    std::snprintf(title, sizeof title, "MIDI Pitch Bend Ch %d", channel + 1);
  else
    std::snprintf(title, sizeof title, "MIDI CC %d Ch %d", controller, channel + 1);
  info = ParameterInfo{};
  info.id = kMidiParamBase + static_cast<ParamID>(midiIndex);
  Vst3Text::ToUtf16(title, info.title, 128);
  Vst3Text::ToUtf16("", info.shortTitle, 128);
  Vst3Text::ToUtf16("", info.units, 128);
  info.stepCount = 0;
  info.defaultNormalizedValue = controller == kMidiPitchBend ? 0.5 : 0.0;
  info.unitId = kRootUnitId;
  info.flags = ParameterInfo::kIsReadOnly | ParameterInfo::kIsHidden;
  return true;
}

bool Vst3Parameters::MidiControllerParam(int channel, int controller, ParamID& id) const
{
  if (!mWithMidi || channel < 0 || channel >= kMidiChannels || controller < 0 || controller >= kMidiParamsPerChannel)
    return false;
  // Example: channel 2, controller 7 gives kMidiParamBase + 2*130 + 7 = kMidiParamBase + 267.
  id = kMidiParamBase + static_cast<ParamID>(channel * kMidiParamsPerChannel + controller);
  return true;
}

bool Vst3Parameters::MidiParamToMsg(ParamID id, double value, int offset, IMidiMsg& msg)
{
  // Static, so the range check does not depend on whether an instance enabled MIDI parameters.
  if (id < kMidiParamBase || id >= kMidiParamBase + kNumMidiParams || !std::isfinite(value))
    return false;
  const int index = static_cast<int>(id - kMidiParamBase);
  const int channel = index / kMidiParamsPerChannel;
  const int controller = index % kMidiParamsPerChannel;
  const double v = std::clamp(value, 0.0, 1.0);
  msg.mOffset = offset;
  if (controller == kMidiPitchBend) {
    // Example: 0.5 gives lround(8191.5) = 8192, sent as data1 0 (low 7 bits) and data2 64 (high 7
    // bits). A value of 1.0 gives 16383, sent as 127, 127.
    const int bend = static_cast<int>(std::lround(v * 16383.0));
    msg.mStatus = static_cast<std::uint8_t>(0xE0 | channel);
    msg.mData1 = static_cast<std::uint8_t>(bend & 0x7F);
    msg.mData2 = static_cast<std::uint8_t>(bend >> 7);
    return true;
  }
  // Example: 0.5 gives lround(63.5) = 64.
  const auto v7 = static_cast<std::uint8_t>(std::lround(v * 127.0));
  if (controller == kMidiChannelPressure) {
    msg.mStatus = static_cast<std::uint8_t>(0xD0 | channel);
    msg.mData1 = v7;
    msg.mData2 = 0;
    return true;
  }
  msg.mStatus = static_cast<std::uint8_t>(0xB0 | channel);
  msg.mData1 = static_cast<std::uint8_t>(controller);
  msg.mData2 = v7;
  return true;
}

double Vst3Parameters::GetNormalized(ParamID id) const
{
  const int slot = ValueSlot(id);
  // Unknown IDs read as 0.
  return slot < 0 ? 0.0 : mValues[static_cast<std::size_t>(slot)].load(std::memory_order_relaxed);
}

bool Vst3Parameters::SetNormalized(ParamID id, double value)
{
  const int slot = ValueSlot(id);
  // Non-finite values are refused; the rest are clamped to 0..1 before storing.
  if (slot < 0 || !std::isfinite(value))
    return false;
  mValues[static_cast<std::size_t>(slot)].store(std::clamp(value, 0.0, 1.0), std::memory_order_relaxed);
  return true;
}

void Vst3Parameters::SyncFromPlug()
{
  for (int i = 0; i < mNPlugParams; ++i) {
    const IParam* p = mPlug.GetParam(i);
    // mPlugSeen gets the plain value, so FollowPlug later detects moves by exact comparison.
    mPlugSeen[static_cast<std::size_t>(i)] = p->Value();
    mValues[static_cast<std::size_t>(i)].store(p->GetNormalized(), std::memory_order_relaxed);
  }
}

// While a plug-in value stays unchanged, a value the host set through SetNormalized is kept. Only
// a move overwrites it.
void Vst3Parameters::FollowPlug()
{
  for (int i = 0; i < mNPlugParams; ++i) {
    const IParam* p = mPlug.GetParam(i);
    const double plain = p->Value();
    if (plain == mPlugSeen[static_cast<std::size_t>(i)])
      continue;
    mPlugSeen[static_cast<std::size_t>(i)] = plain;
    mValues[static_cast<std::size_t>(i)].store(p->ToNormalized(plain), std::memory_order_relaxed);
  }
}

bool Vst3Parameters::ToString(ParamID id, double normalized, std::string& text) const
{
  if (IsPlugParam(id)) {
    const IParam& p = *mPlug.GetParam(static_cast<int>(id));
    text = p.GetDisplayForValue(p.FromNormalized(normalized));
    return true;
  }
  if (IsMidiParam(id) && std::isfinite(normalized)) {
    const bool bend = (id - kMidiParamBase) % kMidiParamsPerChannel == kMidiPitchBend;
    // Hidden parameters show the raw MIDI number: 0.5 on pitch bend shows "8192", and 1.0 on a
    // controller shows "127".
    text = std::to_string(std::lround(std::clamp(normalized, 0.0, 1.0) * (bend ? 16383.0 : 127.0)));
    return true;
  }
  return false;
}

bool Vst3Parameters::FromString(ParamID id, const std::string& text, double& normalized) const
{
  // Only plug-in parameters parse text. Hidden ones have no text input.
  if (!IsPlugParam(id))
    return false;
  const IParam& p = *mPlug.GetParam(static_cast<int>(id));
  double plain = 0.0;
  if (!p.StringToValue(text, plain))
    return false;
  normalized = p.ToNormalized(plain);
  return true;
}

double Vst3Parameters::ToPlain(ParamID id, double normalized) const
{
  // Non-plug-in IDs are already plain, so they pass through unchanged; ToNormalized below does the
  // same.
  return IsPlugParam(id) ? mPlug.GetParam(static_cast<int>(id))->FromNormalized(normalized) : normalized;
}

double Vst3Parameters::ToNormalized(ParamID id, double plain) const
{
  return IsPlugParam(id) ? mPlug.GetParam(static_cast<int>(id))->ToNormalized(plain) : plain;
}

bool Vst3Parameters::GetUnitInfo(int index, UnitInfo& info) const
{
  if (index < 0 || index >= UnitCount())
    return false;
  info = UnitInfo{};
  info.id = index;
  // Unit 0 is the root with no parent. Every group unit hangs directly under the root, and its
  // name comes from mUnitNames[index - 1].
  info.parentUnitId = index == 0 ? kNoParentUnitId : kRootUnitId;
  info.programListId = kNoProgramListId;
  Vst3Text::ToUtf16(index == 0 ? "Root" : mUnitNames[static_cast<std::size_t>(index - 1)], info.name, 128);
  return true;
}

} // namespace iplug
