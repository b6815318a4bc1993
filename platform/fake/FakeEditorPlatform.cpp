// The clipboard and dialog stand-ins.
#include "platform/fake/FakeEditorPlatform.h"

namespace cv9::platform::fake {

bool FakeClipboard::WriteText(const std::string& text)
{
  // Returns before anything changes, so Writes() lists only the writes that succeeded and the held
  // text stays as it was.
  if (mFailing)
    return false;
  mText = text;
  mWrites.push_back(text);
  return true;
}

bool ScriptedFileDialogs::RunFileDialog(void* owner, int type, bool save, const std::string& initialFolder,
                                        const std::string& fileName, std::string& outPath)
{
  return Answer(Request{false, owner, type, save, initialFolder, fileName}, outPath);
}

bool ScriptedFileDialogs::PickFolderDialog(void* owner, const std::string& initialFolder, const std::string& title,
                                           std::string& outPath)
{
  // Folder requests carry type -1 and save false, with the title stored in the name field.
  return Answer(Request{true, owner, -1, false, initialFolder, title}, outPath);
}

bool ScriptedFileDialogs::Answer(const Request& request, std::string& outPath)
{
  // The request is recorded before WhileOpen runs and before the queue is checked, so a dialog
  // cancelled for lack of answers still appears in Requests().
  mRequests.push_back(request);
  if (mWhileOpen)
    mWhileOpen(request);
  if (mAnswers.empty())
    return false;
  std::optional<std::string> answer = std::move(mAnswers.front());
  mAnswers.pop_front();
  // A queued nullopt uses up its slot like a path but cancels, leaving outPath as it was.
  if (!answer)
    return false;
  outPath = std::move(*answer);
  return true;
}

} // namespace cv9::platform::fake
