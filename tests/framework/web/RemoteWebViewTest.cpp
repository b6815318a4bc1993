// The remote web view's line reader and channel: lines split however the bytes arrive, reading
// that never waits for the rest of a line, overlong lines dropped, every call of the plug-in one
// line out, and the web-view side's lines dispatched back.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "framework/web/LineReader.h"
#include "framework/web/RemoteWebView.h"

namespace iplug {
namespace {

using nlohmann::json;

// Owns both ends of a pipe with close-on-exec set; a descriptor of -1 means that end is already
// closed.
struct Pipe {
  int r = -1, w = -1;
  Pipe()
  {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    r = fds[0];
    w = fds[1];
  }
  ~Pipe()
  {
    // The write end goes through CloseWrite, so an end closed earlier is not closed twice.
    CloseWrite();
    ::close(r);
  }
  void CloseWrite()
  {
    if (w >= 0)
      ::close(w);
    // Resetting to -1 makes later calls, the destructor's included, do nothing; closing the write
    // end is what lets a reader see the end of the stream.
    w = -1;
  }
  // A short write fails the test rather than leaving part of a line unsent.
  void Write(const std::string& s) { ASSERT_EQ(::write(w, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
};

// Feeds the bytes to a reader without a descriptor in pieces ending at each cut, then Finish hands
// over a last line that has no LF. Cuts are absolute offsets and must not decrease, since each
// piece is the current cut minus the previous one. The default maximum is 1 << 20 = 1048576 bytes
// per line.
std::vector<std::string> Split(const std::string& bytes, const std::vector<std::size_t>& cuts,
                               std::size_t max = 1 << 20)
{
  LineReader reader(-1, max);
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    reader.Feed(bytes.data() + at, cut - at, lines);
    at = cut;
  }
  reader.Feed(bytes.data() + at, bytes.size() - at, lines);
  reader.Finish(lines);
  return lines;
}

TEST(LineReader, LinesHoweverTheBytesArrive)
{
  const std::string bytes = "{\"kind\":\"ready\"}\n\nsecond\r\nlast without LF";
  // Only LF ends a line: "second\r" keeps its CR, the empty line between two LFs is kept, and
  // Finish yields the unterminated last line.
  const std::vector<std::string> expected = {"{\"kind\":\"ready\"}", "", "second\r", "last without LF"};
  EXPECT_EQ(Split(bytes, {}), expected);
  // Every way of cutting the stream in two and three pieces.
  for (std::size_t a = 0; a <= bytes.size(); ++a) {
    EXPECT_EQ(Split(bytes, {a}), expected) << a;
    // Starting b at a keeps the cuts in order; stepping by 3 trims the number of runs.
    for (std::size_t b = a; b <= bytes.size(); b += 3)
      EXPECT_EQ(Split(bytes, {a, b}), expected) << a << " " << b;
  }
}

TEST(LineReader, RandomStreamsSplitLikeTheWhole)
{
  // A fixed seed makes every round repeatable.
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(rng() % 400, '\0');
    for (char& c : bytes)
      c = rng() % 6 == 0 ? '\n' : static_cast<char>(rng() % 256);
    std::vector<std::size_t> cuts;
    // Cuts fall 1 to 40 bytes apart.
    for (std::size_t at = 0; at < bytes.size(); at += 1 + rng() % 40)
      cuts.push_back(at);
    // A maximum of 1 to 50 bytes, so many lines are overlong and get dropped.
    const std::size_t max = 1 + rng() % 50;
    // Reference: split whole, drop the lines longer than the maximum.
    std::vector<std::string> expected;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i)
      if (i == bytes.size() || bytes[i] == '\n') {
        const std::string line = bytes.substr(start, i - start);
        // Empty text after the last LF is no line: "ab\n" gives only "ab", while "ab\n\n" gives
        // "ab" and "".
        if (line.size() <= max && !(i == bytes.size() && line.empty()))
          expected.push_back(line);
        start = i + 1;
      }
    EXPECT_EQ(Split(bytes, cuts, max), expected) << round;
  }
}

TEST(LineReader, AnOverlongLineIsDroppedAndTheNextOneRead)
{
  LineReader reader(-1, 8);
  std::vector<std::string> lines;
  // "short" ends at its LF; the 7 bytes after it wait for the rest of their line.
  reader.Feed("short\n0123456", 13, lines);
  // That line grows to 13 bytes, above the maximum of 8, so it is dropped at its LF and "ok"
  // follows.
  reader.Feed("789abc\nok\n", 10, lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"short", "ok"}));
  EXPECT_EQ(reader.DroppedLines(), 1);
}

