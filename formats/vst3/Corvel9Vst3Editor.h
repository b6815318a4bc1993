// The VST3 bundles' editor: each instance gets the editor process beside its module as its web
// view, the host's X11 window through XCB as its window system, and the page's facilities through
// the editor process.
#pragma once

#include "framework/formats/IPlugVST3.h"

namespace cv9 {

// The executable's name inside the bundle's Contents/x86_64-linux folder.
inline constexpr const char* kVst3EditorProgram = "corvel9-editor";

// For Vst3ModuleDescription::prepareInstance.
void PrepareVst3Editor(iplug::IPlugVST3& plug);

} // namespace cv9
