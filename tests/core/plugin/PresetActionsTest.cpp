// The preset browser's operations on a headless instance: what each request answers and sends, in
// order (replies on 203, listings on 204), read from the page log; the save dialog through the
// scripted stand-in; and that a failed operation changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "io/WholeFile.h"
#include "platform/FileDialogType.h"
#include "platform/fake/FakeEditorPlatform.h"
#include "presets/FactoryTable.h"
#include "presets/PatchDocument.h"
#include "presets/PatchPaths.h"
#include "tests/core/plugin/PresetTestSupport.h"
#include "tests/platform/ChildProcess.h"

namespace cv9::test {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using Host = PresetHost<PresetCorvel9>;

// Builds the whole failure reply: operation, status "error" and message. Tests compare replies
// with it for full equality, so any extra field in a real reply fails the check.
json Error(const std::string& operation, const std::string& message)
{
  return {{"operation", operation}, {"status", "error"}, {"message", message}};
}

// A complete patch document whose parameters alternate by index: 0.75 for even, 0.25 for odd. The
// kind can be overridden, and patch.keyMode is set last so that a load is recognisable by that one
// value.
json PatchDocument(double keyMode, const char* kind = "patch")
{
  json document = BuildPatchDocument([](int i) { return i % 2 ? 0.25 : 0.75; }, "1.0.23");
  // A kind of "tone" is refused by both loadPatch and loadTone with "Not a Corvel-9 patch file".
  document["kind"] = kind;
  // Set after the build so it overrides the alternating pattern. A load of a document made with
  // 0.4 shows values["3"] == 0.4.
  document["patch"]["params"]["patch.keyMode"] = keyMode;
  return document;
}

// Unparseable text, JSON that is not an object, and a 100-deep array all answer "Failed to parse"
// under operation "unknown". An object without a string "operation" is "unknown" and unsupported.
// A string operation is echoed as sent, and matching is case-sensitive.
TEST(PresetActions, RequestsThatAreNoOperationAreAnsweredAsSuch)
{
  Host host;
  const std::vector<std::pair<std::string, json>> cases = {
      {"[1]", Error("unknown", "Failed to parse preset action JSON")},
      {"5", Error("unknown", "Failed to parse preset action JSON")},
      {"not json", Error("unknown", "Failed to parse preset action JSON")},
      {std::string(100, '[') + std::string(100, ']'), Error("unknown", "Failed to parse preset action JSON")},
      {"{}", Error("unknown", "Unsupported preset action: unknown")},
      {R"({"operation": 5})", Error("unknown", "Unsupported preset action: unknown")},
      {R"({"operation": "loadpatch"})", Error("loadpatch", "Unsupported preset action: loadpatch")},
  };
  // Each case must bring exactly one message: the result reply, with no listing.
  for (const auto& [payload, reply] : cases)
    EXPECT_EQ(host.RequestText(payload), (std::vector<PageMessage>{{kMsgTagPresetActionResult, reply}})) << payload;

  // Operations later in the order than the library root find it created.
  fs::remove_all(host.Library());
  // "LoadPatch" differs from a real operation only in case. It is still rejected and logged, but
  // the library folder is recreated before that rejection.
  host.RequestText(R"({"operation": "LoadPatch"})");
  EXPECT_TRUE(fs::is_directory(host.Library()));
  const auto log = host.LogMessages();
  EXPECT_NE(std::find(log.begin(), log.end(), "HandlePresetAction: unsupported operation 'LoadPatch'"), log.end());

  // The check does not create it (and finds the factory set's files missing).
  fs::remove_all(host.Library());
  // With no library folder the check still answers "ok" and reports the factory files as missing.
  EXPECT_EQ(host.Reply({{"operation", "checkFactoryPresets"}}),
            (json{{"operation", "checkFactoryPresets"}, {"status", "ok"}, {"factoryPresetsMissing", true}}));
  EXPECT_FALSE(fs::exists(host.Library()));

  // The browser's state operations answer nothing; the refresh sends a listing only.
  for (const char* silent : {"setNavScope", "setBrowserState", "captureSnapshot", "discardSnapshot"})
    EXPECT_TRUE(host.Request(json{{"operation", silent}}).empty()) << silent;
  // The refresh sends exactly one message, a listing, and no result reply.
  const auto refresh = host.Request(json{{"operation", "refreshLibrary"}});
  ASSERT_EQ(refresh.size(), 1u);
  EXPECT_EQ(refresh[0].first, kMsgTagPresetLibrary);
  // Here the listing comes before the reply, the reverse of a save. The library was deleted, so
  // "copied" equals the whole factory table and "failed" is 0.
  const auto add = host.Request(json{{"operation", "addMissingFactoryPresets"}});
  ASSERT_EQ(add.size(), 2u);
  EXPECT_EQ(add[0].first, kMsgTagPresetLibrary) << "the listing first, then the reply";
  EXPECT_EQ(add[1].second, (json{{"operation", "addMissingFactoryPresets"},
                                 {"status", "ok"},
                                 {"copied", kFactoryPresets.size()},
                                 {"failed", 0}}))
      << "the refresh leaves a deleted factory file away; adding the missing ones brings the whole set back";
  // After the copy, the same check finds nothing missing.
  EXPECT_EQ(host.Reply({{"operation", "checkFactoryPresets"}})["factoryPresetsMissing"], false);
}

// The plug-in's MKS hook returns false by default (mksHandles). Each MKS operation is offered to
// it and then falls through to the ordinary unsupported reply.
TEST(PresetActions, TheMksOperationsGoToTheMksSideInTheirPlace)
{
  Host host;
  const char* operations[] = {"importMksDump",     "bulkImportComplete", "exportCurrentAsMid",
                              "dumpCurrentToMidi", "requestMksBulkDump", "loadMksMidForDump",
                              "dumpMidFileStart",  "dumpMidFileCancel",  "mksBulkDumpFormatChoice"};
  for (const char* operation : operations)
    EXPECT_EQ(host.Reply({{"operation", operation}}),
              Error(operation, std::string("Unsupported preset action: ") + operation));
  // Nine names in the loop, each recorded once by the hook, so each was offered before the reply
  // was sent.
  EXPECT_EQ(host.P().mksOperations.size(), 9u);
  host.P().mksHandles = true;
  // A hook returning true counts as handled, and this side sends nothing at all.
  EXPECT_TRUE(host.Request(json{{"operation", "importMksDump"}}).empty()) << "answered by the MKS-80 side";
}

TEST(PresetActions, LoadingPatchesAndTones)
{
  Host host;
  host.WritePatch("Pad/Glass.cvp", PatchDocument(0.4));
  host.WritePatch("tone.cvp", PatchDocument(0.0, "tone"));
  // Raw text, not JSON, so reading succeeds and parsing fails.
  host.WriteLibraryFile("broken.cvp", "{ not json");
  // A valid document padded beyond the cap (sparse: it costs no disk).
  host.WritePatch("huge.cvp", PatchDocument(0.9));
  // Extends the file with zero bytes to one byte past kPatchDocumentCap. The size check rejects it
  // ("File too large") even though its leading text would parse.
  std::filesystem::resize_file(host.Library() / "huge.cvp", kPatchDocumentCap + 1);
  // A known bank state, so the check after the failures can see that it stayed "{}".
  host.P().SetBankStateJson("{}");
  const std::vector<double> start = host.Values();

  // Failures change nothing: no parameter, not the current patch, not the bank state.
  const std::string root = host.Library().string();
  // Paths must be relative and stay inside the library. Parent escapes, absolute paths (even ones
  // inside the library) and the empty string are all "Invalid patch path". Read failures quote
  // root + "/" + the relative path.
  const std::vector<std::pair<std::string, std::string>> failures = {
      {"tone.cvp", "Not a Corvel-9 patch file"},
      {"missing.cvp", "Failed to open file: " + root + "/missing.cvp"},
      {"broken.cvp", "Failed to parse JSON: " + root + "/broken.cvp"},
      {"huge.cvp", "File too large: " + root + "/huge.cvp"},
      {"../outside.cvp", "Invalid patch path"},
      {root + "/Pad/Glass.cvp", "Invalid patch path"},
      {"", "Invalid patch path"},
  };
  // loadPatch and loadTone share the same checks and messages for each path.
  for (const auto& [path, message] : failures) {
    EXPECT_EQ(host.Reply({{"operation", "loadPatch"}, {"path", path}}), Error("loadPatch", message)) << path;
    EXPECT_EQ(host.Reply({{"operation", "loadTone"}, {"path", path}}), Error("loadTone", message)) << path;
  }
  // Fourteen failed requests: no parameter moved, no current patch, bank state untouched, and no
  // sound sent.
  EXPECT_EQ(host.Values(), start);
  EXPECT_EQ(host.P().CurrentPatchPath(), "");
  EXPECT_EQ(host.P().BankStateJson(), "{}");
  EXPECT_EQ(host.P().soundsSent, 0);

  // fileRef's name is the stem without folder or extension. Each tone is reported as an embedded
  // ref "embedded:<path>#upper" or "#lower". "values" holds all 180 parameters keyed by index
  // string.
  const json loaded = host.Reply({{"operation", "loadPatch"}, {"path", "Pad/Glass.cvp"}});
  EXPECT_EQ(loaded["status"], "ok");
  EXPECT_EQ(loaded["fileRef"], (json{{"name", "Glass"}, {"path", "Pad/Glass.cvp"}}));
  EXPECT_EQ(loaded["upperTone"],
            (json{{"isEmbedded", true}, {"name", "Glass"}, {"path", "embedded:Pad/Glass.cvp#upper"}}));
  EXPECT_EQ(loaded["lowerTone"]["path"], "embedded:Pad/Glass.cvp#lower");
  EXPECT_EQ(loaded["values"].size(), 180u);
  EXPECT_EQ(loaded["values"]["3"], 0.4);
  EXPECT_EQ(host.P().CurrentPatchPath(), "Pad/Glass.cvp");
  // The bank state records the same fileRef as its "patch".
  EXPECT_EQ(json::parse(host.P().BankStateJson())["patch"], loaded["fileRef"]);
  // Each successful load sends the sound once through SendCurrentSoundToMks.
  EXPECT_EQ(host.P().soundsSent, 1);

  // The built-in patch's fileRef carries isBuiltin and the name "Init". Its tones are embedded
  // refs of the built-in path in the same form.
  const json init = host.Reply({{"operation", "loadPatch"}, {"path", "builtin:init"}});
  EXPECT_EQ(init["fileRef"], (json{{"isBuiltin", true}, {"name", "Init"}, {"path", "builtin:init"}}));
  EXPECT_EQ(init["upperTone"]["path"], "embedded:builtin:init#upper");
  EXPECT_EQ(host.P().CurrentPatchPath(), "builtin:init");

  // The upper tone of the file into the lower slot: 66-114, 183 and 184 only.
  const std::vector<double> before = host.Values();
  // "slot" is the destination and "source" the tone within the file. The reply's fileRef names the
  // source tone's embedded ref, not the file.
  const json tone =
      host.Reply({{"operation", "loadTone"}, {"slot", "lower"}, {"source", "upper"}, {"path", "Pad/Glass.cvp"}});
  EXPECT_EQ(tone["slot"], "lower");
  EXPECT_EQ(tone["fileRef"], (json{{"isEmbedded", true}, {"name", "Glass"}, {"path", "embedded:Pad/Glass.cvp#upper"}}));
  std::set<int> changed;
  const std::vector<double> after = host.Values();
  // Every changed parameter must lie in the lower tone: 66 to 114 is 49 indices, plus 183 and 184,
  // giving the 51 values the reply reports.
  for (int i = 0; i < kNumParams; ++i)
    if (after[i] != before[i])
      changed.insert(i);
  for (int i : changed)
    EXPECT_TRUE((i >= 66 && i <= 114) || i == 183 || i == 184) << i;
  EXPECT_EQ(tone["values"].size(), 51u);
  EXPECT_EQ(host.P().GetParam(kLowerToneBase + kToneVcfCutoff)->GetNormalized(), 0.25)
      << "the file's upper tone (its lower tone holds 0.75)";
  EXPECT_EQ(host.P().CurrentPatchPath(), "builtin:init") << "a tone load is no patch load";
  // Three sounds sent: Glass, init and this tone load, one each.
  EXPECT_EQ(host.P().soundsSent, 3);
}

// Non-string entries such as 5 are skipped, and a missing file gives document null rather than an
// error. Any JSON is returned as-is, and a "paths" that is not an array gives an empty list.
TEST(PresetActions, ReadingDocumentsNeverFails)
{
  Host host;
  host.WriteLibraryFile("other.cvp", R"({"any": "json"})");
  const json reply = host.Reply(
      json::parse(R"({"operation": "readPatchDocuments", "paths": ["builtin:init", 5, "missing.cvp", "other.cvp"]})"));
  // Four entries less the skipped 5 gives 3.
  ASSERT_EQ(reply["documents"].size(), 3u);
  EXPECT_EQ(reply["documents"][0], (json{{"path", "builtin:init"}, {"document", InitDocument()}}));
  EXPECT_EQ(reply["documents"][1], (json{{"path", "missing.cvp"}, {"document", nullptr}}));
  EXPECT_EQ(reply["documents"][2]["document"], (json{{"any", "json"}})) << "sent unchanged";
  EXPECT_EQ(host.Reply({{"operation", "readPatchDocuments"}, {"paths", "x"}})["documents"], json::array());
}

// setTags keeps only string tags and writes them to the file's meta.tags. "Old.CV9P" shows the
// extension match ignores case. A request without "tags" removes them and answers tags null.
TEST(PresetActions, TagsAreSetOnlyOnPatchFilesOfTheLibrary)
{
  Host host;
  host.WritePatch("Lead.cvp", PatchDocument(0.0));
  host.WritePatch("Old.CV9P", PatchDocument(0.0));
  host.WriteLibraryFile("notes.txt", "{}");
  const json tagged = host.Reply(json::parse(R"({"operation": "setTags", "path": "Lead.cvp", "tags": ["a", 3, "b"]})"));
  EXPECT_EQ(tagged, (json{{"operation", "setTags"}, {"status", "ok"}, {"path", "Lead.cvp"}, {"tags", {"a", "b"}}}));
  std::ifstream lead(host.Library() / "Lead.cvp");
  EXPECT_EQ(json::parse(lead)["meta"]["tags"], json::array({"a", "b"}));
  const json removed = host.Reply({{"operation", "setTags"}, {"path", "Old.CV9P"}});
  EXPECT_EQ(removed["tags"], nullptr);
  EXPECT_EQ(removed["status"], "ok");
  // The built-in patch, an empty path, a non-patch file and a path outside the library are refused
  // before any file is read. The refusal echoes the path.
  for (const char* refused : {"builtin:init", "", "notes.txt", "../Lead.cvp"})
    EXPECT_EQ(host.Reply({{"operation", "setTags"}, {"path", refused}, {"tags", {"x"}}}),
              (json{{"operation", "setTags"},
                    {"status", "error"},
                    {"message", "This patch cannot be tagged"},
                    {"path", refused}}))
        << refused;
  // A missing file inside the library passes the path check and fails only on the read.
  const json missing = host.Reply({{"operation", "setTags"}, {"path", "gone.cvp"}, {"tags", {"x"}}});
  EXPECT_EQ(missing["message"], "Failed to read file: " + (host.Library() / "gone.cvp").string());
}

// mDialogs is declared before mHost, so it is built first and destroyed last. This matters because
// the constructor hands mHost's plug-in a pointer to it.
class SavePatchTest : public ::testing::Test {
protected:
  SavePatchTest() { mHost.P().SetEditorPlatform({.dialogs = &mDialogs}); }