TEST(LineReader, NeverWaitsForTheRestOfALine)
{
  Pipe pipe;
  LineReader reader(pipe.r);
  std::vector<std::string> lines;
  // Nothing has been written yet, so a zero wait reports nothing to read.
  EXPECT_FALSE(reader.WaitReadable(0));
  EXPECT_EQ(reader.ReadAvailable(lines), LineReader::EStatus::kOpen) << "nothing there: returns at once";
  pipe.Write("{\"kind\":\"po");
  EXPECT_EQ(reader.ReadAvailable(lines), LineReader::EStatus::kOpen) << "a partial line: returns at once";
  EXPECT_TRUE(lines.empty());
  // Completes the first line, adds a whole second one and begins a third.
  pipe.Write("st\"}\n{\"a\":1}\n{\"b\"");
  EXPECT_EQ(reader.ReadAvailable(lines), LineReader::EStatus::kOpen);
  EXPECT_EQ(lines, (std::vector<std::string>{"{\"kind\":\"post\"}", "{\"a\":1}"}));
  pipe.CloseWrite();
  // With the write end closed, the reader reports the end and hands over the unfinished third
  // line.
  EXPECT_EQ(reader.ReadAvailable(lines), LineReader::EStatus::kEnd);
  EXPECT_EQ(lines.back(), "{\"b\"");
  // The end is reported again on a later read.
  EXPECT_EQ(reader.ReadAvailable(lines), LineReader::EStatus::kEnd);
}

// The plug-in's side of a web view: records what reaches it.
class Client : public IWebView {
public:
  // Counts of ready and loaded notifications, checked at the end of the channel test.
  int ready = 0, loaded = 0;
  std::vector<std::string> messages;
  void OnWebViewReady() override
  {
    ++ready;
    // Keeps the base class's own handling of ready after counting it.
    IWebView::OnWebViewReady();
  }
  void OnWebContentLoaded() override { ++loaded; }
  void OnMessageFromWebView(const char* json) override { messages.emplace_back(json); }
  // No parent window, a 100 by 50 view at scale 1.
  void Open() { OpenWebView(nullptr, 0, 0, 100, 50, 1); }
};

// Reads what the pipe holds now in a single call and parses each line as JSON; a line that is not
// JSON throws.
std::vector<json> ReadLines(int fd)
{
  LineReader reader(fd);
  std::vector<std::string> texts;
  reader.ReadAvailable(texts);
  std::vector<json> out;
  for (const auto& t : texts)
    out.push_back(json::parse(t));
  return out;
}

