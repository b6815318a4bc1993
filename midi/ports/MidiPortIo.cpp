// The hardware MIDI port pair.
#include "midi/ports/MidiPortIo.h"

#include <exception>

#include "io/Logger.h"
#include "platform/midi/OwnMidiPorts.h"

namespace cv9::midi {

namespace {

// These are shared by every MidiPortIo in the process: each Side's `current` points at one of
// them, so whichever object opened or closed a port last sets them.
std::string gCurrentInName;
std::string gCurrentOutName;

bool AllDigits(std::string_view text)
{
  if (text.empty())
    return false;
  for (char c : text)
    if (c < '0' || c > '9')
      return false;
  return true;
}

// This turns a throwing creation into nullptr and keeps the exception text in `why`. Both sides
// write the same string, so a failure of the output replaces the input's reason, and a success
// leaves it untouched.
template <class Create>
auto CreateSide(const char* library, std::string& why, Create&& create) -> decltype(create())
{
  try {
    return create();
  } catch (const std::exception& e) {
    Logger::Instance().Log("MidiPortIo: %s creation FAILED: %s", library, e.what());
    why = e.what();
  } catch (...) {
    Logger::Instance().Log("MidiPortIo: %s creation FAILED (unknown exception)", library);
    why = "the MIDI ports could not be created";
  }
  return nullptr;
}

} // namespace

MidiPortIo::MidiPortIo() : MidiPortIo(MakeMidiPortBackend()) {}

MidiPortIo::MidiPortIo(std::unique_ptr<MidiPortBackend> backend)
{
  mInSide.tag = "in";
  mInSide.library = "RtMidiIn";
  mInSide.current = &gCurrentInName;
  mOutSide.tag = "out";
  mOutSide.library = "RtMidiOut";
  mOutSide.current = &gCurrentOutName;
  // With no backend there are no port objects, the API stays kNone and the reason stays empty.
  if (backend)
    Make(*backend);
}

MidiPortIo::~MidiPortIo()
{
  // The choices are cleared first, so the Drop that follows closes nothing a second time in the
  // log and leaves no choice to reopen.
  closeIn();
  closeOut();
  Drop();
}

void MidiPortIo::Make(MidiPortBackend& backend)
{
  mApi = backend.Api();
  const std::string client = mApi == MidiApi::kJack ? kJackClientName : kClientName;
  // This is cleared so that a renew which succeeds no longer reports the old reason.
  mUnavailable.clear();
  mIn = CreateSide("RtMidiIn", mUnavailable, [&] { return backend.CreateIn(client, kInputQueueLimit); });
  mOut = CreateSide("RtMidiOut", mUnavailable, [&] { return backend.CreateOut(client); });
  mInSide.port = mIn.get();
  mOutSide.port = mOut.get();
}

// Ports are closed while the objects still exist, and the raw pointers are cleared before the
// objects are freed, so no Side is left pointing at a freed object. The choices are kept for
// renew.
void MidiPortIo::Drop()
{
  Close(mInSide);
  Close(mOutSide);
  mInSide.port = nullptr;
  mOutSide.port = nullptr;
  mOut.reset();
  mIn.reset();
  mApi = MidiApi::kNone;
}

bool MidiPortIo::release()
{
  if (mApi != MidiApi::kJack)
    return false;
  Drop();
  // Drop leaves the reason alone, so it is set afterwards; it stays until a later Make clears it.
  mUnavailable = "the JACK server went away";
  Logger::Instance().Log("MidiPortIo: the ports of the JACK server that went away are closed");
  return true;
}

bool MidiPortIo::renew()
{
  if (mApi == MidiApi::kAlsa)
    return false;
  std::unique_ptr<MidiPortBackend> backend = MakeMidiPortBackend();
  // With no API before and none now, nothing changes. Under JACK, even a backend without an API
  // replaces the objects; its creations throw, which leaves null sides and the new choice's
  // reason.
  if (!backend || (mApi == MidiApi::kNone && backend->Api() == MidiApi::kNone))
    return false;
  // A JACK client outlives neither its server nor a restart of it, and the library cannot tell.
  Drop();
  Make(*backend);
  Logger::Instance().Log("MidiPortIo: port objects made afresh (%s)", MidiApiName(mApi));
  // Each side with a choice is reopened; a failure keeps the choice for a later renew or
  // reconnect.
  for (Side* side : {&mInSide, &mOutSide})
    if (!side->choice.empty())
      Open(*side, side->choice);
  return true;
}

const std::string& MidiPortIo::currentInName() { return gCurrentInName; }
const std::string& MidiPortIo::currentOutName() { return gCurrentOutName; }

std::string MidiPortIo::basePortName(std::string_view name)
{
  // "Keys 24:0" gives the last word "24:0", which is digits on both sides of the colon, so the
  // result is "Keys". "Synth A" and "Port 24:" keep their last word, and a name without a blank is
  // returned whole.
  const std::size_t blank = name.rfind(' ');
  if (blank == std::string_view::npos)
    return std::string(name);
  const std::string_view last = name.substr(blank + 1);
  const std::size_t colon = last.find(':');
  const bool number = AllDigits(last);
  const bool address =
      colon != std::string_view::npos && AllDigits(last.substr(0, colon)) && AllDigits(last.substr(colon + 1));
  return std::string(number || address ? name.substr(0, blank) : name);
}

bool MidiPortIo::IsOwnPort(MidiApi api, std::string_view portName)
{
  // This is the text before the first colon, or the whole name when there is none.
  const std::string_view client = portName.substr(0, portName.find(':'));
  if (platform::IsClientNamed(client, kClientName) || platform::IsClientNamed(client, kJackClientName))
    return true;
  if (api == MidiApi::kNone)
    return false;
  return platform::IsOwnMidiPort(api == MidiApi::kAlsa ? platform::MidiSystem::kAlsa : platform::MidiSystem::kJack,
                                 portName);
}

bool MidiPortIo::openIn(const std::string& name)
{
  // The choice is stored before opening so that it survives a failed open, and reopenFailed is
  // reset so reconnect may try again.
  mInSide.choice = name;
  mInSide.reopenFailed = false;
  return Open(mInSide, name);
}

bool MidiPortIo::openOut(const std::string& name)
{
  mOutSide.choice = name;
  mOutSide.reopenFailed = false;
  return Open(mOutSide, name);
}

void MidiPortIo::closeIn()
{
  // Clearing the choice keeps reconnect and renew from opening this side again.
  mInSide.choice.clear();
  Close(mInSide);
}

void MidiPortIo::closeOut()
{
  mOutSide.choice.clear();
  Close(mOutSide);
}

bool MidiPortIo::isInOpen() const { return IsOpen(mInSide); }
bool MidiPortIo::isOutOpen() const { return IsOpen(mOutSide); }
std::vector<std::string> MidiPortIo::listInputs() const { return List(mInSide); }
std::vector<std::string> MidiPortIo::listOutputs() const { return List(mOutSide); }

bool MidiPortIo::Open(Side& side, const std::string& name)
{
  Logger& log = Logger::Instance();
  if (!side.port) {
    log.Log("MidiPortIo[%s]: open '%s' skipped (%s unavailable)", side.tag, name.c_str(), side.library);
    return false;
  }
  if (name.empty()) {
    Close(side);
    return false;
  }
  // An open, still connected port under the same library name is left as it is instead of being
  // closed and reopened.
  if (side.name == name && IsOpen(side) && Connected(side))
    return true;
  Close(side);
  // The library opens a port by its place in the system's list, which changes whenever a device or
  // another program comes or goes. So the port is looked up right before opening, and afterwards
  // its place must still hold the same name; otherwise the port that did open is closed and the
  // lookup runs once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string found;
    const int index = FindPort(side, name, found);
    if (index < 0) {
      log.Log("MidiPortIo[%s]: open '%s' FAILED (port not found)", side.tag, name.c_str());
      return false;
    }
    try {
      side.port->OpenPort(static_cast<unsigned>(index), name);
    } catch (const std::exception& e) {
      log.Log("MidiPortIo[%s]: open '%s' FAILED: %s (port busy? held by DAW/other app?)", side.tag, name.c_str(),
              e.what());
      Close(side);
      return false;
    } catch (...) {
      log.Log("MidiPortIo[%s]: open '%s' FAILED (unknown exception)", side.tag, name.c_str());
      Close(side);
      return false;
    }
    std::string opened;
    try {
      // The name at that place is read again after opening; a failure to read it counts as a
      // changed name.
      opened = side.port->PortName(static_cast<unsigned>(index));
    } catch (...) {
      opened.clear();
    }
    if (opened == found) {
      side.name = found;
      *side.current = side.name;
      side.failureLogged = false;
      side.reopenFailed = false;
      log.Log("MidiPortIo[%s]: opened '%s' (port %d)", side.tag, side.name.c_str(), index);
      return true;
    }
    log.Log("MidiPortIo[%s]: open '%s': port %d changed from '%s' to '%s' while opening (device list changed)",
            side.tag, name.c_str(), index, found.c_str(), opened.c_str());
    // This records what actually opened, so Close logs that name.
    side.name = opened;
    Close(side);
  }
  log.Log("MidiPortIo[%s]: open '%s' FAILED (device list kept changing)", side.tag, name.c_str());
  return false;
}

