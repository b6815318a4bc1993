// File and folder dialogs for the page's operations, modal to the editor's window.
#include "core/plugin/Corvel9Core.h"

#include "io/Logger.h"
#include "platform/FileDialogType.h"

namespace cv9 {

namespace {

// Marks a dialog open for the lifetime of the guard.
class DialogGuard {
public:
  explicit DialogGuard(bool& open) : mOpen(open) { mOpen = true; }
  ~DialogGuard() { mOpen = false; }
  DialogGuard(const DialogGuard&) = delete;
  DialogGuard& operator=(const DialogGuard&) = delete;

private:
  bool& mOpen;
};

} // namespace

bool Corvel9Core::RunFileDialog(int type, bool save, const std::string& initialFolder, const std::string& proposedName,
                                std::string& outPath)
{
  // The page's messages go on while a dialog's loop runs; one of them must not stack a second
  // dialog on the first.
  if (mDialogOpen) {
    Logger::Instance().Log("RunFileDialog: another dialog is open");
    return false;
  }
  DialogGuard guard(mDialogOpen);
  const std::string fileName =
      save || !proposedName.empty() ? platform::MakeDialogFileName(type, proposedName) : std::string();
  return mEditorPlatform.Dialogs().RunFileDialog(mNativeParent, type, save, initialFolder, fileName, outPath);
}

bool Corvel9Core::PickFolderDialog(const std::string& initialFolder, const std::string& title, std::string& outPath)
{
  if (mDialogOpen) {
    Logger::Instance().Log("PickFolderDialog: another dialog is open");
    return false;
  }
  DialogGuard guard(mDialogOpen);
  return mEditorPlatform.Dialogs().PickFolderDialog(mNativeParent, initialFolder, title, outPath);
}

} // namespace cv9
