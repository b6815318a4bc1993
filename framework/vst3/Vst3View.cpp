// The VST3 editor view.
#include "framework/vst3/Vst3View.h"

#include <cstring>
#include <mutex>
#include <new>

#include "framework/vst3/Vst3Guard.h"
#include "framework/vst3/Vst3Plugin.h"
#include "framework/vst3/Vst3UIThread.h"

namespace iplug {

using namespace Steinberg;

namespace {

// Runs one view call under the UI mutex, guarded like every entry point.
template <class Call>
tresult Guarded(const char* name, Call&& call) noexcept
{
  // The lock is taken inside the guarded lambda, so it is released before Vst3Guarded turns an
  // escaping exception into its answer.
  return Vst3Guarded(name, [&]() -> tresult {
    std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
    return call();
  });
}

// A null type is rejected before strcmp; X11 embedding is the only platform type the view answers
// to.
bool IsX11(FIDString type) { return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0; }

} // namespace

// Drains the editor connection when the host's run loop sees its descriptor readable.
class Vst3View::ConnectionWatch final : public Linux::IEventHandler {
public:
  // The run loop reference taken here is dropped in the destructor, so the loop outlives every
  // watch that points to it.
  ConnectionWatch(IPlugVST3& plug, Linux::IRunLoop& runLoop) : mPlug(plug), mRunLoop(runLoop) { mRunLoop.addRef(); }

  bool Register(int fd)
  {
    // Success is remembered so that Unregister only undoes a registration that actually happened.
    mRegistered = mRunLoop.registerEventHandler(this, fd) == kResultOk;
    return mRegistered;
  }
  void Unregister()
  {
    if (mRegistered)
      mRunLoop.unregisterEventHandler(this);
    mRegistered = false;
  }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    const bool offered = Vst3IidIsOneOf<FUnknown, Linux::IEventHandler>(iid);
    return Vst3Answer(offered ? static_cast<Linux::IEventHandler*>(this) : nullptr, obj);
  }
  uint32 PLUGIN_API addRef() override { return mRefs.AddRef(); }
  uint32 PLUGIN_API release() override { return mRefs.Release(this); }

  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override
  {
    // Runs under the UI mutex, so it cannot interleave with attached or removed changing the watch
    // or the editor connection.
    Guarded("onFDIsSet", [&] {
      IVst3EditorConnection* connection = mPlug.EditorConnection();
      // At its end the descriptor stays readable: the host's loop would call again and again.
      if (mRegistered && (!connection || !connection->Drain()))
        Unregister();
      return kResultOk;
    });
  }

private:
  friend class Vst3RefCount; // deletes it with the last reference
  ~ConnectionWatch() { mRunLoop.release(); }

  Vst3RefCount mRefs;
  IPlugVST3& mPlug;
  Linux::IRunLoop& mRunLoop;
  bool mRegistered = false;
};

// Returns null when allocation fails; the caller must check before using the view.
Vst3View* Vst3View::Create(Vst3Plugin& owner) { return new (std::nothrow) Vst3View(owner); }

Vst3View::Vst3View(Vst3Plugin& owner) : mOwner(owner)
{
  // The reference keeps the instance alive for as long as the view exists and is released as the
  // last step of the destructor.
  mOwner.addRef();
  mOwner.SetView(this);
}

Vst3View::~Vst3View()
{
  {
    std::lock_guard<std::recursive_mutex> ui(Vst3UIThread::Mutex());
    // Handles a host that drops the view without calling removed by running the same teardown as
    // removed.
    if (mAttached) {
      mAttached = false;
      StopWatchingEditorConnection();
      mOwner.ViewRemoved();
    }
    mOwner.SetView(nullptr);
    SetRunLoop(nullptr);
  }
  // Outside the mutex: the ticks may move back to the shared thread, and this may be the last
  // reference, after which the instance stops that thread.
  mOwner.MoveTicksBack();
  mOwner.release();
}

tresult PLUGIN_API Vst3View::queryInterface(const TUID iid, void** obj)
{
  return Vst3Answer(Vst3IidIsOneOf<FUnknown, IPlugView>(iid) ? static_cast<IPlugView*>(this) : nullptr, obj);
}

uint32 PLUGIN_API Vst3View::addRef() { return mRefs.AddRef(); }

uint32 PLUGIN_API Vst3View::release() { return mRefs.Release(this); }

tresult PLUGIN_API Vst3View::isPlatformTypeSupported(FIDString type)
{
  return IsX11(type) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Vst3View::attached(void* parent, FIDString type)
{
  const tresult result = Guarded("attached", [&] {
    if (!parent || !IsX11(type))
      return kInvalidArgument;
    if (mAttached)
      return kResultFalse;
    // The flag is set before ViewAttached and reset when it fails, so a second attach fails with
    // kResultFalse and a failed one leaves the view detached.
    mAttached = true;
    if (!mOwner.ViewAttached(parent)) {
      mAttached = false;
      return kResultFalse;
    }
    WatchEditorConnection();
    return kResultOk;
  });
  // As in the destructor, the ticks move outside the mutex, and only after a successful attach.
  if (result == kResultOk)
    mOwner.MoveTicksToFrame(mRunLoop);
  return result;
}

tresult PLUGIN_API Vst3View::removed()
{
  const tresult result = Guarded("removed", [&] {
    if (!mAttached)
      return kResultFalse;
    mAttached = false;
    StopWatchingEditorConnection();
    mOwner.ViewRemoved();
    return kResultOk;
  });
  // Called whatever removed answered, so the ticks go back to the shared thread even when the view
  // was not attached.
  mOwner.MoveTicksBack();
  return result;
}

// Wheel and key calls answer kResultFalse, which leaves the event to the host.
tresult PLUGIN_API Vst3View::onWheel(float distance)
{
  (void)distance;
  return kResultFalse;
}

tresult PLUGIN_API Vst3View::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
  (void)key;
  (void)keyCode;
  (void)modifiers;
  return kResultFalse;
}

