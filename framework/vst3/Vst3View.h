// The editor view a VST3 host embeds: an X11 window of the host (its XID is the native parent the
// plug-in's editor opens in). The view keeps its instance alive, takes the UI mutex on every call
// and lets no exception out (logged in one line and answered kOutOfMemory or kInternalError). Keys
// reach the plug-in through its page, so the view's key calls answer kResultFalse. An editor that
// runs in a process of its own has its connection watched while attached, on the frame's run loop
// or else on the one the host's context offered.
#pragma once

#include "framework/vst3/Vst3RefCount.h"
#include "pluginterfaces/gui/iplugview.h"

namespace iplug {

class Vst3Plugin;

class Vst3View final : public Steinberg::IPlugView {
public:
  // Holds one reference on the instance until the view is destroyed. The result holds one reference.
  static Vst3View* Create(Vst3Plugin& owner);

  // FUnknown.
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // IPlugView.
  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API removed() override;
  Steinberg::tresult PLUGIN_API onWheel(float distance) override;
  Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                        Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
  Steinberg::tresult PLUGIN_API canResize() override;
  Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

  // The plug-in asks the host for a new view size (under the UI mutex). True when the host
  // answered kResultTrue; false without a frame.
  bool RequestResize(int width, int height);
  bool IsAttached() const { return mAttached; }

private:
  explicit Vst3View(Vst3Plugin& owner);
  friend class Vst3RefCount; // deletes it with the last reference
  ~Vst3View();
  void SetRunLoop(Steinberg::Linux::IRunLoop* runLoop);
  // The out-of-process editor's descriptor on the host's run loop, while attached.
  void WatchEditorConnection();
  void StopWatchingEditorConnection();
  class ConnectionWatch;

  Vst3RefCount mRefs;
  Vst3Plugin& mOwner;
  Steinberg::IPlugFrame* mFrame = nullptr;
  // The frame's run loop, when it offers one (a reference held).
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
  ConnectionWatch* mWatch = nullptr;
  bool mAttached = false;
};

} // namespace iplug
