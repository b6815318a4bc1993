// The page's MKS-80 file operations with scripted dialogs: the format choice for a received dump,
// dump files imported and loaded for sending, the current sound saved as a MIDI file, and what the
// send accepts as a dump file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "io/WholeFile.h"
#include "midi/mks/BulkDumpSmf.h"
#include "platform/Folders.h"
#include "presets/PatchDocument.h"
#include "tests/core/plugin/MksExchangeTestSupport.h"
#include "tests/platform/ChildProcess.h"

namespace cv9::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Reads the whole file in binary mode. A path that cannot be opened gives an empty vector, so a
// comparison with expected content fails instead of throwing.
Bytes ReadBytes(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parent folders are created first because the tests write into sandbox subfolders that do not
// exist yet.
void WriteBytes(const fs::path& path, const Bytes& bytes)
{
  fs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the next line reads it or resizes it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Uses the same encoding the plug-in uses for its data fields, so expected replies compare equal
// to the real ones.
std::string B64(const Bytes& b) { return iplug::Base64Encode(b.data(), b.size()); }

// Builds a reply as the page receives it. `update` merges the extra fields beside operation and
// status; a field with either of those names would replace it. For example, Reply("x", "ok",
// {{"datMessages", 3}}) gives {"operation":"x","status":"ok","datMessages":3}.
json Reply(const char* op, const char* status, json fields = json::object())
{
  json j = {{"operation", op}, {"status", status}};
  j.update(fields);
  return j;
}

// Adds a sandbox folder and a helper that leaves a received dump stored in the plug-in, waiting
// for a format choice.
struct FileRig : ExchangeRig {
  // The folder is only created when something writes into it. EveryChoiceConsumesTheDump relies on
  // it staying absent.
  fs::path Folder() { return host.Sandbox().Root() / "files"; }
  // A dump of `dats` DATs received from the unit (started on its panel).
  Bytes Receive(int dats)
  {
    // The unit opens the exchange (WSF), sends its DATs and ends with EOF, as a dump started on
    // its panel would.
    FromUnit(Wsf());
    const auto bank = MakeBank(dats);
    for (const Bytes& dat : bank)
      FromUnit(dat);
    FromUnit(kEof);
    // Twenty ms of manual time lets the idle tick take in the queued messages and store the dump.
    Run(20);
    // Drops what the receive posted to the page, so Json() later holds only the replies to the
    // test's own action.
    host.Page().Clear();
    // The joined DATs are the bytes the plug-in is expected to store and then write or hand on.
    return Join(bank);
  }
};

TEST(Corvel9MksFiles, TheMidChoiceSavesTheReceivedDumpAsAMidiFile)
{
  FileRig rig;
  auto& p = rig.host.P();
  // The extension rule, case by case: ".syx" is replaced with ".mid", ".MIDI" is kept in any case,
  // and a name with no extension gets ".mid".
  const struct {
    std::string chosen;
    std::string written;
  } cases[] = {{"bank.syx", "bank.mid"}, {"bank2.MIDI", "bank2.MIDI"}, {"bank3", "bank3.mid"}};
  for (const auto& c : cases) {
    // Each case needs a fresh dump, because the previous case's choice consumed the stored one.
    const Bytes dump = rig.Receive(3);
    // The scripted dialog answers from its queue, so the answer must be queued before the action
    // opens the dialog.
    rig.dialogs.QueueAnswer((rig.Folder() / c.chosen).string());
    p.Action("mksBulkDumpFormatChoice", {{"choice", "mid"}});
    const fs::path written = rig.Folder() / c.written;
    EXPECT_EQ(rig.Json(), std::vector<json>{Reply("mksBulkDumpFormatChoice", "ok",
                                                  {{"filePath", written.string()}, {"datMessages", 3}})});
    EXPECT_EQ(ReadBytes(written), mks::buildBulkDumpSmf(dump, 3));
    // The logged byte count is taken from the written file itself, so it must match the SMF
    // exactly.
    EXPECT_TRUE(rig.Logged("DispatchMks80DumpAsMidiFile: wrote " + std::to_string(fs::file_size(written)) +
                           " bytes to " + written.string()));
    // The choice consumed the dump.
    rig.host.Page().Clear();
    p.Action("mksBulkDumpFormatChoice", {{"choice", "mid"}});
    EXPECT_EQ(rig.Json(), std::vector<json>{Reply("mksBulkDumpFormatChoice", "cancelled")});
  }
  // Only the dialog of the first case is inspected. It must be a save dialog of the dump type,
  // starting in the library folder.
  const auto& request = rig.dialogs.Requests().front();
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.type, platform::kFileDialogMksDump);
  EXPECT_EQ(request.initialFolder, platform::LibraryFolder().string());
  EXPECT_TRUE(fs::is_directory(request.initialFolder)) << "the dialog starts in a folder that exists";
  // "MKS-80-Backup-YYYYmmdd-HHMMSS.mid"
  const std::string& name = request.name;
  // The length is checked before the range is scanned, so a short name fails without reading past
  // its end.
  const auto digits = [&](std::size_t from, std::size_t n) {
    return name.size() >= from + n && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(from),
                                                  name.begin() + static_cast<std::ptrdiff_t>(from + n),
                                                  [](char c) { return c >= '0' && c <= '9'; });
  };
  // The expected name is 33 characters: a 14-character prefix, 8 date digits at offset 14, a dash
  // at 22, 6 time digits at 23, and ".mid" from offset 29 (14+8+1+6+4 = 33).
  EXPECT_TRUE(name.size() == 33 && name.rfind("MKS-80-Backup-", 0) == 0 && digits(14, 8) && name[22] == '-' &&
              digits(23, 6) && name.substr(29) == ".mid")
      << name;
}

