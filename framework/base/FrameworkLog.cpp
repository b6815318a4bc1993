// The framework's log sink and the once-per-kind rejection log.
#include "framework/base/FrameworkLog.h"

#include <cstdarg>
#include <string>

#include "platform/CLocale.h"

namespace iplug {
namespace {

// The sink pointer is atomic so that SetLogSink may race with logging from other threads. The
// release store pairs with the acquire loads.
std::atomic<ILogSink*> gSink{nullptr};

void WriteV(const char* fmt, va_list args)
{
  // The sink is loaded once, so the check and the write use the same sink.
  ILogSink* sink = gSink.load(std::memory_order_acquire);
  if (sink == nullptr)
    return;
  const std::string message = cv9::platform::FormatCV(fmt, args);
  sink->Write(message.c_str());
}

} // namespace

void SetLogSink(ILogSink* sink) { gSink.store(sink, std::memory_order_release); }

ILogSink* GetLogSink() { return gSink.load(std::memory_order_acquire); }

void FrameworkLog(const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  WriteV(fmt, args);
  va_end(args);
}

std::uint64_t OncePerKindLog::Bit(int kind)
{
  // Out-of-range kinds share the last bit. For example, -1 and 70 both map to 63.
  if (kind < 0 || kind >= kMaxKinds)
    kind = kMaxKinds - 1;
  return std::uint64_t{1} << kind;
}

bool OncePerKindLog::Log(int kind, const char* fmt, ...)
{
  const std::uint64_t bit = Bit(kind);
  // fetch_or sets the bit and returns its old value in one step, so only one of several racing
  // callers sees it clear and writes the message.
  if ((mSeen.fetch_or(bit, std::memory_order_relaxed) & bit) != 0)
    return false;
  va_list args;
  va_start(args, fmt);
  WriteV(fmt, args);
  va_end(args);
  return true;
}

bool OncePerKindLog::WasLogged(int kind) const { return (mSeen.load(std::memory_order_relaxed) & Bit(kind)) != 0; }

} // namespace iplug
