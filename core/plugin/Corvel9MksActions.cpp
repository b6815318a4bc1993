// The page's MKS-80 operations: requesting a dump from the unit and choosing what to make of it,
// importing dump files, saving dumps and sounds as MIDI files, sending the current sound, and
// sending a dump file to the unit.
#include "core/plugin/Corvel9Core.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "io/AtomicFile.h"
#include "io/Logger.h"
#include "io/OpenedFolder.h"
#include "io/WholeFile.h"
#include "framework/base/Base64.h"
#include "midi/mks/BulkDumpSmf.h"
#include "platform/Clock.h"
#include "platform/FileDialogType.h"
#include "platform/Folders.h"
#include "presets/PatchDocument.h"
#include "presets/PatchFiles.h"
#include "presets/PatchPaths.h"
#include "presets/PresetLibrary.h"

namespace cv9 {

namespace {

using json = nlohmann::json;

constexpr const char* kReceivedDumpName = "MKS-80 MIDI dump";

// The start folder of the dialogs: the library root, created when missing.
std::string LibraryFolderText() { return PresetLibrary::RootFolder().string(); }

std::string TextField(const json& request, const char* key, const std::string& fallback = {})
{
  const auto it = request.find(key);
  return it != request.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::string LowerExtension(const std::string& path)
{
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// The chosen path, with ".mid" in place of any extension that is not one of `keep`.
std::string WithMidiExtension(const std::string& path, std::initializer_list<const char*> keep)
{
  const std::string ext = LowerExtension(path);
  for (const char* k : keep)
    if (ext == k)
      return path;
  return std::filesystem::path(path).replace_extension(".mid").string();
}

// A file the user keeps: written through a temporary file and a rename, so a failure leaves any
// earlier file as it was.
bool WriteUserFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!folder.empty() && (std::filesystem::create_directories(folder, ec), ec)) {
    error = "Failed to create destination folder: " + folder.string();
    return false;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return WriteTextFileAtomically(path, text, error);
}

std::string Base64Of(const std::vector<std::uint8_t>& bytes) { return iplug::Base64Encode(bytes.data(), bytes.size()); }

// Where a bulk import may write: the folder the plug-in's dialog returned for this import, or a
// folder inside the library (an absolute path without NUL whose resolved form lies below the root).
// Anything else the page sends could name any folder of the system.
bool IsImportFolderAllowed(const std::string& folder, const std::string& chosen, std::string& why)
{
  if (folder.find('\0') != std::string::npos) {
    why = "Invalid import folder";
    return false;
  }
  if (!chosen.empty() && folder == chosen)
    return true;
  namespace fs = std::filesystem;
  const fs::path path(folder);
  const fs::path root = PresetLibrary::RootFolder();
  fs::path relative;
  std::error_code pathError;
  std::error_code rootError;
  const bool isRoot = fs::weakly_canonical(path, pathError) == fs::weakly_canonical(root, rootError);
  if (path.is_absolute() && (RelativeToLibraryRoot(path, root, relative) || (isRoot && !pathError && !rootError)))
    return true;
  why = "Import folder is outside the library: " + folder;
  return false;
}

// Opens the import's folder (made when missing) and checks it again as opened: checked by name
// and written by name, a folder swapped for a link meanwhile would take the patches wherever the
// link points. A folder the import's own dialog chose is the user's choice as it is.
bool OpenImportFolder(const std::string& folder, const std::string& chosen, OpenedFolder& opened, std::string& why)
{
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::create_directories(fs::path(folder), ignored);
  if (!opened.Open(fs::path(folder))) {
    why = "Failed to create destination folder: " + folder;
    return false;
  }
  if (!chosen.empty() && folder == chosen)
    return true;
  const fs::path real = opened.RealPath();
  if (!real.empty() && IsImportFolderAllowed(real.string(), {}, why))
    return true;
  why = "Import folder is outside the library: " + folder;
  return false;
}

// A writer's message about a path below the opened folder, told with the folder's own name.
std::string WithFolderName(std::string message, const OpenedFolder& opened, const std::string& folder)
{
  const std::string alias = opened.Path().string();
  for (std::size_t at = message.find(alias); at != std::string::npos; at = message.find(alias, at + folder.size()))
    message.replace(at, alias.size(), folder);
  return message;
}

} // namespace

bool Corvel9Core::HandleMksPresetAction(const std::string& operation, const json& request)
{
  if (operation == "requestMksBulkDump")
    RequestMksBulkDump();
  else if (operation == "mksBulkDumpFormatChoice")
    MksBulkDumpFormatChoice(request);
  else if (operation == "importMksDump")
    ImportMksDump();
  else if (operation == "bulkImportComplete")
    BulkImportComplete(request);
  else if (operation == "exportCurrentAsMid")
    ExportCurrentAsMid(request);
  else if (operation == "dumpCurrentToMidi")
    DumpCurrentToMidi();
  else if (operation == "loadMksMidForDump")
    LoadMksMidForDump();
  else if (operation == "dumpMidFileStart")
    DumpMidFileStart(request);
  else if (operation == "dumpMidFileCancel")
    mDumpSender.Cancel();
  else
    return false;
  return true;
}

void Corvel9Core::RequestMksBulkDump()
{
  // A port whose peer went away is known as such before the request goes out (or does not).
  CheckHardwarePorts();
  // Answered later: by "mksBulkDumpAvailable" or by an error (time-out, empty dump); at once when
  // the request could not be sent.
  mDumpReceiver.Request(platform::SteadyMs());
}

void Corvel9Core::MksBulkDumpFormatChoice(const json& request)
{
  // The stored dump is consumed whatever the choice.
  int datCount = 0;
  const std::vector<std::uint8_t> dump = mDumpReceiver.TakeStoredDump(datCount);
  const std::string choice = TextField(request, "choice", "cancel");
  if (choice == "cancel" || dump.empty())
    ReplyMksOperation("mksBulkDumpFormatChoice", "cancelled", "");
  else if (choice == "patchTone")
    DispatchMksDumpAsPatches(dump, datCount);
  else if (choice == "mid")
    DispatchMks80DumpAsMidiFile(dump, datCount);
  else
    ReplyMksOperation("mksBulkDumpFormatChoice", "error", "Unknown format choice");
}

void Corvel9Core::DispatchMksDumpAsPatches(const std::vector<std::uint8_t>& dump, int datCount)
{
  std::string folder;
  if (!PickFolderDialog(LibraryFolderText(), "Choose destination folder for received MKS-80 Patches (.cvp)", folder)) {
    ReplyMksOperation("importMksDump", "cancelled", "");
    return;
  }
  mImportFolder = folder;
  ReplyMksOperation("importMksDump", "ok", "",
                    {{"data", Base64Of(dump)},
                     {"patchFolderPath", folder},
                     {"sourceName", kReceivedDumpName},
                     {"datMessages", datCount}});
}

void Corvel9Core::DispatchMks80DumpAsMidiFile(const std::vector<std::uint8_t>& dump, int datCount)
{
  const char* op = "mksBulkDumpFormatChoice";
  if (dump.empty() || datCount < 1) {
    ReplyMksOperation(op, "error", "No dump data available");
    return;
  }
  std::string path;
  if (!RunFileDialog(platform::kFileDialogMksDump, true, LibraryFolderText(), mks::MakeBackupFileName(), path)) {
    ReplyMksOperation(op, "cancelled", "");
    return;
  }
  path = WithMidiExtension(path, {".mid", ".midi"});
  const std::vector<std::uint8_t> smf = mks::buildBulkDumpSmf(dump, datCount);
  if (smf.empty()) {
    ReplyMksOperation(op, "error", "Failed to build SMF");
    return;
  }
  std::string error;
  if (!WriteUserFile(path, smf, error)) {
    ReplyMksOperation(op, "error", error);
    return;
  }
  Logger::Instance().Log("DispatchMks80DumpAsMidiFile: wrote %zu bytes to %s", smf.size(), path.c_str());
  ReplyMksOperation(op, "ok", "", {{"filePath", path}, {"datMessages", datCount}});
}

bool Corvel9Core::OpenDumpFile(const char* operation, std::string& path, std::vector<std::uint8_t>& bytes)
{
  if (!RunFileDialog(platform::kFileDialogMksDump, false, LibraryFolderText(), "", path)) {
    ReplyMksOperation(operation, "cancelled", "");
    return false;
  }
  std::string error;
  if (!ReadFileBytes(path, bytes, error, kSysExFileCap)) {
    ReplyMksOperation(operation, "error", error);
    return false;
  }
  return true;
}

void Corvel9Core::ImportMksDump()
{
  const char* op = "importMksDump";
  std::string path;
  std::vector<std::uint8_t> bytes;
  if (!OpenDumpFile(op, path, bytes))
    return;
  std::string folder;
  if (!PickFolderDialog(LibraryFolderText(), "Choose destination folder for Patches (.cvp)", folder)) {
    ReplyMksOperation(op, "cancelled", "");
    return;
  }
  mImportFolder = folder;
  ReplyMksOperation(op, "ok", "",
                    {{"data", Base64Of(bytes)},
                     {"patchFolderPath", folder},
                     {"sourceName", std::filesystem::path(path).stem().string()}});
}

void Corvel9Core::ExportCurrentAsMid(const json& request)
{
  const char* op = "exportCurrentAsMid";
  const std::string data = TextField(request, "data");
  if (data.empty()) {
    ReplyMksOperation(op, "error", "data is empty");
    return;
  }
  std::vector<std::uint8_t> bytes;
  if (!iplug::Base64Decode(data, bytes)) {
    ReplyMksOperation(op, "error", "base64 decode failed");
    return;
  }
  std::string path;
  if (!RunFileDialog(platform::kFileDialogMksDump, true, LibraryFolderText(), TextField(request, "defaultName", "Init"),
                     path)) {
    ReplyMksOperation(op, "cancelled", "");
    return;
  }
  path = WithMidiExtension(path, {".mid", ".midi", ".syx"});
  std::string error;
  if (!WriteUserFile(path, bytes, error)) {
    ReplyMksOperation(op, "error", error);
    return;
  }
  ReplyMksOperation(op, "ok", "", {{"filePath", path}});
}

void Corvel9Core::DumpCurrentToMidi()
{
  CheckHardwarePorts();
  mMksSendFailure.clear();
  const int n = SendCurrentSoundToMks();
  if (n != 5) {
    ReplyMksOperation("dumpCurrentToMidi", "error", "Failed to build APR sequence.", {{"sysexMessages", n}});
  } else if (!mMksSendFailure.empty()) {
    Logger::Instance().Log("dumpCurrentToMidi: NOT sent (%s)", mMksSendFailure.c_str());
    ReplyMksOperation("dumpCurrentToMidi", "error", mMksSendFailure, {{"sysexMessages", n}});
  } else {
    ReplyMksOperation("dumpCurrentToMidi", "ok", "", {{"sysexMessages", n}});
  }
}

void Corvel9Core::LoadMksMidForDump()
{
  std::string path;
  std::vector<std::uint8_t> bytes;
  if (!OpenDumpFile("loadMksMidForDump", path, bytes))
    return;
  ReplyMksOperation(
      "loadMksMidForDump", "ok", "",
      {{"data", Base64Of(bytes)}, {"sourceName", std::filesystem::path(path).filename().string()}, {"filePath", path}});
}

void Corvel9Core::DumpMidFileStart(const json& request)
{
  const char* op = "dumpMidFileStart";
  mDumpSender.Reset();
  const std::string data = TextField(request, "data");
  if (data.empty()) {
    ReplyMksOperation(op, "error", "Empty payload");
    return;
  }
  std::vector<std::uint8_t> payload;
  if (!iplug::Base64Decode(data, payload)) {
    ReplyMksOperation(op, "error", "base64 decode failed");
    return;
  }
  // Armed: the answer comes when the transfer ends.
  if (!mDumpSender.Arm(std::move(payload)))
    ReplyMksOperation(op, "error", "No MKS-80 DAT frames found in payload");
}

void Corvel9Core::BulkImportComplete(const json& request)
{
  const char* op = "bulkImportComplete";
  // The folder chosen for this import is good for this answer only.
  const std::string chosen = std::exchange(mImportFolder, {});
  const std::string folder = TextField(request, "patchFolderPath");
  if (folder.empty()) {
    ReplyMksOperation(op, "error", "patchFolderPath is empty");
    return;
  }
  if (std::string why; !IsImportFolderAllowed(folder, chosen, why)) {
    ReplyMksOperation(op, "error", why);
    return;
  }
  // Every element is checked before anything is written.
  const json empty = json::array();
  const auto list = request.find("patches");
  const json& patches = list != request.end() && list->is_array() ? *list : empty;
  for (std::size_t i = 0; i < patches.size(); ++i) {
    const json& patch = patches[i];
    const auto document = patch.is_object() ? patch.find("document") : patch.end();
    if (!patch.is_object() || document == patch.end() || !IsLoadablePatch(*document)) {
      ReplyMksOperation(op, "error", "Patch " + std::to_string(i + 1) + " is not a patch document");
      return;
    }
  }
  if (patches.empty()) {
    ReplyMksOperation(op, "error", "No patches to import");
    return;
  }
  OpenedFolder opened;
  if (std::string why; !OpenImportFolder(folder, chosen, opened, why)) {
    ReplyMksOperation(op, "error", why);
    return;
  }
  int written = 0;
  int failed = 0;
  std::string firstError;
  for (const json& patch : patches) {
    std::string error;
    if (WritePatchFileInFolder(opened.Path(), TextField(patch, "name"), patch.at("document"), error)) {
      ++written;
      continue;
    }
    error = WithFolderName(std::move(error), opened, folder);
    ++failed;
    Logger::Instance().Log("bulkImportComplete: %s", error.c_str());
    if (firstError.empty())
      firstError = error;
  }
  const json counts = {{"patchesWritten", written}, {"patchesFailed", failed}, {"patchDir", folder}};
  if (written == 0) {
    ReplyMksOperation(op, "error", firstError, counts);
    return;
  }
  json fields = counts;
  fields["firstError"] = firstError;
  ReplyMksOperation(op, "ok", "", std::move(fields));
  SendPresetLibrary();
}

} // namespace cv9