// Every outcome of the choice must empty the stored dump: no choice, cancel, an unknown format,
// and the mid and patchTone choices whose dialogs are cancelled because no answer is queued.
TEST(Corvel9MksFiles, EveryChoiceConsumesTheDump)
{
  FileRig rig;
  auto& p = rig.host.P();
  const struct {
    json request;
    json reply;
  } cases[] = {
      {json::object(), Reply("mksBulkDumpFormatChoice", "cancelled")},
      {{{"choice", "cancel"}}, Reply("mksBulkDumpFormatChoice", "cancelled")},
      {{{"choice", "wav"}}, Reply("mksBulkDumpFormatChoice", "error", {{"message", "Unknown format choice"}})},
      {{{"choice", "mid"}}, Reply("mksBulkDumpFormatChoice", "cancelled")}, // the save dialog cancelled
      {{{"choice", "patchTone"}}, Reply("importMksDump", "cancelled")},     // the folder dialog cancelled
  };
  for (const auto& c : cases) {
    // A new dump each round, since the previous case must have emptied the store.
    rig.Receive(2);
    p.Action("mksBulkDumpFormatChoice", c.request);
    EXPECT_EQ(rig.Json(), std::vector<json>{c.reply}) << c.request.dump();
    EXPECT_TRUE(p.StoredMksDump().empty());
  }
  // No case wrote anything, so the sandbox folder was never created.
  EXPECT_FALSE(fs::exists(rig.Folder()));
}

// With patchTone the plug-in writes no files itself. It sends the dump to the page,
// base64-encoded, together with the folder chosen in the dialog.
TEST(Corvel9MksFiles, ThePatchToneChoiceHandsTheDumpToThePage)
{
  FileRig rig;
  const Bytes dump = rig.Receive(2);
  const fs::path folder = rig.Folder() / "patches";
  rig.dialogs.QueueAnswer(folder.string());
  rig.host.P().Action("mksBulkDumpFormatChoice", {{"choice", "patchTone"}});
  EXPECT_EQ(rig.Json(), std::vector<json>{Reply("importMksDump", "ok",
                                                {{"data", B64(dump)},
                                                 {"patchFolderPath", folder.string()},
                                                 {"sourceName", "MKS-80 MIDI dump"},
                                                 {"datMessages", 2}})});
  const auto& request = rig.dialogs.Requests().front();
  // The destination is asked for with a folder dialog, which starts in the library folder.
  EXPECT_TRUE(request.folder);
  EXPECT_EQ(request.name, "Choose destination folder for received MKS-80 Patches (.cvp)");
  EXPECT_EQ(request.initialFolder, platform::LibraryFolder().string());
}

