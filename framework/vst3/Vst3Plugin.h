// One VST3 instance: component and audio processor over the SDK-free IPlugVST3 base, with the
// edit controller inside it (single-component model), and the host binding the base talks to.
// Threads: process() on the audio thread; state, controller calls and ticks hold the UI mutex.
// IComponentHandler is called on the host's thread only, and changes that started on the audio
// thread leave as output parameter changes of process (Vst3HostNotifications).
#pragma once

#include <atomic>
#include <memory>
#include <span>
#include <vector>

#include "framework/formats/IPlugVST3.h"
#include "framework/plugin/IHostBinding.h"
#include "framework/vst3/Vst3Controller.h"
#include "framework/vst3/Vst3HostNotifications.h"
#include "framework/vst3/Vst3Parameters.h"
#include "framework/vst3/Vst3RefCount.h"
#include "framework/vst3/Vst3UIThread.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

namespace Steinberg::Linux {
class IRunLoop;
}

namespace iplug {

class Vst3RunLoopTimer;
class Vst3View;

class Vst3Plugin final : public Steinberg::Vst::IComponent,
                         public Steinberg::Vst::IAudioProcessor,
                         public IHostBinding,
                         public Vst3Tickable {
public:
  // Host events one process call takes (parameter-derived MIDI included); more are dropped.
  static constexpr int kMaxBlockEvents = 2048;

  // Takes ownership of plug (deleted on failure). The result holds one reference.
  static Vst3Plugin* Create(IPlugVST3* plug, std::uint32_t tailSamples);

  // FUnknown.
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // IPluginBase. initialize asks the host context for its name and its run loop; only the first
  // call does anything.
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;

  // IComponent.
  Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
  Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
  Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                           Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
  Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                               Steinberg::Vst::RoutingInfo& outInfo) override;
  Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                            Steinberg::int32 index, Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  // The chunk is exactly the plug-in's SerializeState bytes; nothing is written when that fails.
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
  // UnserializeState, then the controller takes the new values and the host is told that all
  // parameter values changed. kResultFalse, with nothing changed and the host told nothing, for an
  // unreadable stream, one longer than Vst3StateStream::kMaxStateBytes (not read beyond that) or a
  // state the plug-in refuses (UnserializeState < 0; a plug-in must then have changed nothing).
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;

  // IAudioProcessor.
  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) override;
  Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                  Steinberg::Vst::SpeakerArrangement& arr) override;
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  // kResultFalse while active (the host must deactivate first); kInvalidArgument for a bad set-up.
  // processMode kOffline (an export) tells the plug-in it renders offline (GetRenderingOffline).
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  // The rendering mode (offline when the set-up or the block's processMode says kOffline), then
  // parameter points (last point per parameter; every point of a hidden controller parameter as
  // a MIDI message), then the block's events, the values waiting for the host as output parameter
  // changes at offset 0, then ProcessBlock. 0 samples: the points and the events without a block;
  // they take effect from the next block's start.
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override { return mTailSamples; }

  // IHostBinding (the plug-in's calls towards the host). A change that started on the audio
  // thread reaches the host as an output parameter change of a later process call.
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void InformHostOfProcessorParamChange(int paramIdx, double normalizedValue) override;
  void BeginInformHostOfParamChange(int paramIdx) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  void ParametersDirty() override;
  bool ResizeView(int width, int height) override;
  bool SendMidiOut(const IMidiMsg& msg) override;
  bool SendSysExOut(const ISysEx& msg) override;

  // Vst3Tickable: the 20 ms timer of the plug-in; afterwards the controller takes the values the
  // plug-in moved on its own.
  void Tick() override;

  // Host calls on the host's thread (controller, state, activation, the ticks a host's run loop
  // runs) first make the notifications that waited because they arose on the plug-in's own tick
  // thread; see Vst3HostNotifications. Takes the UI mutex.
  void FlushHostNotifications();

  // For the controller part.
  IPlugVST3& Plug() { return *mPlug; }
  Vst3Parameters& Params() { return mParams; }
  void SetComponentHandler(Steinberg::Vst::IComponentHandler* handler);

  // For the editor view (under the UI mutex). One view at a time; the plug-in's resize requests go
  // to its frame. ViewAttached opens the editor in the host's window (false, and nothing open,
  // when it could not); ViewRemoved closes it.
  Vst3View* View() const { return mView; }
  // The run loop the host's context offered at initialize (its timer runs the ticks), or nullptr.
  Steinberg::Linux::IRunLoop* HostRunLoop() const { return mRunLoop; }
  void SetView(Vst3View* view) { mView = view; }
  bool ViewAttached(void* parent);
  void ViewRemoved();
  // Without the UI mutex held. While the editor is attached to a frame that offers a run loop, and
  // the host's context offered none, the ticks run as that run loop's timer instead of on the
  // shared tick thread; one source at a time. Neither throws: a failure is logged, and an
  // instance whose tick thread cannot start goes without ticks.
  void MoveTicksToFrame(Steinberg::Linux::IRunLoop* runLoop) noexcept;
  void MoveTicksBack() noexcept;