  // Queues the dialog's answer before sending savePatch; std::nullopt stands for a cancelled
  // dialog.
  std::vector<PageMessage> Save(std::optional<std::string> chosen, const char* defaultName = nullptr)
  {
    mDialogs.QueueAnswer(std::move(chosen));
    json request = {{"operation", "savePatch"}};
    if (defaultName)
      request["defaultName"] = defaultName;
    return mHost.Request(request);
  }
  std::string Lib(const std::string& rel) const { return (mHost.Library() / rel).string(); }

  platform::fake::ScriptedFileDialogs mDialogs;
  Host mHost;
};

TEST_F(SavePatchTest, TheDialogsChoiceIsSavedAsAPatchFile)
{
  // A cancel sends only a "cancelled" reply, with no listing and no file.
  EXPECT_EQ(
      Save(std::nullopt, "Glass"),
      (std::vector<PageMessage>{{kMsgTagPresetActionResult, {{"operation", "savePatch"}, {"status", "cancelled"}}}}));
  // The dialog was asked once: patch type, save mode, starting in the library, and suggesting
  // defaultName + ".cvp".
  ASSERT_EQ(mDialogs.Requests().size(), 1u);
  const auto& asked = mDialogs.Requests()[0];
  EXPECT_EQ(asked.type, platform::kFileDialogPatch);
  EXPECT_TRUE(asked.save);
  EXPECT_EQ(asked.initialFolder, mHost.Library().string());
  EXPECT_EQ(asked.name, "Glass.cvp");
  // Without defaultName, this fresh instance suggests "Init.cvp".
  Save(std::nullopt);
  EXPECT_EQ(mDialogs.Requests()[1].name, "Init.cvp");

  // A ".txt" choice has its extension replaced by ".cvp". The reply gives the library-relative
  // path, and it comes before the listing.
  const auto saved = Save(Lib("Pads/x.txt"));
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].second,
            (json{{"operation", "savePatch"}, {"status", "ok"}, {"fileRef", {{"name", "x"}, {"path", "Pads/x.cvp"}}}}));
  EXPECT_EQ(saved[1].first, kMsgTagPresetLibrary) << "the reply first, then the listing";
  EXPECT_EQ(mHost.P().CurrentPatchPath(), "Pads/x.cvp");
  std::ifstream in(Lib("Pads/x.cvp"));
  const json written = json::parse(in);
  // The file holds exactly the document the plug-in makes from its current state.
  EXPECT_EQ(written, mHost.P().MakePatchDocument());

  // An uppercase ".CVP" is kept as typed, not rewritten.
  EXPECT_EQ(Save(Lib("Y.CVP"))[0].second["fileRef"]["path"], "Y.CVP");
  // A path outside the library gives an external fileRef carrying the absolute path.
  const fs::path outside = mHost.Sandbox().Root() / "elsewhere/Out.cvp";
  EXPECT_EQ(Save(outside.string())[0].second["fileRef"],
            (json{{"isExternal", true}, {"name", "Out"}, {"path", outside.string()}}));

  // ':' is an ordinary character of a name here (a stream name only where the system has streams).
  const auto colon = Save(Lib("Pad: Warm"));
  // Where names have streams, the colon makes the name invalid and nothing is saved.
  if (kNamesHaveStreams) {
    EXPECT_EQ(colon[0].second, Error("savePatch", "Invalid patch file name: Pad: Warm"));
  } else {
    EXPECT_EQ(colon[0].second["fileRef"], (json{{"name", "Pad: Warm"}, {"path", "Pad: Warm.cvp"}}));
    EXPECT_EQ(mHost.P().CurrentPatchPath(), "Pad: Warm.cvp");
    ASSERT_EQ(colon.size(), 2u);
    // The new path is looked for in the dumped listing text.
    EXPECT_NE(colon[1].second.dump().find("\"path\":\"Pad: Warm.cvp\""), std::string::npos) << "listed";
  }
}

