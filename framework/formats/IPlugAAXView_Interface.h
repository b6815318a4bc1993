// The editor side that an AAX host's view object talks to. The plug-in class of the AAX builds
// derives from it beside IPlugAAX and hands itself out through GetAAXViewInterface; the view
// object makes these calls on the host's UI thread. Sizes are the host window's physical pixels.
#pragma once

#include "framework/plugin/IEditorDelegate.h"

namespace iplug {

class IPlugAAXView_Interface {
public:
  explicit IPlugAAXView_Interface(IEditorDelegate& editor) : mEditor(editor) {}
  virtual ~IPlugAAXView_Interface() = default;
  IPlugAAXView_Interface(const IPlugAAXView_Interface&) = delete;
  IPlugAAXView_Interface& operator=(const IPlugAAXView_Interface&) = delete;

  // The view was attached to the host's window: the editor opens in it.
  void* OpenView(void* parentWindow) { return mEditor.OpenWindow(parentWindow); }
  // The host resized the view's window.
  void ParentResized(int width, int height) { mEditor.OnParentWindowResize(width, height); }
  // The size the view asks its window for.
  void GetViewSize(int& width, int& height) const
  {
    width = mEditor.GetEditorWidth();
    height = mEditor.GetEditorHeight();
  }
  // The view is being detached from the host's window.
  void CloseView() { mEditor.CloseWindow(); }

private:
  IEditorDelegate& mEditor;
};

} // namespace iplug