TEST(RemoteWebView, CallsOutAndLinesIn)
{
  Pipe out;
  RemoteWebViewChannel channel(out.w);
  Client client;
  // The channel's factory makes the view that Open creates, and the view's calls are written to
  // out as lines.
  client.SetWebViewFactory(channel.Factory());
  client.SetEditorInitFunc([&client] { client.LoadFile("/p/index.html", "com.x"); });
  std::string error;
  // Dispatch refuses a message while no view is open.
  EXPECT_EQ(channel.Dispatch({{"kind", "ready"}}, error), RemoteWebViewChannel::EDispatch::kBad) << "no view yet";
  client.Open();
  ASSERT_TRUE(channel.HasView());

  std::vector<std::string> results;
  EXPECT_EQ(channel.Dispatch({{"kind", "ready"}}, error), RemoteWebViewChannel::EDispatch::kHandled);
  // A script without a callback goes out without an id; the two with callbacks get ids 1 and 2 in
  // call order.
  client.EvaluateJavaScript("SPVFD(1, 0.5)");
  client.EvaluateJavaScript("1+1", [&results](const char* r) { results.emplace_back(r ? r : "(null)"); });
  client.EvaluateJavaScript("nothing", [&results](const char* r) { results.emplace_back(r ? r : "(null)"); });
  client.SetWebViewBounds(0, 0, 800, 600, 1.5f);
  // Answering id 2 first shows results are matched by id; a null json gives the callback a null
  // pointer.
  EXPECT_EQ(channel.Dispatch({{"kind", "result"}, {"id", 2}, {"json", nullptr}}, error),
            RemoteWebViewChannel::EDispatch::kHandled);
  EXPECT_EQ(channel.Dispatch({{"kind", "result"}, {"id", 1}, {"json", "2"}}, error),
            RemoteWebViewChannel::EDispatch::kHandled);
  // An id is forgotten once answered, so a second answer for it is refused.
  EXPECT_EQ(channel.Dispatch({{"kind", "result"}, {"id", 1}, {"json", "2"}}, error),
            RemoteWebViewChannel::EDispatch::kBad)
      << "answered once";
  EXPECT_EQ(results, (std::vector<std::string>{"(null)", "2"}));
  EXPECT_EQ(channel.Dispatch({{"kind", "post"}, {"json", "{\"msg\":\"SPVFUI\"}"}}, error),
            RemoteWebViewChannel::EDispatch::kHandled);
  EXPECT_EQ(client.messages, (std::vector<std::string>{"{\"msg\":\"SPVFUI\"}"}));
  // A post's json must be a string; a number is refused.
  EXPECT_EQ(channel.Dispatch({{"kind", "post"}, {"json", 5}}, error), RemoteWebViewChannel::EDispatch::kBad);
  EXPECT_EQ(channel.Dispatch({{"kind", "loaded"}}, error), RemoteWebViewChannel::EDispatch::kHandled);
  // An unknown kind, or a message that is not an object, is reported as not the channel's, not as
  // bad.
  EXPECT_EQ(channel.Dispatch({{"kind", "get"}}, error), RemoteWebViewChannel::EDispatch::kNotMine);
  EXPECT_EQ(channel.Dispatch(json::array(), error), RemoteWebViewChannel::EDispatch::kNotMine);
  // Closing writes the close line and detaches the view from the channel.
  client.CloseWebView();
  EXPECT_FALSE(channel.HasView());

  const std::vector<json> lines = ReadLines(out.r);
  const std::vector<json> expected = {
      {{"kind", "devtools"}, {"enabled", false}},
      {{"kind", "load"}, {"file", "/p/index.html"}, {"bundleId", "com.x"}},
      {{"kind", "script"}, {"text", "SPVFD(1, 0.5)"}},
      {{"kind", "script"}, {"text", "1+1"}, {"id", 1}},
      {{"kind", "script"}, {"text", "nothing"}, {"id", 2}},
      {{"kind", "bounds"}, {"x", 0.0}, {"y", 0.0}, {"width", 800.0}, {"height", 600.0}, {"scale", 1.5}},
      {{"kind", "close"}},
  };
  EXPECT_EQ(lines, expected);
  // One ready and one loaded notification, each from its single dispatch.
  EXPECT_EQ(client.ready, 1);
  EXPECT_EQ(client.loaded, 1);
}

TEST(RemoteWebView, APeerThatIsGoneBreaksTheChannel)
{
  Pipe out;
  RemoteWebViewChannel channel(out.w);
  ::close(out.r);
  // A valid descriptor in r gives the Pipe destructor something of its own to close.
  out.r = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // With SIGPIPE ignored the failing write returns EPIPE instead of ending the test process.
  std::signal(SIGPIPE, SIG_IGN);
  EXPECT_FALSE(channel.Send({{"kind", "hello"}}));
  EXPECT_TRUE(channel.Broken());
  // Once broken, later sends fail as well.
  EXPECT_FALSE(channel.Send({{"kind", "hello"}}));
  // Invalid UTF-8 in a line is replaced, not thrown.
  Pipe other;
  RemoteWebViewChannel replaced(other.w);
  // The byte 0xFF cannot appear in valid UTF-8; the line carries U+FFFD, bytes EF BF BD, in its
  // place and the send succeeds.
  EXPECT_TRUE(replaced.Send({{"text", std::string("a\xff")}}));
  EXPECT_EQ(ReadLines(other.r)[0]["text"], "a\xEF\xBF\xBD");
}

} // namespace
} // namespace iplug
