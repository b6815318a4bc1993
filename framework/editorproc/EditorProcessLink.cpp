// The editor process's connection: its web view, its requests and their answers.
#include "framework/editorproc/EditorProcessLink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

#include "io/BoundedJson.h"
#include "framework/base/FrameworkLog.h"
#include "framework/web/LineReader.h"
#include "framework/web/RemoteWebView.h"

namespace iplug {

using nlohmann::json;

namespace {

// Longest line taken from the editor process: a page message with a whole patch library's state
// is far below it.
constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;
// Most that may wait to be written to it: many times a whole push of the page.
constexpr std::size_t kMaxQueuedBytes = std::size_t{256} << 20;
// How often a wait for the editor process looks whether it takes what waits to be written.
constexpr int kFlushPollMs = 20;

bool IsAnswerTo(const json& line, std::int64_t id)
{
  if (!line.is_object())
    return false;
  const auto kind = line.find("kind");
  const auto lineId = line.find("id");
  return kind != line.end() && *kind == "answer" && lineId != line.end() && lineId->is_number_integer() &&
         lineId->get<std::int64_t>() == id;
}

} // namespace

// One opening of the editor: the process, its connection and the remote web view on it.
class EditorProcessLink::Session final : public IWebViewPlatform {
public:
  Session(EditorProcessLink& link, int fd)
      : mLink(link), mFd(fd), mChannel([this](const std::string& line) { return Queue(line); }),
        mReader(fd, kMaxLineBytes)
  {
    mLink.mSession = this;
  }

  ~Session() override
  {
    // The remote view says "close"; the process gets a moment to end on its own.
    mView.reset();
    ::shutdown(mFd, SHUT_WR);
    mChild.Stop();
    ::close(mFd);
    if (mLink.mSession == this)
      mLink.mSession = nullptr;
  }

  bool OpenView(IWebView& client)
  {
    mView = mChannel.Factory()(client, nullptr, 0.f, 0.f, 0.f, 0.f, 1.f);
    return mView != nullptr;
  }

  // IWebViewPlatform: the remote view's calls.
  void* GetHandle() override { return mView->GetHandle(); }
  void SetEnableDevTools(bool enable) override { mView->SetEnableDevTools(enable); }
  void LoadFile(const std::string& fileName, const std::string& bundleID) override
  {
    mView->LoadFile(fileName, bundleID);
  }
  void LoadHTML(const std::string& html) override { mView->LoadHTML(html); }
  void EvaluateJavaScript(const std::string& script, Completion completion) override
  {
    mView->EvaluateJavaScript(script, std::move(completion));
  }
  void SetBounds(float x, float y, float width, float height, float scale) override
  {
    mView->SetBounds(x, y, width, height, scale);
  }

  // The lines to the editor process wait in mOut until its socket takes them: the plug-in's thread
  // never blocks on a process that is busy (starting its web view, say) or has stopped reading.
  // One that takes no byte for the stall bound while lines wait, or lets too much pile up, is lost.
  bool Queue(const std::string& line)
  {
    if (mEnded)
      return false;
    if (mOut.size() - mOutSent + line.size() + 1 > kMaxQueuedBytes) {
      End("stopped reading (too much waits for it)");
      return false;
    }
    if (mOutSent == mOut.size())
      mLastProgress = std::chrono::steady_clock::now();
    mOut += line;
    mOut += '\n';
    Flush();
    return !mEnded;
  }

  // Writes what the socket takes now, without waiting.
  void Flush()
  {
    while (!mEnded && mOutSent < mOut.size()) {
      const ssize_t n = ::send(mFd, mOut.data() + mOutSent, mOut.size() - mOutSent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        mOutSent += static_cast<std::size_t>(n);
        mLastProgress = std::chrono::steady_clock::now();
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        break;
      } else {
        End("connection failed");
      }
    }
    if (mOutSent == mOut.size()) {
      mOut.clear();
      mOutSent = 0;
    } else if (!mEnded &&
               std::chrono::steady_clock::now() - mLastProgress > std::chrono::milliseconds(mLink.mWriteStallMs)) {
      End("stopped reading");
    }
  }
  bool Writing() const { return mOutSent < mOut.size(); }

