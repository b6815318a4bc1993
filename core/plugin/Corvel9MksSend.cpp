// What the plug-in sends to the MKS-80: the one route every message takes, the parameter echo of a
// page edit, and the whole current sound.
#include "core/plugin/Corvel9Core.h"

#include "io/Logger.h"
#include "core/plugin/MksValueGetters.h"
#include "midi/mks/MksBuilders.h"
#include "midi/ports/MidiPortIo.h"
#include "params/ParamIndex.h"

namespace cv9 {

namespace mks {

double getParamValue(int paramIndex, const void* context)
{
  return static_cast<const Corvel9Core*>(context)->ParamNormalized(paramIndex);
}

double getPatchParamValue(int paramIndex, const void* context) { return getParamValue(paramIndex, context); }

double getToneParamValue(int paramIndex, const void* context)
{
  const auto* tone = static_cast<const ToneGetterContext*>(context);
  return tone->plug->ParamNormalized(tone->lower ? paramIndex + kToneBlockSize : paramIndex);
}

} // namespace mks

namespace {
// Messages the plug-in builds hand to the host: the framework's SysEx ring holds shorter ones.
constexpr int kHostSysExLimit = 512;
// Every message of the whole sound fits.
constexpr std::size_t kSoundMessageBuffer = 64;
} // namespace

bool Corvel9Core::SendMks80Sysex(const std::uint8_t* bytes, int length)
{
  if (!bytes || length <= 0)
    return false;
  if (mMidiPortIo->isOutOpen()) {
    if (mMidiPortIo->send(bytes, length))
      return true;
    return MksSendFailed("sending on MIDI port '" + mMidiPortIo->outName() + "' failed");
  }
  if (mBuild.api != iplug::kAPIAPP && length >= kHostSysExLimit) {
    Logger::Instance().Log("SendMks80Sysex: host fallback dropped oversized frame (%d bytes)", length);
    return MksSendFailed("a message of " + std::to_string(length) + " bytes is too long for the host's MIDI output");
  }
  iplug::ISysEx msg;
  msg.mData = bytes;
  msg.mSize = length;
  if (mPlug.SendSysEx(msg))
    return true;
  return MksSendFailed(NoMksRouteReason());
}

bool Corvel9Core::MksSendFailed(const std::string& why)
{
  mMksSendFailure = "Could not send to the MKS-80: " + why;
  return false;
}

std::string Corvel9Core::NoMksRouteReason() const
{
  const midi::MidiPortIo& io = *mMidiPortIo;
  std::string why;
  if (!io.outChoice().empty())
    why = "its MIDI port '" + io.outChoice() + "' is not connected";
  else if (mBuild.api != iplug::kAPIAPP)
    return "the host takes no MIDI output from Corvel-9";
  else
    why = "no MIDI output is open; choose the MKS-80's ports in the MIDI port menu";
  // No MIDI system at all (no JACK server, no sequencer) is the cause to fix first.
  if (!io.unavailableReason().empty())
    why += " (" + io.unavailableReason() + ")";
  return why;
}

void Corvel9Core::SendMksParamEcho(int paramIdx)
{
  std::uint8_t ipr[mks::kIprLength];
  if (const std::size_t n = mks::buildIpr(paramIdx, 0, mks::getParamValue, this, ipr, sizeof ipr))
    SendMks80Sysex(ipr, static_cast<int>(n));
}

int Corvel9Core::SendCurrentSoundToMks()
{
  int built = 0;
  const auto send = [&](std::size_t n, const std::uint8_t* bytes) {
    if (n == 0)
      return;
    ++built;
    SendMks80Sysex(bytes, static_cast<int>(n));
  };
  std::uint8_t buffer[kSoundMessageBuffer];
  send(mks::buildPgr(0, 0, buffer, sizeof buffer), buffer);
  for (int group = 1; group <= 2; ++group)
    send(mks::buildAprPatch(group, 0, mks::getPatchParamValue, this, buffer, sizeof buffer), buffer);
  for (int group = 1; group <= 2; ++group) {
    const mks::ToneGetterContext tone{this, group == 2};
    send(mks::buildAprTone(group, 0, mks::getToneParamValue, &tone, buffer, sizeof buffer), buffer);
  }
  return built;
}

} // namespace cv9
