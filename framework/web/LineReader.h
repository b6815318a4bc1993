// Reading LF-terminated lines from a file descriptor (a pipe, a socket, a terminal) without ever
// blocking the caller: only what is already there is read, and a partial line waits in the
// reader until the rest arrives.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace iplug {

class LineReader {
public:
  // Longer lines are dropped whole (and counted), so a peer cannot make the reader grow without end.
  static constexpr std::size_t kMaxLineBytes = std::size_t{64} << 20;

  explicit LineReader(int fd, std::size_t maxLineBytes = kMaxLineBytes);

  enum class EStatus {
    kOpen,  // more may come
    kEnd,   // the peer closed its side; a last line without LF has been delivered
    kError, // the descriptor failed
  };
  // Appends the complete lines that can be read now, without their LF.
  EStatus ReadAvailable(std::vector<std::string>& lines);
  // Waits at most timeoutMs (0: just looks) until something can be read or the end is there.
  bool WaitReadable(int timeoutMs) const;

  // The splitting on its own: takes bytes as they came and appends the lines they complete.
  void Feed(const char* data, std::size_t size, std::vector<std::string>& lines);
  // At the end of the input: the last line, when it had no LF.
  void Finish(std::vector<std::string>& lines);
  int DroppedLines() const { return mDropped; }

private:
  int mFd;
  std::size_t mMaxLine;
  std::string mPartial;
  bool mDiscarding = false;
  int mDropped = 0;
  bool mEnded = false;
};

// Writes the bytes and one LF, whole: retries interrupted and partial writes. False when the
// descriptor failed (the peer is gone); on a socket that never raises SIGPIPE.
bool WriteLine(int fd, const std::string& line);

} // namespace iplug
