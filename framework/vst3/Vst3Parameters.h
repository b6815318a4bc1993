// The plug-in's parameters as the VST3 controller exports them (ID = index), the hidden read-only
// parameters that carry MIDI controllers in through IMidiMapping, units from the parameter
// groups, and the values the controller reports (never written into the processor).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/IPlugStructs.h"
#include "framework/formats/IPlugVST3.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace iplug {

class Vst3Parameters {
public:
  // Hidden controller parameters: 16 channels x (128 controllers, channel pressure, pitch bend),
  // numbered from a base far above any plug-in parameter index.
  static constexpr Steinberg::Vst::ParamID kMidiParamBase = 0x10000000;
  static constexpr int kMidiChannels = 16;
  static constexpr int kMidiParamsPerChannel = 130;
  static constexpr int kMidiChannelPressure = 128;
  static constexpr int kMidiPitchBend = 129;
  static constexpr int kNumMidiParams = kMidiChannels * kMidiParamsPerChannel;

  Vst3Parameters(IPlugVST3& plug, bool withMidiParams);

  int NPlugParams() const { return mNPlugParams; }
  int Count() const { return mNPlugParams + (mWithMidi ? kNumMidiParams : 0); }
  bool IsPlugParam(Steinberg::Vst::ParamID id) const { return id < static_cast<Steinberg::Vst::ParamID>(mNPlugParams); }
  bool IsMidiParam(Steinberg::Vst::ParamID id) const
  {
    return mWithMidi && id >= kMidiParamBase && id < kMidiParamBase + kNumMidiParams;
  }
  bool Exists(Steinberg::Vst::ParamID id) const { return IsPlugParam(id) || IsMidiParam(id); }

  bool GetInfo(int index, Steinberg::Vst::ParameterInfo& info) const;

  // IMidiMapping: controller 0..127, 128 channel pressure, 129 pitch bend, on channels 0..15.
  bool MidiControllerParam(int channel, int controller, Steinberg::Vst::ParamID& id) const;
  // One point of a hidden parameter as the MIDI message it stands for (value x 127 rounded;
  // pitch bend as 14 bits). False for any other ID or a value that is not finite.
  static bool MidiParamToMsg(Steinberg::Vst::ParamID id, double value, int offset, IMidiMsg& msg);

  // The controller's view of the values: what getParamNormalized reports.
  double GetNormalized(Steinberg::Vst::ParamID id) const;
  bool SetNormalized(Steinberg::Vst::ParamID id, double value);
  // Takes every plug-in parameter's current value (after a state restore).
  void SyncFromPlug();
  // Takes the value of each plug-in parameter that moved since the last look (UI tick), so a
  // change the plug-in made on its own is what the controller reports; a value the host set
  // through setParamNormalized stays until the plug-in's value moves.
  void FollowPlug();

  // Display text and its inverse through the parameter's own conversions.
  bool ToString(Steinberg::Vst::ParamID id, double normalized, std::string& text) const;
  bool FromString(Steinberg::Vst::ParamID id, const std::string& text, double& normalized) const;
  double ToPlain(Steinberg::Vst::ParamID id, double normalized) const;
  double ToNormalized(Steinberg::Vst::ParamID id, double plain) const;

  // IUnitInfo: the root unit, then one unit per distinct non-empty group, in order of appearance.
  int UnitCount() const { return static_cast<int>(mUnitNames.size()) + 1; }
  bool GetUnitInfo(int index, Steinberg::Vst::UnitInfo& info) const;

private:
  int ValueSlot(Steinberg::Vst::ParamID id) const;
  bool GetMidiInfo(int midiIndex, Steinberg::Vst::ParameterInfo& info) const;

  IPlugVST3& mPlug;
  int mNPlugParams;
  bool mWithMidi;
  std::unique_ptr<std::atomic<double>[]> mValues;
  // The plug-in's plain values at the last look; UI thread only.
  std::unique_ptr<double[]> mPlugSeen;
  std::vector<std::string> mUnitNames;
  std::vector<Steinberg::Vst::UnitID> mUnitOfParam;
};

} // namespace iplug
