// Edit controller, MIDI mapping and units of a VST3 instance.
#include "framework/vst3/Vst3Controller.h"

#include <cstring>

#include "framework/vst3/Vst3Guard.h"
#include "framework/vst3/Vst3Plugin.h"
#include "framework/vst3/Vst3Text.h"
#include "framework/vst3/Vst3View.h"

namespace iplug {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Every locked call below takes this process-wide recursive mutex, so a thread that already holds
// it can lock it again without blocking itself.
std::recursive_mutex& UI() { return Vst3UIThread::Mutex(); }

} // namespace

tresult PLUGIN_API Vst3Controller::queryInterface(const TUID iid, void** obj)
{
  return mOwner.queryInterface(iid, obj);
}

uint32 PLUGIN_API Vst3Controller::addRef() { return mOwner.addRef(); }

uint32 PLUGIN_API Vst3Controller::release() { return mOwner.release(); }

tresult PLUGIN_API Vst3Controller::initialize(FUnknown* context) { return mOwner.initialize(context); }

tresult PLUGIN_API Vst3Controller::terminate() { return mOwner.terminate(); }

tresult PLUGIN_API Vst3Controller::setComponentState(IBStream* state)
{
  // Vst3Guarded turns a failure in the body into kOutOfMemory or kInternalError after one log
  // line, so no exception reaches the host. The same holds for each Vst3Guarded and
  // Vst3GuardedValue call below.
  return Vst3Guarded("setComponentState", [&]() -> tresult {
    // One object: the component's setState has restored the values already.
    (void)state;
    std::lock_guard<std::recursive_mutex> ui(UI());
    // Copies the plug-in's current values into the parameter table the controller reports from,
    // under the UI mutex like every other table access here.
    mOwner.Params().SyncFromPlug();
    return kResultOk;
  });
}

tresult PLUGIN_API Vst3Controller::setState(IBStream* state)
{
  // The controller keeps no state of its own.
  (void)state;
  return kResultOk;
}

// Writes nothing, so the controller's part of a saved project is empty and setState has nothing to
// read back.
tresult PLUGIN_API Vst3Controller::getState(IBStream* state)
{
  (void)state;
  return kResultOk;
}

int32 PLUGIN_API Vst3Controller::getParameterCount()
{
  // If the body fails, the host is told there are 0 parameters rather than getting an error code.
  return Vst3GuardedValue<int32>("getParameterCount", 0, [&]() -> int32 {
    std::lock_guard<std::recursive_mutex> ui(UI());
    return mOwner.Params().Count();
  });
}

tresult PLUGIN_API Vst3Controller::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  return Vst3Guarded("getParameterInfo", [&]() -> tresult {
    std::lock_guard<std::recursive_mutex> ui(UI());
    return mOwner.Params().GetInfo(paramIndex, info) ? kResultOk : kInvalidArgument;
  });
}

tresult PLUGIN_API Vst3Controller::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
  return Vst3Guarded("getParamStringByValue", [&]() -> tresult {
    std::lock_guard<std::recursive_mutex> ui(UI());
    std::string text;
    // A null buffer and an id or value the table cannot format both answer kInvalidArgument.
    if (!string || !mOwner.Params().ToString(id, valueNormalized, text))
      return kInvalidArgument;
    // 128 is the number of UTF-16 units a String128 holds, which is the size of the host's buffer.
    Vst3Text::ToUtf16(text, string, 128);
    return kResultOk;
  });
}

tresult PLUGIN_API Vst3Controller::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
  return Vst3Guarded("getParamValueByString", [&]() -> tresult {
    std::lock_guard<std::recursive_mutex> ui(UI());
    if (!string)
      return kInvalidArgument;
    // Converted with the String128 limit. Text the table cannot parse answers kResultFalse, unlike
    // the null pointer's kInvalidArgument.
    return mOwner.Params().FromString(id, Vst3Text::ToUtf8(string, 128), valueNormalized) ? kResultOk : kResultFalse;
  });
}