TEST(Corvel9MksFiles, ImportingAndLoadingDumpFiles)
{
  FileRig rig;
  auto& p = rig.host.P();
  const Bytes file = Join(MakeBank(2));
  const fs::path path = rig.Folder() / "My Bank.syx";
  WriteBytes(path, file);
  const fs::path folder = rig.Folder() / "out";

  // importMksDump opens two dialogs in turn, file first and then destination folder, so the
  // answers are queued in that order. loadMksMidForDump opens only the file dialog.
  rig.dialogs.QueueAnswer(path.string());
  rig.dialogs.QueueAnswer(folder.string());
  p.Action("importMksDump");
  rig.dialogs.QueueAnswer(path.string());
  p.Action("loadMksMidForDump");
  // The import's sourceName drops the extension ("My Bank"). The load keeps the file name whole
  // and also returns the path.
  EXPECT_EQ(
      rig.Json(),
      (std::vector<json>{Reply("importMksDump", "ok",
                               {{"data", B64(file)}, {"patchFolderPath", folder.string()}, {"sourceName", "My Bank"}}),
                         Reply("loadMksMidForDump", "ok",
                               {{"data", B64(file)}, {"sourceName", "My Bank.syx"}, {"filePath", path.string()}})}));
  // Index 1 is the import's folder dialog. Its title has no "received" wording, unlike the one
  // after a dump from the unit.
  EXPECT_EQ(rig.dialogs.Requests()[1].name, "Choose destination folder for Patches (.cvp)");

  // Cancelled at either dialog, or a file that cannot be read.
  rig.host.Page().Clear();
  // A nullopt answer cancels a dialog. The first import stops at its file dialog, the second at
  // its folder dialog, and the load at its file dialog.
  rig.dialogs.QueueAnswer(std::nullopt);
  p.Action("importMksDump");
  rig.dialogs.QueueAnswer(path.string());
  rig.dialogs.QueueAnswer(std::nullopt);
  p.Action("importMksDump");
  rig.dialogs.QueueAnswer(std::nullopt);
  p.Action("loadMksMidForDump");
  const auto replies = rig.Json();
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0], Reply("importMksDump", "cancelled"));
  EXPECT_EQ(replies[1], Reply("importMksDump", "cancelled"));
  EXPECT_EQ(replies[2], Reply("loadMksMidForDump", "cancelled"));

  rig.host.Page().Clear();
  // A file that cannot be read gives an error whose message names the path.
  for (const char* op : {"importMksDump", "loadMksMidForDump"}) {
    rig.dialogs.QueueAnswer((rig.Folder() / "missing.syx").string());
    p.Action(op);
  }
  for (const json& r : rig.Json()) {
    EXPECT_EQ(r["status"], "error");
    EXPECT_NE(r["message"].get<std::string>().find("missing.syx"), std::string::npos) << r.dump();
  }

  // A dump file above its cap is refused before it is read (sparse: it costs no disk).
  const fs::path huge = rig.Folder() / "huge.syx";
  WriteBytes(huge, file);
  // Resizing past the cap makes the file sparse. The refusal comes from its size, with a "File too
  // large" message naming the path.
  fs::resize_file(huge, kSysExFileCap + 1);
  for (const char* op : {"importMksDump", "loadMksMidForDump"}) {
    rig.host.Page().Clear();
    rig.dialogs.QueueAnswer(huge.string());
    p.Action(op);
    EXPECT_EQ(rig.Json(), std::vector<json>{Reply(op, "error", {{"message", "File too large: " + huge.string()}})});
  }
}

