// A host binding that records every call, so tests can check what the host was told. Safe to call
// from the audio and UI threads at once (a test fake: it takes a lock, which real bindings must not
// do on the audio thread).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "framework/plugin/IHostBinding.h"

namespace iplug::test {

class RecordingBinding : public IHostBinding {
public:
  enum class EKind { kInform, kBegin, kEnd, kDirty, kResize, kMidiOut, kSysExOut };

  struct Event {
    EKind kind = EKind::kInform;
    int paramIdx = -1;                 // inform, begin, end
    double value = 0.0;                // inform
    int width = 0;                     // resize
    int height = 0;                    // resize
    IMidiMsg midi{};                   // MIDI out (with its offset)
    std::vector<std::uint8_t> sysEx{}; // SysEx out
    int sysExOffset = 0;               // SysEx out
  };

  // Answers a resize request; the default accepts every size. A handler may also resize the
  // editor's parent, as a host would.
  using ResizeHandler = std::function<bool(int width, int height)>;
  void SetResizeHandler(ResizeHandler handler);

  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void BeginInformHostOfParamChange(int paramIdx) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  void ParametersDirty() override;
  bool ResizeView(int width, int height) override;
  bool SendMidiOut(const IMidiMsg& msg) override;
  bool SendSysExOut(const ISysEx& msg) override;
  // From now on SendSysExOut records nothing and answers false, as a host without a MIDI output.
  void RefuseSysEx(bool refuse);

  // A copy of everything recorded so far, in call order.
  std::vector<Event> Events() const;
  std::vector<Event> EventsOfKind(EKind kind) const;
  int Count(EKind kind) const;
  void Clear();

private:
  void Record(Event e);

  mutable std::mutex mMutex;
  std::vector<Event> mEvents;
  ResizeHandler mResizeHandler;
  bool mRefuseSysEx = false;
};

} // namespace iplug::test