ParamValue PLUGIN_API Vst3Controller::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
  return Vst3GuardedValue<ParamValue>("normalizedParamToPlain", 0, [&]() -> ParamValue {
    std::lock_guard<std::recursive_mutex> ui(UI());
    // Both conversions answer 0 when the body fails, which is also a legal value, so such a
    // failure shows only in the log.
    return mOwner.Params().ToPlain(id, valueNormalized);
  });
}

ParamValue PLUGIN_API Vst3Controller::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
  return Vst3GuardedValue<ParamValue>("plainParamToNormalized", 0, [&]() -> ParamValue {
    std::lock_guard<std::recursive_mutex> ui(UI());
    return mOwner.Params().ToNormalized(id, plainValue);
  });
}

ParamValue PLUGIN_API Vst3Controller::getParamNormalized(ParamID id)
{
  return Vst3GuardedValue<ParamValue>("getParamNormalized", 0, [&]() -> ParamValue {
    std::lock_guard<std::recursive_mutex> ui(UI());
    // The flush happens under the same lock as the read, so nothing can be queued between the
    // flush and the read.
    mOwner.FlushHostNotifications();
    return mOwner.Params().GetNormalized(id);
  });
}

tresult PLUGIN_API Vst3Controller::setParamNormalized(ParamID id, ParamValue value)
{
  return Vst3Guarded("setParamNormalized", [&]() -> tresult {
    // Only what the controller reports; the processor's value moves through process() alone.
    std::lock_guard<std::recursive_mutex> ui(UI());
    mOwner.FlushHostNotifications();
    // An id the table does not know answers kInvalidArgument.
    return mOwner.Params().SetNormalized(id, value) ? kResultOk : kInvalidArgument;
  });
}

tresult PLUGIN_API Vst3Controller::setComponentHandler(IComponentHandler* handler)
{
  return Vst3Guarded("setComponentHandler", [&] {
    mOwner.SetComponentHandler(handler);
    return kResultOk;
  });
}

IPlugView* PLUGIN_API Vst3Controller::createView(FIDString name)
{
  return Vst3GuardedValue<IPlugView*>("createView", nullptr, [&]() -> IPlugView* {
    // Offered only when the plug-in can open its editor: it has one, and a web view to show it in.
    std::lock_guard<std::recursive_mutex> ui(UI());
    // For example, a host that asks for any type other than kEditor, or asks again while the first
    // view is still alive (mOwner.View() is non-null), gets nullptr. So there is at most one
    // editor view per instance at a time.
    if (!name || std::strcmp(name, ViewType::kEditor) != 0 || mOwner.View() || !mOwner.Plug().HasUI() ||
        !mOwner.Plug().HasWebViewFactory())
      return nullptr;
    // The view is built from the owner rather than the controller, so it reaches the plug-in
    // through the same object the host sees.
    return Vst3View::Create(mOwner);
  });
}

tresult PLUGIN_API Vst3Controller::getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                               CtrlNumber midiControllerNumber, ParamID& id)
{
  return Vst3Guarded("getMidiControllerAssignment", [&]() -> tresult {
    // Only the first event bus maps controllers. Any other bus answers kResultFalse before the
    // table is consulted.
    if (busIndex != 0)
      return kResultFalse;
    // kResultTrue, with id set, when this channel and controller number are mapped to a parameter.
    return mOwner.Params().MidiControllerParam(channel, midiControllerNumber, id) ? kResultTrue : kResultFalse;
  });
}

int32 PLUGIN_API Vst3Controller::getUnitCount()
{
  return Vst3GuardedValue<int32>("getUnitCount", 0, [&]() -> int32 {
    std::lock_guard<std::recursive_mutex> ui(UI());
    return mOwner.Params().UnitCount();
  });
}

tresult PLUGIN_API Vst3Controller::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
  return Vst3Guarded("getUnitInfo", [&]() -> tresult {
    std::lock_guard<std::recursive_mutex> ui(UI());
    // An index outside the table's units answers kInvalidArgument.
    return mOwner.Params().GetUnitInfo(unitIndex, info) ? kResultOk : kInvalidArgument;
  });
}

} // namespace iplug