TEST(Corvel9MksFiles, TheCurrentSoundIsSavedAsThePageBuiltIt)
{
  FileRig rig;
  auto& p = rig.host.P();
  const Bytes smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0};
  // `chosen` is the save dialog's answer. `written` is the file expected on disk, or nullptr when
  // none should be written.
  const struct {
    json request;
    const char* chosen; // nullptr: cancelled
    json reply;
    const char* written;
  } cases[] = {
      {{{"data", ""}}, nullptr, Reply("exportCurrentAsMid", "error", {{"message", "data is empty"}}), nullptr},
      {json::object(), nullptr, Reply("exportCurrentAsMid", "error", {{"message", "data is empty"}}), nullptr},
      {{{"data", "TVRoZA==\n"}},
       nullptr,
       Reply("exportCurrentAsMid", "error", {{"message", "base64 decode failed"}}),
       nullptr},
      {{{"data", B64(smf)}}, nullptr, Reply("exportCurrentAsMid", "cancelled"), nullptr},
      {{{"data", B64(smf)}, {"defaultName", "Brass"}}, "sound.syx", Reply("exportCurrentAsMid", "ok"), "sound.syx"},
      {{{"data", B64(smf)}}, "sound.txt", Reply("exportCurrentAsMid", "ok"), "sound.mid"},
  };
  for (const auto& c : cases) {
    rig.host.Page().Clear();
    // Error cases return before any dialog opens. Queuing an answer for them would leave it to be
    // taken by the next case's dialog.
    if (c.reply["status"] != "error")
      rig.dialogs.QueueAnswer(c.chosen ? std::optional<std::string>((rig.Folder() / c.chosen).string()) : std::nullopt);
    p.Action("exportCurrentAsMid", c.request);
    json expected = c.reply;
    // Only replies for a written file carry filePath.
    if (c.written)
      expected["filePath"] = (rig.Folder() / c.written).string();
    EXPECT_EQ(rig.Json(), std::vector<json>{expected}) << c.request.dump();
    if (c.written) {
      EXPECT_EQ(ReadBytes(rig.Folder() / c.written), smf);
    }
  }
  // Three requests, matching the three non-error cases. Without defaultName the suggested name is
  // "Init.mid"; with "Brass" it is "Brass.mid".
  EXPECT_EQ(rig.dialogs.Requests().size(), 3u); // only valid data opens the dialog
  EXPECT_EQ(rig.dialogs.Requests()[0].name, "Init.mid");
  EXPECT_EQ(rig.dialogs.Requests()[1].name, "Brass.mid");
  // A ".txt" choice is written under the ".mid" name instead.
  EXPECT_FALSE(fs::exists(rig.Folder() / "sound.txt"));
}

// A dump file that the send takes: raw DAT messages. A Standard MIDI File holds its SysEx as events
// (F0, a length, the rest), so the page takes the messages out before it starts the send.
TEST(Corvel9MksFiles, TheSendTakesRawDatMessagesOnly)
{
  FileRig rig;
  auto& p = rig.host.P();
  const Bytes dump = Join(MakeBank(3));
  // The same three DATs wrapped as a Standard MIDI File must be refused, which shows the send does
  // not take the messages out of an SMF itself.
  const Bytes smf = mks::buildBulkDumpSmf(dump, 3);
  // A single non-DAT SysEx message, 23 bytes after padding to 22 and the closing F7. The expected
  // error shows that SysEx which is not a DAT is not enough.
  Bytes aprOnly = {0xF0, 0x41, 0x35, 0x00, 0x20, 0x30, 0x01};
  aprOnly.resize(22, 0x10);
  aprOnly.push_back(0xF7);
  const struct {
    json request;
    const char* message; // nullptr: armed
  } cases[] = {
      {{{"data", ""}}, "Empty payload"},
      {{{"data", "not base64!"}}, "base64 decode failed"},
      {{{"data", B64(aprOnly)}}, "No MKS-80 DAT frames found in payload"},
      {{{"data", B64(smf)}}, "No MKS-80 DAT frames found in payload"},
      {{{"data", B64(dump)}}, nullptr},
  };
  for (const auto& c : cases) {
    rig.host.Page().Clear();
    p.Action("dumpMidFileStart", c.request);
    // An armed send posts no reply yet. It waits for the unit's request, as the log line below
    // confirms.
    if (c.message)
      EXPECT_EQ(rig.Json(), std::vector<json>{Reply("dumpMidFileStart", "error", {{"message", c.message}})});
    else
      EXPECT_TRUE(rig.Json().empty());
  }
  // The log line reports three frames, the count in the dump passed in the last case.
  EXPECT_TRUE(rig.Logged("dumpMidFileStart: armed 3 DAT frames, awaiting RQF"));
}