  // Reads what is there into the queue (writing what waits meanwhile); false once the connection
  // has ended.
  bool Read(int waitMs)
  {
    Flush();
    if (mEnded)
      return false;
    // While lines wait to be written, the wait is cut short to write them on.
    if (Writing() && (waitMs < 0 || waitMs > kFlushPollMs))
      waitMs = kFlushPollMs;
    if (waitMs != 0)
      mReader.WaitReadable(waitMs);
    std::vector<std::string> lines;
    const LineReader::EStatus status = mReader.ReadAvailable(lines);
    for (std::string& l : lines)
      mQueue.push_back(std::move(l));
    if (mReader.DroppedLines() > mDropsLogged) {
      mDropsLogged = mReader.DroppedLines();
      FrameworkLog("Editor process: a line longer than %zu bytes was dropped", kMaxLineBytes);
    }
    if (status != LineReader::EStatus::kOpen)
      End(status == LineReader::EStatus::kEnd ? "closed the connection" : "connection failed");
    return !mEnded;
  }

  void End(const char* why)
  {
    if (mEnded)
      return;
    mEnded = true;
    const bool running = mChild.Running();
    FrameworkLog("Editor process %s: %s (exit status %d); the editor counts as closed", running ? "running" : "gone",
                 why, running ? -1 : mChild.ExitStatus());
  }

  // One queued line; false when there was none.
  bool HandleNext()
  {
    if (mQueue.empty())
      return false;
    const std::string text = std::move(mQueue.front());
    mQueue.pop_front();
    json line;
    if (!cv9::ParseJsonBounded(text, line) || !line.is_object()) {
      FrameworkLog("Editor process: dropped a line that is not a JSON object");
      return true;
    }
    std::string error;
    switch (mChannel.Dispatch(line, error)) {
    case RemoteWebViewChannel::EDispatch::kHandled:
      return true;
    case RemoteWebViewChannel::EDispatch::kBad:
      FrameworkLog("Editor process: dropped a line (%s)", error.c_str());
      return true;
    case RemoteWebViewChannel::EDispatch::kNotMine:
      break;
    }
    const auto kind = line.find("kind");
    FrameworkLog("Editor process: dropped a line of kind %s",
                 kind != line.end() && kind->is_string() ? kind->get_ref<const std::string&>().c_str() : "(none)");
    return true;
  }

  std::optional<json> Ask(json request, int timeoutMs)
  {
    const std::int64_t id = ++mLastId;
    request["id"] = id;
    if (mEnded || !mChannel.Send(request))
      return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The lines queued before the answer stay queued, in order, for the next Drain.
    std::size_t looked = 0;
    while (true) {
      for (std::size_t i = looked; i < mQueue.size(); ++i) {
        json line;
        if (cv9::ParseJsonBounded(mQueue[i], line) && IsAnswerTo(line, id)) {
          mQueue.erase(mQueue.begin() + static_cast<std::ptrdiff_t>(i));
          return line;
        }
      }
      looked = mQueue.size();
      int wait = -1;
      if (timeoutMs >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
          break;
        wait = static_cast<int>(left);
      }
      if (mEnded)
        break;
      Read(wait);
    }
    FrameworkLog("Editor process: no answer to %s", request.value("kind", std::string("?")).c_str());
    return std::nullopt;
  }

  bool Tell(const json& line) { return !mEnded && mChannel.Send(line); }
  bool Ended() const { return mEnded; }
  int Fd() const { return mFd; }
  ChildProcess& Child() { return mChild; }

private:
  EditorProcessLink& mLink;
  int mFd;
  ChildProcess mChild;
  RemoteWebViewChannel mChannel;
  LineReader mReader;
  std::unique_ptr<IWebViewPlatform> mView;
  std::deque<std::string> mQueue;
  std::string mOut;
  std::size_t mOutSent = 0;
  std::chrono::steady_clock::time_point mLastProgress;
  std::int64_t mLastId = 0;
  int mDropsLogged = 0;
  bool mEnded = false;
};

EditorProcessLink::EditorProcessLink(Launcher launcher, int writeStallMs)
    : mLauncher(std::move(launcher)), mWriteStallMs(writeStallMs)
{
  mClipboard.link = this;
  mDialogs.link = this;
  mShell.link = this;
  mKeys.link = this;
}

EditorProcessLink::~EditorProcessLink()
{
  // The owner closes its web view first; a session left over only forgets the link.
  if (mSession)
    FrameworkLog("EditorProcessLink: destroyed while the editor is open");
}

EditorProcessLink::Launcher EditorProcessLink::SpawnX11Editor(std::string executable)
{
  return [executable = std::move(executable)](void* parent, ChildProcess& child, std::string& error) -> int {
    const auto window = reinterpret_cast<std::uintptr_t>(parent);
    if (window == 0 || window > 0xFFFFFFFFu) {
      error = "not an X11 window id";
      return -1;
    }
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
      error = "socketpair failed";
      return -1;
    }
    const bool started = child.Start(executable, {"--parent", std::to_string(window), "--fd", "3"}, sv[1],
                                     {{"GDK_BACKEND", "x11"}}, error);
    ::close(sv[1]);
    if (!started) {
      ::close(sv[0]);
      return -1;
    }
    return sv[0];
  };
}