TEST_F(SavePatchTest, ANameTheDialogNeverAskedAboutIsNotReplaced)
{
  // "Pad v1.2" loses ".2" as its extension and becomes "Pad v1.cvp". The dialog never showed that
  // name, so an existing file of that name is refused, not overwritten.
  mHost.WriteLibraryFile("Pad v1.cvp", "the user's patch");
  EXPECT_EQ(Save(Lib("Pad v1.2")),
            (std::vector<PageMessage>{
                {kMsgTagPresetActionResult, Error("savePatch", "File already exists: " + Lib("Pad v1.cvp"))}}));
  std::ifstream in(Lib("Pad v1.cvp"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's patch");
  // The refused save leaves no current patch.
  EXPECT_EQ(mHost.P().CurrentPatchPath(), "");

  // The name the user typed, already a patch name: the dialog asked, so it is replaced.
  const auto replaced = Save(Lib("Pad v1.cvp"));
  // Choosing "Pad v1.cvp" itself means the dialog asked about that exact name, so the file is
  // replaced.
  EXPECT_EQ(replaced[0].second["status"], "ok");
}

TEST_F(SavePatchTest, ASaveThatFailsPartWayKeepsTheOldPatch)
{
  // Tags on the existing file, so the later successful save can show they are carried over.
  json tagged = PatchDocument(0.0);
  tagged["meta"] = {{"tags", {"Mine"}}};
  mHost.WritePatch("Keep.cvp", tagged);
  const std::string old = DumpJsonPretty(tagged);
  // The child's files may not grow beyond 1 KB: the new patch is about 8 KB.
  cv9::testing::ChildProcess child(
      [&] {
        // Runs in the child under a 1024-byte file-size limit. It returns the first message's
        // JSON, or "nothing" if none was sent.
        const auto sent = Save(Lib("Keep.cvp"));
        return sent.empty() ? std::string("nothing") : sent[0].second.dump();
      },
      1024);
  // The write failure is reported with its cause, and the child's answer arrives as text.
  EXPECT_EQ(json::parse(child.Wait()),
            Error("savePatch", "Failed to write file: " + Lib("Keep.cvp") + " (File too large)"));
  std::ifstream in(Lib("Keep.cvp"));
  // The old file is byte-identical after the failed save.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
  // No leftover ".cv9-install-" file remains in the library after the failure.
  for (const auto& entry : fs::directory_iterator(mHost.Library()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".cv9-install-"));

  // Without the limit the new sound replaces it and keeps its tags.
  EXPECT_EQ(Save(Lib("Keep.cvp"))[0].second["status"], "ok");
  // Saved without the limit, the new document keeps the replaced file's meta tags.
  std::ifstream again(Lib("Keep.cvp"));
  EXPECT_EQ(json::parse(again)["meta"]["tags"], json::array({"Mine"}));
}

} // namespace
} // namespace cv9::test