// The error_code overload makes a missing folder yield an empty list instead of throwing. The
// names are sorted so comparisons do not depend on directory order.
std::vector<std::string> FilesIn(const fs::path& folder)
{
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

// By default the element carries InitDocument(), a valid patch document.
json Element(const std::string& name, const json& document = InitDocument())
{
  return {{"name", name}, {"document", document}};
}

// The folder must be the one the plug-in's dialog chose for this import, or lie inside the library;
// every element must carry a patch document. Anything else writes nothing.
TEST(Corvel9MksFiles, BulkImportWritesOnlyPatchDocumentsIntoTheChosenFolderOrTheLibrary)
{
  FileRig rig;
  auto& p = rig.host.P();
  const fs::path library = platform::LibraryFolder();
  const fs::path chosen = rig.Folder() / "chosen";
  const json patches = json::array({Element("Brass A"), Element("Strings/B")});
  // The page is cleared before each import so that at(0) is that import's reply. at throws if the
  // import posts nothing.
  const auto import = [&](const std::string& folder, const json& list) {
    rig.host.Page().Clear();
    p.Action("bulkImportComplete", {{"patchFolderPath", folder}, {"sourceName", "MKS80"}, {"patches", list}});
    return rig.Json().at(0);
  };
  // The refused cases: an empty path, relative paths, a sandbox folder no dialog has chosen yet, a
  // path leaving the library through "..", and a path with an embedded NUL (the two-character
  // string "\0x").
  const std::string outside = "Import folder is outside the library: ";
  const struct {
    std::string folder;
    std::string message;
  } refused[] = {
      {"", "patchFolderPath is empty"},
      {"../../outside-import", outside + "../../outside-import"},
      {"outside-import", outside + "outside-import"},
      {chosen.string(), outside + chosen.string()}, // no dialog chose it
      {(library / ".." / "outside-import").string(), outside + (library / ".." / "outside-import").string()},
      {(library / "MKS").string() + std::string("\0x", 2), "Invalid import folder"},
  };
  // Relative folders would be taken from the working folder: one inside the sandbox.
  const fs::path work = rig.Folder() / "a/b/work";
  // The working folder moves into the sandbox, so any relative path that did get used would land
  // there. From a/b/work, "outside-import" is a/b/work/outside-import and "../../outside-import"
  // is a/outside-import, which the checks below look for.
  fs::create_directories(work);
  const fs::path previous = fs::current_path();
  fs::current_path(work);
  for (const auto& c : refused)
    EXPECT_EQ(import(c.folder, patches), Reply("bulkImportComplete", "error", {{"message", c.message}})) << c.folder;
  // The working folder is restored so that later tests resolve paths as before.
  fs::current_path(previous);
  EXPECT_FALSE(fs::exists(work / "outside-import"));
  EXPECT_FALSE(fs::exists(rig.Folder() / "a/outside-import"));
  EXPECT_FALSE(fs::exists(library.parent_path() / "outside-import"));
  EXPECT_FALSE(fs::exists(chosen));
  EXPECT_FALSE(fs::exists(library / "MKS"));

  // Each list has a valid first element and a bad second one: not an object, a document that is
  // not an object, no document, another format, and the right format with another kind. The reply
  // names the bad one by its 1-based position.
  const json badElements[] = {
      json::array({Element("A"), 3}),
      json::array({Element("A"), {{"name", "B"}, {"document", 5}}}),
      json::array({Element("A"), {{"name", "B"}}}),
      json::array({Element("A"), Element("B", {{"format", "test"}, {"value", 1}})}),
      json::array({Element("A"), Element("B", {{"format", "com.corvel9.patch"}, {"kind", "tone"}})}),
  };
  for (const json& list : badElements)
    EXPECT_EQ(import((library / "MKS").string(), list),
              Reply("bulkImportComplete", "error", {{"message", "Patch 2 is not a patch document"}}))
        << list.dump();
  // The valid first element is not written either, so every element is checked before anything is
  // written.
  EXPECT_FALSE(fs::exists(library / "MKS"));

  // The folder the import's dialog returned, once; folders inside the library, the root too.
  rig.Receive(2);
  rig.dialogs.QueueAnswer(chosen.string());
  p.Action("mksBulkDumpFormatChoice", {{"choice", "patchTone"}});
  const json written = {{"patchesWritten", 2}, {"patchesFailed", 0}, {"firstError", ""}};
  for (const fs::path& folder : {chosen, library / "MKS", library}) {
    json reply = Reply("bulkImportComplete", "ok", written);
    reply["patchDir"] = folder.string();
    EXPECT_EQ(import(folder.string(), patches), reply);
    // (The library root also gets the factory set with the listing sent after the import.)
    EXPECT_TRUE(fs::exists(folder / "StringsB.cvp")) << folder;
    EXPECT_EQ(json::parse(ReadBytes(folder / "Brass A.cvp")), InitDocument());
  }
  // A second import into the chosen folder is refused again, so the dialog's folder is honoured
  // only once.
  EXPECT_EQ(import(chosen.string(), patches),
            Reply("bulkImportComplete", "error", {{"message", outside + chosen.string()}}));
}

// Some patches written: "ok" with the count, how many failed and the first reason; none written:
// "error" with the first reason. Each failure is logged once.
TEST(Corvel9MksFiles, BulkImportSaysWhatItCouldNotWrite)
{
  FileRig rig;
  auto& p = rig.host.P();
  const fs::path folder = platform::LibraryFolder() / "MKS";
  // The three elements fail in different ways: a 300-character name fails when its file is
  // written, "Brass A" is written, and "?" is refused as an invalid name.
  const std::string tooLong(300, 'x');
  const json request = {{"patchFolderPath", folder.string()},
                        {"patches", json::array({Element(tooLong), Element("Brass A"), Element("?")})}};
  p.Action("bulkImportComplete", request);
  json reply = rig.Json().at(0);
  const std::string firstError = reply.value("firstError", "");
  // Only the start of firstError is fixed. The error for the first element in list order is
  // reported, and the rest of the text is taken as it comes.
  EXPECT_EQ(firstError.rfind("Failed to write file: " + (folder / (tooLong + ".cvp")).string(), 0), 0u) << firstError;
  EXPECT_EQ(
      reply,
      Reply("bulkImportComplete", "ok",
            {{"patchesWritten", 1}, {"patchesFailed", 2}, {"firstError", firstError}, {"patchDir", folder.string()}}));
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"Brass A.cvp"});
  const auto log = rig.host.LogMessages();
  // Each of the two failures must appear in the log exactly once.
  for (const std::string& line :
       {"bulkImportComplete: " + firstError, std::string("bulkImportComplete: Invalid patch name: ?")})
    EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << line;

  // A full disk: not one patch fits, and nothing is left behind.
  fs::remove_all(folder);
  // The import runs in the child process, which returns its last reply as JSON text for the checks
  // here.
  testing::ChildProcess child(
      [&] {
        p.Action("bulkImportComplete",
                 {{"patchFolderPath", folder.string()}, {"patches", json::array({Element("A"), Element("B")})}});
        return rig.Json().back().dump();
      },
      64);
  reply = json::parse(child.Wait());
  const std::string message = reply.value("message", "");
  // With no patch written the status is "error", the message is the first failure (A.cvp), and
  // both patches count as failed.
  EXPECT_EQ(message.rfind("Failed to write file: " + (folder / "A.cvp").string(), 0), 0u) << reply.dump();
  EXPECT_EQ(reply,
            Reply("bulkImportComplete", "error",
                  {{"message", message}, {"patchesWritten", 0}, {"patchesFailed", 2}, {"patchDir", folder.string()}}));
  // FilesIn gives an empty list whether the folder is empty or absent, so this check covers both.
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{});
}

