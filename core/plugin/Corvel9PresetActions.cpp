// The preset browser's operations: one JSON request from the page, tested by name in a fixed order,
// answered once on PresetActionResult (except the four browser-state operations and the refresh).
// A failed operation changes nothing: no parameter is set before its document has been accepted.
#include "core/plugin/Corvel9Config.h"
#include "core/plugin/Corvel9Core.h"

#include <sys/stat.h>

#include <array>
#include <exception>
#include <system_error>
#include <thread>

#include "io/BoundedJson.h"
#include "io/Logger.h"
#include "io/OperationResult.h"
#include "io/WholeFile.h"
#include "io/WriteLock.h"
#include "platform/FileDialogType.h"
#include "platform/Folders.h"
#include "presets/FactoryPresets.h"
#include "presets/PatchDocument.h"
#include "presets/PatchFiles.h"
#include "presets/PatchInfoCache.h"
#include "presets/PatchPaths.h"
#include "presets/PatchTags.h"
#include "presets/PresetLibrary.h"

namespace cv9 {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The operations of the MKS-80 exchange, handed on in their place in the order.
constexpr std::array<std::string_view, 9> kMksOperations = {
    "importMksDump",     "bulkImportComplete", "exportCurrentAsMid", "dumpCurrentToMidi",      "requestMksBulkDump",
    "loadMksMidForDump", "dumpMidFileStart",   "dumpMidFileCancel",  "mksBulkDumpFormatChoice"};

// How long the output is ducked while one tone is loaded; a whole patch load ducks for 0.04 s.
constexpr double kToneDuckSeconds = 0.02;

} // namespace

// Every preset answer goes out under the PresetActionResult tag through SendJsonToUI, which still
// sends the reply when a name holds bytes that are not valid UTF-8.
void Corvel9Core::ReplyToPage(const json& reply) { SendJsonToUI(kMsgTagPresetActionResult, reply); }

void Corvel9Core::AnswerUnsupportedPresetAction(const std::string& operation)
{
  // An empty operation name is logged and answered as "unknown", so the reply always names an
  // operation.
  const std::string name = operation.empty() ? "unknown" : operation;
  Logger::Instance().Log("HandlePresetAction: unsupported operation '%s'", name.c_str());
  ReplyToPage(MakeOperationResult(name, "error", "Unsupported preset action: " + name));
}

void Corvel9Core::HandlePresetAction(std::string_view payload)
{
  json request;
  // A payload that does not parse, or is not a JSON object, has no readable name, so the error
  // reply carries "unknown".
  if (!ParseJsonBounded(payload, request) || !request.is_object()) {
    ReplyToPage(MakeOperationResult("unknown", "error", "Failed to parse preset action JSON"));
    return;
  }
  const std::string name = TextMember(request, "operation");

  // The four browser-state operations only store what the page sent and send no reply.
  if (name == "setNavScope") {
    mNavScope = JsonToStringList(request.contains("paths") ? request["paths"] : json());
    return;
  }
  if (name == "setBrowserState") {
    const auto state = request.find("state");
    mBrowserState = state != request.end() && state->is_object() ? *state : json();
    return;
  }
  // The restore point is the whole current sound plus the path it came from, so restoreSnapshot
  // can also restore which patch is current.
  if (name == "captureSnapshot") {
    mSnapshot = MakePatchDocument();
    mSnapshotPath = mCurrentPatchPath;
    return;
  }
  if (name == "discardSnapshot") {
    mSnapshot = json();
    mSnapshotPath.clear();
    return;
  }
  if (name == "restoreSnapshot")
    return PresetRestoreSnapshot();
  if (name == "checkFactoryPresets") {
    json reply = MakeOperationResult(name, "ok");
    reply["factoryPresetsMissing"] = FactoryPresets::AnyMissing(platform::LibraryFolder());
    return ReplyToPage(reply);
  }

  // Every later operation, an unsupported one included, has made sure the library folder exists.
  const fs::path root = PresetLibrary::RootFolder();
  if (name == "refreshLibrary")
    return SendPresetLibrary();
  if (name == "setTags")
    return PresetSetTags(request, root);
  if (name == "addMissingFactoryPresets")
    return PresetAddMissingFactoryPresets(root);
  // The name offered in the save dialog; "Init" when the request gives none.
  const std::string defaultName = TextMember(request, "defaultName", "Init");
  if (name == "savePatch")
    return PresetSavePatch(defaultName, root);
  // The effect-only edition loads no patches.
  if (name == "loadPatch" && !mBuild.fxEdition)
    return PresetLoadPatch(request, root);
  if (name == "readPatchDocuments")
    return PresetReadPatchDocuments(request, root);
  // A name in this list is handed to HandleMksPresetAction; when that returns false the request is
  // answered as unsupported, and it never reaches the loadTone test.
  for (const std::string_view mks : kMksOperations) {
    if (name == mks) {
      if (!HandleMksPresetAction(name, request))
        AnswerUnsupportedPresetAction(name);
      return;
    }
  }
  // loadTone is not limited to the synth edition the way loadPatch is.
  if (name == "loadTone")
    return PresetLoadTone(request, root);
  // Any other name is answered as unsupported. In the effect-only edition this includes loadPatch,
  // which falls through every test above.
  AnswerUnsupportedPresetAction(name);
}