WebViewFactory EditorProcessLink::Factory()
{
  return
      [this](IWebView& client, void* parent, float, float, float, float, float) -> std::unique_ptr<IWebViewPlatform> {
        if (mSession)
          return nullptr;
        std::string error;
        ChildProcess started;
        const int fd = mLauncher(parent, started, error);
        if (fd < 0) {
          FrameworkLog("Editor process failed to start: %s", error.c_str());
          return nullptr;
        }
        auto session = std::make_unique<Session>(*this, fd);
        session->Child().Adopt(started);
        if (!session->OpenView(client))
          return nullptr;
        return session;
      };
}

pid_t EditorProcessLink::EditorPid() const { return mSession ? mSession->Child().Pid() : -1; }

int EditorProcessLink::Descriptor() const { return mSession ? mSession->Fd() : -1; }

bool EditorProcessLink::Drain()
{
  if (!mSession)
    return false;
  mSession->Read(0);
  // A line may close the editor (and so end the session) or ask for something that reads further
  // lines into the queue: the session is looked up again for every line.
  while (mSession && mSession->HandleNext()) {}
  if (!mSession)
    return false;
  if (!mSession->Ended())
    return true;
  // A process that died (killed, crashed) would stay a zombie until the view closes; the ticks
  // keep draining an ended link, so it is reaped on the first one after its exit.
  mSession->Child().Running();
  return false;
}

std::optional<json> EditorProcessLink::Ask(json request, int timeoutMs)
{
  if (!mSession)
    return std::nullopt;
  return mSession->Ask(std::move(request), timeoutMs);
}

bool EditorProcessLink::Tell(const json& line) { return mSession && mSession->Tell(line); }

namespace {

// The answer's "ok" and its text, checked: the editor process is outside input.
bool AnswerText(const std::optional<json>& answer, std::string& text)
{
  if (!answer)
    return false;
  const auto ok = answer->find("ok");
  const auto t = answer->find("text");
  if (ok == answer->end() || !ok->is_boolean() || (t != answer->end() && !t->is_string())) {
    FrameworkLog("Editor process: malformed answer");
    return false;
  }
  if (t != answer->end())
    text = t->get<std::string>();
  return ok->get<bool>();
}

} // namespace

bool EditorProcessLink::ClipboardLink::WriteText(const std::string& text)
{
  return link->Tell({{"kind", "clipboard-write"}, {"text", text}});
}

std::string EditorProcessLink::ClipboardLink::ReadText()
{
  std::string text;
  return AnswerText(link->Ask({{"kind", "clipboard-read"}}, kClipboardWaitMs), text) ? text : std::string();
}

bool EditorProcessLink::DialogLink::RunFileDialog(void*, int type, bool save, const std::string& initialFolder,
                                                  const std::string& fileName, std::string& outPath)
{
  // A dialog waits for the user as long as it takes.
  std::string path;
  const bool ok = AnswerText(
      link->Ask(
          {{"kind", "file-dialog"}, {"type", type}, {"save", save}, {"folder", initialFolder}, {"name", fileName}}, -1),
      path);
  if (ok && !path.empty())
    outPath = path;
  return ok && !path.empty();
}

bool EditorProcessLink::DialogLink::PickFolderDialog(void*, const std::string& initialFolder, const std::string& title,
                                                     std::string& outPath)
{
  std::string path;
  const bool ok =
      AnswerText(link->Ask({{"kind", "folder-dialog"}, {"folder", initialFolder}, {"title", title}}, -1), path);
  if (ok && !path.empty())
    outPath = path;
  return ok && !path.empty();
}

bool EditorProcessLink::ShellLink::OpenUri(const std::string& uri)
{
  return link->Tell({{"kind", "open-uri"}, {"uri", uri}});
}

bool EditorProcessLink::ShellLink::OpenFile(const std::string& path)
{
  return link->Tell({{"kind", "open-file"}, {"path", path}});
}

bool EditorProcessLink::KeyLink::DeliverKey(void*, const cv9::platform::KeyForward& key)
{
  const std::uint32_t keysym = cv9::platform::VirtualKeyToKeysym(key.vk, key.extended);
  if (keysym == 0)
    return false;
  return link->Tell(
      {{"kind", "key"}, {"keysym", keysym}, {"state", cv9::platform::KeyModifierMask(key)}, {"up", key.keyUp}});
}

} // namespace iplug
