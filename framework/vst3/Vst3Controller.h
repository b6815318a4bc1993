// The edit-controller side of a VST3 instance: parameters, their texts and conversions, the
// MIDI mapping onto the hidden controller parameters, and units. It lives inside Vst3Plugin and
// shares its reference count and identity (one object in the host's eyes). UI-thread calls take
// the process-wide UI mutex.
#pragma once

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace iplug {

// The controller only names Vst3Plugin by reference, so a declaration is enough and this header
// does not pull in the plug-in's definition.
class Vst3Plugin;

// Holds no parameters, count or state of its own: every call resolves through the owning
// Vst3Plugin. Because the class is final, the overrides below are its complete behaviour.
class Vst3Controller final : public Steinberg::Vst::IEditController,
                             public Steinberg::Vst::IMidiMapping,
                             public Steinberg::Vst::IUnitInfo {
public:
  // The owner must outlive the controller. explicit keeps a Vst3Plugin from converting into a
  // controller implicitly.
  explicit Vst3Controller(Vst3Plugin& owner) : mOwner(owner) {}

  // FUnknown: the owner's.
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  // addRef and release return the owner's count, so any number a host sees here is the count of
  // the whole instance.
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // IPluginBase: the owner's (a host may initialize either side).
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;

  // IEditController.
  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
  // setState and getState exchange nothing. Parameter values reach the controller through
  // setComponentState instead.
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
  // The parameter count, info, texts and conversions all read the owner's parameter table under
  // the UI mutex.
  Steinberg::int32 PLUGIN_API getParameterCount() override;
  Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                 Steinberg::Vst::ParameterInfo& info) override;
  Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue valueNormalized,
                                                      Steinberg::Vst::String128 string) override;
  Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                                      Steinberg::Vst::ParamValue& valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                               Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                               Steinberg::Vst::ParamValue plainValue) override;
  // Both getParamNormalized and setParamNormalized flush host notifications before they touch the
  // table.
  Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                   Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
  // Answers a view only for the editor type, and only while no view is open.
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // IMidiMapping.
  Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                            Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                            Steinberg::Vst::ParamID& id) override;

  // IUnitInfo: units only, no program lists.
  Steinberg::int32 PLUGIN_API getUnitCount() override;
  // A bad unit index answers kInvalidArgument.
  Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
  // There are no program lists, so each program-list, program-name, program-info and pitch-name
  // call below answers kResultFalse for any list id or index.
  Steinberg::int32 PLUGIN_API getProgramListCount() override { return 0; }
  Steinberg::tresult PLUGIN_API getProgramListInfo(Steinberg::int32, Steinberg::Vst::ProgramListInfo&) override
  {
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID, Steinberg::int32,
                                               Steinberg::Vst::String128) override
  {
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID, Steinberg::int32, Steinberg::Vst::CString,
                                               Steinberg::Vst::String128) override
  {
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID, Steinberg::int32) override
  {
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID, Steinberg::int32, Steinberg::int16,
                                                    Steinberg::Vst::String128) override
  {
    return Steinberg::kResultFalse;
  }
  // The root unit is always reported as the selected unit.
  Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override { return Steinberg::Vst::kRootUnitId; }
  // Accepts any unit id with kResultOk but records nothing, so getSelectedUnit keeps answering the
  // root unit.
  Steinberg::tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection, Steinberg::int32,
                                             Steinberg::int32, Steinberg::Vst::UnitID&) override
  {
    // No bus is assigned to a unit, so every bus query answers kResultFalse.
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API setUnitProgramData(Steinberg::int32, Steinberg::int32, Steinberg::IBStream*) override
  {
    // No program data can be loaded into a unit.
    return Steinberg::kResultFalse;
  }

private:
  // A plain reference: the controller adds no count of its own, and addRef/release through it keep
  // the owner alive while the host holds the controller.
  Vst3Plugin& mOwner;
};

} // namespace iplug
