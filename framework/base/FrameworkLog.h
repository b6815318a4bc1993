// The framework's diagnostic output. The framework knows no product: it writes through a sink that
// the product connects to its own logger at start-up; without a sink, messages are dropped.
// Never call these on the audio thread (they format into a heap string).
#pragma once

#include <atomic>
#include <cstdint>

namespace iplug {

// Receives one finished message (no line end) per call, possibly from several threads at once.
class ILogSink {
public:
  virtual ~ILogSink() = default;
  virtual void Write(const char* message) = 0;
};

// Installs the sink (nullptr: drop messages). The sink stays owned by the caller and must outlive
// every message written while it is installed.
void SetLogSink(ILogSink* sink);
ILogSink* GetLogSink();

// printf-style, numbers in the C locale; sent to the sink as one message.
void FrameworkLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Logs a repeated rejection once per kind: one object per plug-in instance, one small integer per
// kind of rejection (0..kMaxKinds-1; larger kinds share the last one).
class OncePerKindLog {
public:
  static constexpr int kMaxKinds = 64;

  // Writes the message and returns true the first time `kind` is seen; false afterwards.
  bool Log(int kind, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

  bool WasLogged(int kind) const;

private:
  static std::uint64_t Bit(int kind);

  std::atomic<std::uint64_t> mSeen{0};
};

} // namespace iplug