void MidiPortIo::Close(Side& side)
{
  // The name is copied before it is cleared so the log can show it. The name and the shared
  // current name are cleared even when there is no port object or the close throws, so the side
  // always reads as closed afterwards.
  const std::string name = side.name;
  side.name.clear();
  side.current->clear();
  if (!side.port)
    return;
  try {
    if (!side.port->IsPortOpen())
      return;
    side.port->ClosePort();
    // Only a recorded name is logged, so closing a side that never opened is silent.
    if (!name.empty())
      Logger::Instance().Log("MidiPortIo[%s]: closed '%s'", side.tag, name.c_str());
  } catch (const std::exception& e) {
    Logger::Instance().Log("MidiPortIo[%s]: close '%s' FAILED: %s (handle may leak!)", side.tag, name.c_str(),
                           e.what());
  } catch (...) {
    Logger::Instance().Log("MidiPortIo[%s]: close '%s' FAILED (unknown exception, handle may leak!)", side.tag,
                           name.c_str());
  }
}

bool MidiPortIo::reconnect()
{
  Logger& log = Logger::Instance();
  bool changed = false;
  for (Side* side : {&mInSide, &mOutSide}) {
    // Sides without a choice, or without port objects, are skipped.
    if (side->choice.empty() || !side->port)
      continue;
    if (IsOpen(*side)) {
      if (Connected(*side))
        continue;
      log.Log("MidiPortIo[%s]: '%s' lost its connection (the port went away); it opens again when the port is back",
              side->tag, side->name.c_str());
      Close(*side);
      changed = true;
    }
    std::string found;
    // The lookup runs without logging a base-name match, since reconnect runs on every idle tick.
    if (FindPort(*side, side->choice, found, false) < 0) {
      // The port is gone, so the next time it appears it gets a fresh attempt.
      side->reopenFailed = false;
      continue;
    }
    if (side->reopenFailed)
      continue;
    if (Open(*side, side->choice)) {
      log.Log("MidiPortIo[%s]: '%s' is back, opened again", side->tag, side->name.c_str());
      changed = true;
    } else {
      // The side is not retried on every tick until the port has gone and come back.
      side->reopenFailed = true;
    }
  }
  return changed;
}

