// Non-blocking line reading and whole-line writing on file descriptors.
#include "framework/web/LineReader.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace iplug {

LineReader::LineReader(int fd, std::size_t maxLineBytes) : mFd(fd), mMaxLine(maxLineBytes) {}

bool LineReader::WaitReadable(int timeoutMs) const
{
  pollfd p{mFd, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

LineReader::EStatus LineReader::ReadAvailable(std::vector<std::string>& lines)
{
  if (mEnded)
    return EStatus::kEnd;
  char buffer[65536];
  // Only what poll says is there: a read then returns at once with what it has. A bounded number
  // of reads per call, so a peer that never pauses cannot hold the caller.
  for (int reads = 0; reads < 64 && WaitReadable(0); ++reads) {
    const ssize_t n = ::read(mFd, buffer, sizeof buffer);
    if (n > 0) {
      Feed(buffer, static_cast<std::size_t>(n), lines);
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
      return EStatus::kOpen;
    Finish(lines);
    mEnded = true;
    return n == 0 ? EStatus::kEnd : EStatus::kError;
  }
  return EStatus::kOpen;
}

void LineReader::Feed(const char* data, std::size_t size, std::vector<std::string>& lines)
{
  std::size_t start = 0;
  while (start < size) {
    const void* found = std::char_traits<char>::find(data + start, size - start, '\n');
    const std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
    if (!mDiscarding) {
      if (mPartial.size() + (end - start) > mMaxLine) {
        mDiscarding = true;
        mPartial.clear();
        mPartial.shrink_to_fit();
      } else {
        mPartial.append(data + start, end - start);
      }
    }
    if (!found)
      break;
    if (mDiscarding) {
      ++mDropped;
      mDiscarding = false;
    } else {
      lines.push_back(std::move(mPartial));
    }
    mPartial.clear();
    start = end + 1;
  }
}

void LineReader::Finish(std::vector<std::string>& lines)
{
  if (mDiscarding)
    ++mDropped;
  else if (!mPartial.empty())
    lines.push_back(std::move(mPartial));
  mPartial.clear();
  mDiscarding = false;
}

bool WriteLine(int fd, const std::string& line)
{
  std::string out = line;
  out += '\n';
  std::size_t done = 0;
  bool useSend = true;
  while (done < out.size()) {
    // On a socket, a peer that has gone fails the write instead of raising SIGPIPE (a plug-in may
    // not change its host's signal dispositions); anything else is written plainly.
    ssize_t n = useSend ? ::send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL) : -1;
    if (useSend && n < 0 && errno == ENOTSOCK)
      useSend = false;
    if (!useSend)
      n = ::write(fd, out.data() + done, out.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    return false;
  }
  return true;
}

} // namespace iplug
