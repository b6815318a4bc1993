// The VST3 editor in the host's window. The host sizes that window, and hosts disagree on whether
// the sizes a plug-in reports are logical or physical pixels on a scaled screen, so the plug-in
// works from the window's own scale: the page gets logical pixels, the host physical ones, and an
// opening is followed by at most one correction (the first attachment at a size that cannot be
// meant, or a reopening at a stale size, which is asked again once the page has loaded). Host
// resizes after attaching are found by polling the window on every idle tick.
#include <cmath>
#include <cstdlib>

#include "io/Logger.h"
#include "core/plugin/Corvel9Core.h"
#include "core/plugin/EditorScale.h"
#include "editor/bridge/SettingsFiles.h"

namespace cv9 {

namespace {

// The edition's default and minimum editor sizes (logical pixels).
struct EditionSizes {
  int defaultWidth, defaultHeight, minWidth, minHeight;
};

EditionSizes Sizes(bool fxEdition)
{
  if (fxEdition)
    return {kFxEditorWidth, kFxEditorHeight, kFxEditorWidth, kFxEditorHeight};
  return {kEditorDefaultWidth, kEditorDefaultHeight, kEditorMinWidth, kEditorMinHeight};
}

bool Near(int a, int b, int tolerance) { return std::abs(a - b) <= tolerance; }

// A host on an unscaled screen that reopens the editor near the default at 150 % still holds a
// size from a scaled screen.
constexpr float kReferenceScale = 1.5f;

} // namespace

void Corvel9Core::ResetStoredEditorSize()
{
  const EditionSizes sizes = Sizes(mBuild.fxEdition);
  mStoredLogical = {sizes.defaultWidth, sizes.defaultHeight};
  mHasStoredSize = false;
}

void Corvel9Core::StoreLogicalEditorSize(int width, int height)
{
  mStoredLogical = {width, height};
  mHasStoredSize = true;
}

void* Corvel9Core::OpenVst3Window(void* parent)
{
  mPlug.SetEditorSize(mStoredLogical.width, mStoredLogical.height);
  mNativeParent = parent;
  mReopenCheckPending = true;
  mReopenPending = mHasStoredSize;
  // A reopened editor gets the reopen correction instead of the first-attach one.
  if (mReopenPending)
    mAttachChecked = true;
  mLastClient = {};
  mLastDpiScale = 0.f;
  void* result = mPlug.iplug::WebViewEditorDelegate::OpenWindow(parent);
  const int w = mPlug.GetEditorWidth();
  const int h = mPlug.GetEditorHeight();
  Logger::Instance().Log("OpenWindow: hwnd=%p, editor=%dx%d, result=%p", parent, w, h, result);
  mPlug.SetWebViewBounds(0.f, 0.f, static_cast<float>(w), static_cast<float>(h), 1.f);
  return result;
}

void Corvel9Core::PollParentWindowSize()
{
  if (mBuild.api != iplug::kAPIVST3 || !mNativeParent)
    return;
  int cw = 0, ch = 0;
  if (!mEditorPlatform.Windows().ClientSize(mNativeParent, cw, ch) || cw <= 0 || ch <= 0)
    return;
  const float s = WindowScale();
  if (mReopenCheckPending || EditorSize{cw, ch} != mLastClient || s != mLastDpiScale)
    OnVst3ParentResize(cw, ch);
}

void Corvel9Core::OnVst3ParentResize(int width, int height)
{
  Logger& log = Logger::Instance();
  log.Log("OnParentWindowResize: arg=%dx%d, mNativeParent=%p", width, height, mNativeParent);
  if (!mNativeParent) {
    if (width > 0 && height > 0) {
      mPreAttachPending = true;
      mPreAttach = {width, height};
    }
    log.Log("OnParentWindowResize[VST3]: ignoring pre-attach resize %dx%d", width, height);
    return;
  }
  const float s = WindowScale();
  int cw = 0, ch = 0;
  if (!mEditorPlatform.Windows().ClientSize(mNativeParent, cw, ch) || cw <= 0 || ch <= 0) {
    log.Log("OnParentWindowResize: ignoring empty client=%dx%d", cw, ch);
    return;
  }
  const EditionSizes sizes = Sizes(mBuild.fxEdition);

  // First attachment on a scaled screen: a host that took the default or the minimum for physical
  // pixels, or gave less than the minimum, gets the default size at this scale.
  if (!mAttachChecked && !mReopenPending && s != 1.f) {
    mAttachChecked = true;
    const int tw = ScaleRounded(sizes.defaultWidth, s);
    const int th = ScaleRounded(sizes.defaultHeight, s);
    const bool defaultAsPhys = Near(cw, sizes.defaultWidth, 4) && Near(ch, sizes.defaultHeight, 4);
    const bool shrunk = static_cast<float>(cw) / s < static_cast<float>(sizes.minWidth - 1) ||
                        static_cast<float>(ch) / s < static_cast<float>(sizes.minHeight - 1);
    const bool minAsPhys =
        Near(cw, ScaleRounded(sizes.minWidth, s), 4) && Near(ch, ScaleRounded(sizes.minHeight, s), 4);
    if (defaultAsPhys || shrunk || minAsPhys) {
      log.Log("OnParentWindowResize[VST3]: host attached at %dx%d phys (logical=%.0fx%.0f, scale=%.2f, "
              "default-as-phys=%d, shrunk-below-min=%d, min-as-phys=%d), correcting to %dx%d phys",
              cw, ch, static_cast<double>(static_cast<float>(cw) / s), static_cast<double>(static_cast<float>(ch) / s),
              s, defaultAsPhys ? 1 : 0, shrunk ? 1 : 0, minAsPhys ? 1 : 0, tw, th);
      mPlug.EditorResizeFromUI(tw, th, true);
      return;
    }
  }

  // Reopening: the window should show the stored logical size at this scale.
  if (mReopenCheckPending) {
    const bool reopened = mReopenPending;
    mReopenPending = false;
    mReopenCheckPending = false;
    const int rw = ScaleRounded(sizes.defaultWidth, kReferenceScale);
    const int rh = ScaleRounded(sizes.defaultHeight, kReferenceScale);
    const bool staleScaledSize =
        !mHasStoredSize && s == 1.f &&
        ((mPreAttachPending && Near(mPreAttach.width, rw, 8) && Near(mPreAttach.height, rh, 8)) ||
         (Near(cw, rw, 24) && Near(ch, rh, 24)));
    if (reopened || staleScaledSize) {
      const int ew = ScaleRounded(mStoredLogical.width, s);
      const int eh = ScaleRounded(mStoredLogical.height, s);
      if (!Near(cw, ew, 4) || !Near(ch, eh, 4)) {
        log.Log(
            "OnParentWindowResize[VST3]: correcting reopened size %dx%d phys -> %dx%d phys (logical=%dx%d, DPI %.2f)",
            cw, ch, ew, eh, mStoredLogical.width, mStoredLogical.height, s);
        mDeferredHostResize = true;
        mDeferred = {ew, eh};
        mPlug.SetEditorSize(cw, ch);
        mPlug.EditorResizeFromUI(ew, eh, true);
        return;
      }
    }
  }

  const auto [lw, lh] = ShowPageAtClientSize(width, height, cw, ch, s);
  mLastDpiScale = s;
  StoreLogicalEditorSize(lw, lh);
  mLastClient = {cw, ch};
  mPlug.SetEditorSize(cw, ch);
  mPlug.EditorResizeFromUI(lw, lh, false);
}

void Corvel9Core::SendDeferredHostResize()
{
  if (!mDeferredHostResize)
    return;
  mDeferredHostResize = false;
  Logger::Instance().Log("OnWebContentLoaded[VST3]: deferred host resize to %dx%d phys", mDeferred.width,
                         mDeferred.height);
  int cw = 0, ch = 0;
  if (mNativeParent && mEditorPlatform.Windows().ClientSize(mNativeParent, cw, ch) && cw > 0 && ch > 0)
    mPlug.SetEditorSize(cw, ch);
  mPlug.EditorResizeFromUI(mDeferred.width, mDeferred.height, true);
}

} // namespace cv9