void Corvel9Core::PresetRestoreSnapshot()
{
  // Without a captured or after a discarded restore point, nothing is changed.
  if (!mSnapshot.is_object()) {
    ReplyToPage(MakeOperationResult("restoreSnapshot", "error", "No restore point"));
    return;
  }
  json changes = json::object();
  // A copy: applying must not read a snapshot that something replaces meanwhile.
  const json patch = ObjectMember(mSnapshot, "patch");
  ApplyPatchObject(patch, changes);
  // ApplyPatchObject echoes nothing per parameter, so the MKS-80 gets the whole sound here, once
  // every value is set.
  SendCurrentSoundToMks();
  // The current patch becomes the one that was current at capture time.
  mCurrentPatchPath = mSnapshotPath;
  json reply = MakeOperationResult("restoreSnapshot", "ok");
  // The page updates its controls from this list of parameter index to normalized value.
  reply["values"] = std::move(changes);
  ReplyToPage(reply);
}

void Corvel9Core::PresetSetTags(const json& request, const fs::path& root)
{
  const std::string path = TextMember(request, "path");
  fs::path file;
  // The Init path, a path outside the library and a file without the patch extension are all
  // refused; the reply carries the path so the page can match it.
  if (path.empty() || path == kInitPatchPath || !ResolvePresetPath(path, root, file) || !HasPatchExtension(file)) {
    json reply = MakeOperationResult("setTags", "error", "This patch cannot be tagged");
    reply["path"] = path;
    return ReplyToPage(reply);
  }
  const auto tagsMember = request.find("tags");
  // A missing or non-array "tags" member is passed on as no list, and the reply then carries null.
  std::optional<TagList> tags;
  if (tagsMember != request.end() && tagsMember->is_array())
    tags = JsonToStringList(*tagsMember);
  std::string error;
  if (!WritePatchFileTags(file, tags, error)) {
    json reply = MakeOperationResult("setTags", "error", error);
    reply["path"] = path;
    return ReplyToPage(reply);
  }
  // Dropping the cached entry makes the next library listing read the new tags from the file.
  PatchInfoCache::Instance().Invalidate(file);
  json reply = MakeOperationResult("setTags", "ok");
  reply["path"] = path;
  reply["tags"] = tags ? json(*tags) : json();
  ReplyToPage(reply);
}

void Corvel9Core::PresetAddMissingFactoryPresets(const fs::path& root)
{
  // The library is sent again even when some copies failed. The reply is "error" when at least one
  // failed, and it carries the first error text.
  const FactoryInstallResult result = FactoryPresets::Sync(root, /*force=*/true, kPluginVersionText);
  SendPresetLibrary();
  json reply = MakeOperationResult("addMissingFactoryPresets", result.failed > 0 ? "error" : "ok", result.firstError);
  reply["copied"] = result.copied;
  reply["failed"] = result.failed;
  ReplyToPage(reply);
}