bool MidiPortIo::Connected(const Side& side) const
{
  try {
    // A failing query counts as connected, so an error never makes reconnect close a port.
    return side.port->IsConnected();
  } catch (...) {
    return true;
  }
}

bool MidiPortIo::IsOpen(const Side& side) const
{
  if (!side.port)
    return false;
  try {
    return side.port->IsPortOpen();
  } catch (...) {
    return false;
  }
}

std::vector<std::string> MidiPortIo::List(const Side& side) const
{
  std::vector<std::string> names;
  if (!side.port)
    return names;
  try {
    const unsigned count = side.port->PortCount();
    for (unsigned i = 0; i < count; ++i) {
      std::string name = side.port->PortName(i);
      if (!IsOwnPort(mApi, name))
        names.push_back(std::move(name));
    }
  } catch (...) {
    // Any failure empties the whole list rather than returning part of it.
    names.clear();
  }
  return names;
}

// Callers ensure `side.port` is set. An exact, non-own name wins at its lowest place. Failing
// that, exactly one non-own port must share the base name: if "Keys 24:0" is asked for and only
// "Keys 28:0" is listed, that one is chosen, but with "Keys 28:0" and "Keys 32:0" both listed the
// result is -1.
int MidiPortIo::FindPort(const Side& side, const std::string& name, std::string& found, bool logMatch) const
{
  try {
    const unsigned count = side.port->PortCount();
    std::vector<std::string> names(count);
    for (unsigned i = 0; i < count; ++i) {
      names[i] = side.port->PortName(i);
      if (names[i] == name && !IsOwnPort(mApi, names[i])) {
        found = names[i];
        return static_cast<int>(i);
      }
    }
    const std::string base = basePortName(name);
    int match = -1;
    int matches = 0;
    for (unsigned i = 0; i < count; ++i) {
      if (!IsOwnPort(mApi, names[i]) && basePortName(names[i]) == base) {
        match = static_cast<int>(i);
        ++matches;
      }
    }
    if (matches != 1)
      return -1;
    found = names[static_cast<unsigned>(match)];
    if (logMatch)
      Logger::Instance().Log("MidiPortIo: '%s' not found, matched by base name -> port %d", name.c_str(), match);
    return match;
  } catch (...) {
    return -1;
  }
}

