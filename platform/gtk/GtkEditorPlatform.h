// The editor's clipboard, file dialogs and link opener on GTK 3 and GIO, for the programs that run
// GTK (the standalone program and the VST3 editor process). Owner windows are GtkWidget handles
// (their top-level window owns the dialog). UI thread only, with GTK initialised.
#pragma once

#include "platform/EditorPlatform.h"

namespace cv9::platform {

// The CLIPBOARD selection, UTF-8 text. What is written is offered to a clipboard manager, so it
// stays after the program ends.
class GtkClipboardText final : public IClipboard {
public:
  bool WriteText(const std::string& text) override;
  // Runs a nested main loop until the owner of the selection answers.
  std::string ReadText() override;
};

// Modal GtkFileChooserDialogs, transient for the owner's window. The type's filter comes first and
// compares suffixes in any case; a saved name without an extension gets the type's suffix, and the
// question before overwriting is asked for that final name.
class GtkFileDialogs final : public IFileDialogs {
public:
  bool RunFileDialog(void* owner, int type, bool save, const std::string& initialFolder, const std::string& fileName,
                     std::string& outPath) override;
  bool PickFolderDialog(void* owner, const std::string& initialFolder, const std::string& title,
                        std::string& outPath) override;
};

// The default handler of a URI (GIO), the URI handed over as one argument, never through a
// shell; a file is opened as its file:// URI.
class GioShellOpen final : public IShellOpen {
public:
  bool OpenUri(const std::string& uri) override;
  bool OpenFile(const std::string& path) override;
};

// The title GtkFileDialogs gives the question before overwriting, for tests that answer it.
inline constexpr const char* kOverwriteQuestionTitle = "Replace file?";

} // namespace cv9::platform