void Corvel9Core::PresetSavePatch(const std::string& defaultName, const fs::path& root)
{
  std::string chosen;
  if (!RunFileDialog(platform::kFileDialogPatch, /*save=*/true, PathText(root), defaultName, chosen)) {
    ReplyToPage(MakeOperationResult("savePatch", "cancelled"));
    return;
  }
  // Where ':' starts a stream name, the library cuts names there: such a patch could never be
  // listed, so it is not written.
  const fs::path chosenPath = chosen;
  const std::string fileName = PathText(chosenPath.filename());
  if (kNamesHaveStreams && fileName.find(':') != std::string::npos) {
    ReplyToPage(MakeOperationResult("savePatch", "error", "Invalid patch file name: " + fileName));
    return;
  }
  // The dialog asked about replacing the name the user typed; a file that only the added
  // extension makes the target was never asked about.
  const fs::path path = EnsurePatchExtension(chosenPath);
  struct stat st {};
  // lstat does not follow links, so even a dangling link at the extended name stops the save.
  // Example: the user types a name without the extension, and a file with that name plus the
  // extension already exists.
  if (path != chosenPath && ::lstat(path.c_str(), &st) == 0) {
    ReplyToPage(MakeOperationResult("savePatch", "error", "File already exists: " + PathText(path)));
    return;
  }
  // Only one waiting save can run. Its thread stays joinable until IdleAnswerWaitingSave joins it,
  // so a second save in that time fails as library busy.
  if (mWaitingSave.thread.joinable()) {
    ReplyToPage(
        MakeOperationResult("savePatch", "error", WriteErrorText(path, MakeWriteError(WriteError::kLibraryBusy))));
    return;
  }
  // While another writer holds the lock, the save waits on its own thread, and
  // IdleAnswerWaitingSave answers the page later.
  if (!WriteLockIsFree(path)) {
    // The sound as it is now is saved, whatever the page changes while the lock is waited for.
    mWaitingSave.path = path;
    mWaitingSave.root = root;
    mWaitingSave.document = MakePatchDocument();
    // Starting the thread orders this store before the thread's own work, so relaxed order is
    // enough here.
    mWaitingSave.done.store(false, std::memory_order_relaxed);
    try {
      // The thread writes only mWaitingSave's saved and error, then sets done. Nothing else in
      // this object may be read from there.
      mWaitingSave.thread = std::thread([&save = mWaitingSave] {
        // Nothing leaves the thread but its answer.
        try {
          save.saved = SavePatchDocument(save.path, save.document, save.error);
        } catch (const std::exception&) {
          save.saved = false;
          save.error = WriteErrorText(save.path, std::make_error_code(std::errc::not_enough_memory));
        }
        // Release pairs with the acquire load in IdleAnswerWaitingSave, so saved and error are
        // visible once done is seen true.
        save.done.store(true, std::memory_order_release);
      });
    } catch (const std::system_error&) {
      // No thread to spare: the save waits here, as every writer does.
      std::string error;
      const bool saved = SavePatchDocument(path, mWaitingSave.document, error);
      // The document copy is dropped at once, as IdleAnswerWaitingSave does after a threaded save.
      mWaitingSave.document = json();
      AnswerSavePatch(path, root, saved, error);
    }
    return;
  }
  std::string error;
  AnswerSavePatch(path, root, SavePatchDocument(path, MakePatchDocument(), error), error);
}

void Corvel9Core::AnswerSavePatch(const fs::path& path, const fs::path& root, bool saved, const std::string& error)
{
  if (!saved) {
    ReplyToPage(MakeOperationResult("savePatch", "error", error));
    return;
  }
  json reply = MakeOperationResult("savePatch", "ok");
  reply["fileRef"] = MakeSavedFileRef(path, root);
  // The current path is taken from the fileRef that MakeSavedFileRef built, not from the dialog's
  // text.
  mCurrentPatchPath = TextMember(reply["fileRef"], "path");
  ReplyToPage(reply);
  // The library is resent after the reply, so the new file appears in the list.
  SendPresetLibrary();
}

void Corvel9Core::IdleAnswerWaitingSave()
{
  // Polled from idle, this returns until the thread has set done; the join below then only waits
  // for the thread to exit.
  if (!mWaitingSave.thread.joinable() || !mWaitingSave.done.load(std::memory_order_acquire))
    return;
  JoinWaitingSave();
  // The save's fields are read only after the join.
  AnswerSavePatch(mWaitingSave.path, mWaitingSave.root, mWaitingSave.saved, mWaitingSave.error);
  mWaitingSave.document = json();
  mWaitingSave.error.clear();
}

void Corvel9Core::JoinWaitingSave()
{
  // Blocks until a pending save finishes; without a running thread it does nothing.
  if (mWaitingSave.thread.joinable())
    mWaitingSave.thread.join();
}