bool MidiPortIo::poll(std::vector<std::uint8_t>& message)
{
  message.clear();
  if (!mIn)
    return false;
  // The open check comes first, so TakeMessage is never asked on a closed port.
  const bool taken = Guarded(mInSide, "poll", [&] { return mIn->IsPortOpen() && mIn->TakeMessage(message); });
  if (!taken)
    message.clear();
  return taken;
}

bool MidiPortIo::send(const std::uint8_t* bytes, int length)
{
  // The length is an int; zero and negative values are refused before the cast to size_t.
  if (!mOut || !bytes || length <= 0)
    return false;
  return Guarded(mOutSide, "send", [&] {
    if (!mOut->IsPortOpen())
      return false;
    mOut->SendMessage(bytes, static_cast<std::size_t>(length));
    return true;
  });
}

template <class F>
bool MidiPortIo::Guarded(Side& side, const char* what, F&& f)
{
  try {
    return f();
  } catch (const std::exception& e) {
    if (!side.failureLogged)
      Logger::Instance().Log("MidiPortIo[%s]: %s FAILED on '%s': %s (further errors suppressed)", side.tag, what,
                             side.name.c_str(), e.what());
  } catch (...) {
    if (!side.failureLogged)
      Logger::Instance().Log("MidiPortIo[%s]: %s FAILED on '%s' (unknown exception, suppressed)", side.tag, what,
                             side.name.c_str());
  }
  // Only exceptions reach this point; a plain false from `f` does not count as a failure. The flag
  // is reset only by a successful Open, so later errors stay silent until the next opening.
  side.failureLogged = true;
  return false;
}

} // namespace cv9::midi
