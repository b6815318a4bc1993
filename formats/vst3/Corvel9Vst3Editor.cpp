// The VST3 editor of one instance.
#include "formats/vst3/Corvel9Vst3Editor.h"

#include <memory>
#include <string>

#include "io/Logger.h"
#include "core/plugin/Corvel9.h"
#include "framework/editorproc/EditorProcessLink.h"
#include "platform/xcb/XcbWindowSystem.h"

namespace cv9 {

namespace {

// The connection given to the VST3 wrapper: building it spawns the editor program, and its
// descriptor and drain are those of the link.
class Vst3Editor final : public iplug::IVst3EditorConnection {
public:
  explicit Vst3Editor(std::string program) : mLink(iplug::EditorProcessLink::SpawnX11Editor(std::move(program))) {}

  int Descriptor() const override { return mLink.Descriptor(); }
  bool Drain() override { return mLink.Drain(); }

  iplug::EditorProcessLink& Link() { return mLink; }
  platform::EditorPlatform Facilities()
  {
    // These pointers lead into this object's members, so they stay valid only while this editor
    // lives.
    return {&mWindows, &mLink.Clipboard(), &mLink.Dialogs(), &mLink.Shell(), &mLink.Keys()};
  }

private:
  platform::XcbWindowSystem mWindows;
  // Declared after mWindows, so it is built after the window system and destroyed before it.
  iplug::EditorProcessLink mLink;
};

} // namespace

void PrepareVst3Editor(iplug::IPlugVST3& plug)
{
  auto* corvel = dynamic_cast<Corvel9*>(&plug);
  // The folder of the module holding this function's code; the editor program is looked for inside
  // it.
  const std::string folder = iplug::ModuleFolderOf(reinterpret_cast<const void*>(&PrepareVst3Editor));
  if (!corvel || folder.empty()) {
    Logger::Instance().Log("VST3 editor: the bundle's folder is unknown; no editor");
    return;
  }
  auto editor = std::make_unique<Vst3Editor>(folder + kVst3EditorProgram);
  // The factory and facilities are taken from the editor before the move below gives its ownership
  // to plug.
  corvel->SetWebViewFactory(editor->Link().Factory());
  corvel->SetEditorPlatform(editor->Facilities());
  plug.SetEditorConnection(std::move(editor));
}

} // namespace cv9
