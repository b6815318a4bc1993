// MIDI-map files: saving, loading and making default the CC map on the page's request, and the
// default map every instrument instance starts with.
#include "core/plugin/Corvel9Core.h"

#include <filesystem>
#include <system_error>

#include "io/AtomicFile.h"
#include "io/Logger.h"
#include "io/WholeFile.h"
#include "core/plugin/Corvel9Config.h"
#include "midi/maps/MidiMapDocument.h"
#include "params/ParamIndex.h"
#include "platform/FileDialogType.h"
#include "platform/Folders.h"
#include "presets/PresetLibrary.h"

namespace cv9 {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The default map's single location, in the settings folder; MidiMapSetDefault writes it and
// LoadDefaultMidiMap reads it, so both always agree on the file.
std::filesystem::path DefaultMidiMapPath() { return platform::GetSettingsFolder() / kDefaultMidiMapFileName; }

} // namespace

// Snapshots every target's CC and the two action CCs with relaxed loads, names each target through
// the parameter of the same index, and writes the document atomically; a writer that fails without
// a message still gives the caller "Failed to write file".
bool Corvel9Core::WriteMidiMapFile(const std::string& path, std::string& error) const
{
  std::array<std::int32_t, CcMapState::kNumTargets> cc{};
  for (int t = 0; t < CcMapState::kNumTargets; ++t)
    cc[static_cast<std::size_t>(t)] = mCcMap.ccForTarget[t].load(kRelaxed);
  const std::array<std::int32_t, 2> actions = {mCcMap.actionCc[0].load(kRelaxed), mCcMap.actionCc[1].load(kRelaxed)};
  const nlohmann::json doc = MakeMidiMapDocument(
      cc, actions, [this](int t) { return std::string(mPlug.GetParam(t)->GetName()); }, kPluginVersionText);
  std::string writeError;
  if (WriteJsonFileAtomically(path, doc, writeError))
    return true;
  error = writeError.empty() ? "Failed to write file" : writeError;
  return false;
}

void Corvel9Core::SendMidiMapResult(const char* op, const char* status, const std::string& message,
                                    const std::string& path)
{
  // "message" and "filePath" are added only when non-empty, so a cancel reply carries just op and
  // status.
  nlohmann::json reply = {{"op", op}, {"status", status}};
  if (!message.empty())
    reply["message"] = message;
  if (!path.empty())
    reply["filePath"] = path;
  SendJsonToUI(kMsgTagMidiLearnActionResult, reply);
}

void Corvel9Core::MidiMapSave()
{
  std::string path;
  if (!RunFileDialog(platform::kFileDialogMidiMap, true, PresetLibrary::RootFolder().string(), "MidiMap", path)) {
    SendMidiMapResult("save", "cancel", "", "");
    return;
  }
  // The extension is appended only when the chosen name has none: "mymap" gains kMidiMapExtension,
  // while "mymap.txt" is written as given.
  if (!std::filesystem::path(path).has_extension())
    path += kMidiMapExtension;
  std::string error;
  if (WriteMidiMapFile(path, error))
    SendMidiMapResult("save", "ok", "", path);
  else
    SendMidiMapResult("save", "error", error, "");
}

void Corvel9Core::MidiMapLoad()
{
  std::string path;
  if (!RunFileDialog(platform::kFileDialogMidiMap, false, PresetLibrary::RootFolder().string(), "", path)) {
    SendMidiMapResult("load", "cancel", "", "");
    return;
  }
  nlohmann::json doc;
  std::string error;
  // Read and type check both come before MidiMapClearAll, so any failure here leaves the current
  // assignments untouched.
  if (!ReadJsonFile(path, doc, error, kMidiMapCap)) {
    SendMidiMapResult("load", "error", error.empty() ? "Failed to read file" : error, "");
    return;
  }
  // A file that is not a map object (an array, a number, another document) leaves the map alone.
  if (!IsMidiMapDocument(doc)) {
    SendMidiMapResult("load", "error", "Not a Corvel9 MIDI map file (.cvm)", "");
    return;
  }
  // Clearing first means a controller the file does not mention ends up unassigned instead of
  // keeping its old CC.
  MidiMapClearAll();
  for (const MidiMapAssignment& a : ReadMidiMapAssignments(doc))
    SetParamCc(a.target, a.cc);
  for (const MidiMapAction& a : ReadMidiMapActions(doc))
    SetActionCc(a.actionIndex, a.cc);
  // The new state goes to the page before the result, so the page already shows the loaded map
  // when it learns the load succeeded.
  SendMidiLearnState();
  SendMidiMapResult("load", "ok", "", path);
}

void Corvel9Core::MidiMapSetDefault()
{
  // Overwrites the default file with the current map; it is read back only by LoadDefaultMidiMap.
  const std::string path = DefaultMidiMapPath().string();
  std::string error;
  if (!WriteMidiMapFile(path, error)) {
    SendMidiMapResult("setDefault", "error", error, "");
    return;
  }
  Logger::Instance().Log("MidiMap: saved default map to %s", path.c_str());
  SendMidiMapResult("setDefault", "ok", "", path);
}

void Corvel9Core::LoadDefaultMidiMap()
{
  const std::filesystem::path path = DefaultMidiMapPath();
  std::error_code ec;
  // A missing file, or a filesystem error while checking for it, returns silently; only read and
  // type failures are logged.
  if (!std::filesystem::exists(path, ec) || ec)
    return;
  Logger& log = Logger::Instance();
  nlohmann::json doc;
  std::string error;
  if (!ReadJsonFile(path, doc, error, kMidiMapCap)) {
    log.Log("MidiMap: default map load failed (%s)", error.c_str());
    return;
  }
  if (!IsMidiMapDocument(doc)) {
    log.Log("MidiMap: %s is not a MIDI map file, ignoring", path.string().c_str());
    return;
  }
  // At construction every controller is still unassigned: nothing is cleared, and the controller
  // cache is rebuilt by the constructor afterwards.
  const std::vector<MidiMapAssignment> assignments = ReadMidiMapAssignments(doc);
  const std::vector<MidiMapAction> actions = ReadMidiMapActions(doc);
  for (const MidiMapAssignment& a : assignments)
    mPlug.GetParam(CcMapParam(a.target))->Set(a.cc);
  for (const MidiMapAction& a : actions) {
    // An action CC above kMaxMappedCc is stored as -1, unassigned, and the action's last value is
    // reset to -1.
    mCcMap.actionCc[a.actionIndex].store(a.cc <= CcMapState::kMaxMappedCc ? a.cc : -1, kRelaxed);
    mCcMap.actionLastValue[a.actionIndex].store(-1, kRelaxed);
  }
  // The logged count adds both lists: 3 assignments and 1 action log as 4.
  log.Log("MidiMap: applied default map (%d assignments) from %s",
          static_cast<int>(assignments.size() + actions.size()), path.string().c_str());
}

} // namespace cv9