tresult PLUGIN_API Vst3View::onKeyUp(char16 key, int16 keyCode, int16 modifiers)
{
  (void)key;
  (void)keyCode;
  (void)modifiers;
  return kResultFalse;
}

tresult PLUGIN_API Vst3View::getSize(ViewRect* size)
{
  return Guarded("getSize", [&] {
    if (!size)
      return kInvalidArgument;
    *size = ViewRect(0, 0, mOwner.Plug().GetEditorWidth(), mOwner.Plug().GetEditorHeight());
    return kResultOk;
  });
}

tresult PLUGIN_API Vst3View::onSize(ViewRect* newSize)
{
  return Guarded("onSize", [&] {
    if (!newSize)
      return kInvalidArgument;
    // The plug-in decides what a host resize means (before attaching it is remembered; after
    // attaching the plug-in follows the window itself).
    mOwner.Plug().OnParentWindowResize(newSize->getWidth(), newSize->getHeight());
    return kResultOk;
  });
}

// Focus changes are acknowledged and otherwise ignored.
tresult PLUGIN_API Vst3View::onFocus(TBool state)
{
  (void)state;
  return kResultOk;
}

tresult PLUGIN_API Vst3View::setFrame(IPlugFrame* frame)
{
  return Guarded("setFrame", [&] {
    // The frame pointer is stored without a reference, unlike the run loop.
    mFrame = frame;
    Linux::IRunLoop* runLoop = nullptr;
    // A failed query may still have written to the out pointer, so the pointer is reset to null.
    if (frame && frame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) != kResultOk)
      runLoop = nullptr;
    SetRunLoop(runLoop);
    // SetRunLoop took its own reference, so the one the query returned is given back here.
    if (runLoop)
      runLoop->release();
    return kResultOk;
  });
}

void Vst3View::WatchEditorConnection()
{
  IVst3EditorConnection* connection = mOwner.Plug().EditorConnection();
  const int fd = connection ? connection->Descriptor() : -1;
  // The frame's run loop, else the one the host's context offered: both run on the host's UI thread.
  Linux::IRunLoop* runLoop = mRunLoop ? mRunLoop : mOwner.HostRunLoop();
  // Does nothing when already watching, when there is no run loop, or when the connection has no
  // descriptor (-1).
  if (!runLoop || fd < 0 || mWatch)
    return;
  auto* watch = new (std::nothrow) ConnectionWatch(mOwner.Plug(), *runLoop);
  // If registration fails, releasing the only reference deletes the watch and mWatch stays null; a
  // failed allocation likewise leaves it null.
  if (watch && !watch->Register(fd)) {
    watch->release();
    watch = nullptr;
  }
  mWatch = watch;
}

void Vst3View::StopWatchingEditorConnection()
{
  if (!mWatch)
    return;
  // The handler is unregistered before its reference is dropped, so the run loop never calls a
  // deleted watch.
  mWatch->Unregister();
  mWatch->release();
  mWatch = nullptr;
}

void Vst3View::SetRunLoop(Linux::IRunLoop* runLoop)
{
  // The new loop gets its reference before the old one is released, so passing the current loop
  // again cannot drop its count to zero.
  if (runLoop)
    runLoop->addRef();
  if (mRunLoop)
    mRunLoop->release();
  mRunLoop = runLoop;
}

tresult PLUGIN_API Vst3View::canResize()
{
  return Guarded("canResize", [&] { return mOwner.Plug().GetHostResizeEnabled() ? kResultTrue : kResultFalse; });
}

tresult PLUGIN_API Vst3View::checkSizeConstraint(ViewRect* rect)
{
  return Guarded("checkSizeConstraint", [&] {
    if (!rect)
      return kInvalidArgument;
    // The size is constrained in place and the rect is rebuilt from its top-left corner; for
    // example, left 10 with width 800 constrained to 700 gives right = 710.
    int w = rect->getWidth(), h = rect->getHeight();
    mOwner.Plug().ConstrainEditorResize(w, h);
    rect->right = rect->left + w;
    rect->bottom = rect->top + h;
    return kResultTrue;
  });
}

bool Vst3View::RequestResize(int width, int height)
{
  if (!mFrame)
    return false;
  ViewRect rect(0, 0, width, height);
  // Only kResultTrue counts as success; any other host answer returns false.
  return mFrame->resizeView(this, &rect) == kResultTrue;
}

} // namespace iplug