void Corvel9Core::PresetLoadPatch(const json& request, const fs::path& root)
{
  const std::string path = TextMember(request, "path");
  fs::path file;
  // For the Init path, resolved stays false and no library file is looked up.
  const bool resolved = path != kInitPatchPath && ResolvePresetPath(path, root, file);
  LoadedPatch loaded;
  std::string error;
  if (!ReadLoadDocument(path, file, resolved, loaded, error))
    return ReplyToPage(MakeOperationResult("loadPatch", "error", error));
  if (!IsLoadablePatch(loaded.document)) {
    // The error text tells the embedded Init document apart from a file on disk.
    const char* message =
        path == kInitPatchPath ? "Embedded Init.cvp is not a Corvel-9 patch document" : "Not a Corvel-9 patch file";
    return ReplyToPage(MakeOperationResult("loadPatch", "error", message));
  }
  json changes = json::object();
  // ApplyPatchObject ducks the output and stops both engines' notes before setting any value.
  ApplyPatchObject(ObjectMember(loaded.document, "patch"), changes);
  SendCurrentSoundToMks();

  json reply = MakeOperationResult("loadPatch", "ok");
  reply["fileRef"] = loaded.ref;
  reply["upperTone"] = MakeEmbeddedToneRef(loaded.name, loaded.ref, "upper");
  reply["lowerTone"] = MakeEmbeddedToneRef(loaded.name, loaded.ref, "lower");
  reply["values"] = std::move(changes);
  // Unlike after a save, the current path is the request's text as given.
  mCurrentPatchPath = path;
  // The bank state refs change only when a stored bank state exists and parses as an object.
  UpdateBankStateRefs(reply["fileRef"], reply["upperTone"], reply["lowerTone"]);
  ReplyToPage(reply);
}

void Corvel9Core::PresetReadPatchDocuments(const json& request, const fs::path& root)
{
  json documents = json::array();
  const auto paths = request.find("paths");
  if (paths != request.end() && paths->is_array()) {
    // Non-string elements are skipped. Each string gets an entry whose document stays null when
    // the file cannot be resolved or read, and the reply is "ok" regardless.
    for (const json& element : *paths) {
      if (!element.is_string())
        continue;
      const std::string& path = element.get_ref<const std::string&>();
      json entry = {{"path", path}, {"document", nullptr}};
      fs::path file;
      json document;
      std::string error;
      if (path == kInitPatchPath)
        entry["document"] = InitDocument();
      else if (ResolvePresetPath(path, root, file) && ReadJsonFile(file, document, error, kPatchDocumentCap))
        entry["document"] = std::move(document);
      documents.push_back(std::move(entry));
    }
  }
  json reply = MakeOperationResult("readPatchDocuments", "ok");
  reply["documents"] = std::move(documents);
  ReplyToPage(reply);
}

void Corvel9Core::PresetLoadTone(const json& request, const fs::path& root)
{
  const std::string slot = TextMember(request, "slot", "upper");
  const std::string source = TextMember(request, "source", "upper");
  const std::string path = TextMember(request, "path");
  // Any slot other than "lower" loads into the upper tone, and any source other than "lower" reads
  // toneA. Example: slot "lower" with source "upper" writes toneA's values at kLowerToneKeyOffset.
  const bool toLower = slot == "lower";
  fs::path file;
  const bool resolved = path != kInitPatchPath && ResolvePresetPath(path, root, file);
  LoadedPatch loaded;
  std::string error;
  if (!ReadLoadDocument(path, file, resolved, loaded, error))
    return ReplyToPage(MakeOperationResult("loadTone", "error", error));
  if (!IsLoadablePatch(loaded.document))
    return ReplyToPage(MakeOperationResult("loadTone", "error", "Not a Corvel-9 patch file"));

  requestOutputDuck(kToneDuckSeconds);
  (toLower ? mLowerEngine : mUpperEngine).allNotesOff();
  const json& tone = ObjectMember(ObjectMember(loaded.document, "patch"), source == "lower" ? "toneB" : "toneA");
  json changes = json::object();
  ApplyToneObject(ObjectMember(tone, "params"), toLower ? kLowerToneKeyOffset : 0, changes);
  // The whole sound is sent, not just the replaced tone.
  SendCurrentSoundToMks();

  json reply = MakeOperationResult("loadTone", "ok");
  reply["slot"] = slot;
  // The fileRef names the source tone. The current patch path and the bank state refs stay as they
  // were.
  reply["fileRef"] = MakeEmbeddedToneRef(loaded.name, loaded.ref, source);
  reply["values"] = std::move(changes);
  ReplyToPage(reply);
}

} // namespace cv9