private:
  Vst3Plugin(std::unique_ptr<IPlugVST3> plug, std::uint32_t tailSamples);
  friend class Vst3RefCount; // deletes it with the last reference
  ~Vst3Plugin();

  // The tick itself, from whichever source runs it (UI mutex held); a failure is logged.
  void RunTick();
  // Under the UI mutex: stops the frame's timer; true when the tick thread should take over.
  bool StopFrameTicks();
  struct FrameTicks final : Vst3Tickable {
    explicit FrameTicks(Vst3Plugin& owner) : mOwner(owner) {}
    void Tick() override { mOwner.RunTick(); }
    Vst3Plugin& mOwner;
  };

  // False on the plug-in's own tick thread; every host call and run-loop tick is on the host's.
  static bool OnHostThread();
  // UI mutex held: the controller reports the plug-in parameter's new value (false: no such one).
  bool ControllerTakes(int paramIdx, double normalizedValue);
  void SetTimeInfo(const Steinberg::Vst::ProcessData& data);
  // initialize without its guard.
  Steinberg::tresult Initialize(Steinberg::FUnknown* context);
  int CollectParameterChanges(const Steinberg::Vst::ProcessData& data, int nFrames);
  int CollectEvents(const Steinberg::Vst::ProcessData& data, int nFrames, int nEvents);
  void EmitSysExForHost(Steinberg::Vst::IEventList* out, int nFrames);
  bool RenderAudio(Steinberg::Vst::ProcessData& data, std::span<BlockEvent> events);

  Vst3RefCount mRefs;
  std::unique_ptr<IPlugVST3> mPlug;
  Vst3Parameters mParams;
  Vst3Controller mController{*this};
  std::uint32_t mTailSamples;
  int mNIn;
  int mNOut;

  // UI-thread side, under the UI mutex.
  bool mInitialized = false;
  Steinberg::FUnknown* mHostContext = nullptr;
  Steinberg::Vst::IComponentHandler* mComponentHandler = nullptr;
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
  Vst3RunLoopTimer* mTimer = nullptr;
  Vst3View* mView = nullptr;
  Steinberg::Linux::IRunLoop* mFrameRunLoop = nullptr;
  Vst3RunLoopTimer* mFrameTimer = nullptr;
  FrameTicks mFrameTicks{*this};
  std::atomic<bool> mOnTickThread{false};
  Vst3HostNotifications mNotifications;

  // Audio side: sized by setupProcessing, used only by process().
  Steinberg::int32 mSampleSize = Steinberg::Vst::kSample32;
  int mMaxFrames = 0;
  int mInputChannels;
  std::atomic<bool> mInputBusActive{true};
  // Between setActive(true) and setActive(false); setupProcessing is refused meanwhile.
  std::atomic<bool> mActive{false};
  std::atomic<bool> mSetupOffline{false}; // the last set-up's processMode was kOffline
  std::vector<double> mScratchIn;
  std::vector<double> mScratchOut;
  std::vector<sample*> mInPtrs;
  std::vector<sample*> mOutPtrs;
  std::vector<BlockEvent> mBlockEvents;
  std::vector<SysExData> mSysExOut;
  Steinberg::Vst::IEventList* mOutputEvents = nullptr;
};

} // namespace iplug