// The import's folder exchanged over and over with a link to a folder outside the library while
// imports name it: every patch lands inside the library, and no temporary folder outside.
TEST(Corvel9MksFiles, BulkImportWritesNothingOutsideTheLibraryWhileItsFolderIsSwapped)
{
  // Three hundred imports give the swapper many chances to exchange the folder in the middle of an
  // import.
  constexpr int kImports = 300;
  FileRig rig;
  auto& p = rig.host.P();
  const fs::path library = platform::LibraryFolder();
  const fs::path swap = library / "Swap";
  const fs::path swapLink = library / "SwapLink";
  const fs::path outside = rig.Folder() / "outside";
  fs::create_directories(swap);
  fs::create_directories(outside);
  // SwapLink is a link to a folder outside the library.
  fs::create_directory_symlink(outside, swapLink);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop.load())
      ::renameat2(AT_FDCWD, swap.c_str(), AT_FDCWD, swapLink.c_str(), RENAME_EXCHANGE);
  });
  const json request = {{"patchFolderPath", swap.string()}, {"patches", json::array({Element("Brass A")})}};
  int written = 0;
  for (int i = 0; i < kImports; ++i) {
    rig.host.Page().Clear();
    p.Action("bulkImportComplete", request);
    // Imports that see the link are expected to be refused, so only "ok" replies are counted.
    written += rig.Json().at(0).value("status", "") == "ok";
  }
  // The swapper is stopped and joined before the checks, so no exchange runs while the folders are
  // inspected.
  stop.store(true);
  swapper.join();
  // Nothing may appear outside the library: no patch and no temporary file.
  EXPECT_EQ(FilesIn(outside), std::vector<std::string>{});
  std::printf("%d of %d imports written, the others refused\n", written, kImports);
  // At least one import must still succeed, or refusing everything would pass the check above.
  EXPECT_GT(written, 0);
}

// A disk that fills up while the file is written: the earlier file stays byte for byte.
TEST(Corvel9MksFiles, AFailedSaveKeepsTheEarlierFile)
{
  FileRig rig;
  const fs::path path = rig.Folder() / "keep.mid";
  // Forty bytes of known content, which the failed save must leave unchanged.
  const Bytes old(40, 0x55);
  WriteBytes(path, old);
  // The 3-DAT dump is stored and the save answer is queued before the child runs the mid choice.
  rig.Receive(3);
  rig.dialogs.QueueAnswer(path.string());
  testing::ChildProcess child(
      [&] {
        rig.host.P().Action("mksBulkDumpFormatChoice", {{"choice", "mid"}});
        return rig.Json().back().dump();
      },
      old.size() + 10);
  const json reply = json::parse(child.Wait());
  EXPECT_EQ(reply["status"], "error");
  // The error names the path that could not be written, and the checks below show that the file
  // there still holds the old bytes.
  EXPECT_EQ(reply["message"].get<std::string>().rfind("Failed to write file: " + path.string(), 0), 0u) << reply.dump();
  EXPECT_EQ(ReadBytes(path), old);
}

} // namespace
} // namespace cv9::test
