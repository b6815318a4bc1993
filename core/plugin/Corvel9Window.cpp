// The editor's window: opening and closing it in each format, the standalone main window's sizing
// on scaled screens, the size limits while the user drags the frame, and the page's resize
// requests. The VST3 and AAX variants of opening and resizing have their own files.
#include "core/plugin/Corvel9Core.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "io/Logger.h"
#include "core/plugin/EditorScale.h"
#include "editor/bridge/SettingsFiles.h"

namespace cv9 {

// Falls back to 1 when there is no parent window or the reported scale is not finite or not above
// 0, so callers that divide by the scale never see 0.
float Corvel9Core::WindowScale() const
{
  const double s = mNativeParent ? mEditorPlatform.Windows().DpiScale(mNativeParent) : 1.0;
  return std::isfinite(s) && s > 0.0 ? static_cast<float>(s) : 1.f;
}

// Answers false and leaves width and height untouched when there is no parent or its client area
// is empty; OnResizeEditor relies on this by filling them in beforehand. The last check refuses a
// client area too small to give a logical size above 0.
bool Corvel9Core::WindowLogicalSize(int& width, int& height) const
{
  int cw = 0, ch = 0;
  if (!mNativeParent || !mEditorPlatform.Windows().ClientSize(mNativeParent, cw, ch) || cw <= 0 || ch <= 0)
    return false;
  const float s = WindowScale();
  width = Unscaled(cw, s);
  height = Unscaled(ch, s);
  return width > 0 && height > 0;
}

// Turns the physical client size into logical pixels, keeps that size for saving (full edition
// only), and lays the page over it at scale 1. The width and height arguments are only logged; the
// returned logical size is what callers store and pass on.
std::pair<int, int> Corvel9Core::ShowPageAtClientSize(int width, int height, int cw, int ch, float s)
{
  const int lw = Unscaled(cw, s);
  const int lh = Unscaled(ch, s);
  Logger::Instance().Log("OnParentWindowResize: arg=%dx%d, client=%dx%d phys, logical=%dx%d (DPI %.2f)", width, height,
                         cw, ch, lw, lh, s);
  if (!mBuild.fxEdition)
    NoteEditorSizeForSave(lw, lh);
  mPlug.SetWebViewBounds(0.f, 0.f, static_cast<float>(lw), static_cast<float>(lh), 1.f);
  return {lw, lh};
}

// Only the standalone app with an open window gets tracking limits. They are the plug-in's logical
// limits at the window's scale: the minimums go through ScaleRounded, the maximums through
// ScaleTruncated.
void Corvel9Core::PushTrackingLimits()
{
  if (mBuild.api != iplug::kAPIAPP || !mNativeParent)
    return;
  const float s = WindowScale();
  platform::TrackingLimits limits;
  limits.minWidth = ScaleRounded(mPlug.GetMinWidth(), s);
  limits.minHeight = ScaleRounded(mPlug.GetMinHeight(), s);
  limits.maxWidth = ScaleTruncated(mPlug.GetMaxWidth(), s);
  limits.maxHeight = ScaleTruncated(mPlug.GetMaxHeight(), s);
  mEditorPlatform.Windows().SetTrackingLimits(mNativeParent, limits);
}

void* Corvel9Core::OpenWindow(void* parent)
{
  switch (mBuild.api) {
  case iplug::kAPIVST3:
    return OpenVst3Window(parent);
  case iplug::kAPIAAX:
    return OpenAaxWindow(parent);
  default:
    return OpenAppWindow(parent);
  }
}

// Once a VST3 editor is attached, host resizes reach OnVst3ParentResize through
// PollParentWindowSize; only calls made before attachment are passed on from here.
void Corvel9Core::OnParentWindowResize(int width, int height)
{
  switch (mBuild.api) {
  case iplug::kAPIVST3:
    if (!mNativeParent)
      OnVst3ParentResize(width, height);
    return;
  case iplug::kAPIAAX:
    OnAaxParentResize(width, height);
    return;
  default:
    OnAppParentResize(width, height);
  }
}

// Both DPI flags are cleared on each opening. On a scaled screen mDpiInitPending is set instead of
// resizing at once, so the first parent resize brings the window to the editor size at that scale.
void* Corvel9Core::OpenAppWindow(void* parent)
{
  mNativeParent = parent;
  void* result = mPlug.iplug::WebViewEditorDelegate::OpenWindow(parent);
  const int w = mPlug.GetEditorWidth();
  const int h = mPlug.GetEditorHeight();
  Logger& log = Logger::Instance();
  log.Log("OpenWindow: hwnd=%p, editor=%dx%d, result=%p", parent, w, h, result);
  mPlug.SetWebViewBounds(0.f, 0.f, static_cast<float>(w), static_cast<float>(h), 1.f);
  mDpiInitPending = false;
  mDpiCorrectionRequested = false;
  if (!parent)
    return result;
  PushTrackingLimits();
  const float s = WindowScale();
  if (s != 1.f) {
    mDpiInitPending = true;
    log.Log("OpenWindow[APP]: DPI=%.2f, defer correction to OnParentWindowResize", s);
  }
  return result;
}

void Corvel9Core::OnAppParentResize(int width, int height)
{
  Logger& log = Logger::Instance();
  log.Log("OnParentWindowResize: arg=%dx%d, mNativeParent=%p", width, height, mNativeParent);
  if (!mNativeParent) {
    mPlug.iplug::WebViewEditorDelegate::OnParentWindowResize(width, height);
    return;
  }
  platform::IWindowSystem& windows = mEditorPlatform.Windows();
  const float s = WindowScale();
  int cw = 0, ch = 0;
  if (!windows.ClientSize(mNativeParent, cw, ch) || cw <= 0 || ch <= 0) {
    log.Log("OnParentWindowResize: ignoring empty client=%dx%d", cw, ch);
    return;
  }
  // For example, a 1000x700 editor at scale 1.5 targets 1500x1050 physical; any other size
  // reported while this is pending asks for that target once.
  if (mDpiInitPending && s != 1.f) {
    const int tw = ScaleTruncated(mPlug.GetEditorWidth(), s);
    const int th = ScaleTruncated(mPlug.GetEditorHeight(), s);
    const bool reached = width == tw && height == th;
    if (!reached && !mDpiCorrectionRequested) {
      // Asked once per opening: a window manager that cannot give this size (a small screen)
      // would otherwise snap every later resize back to it.
      log.Log("OnParentWindowResize[APP]: init-correct %dx%d -> %dx%d phys", width, height, tw, th);
      int ow = 0, oh = 0;
      if (!windows.OuterSize(mNativeParent, ow, oh)) {
        ow = cw;
        oh = ch;
      }
      mDpiCorrectionRequested = true;
      // The outer size is the target plus the frame's thickness; when the outer size is unknown
      // the frame counts as 0.
      windows.ResizeOuter(mNativeParent, tw + (ow - cw), th + (oh - ch));
      return;
    }
    // Pending ends once the target is reached or after the one request, so later resizes pass
    // through unchanged.
    mDpiInitPending = false;
    if (reached)
      log.Log("OnParentWindowResize[APP]: init complete at %dx%d phys", tw, th);
  }
  const auto [lw, lh] = ShowPageAtClientSize(width, height, cw, ch, s);
  // The recorded editor size stays what the page last asked for; the window only shows it.
  mPlug.EditorResizeFromUI(lw, lh, false);
}

// The size is saved only when window state is dirty or a resize watch is running. AAX takes the
// client size as it is, while the other formats take it in logical pixels.
void Corvel9Core::CloseWindow()
{
  if (!mBuild.fxEdition && (mWindowStateDirty || mResizeWatchUntilMs != 0)) {
    int lw = 0, lh = 0;
    if (mBuild.api == iplug::kAPIAAX
            ? mNativeParent && mEditorPlatform.Windows().ClientSize(mNativeParent, lw, lh) && lw > 0 && lh > 0
            : WindowLogicalSize(lw, lh))
      NoteEditorSizeForSave(lw, lh);
  }
  if (!mBuild.fxEdition)
    SaveWindowStateIfDue(true);
  mResizeWatchUntilMs = 0;
  mPlug.iplug::WebViewEditorDelegate::CloseWindow();
  if (mBuild.api == iplug::kAPIVST3) {
    // Resets the recorded size to the stored logical size and clears the pending reopen and
    // deferred corrections, so the next opening starts from that size.
    mPlug.SetEditorSize(mStoredLogical.width, mStoredLogical.height);
    mReopenPending = false;
    mReopenCheckPending = false;
    mDeferredHostResize = false;
  }
  mDpiInitPending = false;
  mNativeParent = nullptr;
}

// Returns true when nothing had to be clamped. The FX edition is always forced to its fixed size;
// the full edition is clamped between the minimum (taller when tones are expanded) and the
// maximum.
bool Corvel9Core::ConstrainEditorResize(int& width, int& height) const
{
  // The VST3 host sizes the window in physical pixels: the limits follow the window's scale.
  const float s = mBuild.api == iplug::kAPIVST3 && mNativeParent ? WindowScale() : 1.f;
  // At scale 1 the limits stay as they are; otherwise each is scaled, so the minimum width becomes
  // ScaleRounded(kEditorMinWidth, 1.5) at 150 %.
  const auto limit = [s](int v) { return s != 1.f ? ScaleRounded(v, s) : v; };
  int w = width, h = height;
  if (mBuild.fxEdition) {
    w = limit(kFxEditorWidth);
    h = limit(kFxEditorHeight);
  } else {
    w = std::clamp(w, limit(kEditorMinWidth), limit(kEditorMaxSize));
    h = std::clamp(h, limit(mExpandedTones ? kEditorMinHeightExpanded : kEditorMinHeight), limit(kEditorMaxSize));
  }
  const bool unchanged = w == width && h == height;
  width = w;
  height = h;
  return unchanged;
}

bool Corvel9Core::OnResizeEditor(int dataSize, const void* data)
{
  Logger& log = Logger::Instance();
  // The payload holds two 32-bit integers, width then height, in native byte order; anything
  // shorter than 8 bytes is refused.
  if (!data || dataSize < 8) {
    log.Log("OnMessage[ResizeEditor]: bad payload (size=%d)", dataSize);
    return false;
  }
  std::int32_t w = 0, h = 0;
  std::memcpy(&w, data, 4);
  std::memcpy(&h, static_cast<const char*>(data) + 4, 4);
  if (mBuild.fxEdition) {
    w = kFxEditorWidth;
    h = kFxEditorHeight;
  } else {
    w = std::clamp<std::int32_t>(w, kEditorMinWidth, kEditorMaxSize);
    h = std::clamp<std::int32_t>(h, mExpandedTones ? kEditorMinHeightExpanded : kEditorMinHeight, kEditorMaxSize);
  }
  const int curW = mPlug.GetEditorWidth();
  const int curH = mPlug.GetEditorHeight();

  if (mBuild.api == iplug::kAPIAPP && mNativeParent) {
    log.Log("OnMessage[ResizeEditor APP]: logical=%dx%d, current=%dx%d", w, h, curW, curH);
    // The recorded size is what the page asked for last; the user may have dragged the frame
    // since, so the window itself must show that size too before there is nothing to do.
    int lw = w, lh = h;
    // The return value is ignored: when the window cannot be read, lw and lh keep the requested
    // size, so only the recorded size decides.
    WindowLogicalSize(lw, lh);
    if (w == curW && h == curH && w == lw && h == lh)
      return true;
    platform::IWindowSystem& windows = mEditorPlatform.Windows();
    const float s = WindowScale();
    int cw = 0, ch = 0, ow = 0, oh = 0;
    const bool frameKnown = windows.ClientSize(mNativeParent, cw, ch) && windows.OuterSize(mNativeParent, ow, oh);
    const int frameW = frameKnown ? ow - cw : 0;
    const int frameH = frameKnown ? oh - ch : 0;
    // The recorded size is logical, while the outer window is resized in physical pixels plus the
    // frame.
    mPlug.SetEditorSize(w, h);
    windows.ResizeOuter(mNativeParent, ScaleRounded(w, s) + frameW, ScaleRounded(h, s) + frameH);
    if (!mBuild.fxEdition)
      ArmEditorResizeWatch();
    return true;
  }

  // VST3 keeps the logical request for reopening and sends the host physical pixels; other formats
  // send the logical size unchanged.
  int hostW = w, hostH = h;
  if (mBuild.api == iplug::kAPIVST3) {
    StoreLogicalEditorSize(w, h);
    if (mNativeParent) {
      const float s = WindowScale();
      hostW = ScaleRounded(w, s);
      hostH = ScaleRounded(h, s);
    }
  }
  log.Log("OnMessage[ResizeEditor]: logical=%dx%d, toHost=%dx%d, current=%dx%d", w, h, hostW, hostH, curW, curH);
  if (hostW == curW && hostH == curH)
    return true;
  mPlug.EditorResizeFromUI(hostW, hostH, true);
  log.Log("OnMessage[ResizeEditor]: after EditorResize, current=%dx%d", mPlug.GetEditorWidth(),
          mPlug.GetEditorHeight());
  // Once the host has resized, the AAX page is laid out again over the parent at the logical size.
  if (mBuild.api == iplug::kAPIAAX)
    FitWebViewToParent(w, h);
  if (!mBuild.fxEdition)
    ArmEditorResizeWatch();
  return true;
}

} // namespace cv9
