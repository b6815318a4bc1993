// Stand-ins of the editor's platform facilities for tests and for cv9-bridge: an in-memory
// clipboard, scripted file dialogs, and a shell opener and key sink that record what they were
// asked. UI thread only, like the real ones.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/EditorPlatform.h"

namespace cv9::platform::fake {

class FakeClipboard final : public IClipboard {
public:
  bool WriteText(const std::string& text) override;
  std::string ReadText() override { return mText; }

  // Every text written, in order.
  const std::vector<std::string>& Writes() const { return mWrites; }
  void SetText(std::string text) { mText = std::move(text); }
  // When set, writes fail and change nothing.
  void SetFailing(bool failing) { mFailing = failing; }

private:
  std::string mText;
  std::vector<std::string> mWrites;
  bool mFailing = false;
};

// Answers each dialog with the next queued answer: a path (confirmed) or nullopt (cancelled); with
// nothing queued the dialog is cancelled. WhileOpen runs inside the dialog, as the page's messages
// and idle ticks do while a modal dialog's loop runs.
class ScriptedFileDialogs final : public IFileDialogs {
public:
  struct Request {
    bool folder = false;
    void* owner = nullptr;
    int type = -1; // file dialogs only
    bool save = false;
    std::string initialFolder;
    std::string name; // the proposed file name, or the folder dialog's title
  };

  void QueueAnswer(std::optional<std::string> path) { mAnswers.push_back(std::move(path)); }
  void SetWhileOpen(std::function<void(const Request&)> whileOpen) { mWhileOpen = std::move(whileOpen); }
  const std::vector<Request>& Requests() const { return mRequests; }

  bool RunFileDialog(void* owner, int type, bool save, const std::string& initialFolder, const std::string& fileName,
                     std::string& outPath) override;
  bool PickFolderDialog(void* owner, const std::string& initialFolder, const std::string& title,
                        std::string& outPath) override;

private:
  bool Answer(const Request& request, std::string& outPath);

  std::deque<std::optional<std::string>> mAnswers;
  std::vector<Request> mRequests;
  std::function<void(const Request&)> mWhileOpen;
};

class FakeShellOpen final : public IShellOpen {
public:
  struct Request {
    bool file; // OpenFile; false: OpenUri
    std::string target;
  };
  bool OpenUri(const std::string& uri) override
  {
    mRequests.push_back({false, uri});
    return mResult;
  }
  bool OpenFile(const std::string& path) override
  {
    mRequests.push_back({true, path});
    return mResult;
  }
  const std::vector<Request>& Requests() const { return mRequests; }
  void SetResult(bool result) { mResult = result; }

private:
  std::vector<Request> mRequests;
  bool mResult = true;
};

class FakeKeySink final : public IKeySink {
public:
  struct Delivered {
    void* hostWindow;
    KeyForward key;
  };
  bool DeliverKey(void* hostWindow, const KeyForward& key) override
  {
    mDelivered.push_back({hostWindow, key});
    return true;
  }
  const std::vector<Delivered>& Keys() const { return mDelivered; }

private:
  std::vector<Delivered> mDelivered;
};

} // namespace cv9::platform::fake
