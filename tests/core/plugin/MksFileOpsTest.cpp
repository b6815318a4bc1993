// The page's MKS-80 file operations with scripted dialogs: the format choice for a received dump,
// dump files imported and loaded for sending, the current sound saved as a MIDI file, and what the
// send accepts as a dump file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "midi/mks/BulkDumpSmf.h"
#include "platform/Folders.h"
#include "tests/core/plugin/MksExchangeTestSupport.h"
#include "tests/platform/ChildProcess.h"

namespace cv9::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

Bytes ReadBytes(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes)
{
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string B64(const Bytes& b) { return iplug::Base64Encode(b.data(), b.size()); }

json Reply(const char* op, const char* status, json fields = json::object())
{
  json j = {{"operation", op}, {"status", status}};
  j.update(fields);
  return j;
}

struct FileRig : ExchangeRig {
  fs::path Folder() { return host.Sandbox().Root() / "files"; }
  // A dump of `dats` DATs received from the unit (started on its panel).
  Bytes Receive(int dats)
  {
    FromUnit(Wsf());
    const auto bank = MakeBank(dats);
    for (const Bytes& dat : bank)
      FromUnit(dat);
    FromUnit(kEof);
    Run(20);
    host.Page().Clear();
    return Join(bank);
  }
};

TEST(Corvel9MksFiles, TheMidChoiceSavesTheReceivedDumpAsAMidiFile)
{
  FileRig rig;
  auto& p = rig.host.P();
  const struct {
    std::string chosen;
    std::string written;
  } cases[] = {{"bank.syx", "bank.mid"}, {"bank2.MIDI", "bank2.MIDI"}, {"bank3", "bank3.mid"}};
  for (const auto& c : cases) {
    const Bytes dump = rig.Receive(3);
    rig.dialogs.QueueAnswer((rig.Folder() / c.chosen).string());
    p.Action("mksBulkDumpFormatChoice", {{"choice", "mid"}});
    const fs::path written = rig.Folder() / c.written;
    EXPECT_EQ(rig.Json(), std::vector<json>{Reply("mksBulkDumpFormatChoice", "ok",
                                                  {{"filePath", written.string()}, {"datMessages", 3}})});
    EXPECT_EQ(ReadBytes(written), mks::buildBulkDumpSmf(dump, 3));
    EXPECT_TRUE(rig.Logged("DispatchMks80DumpAsMidiFile: wrote " + std::to_string(fs::file_size(written)) +
                           " bytes to " + written.string()));
    // The choice consumed the dump.
    rig.host.Page().Clear();
    p.Action("mksBulkDumpFormatChoice", {{"choice", "mid"}});
    EXPECT_EQ(rig.Json(), std::vector<json>{Reply("mksBulkDumpFormatChoice", "cancelled")});
  }
  const auto& request = rig.dialogs.Requests().front();
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.type, platform::kFileDialogMksDump);
  EXPECT_EQ(request.initialFolder, platform::LibraryFolder().string());
  // "MKS-80-Backup-YYYYmmdd-HHMMSS.mid"
  const std::string& name = request.name;
  const auto digits = [&](std::size_t from, std::size_t n) {
    return name.size() >= from + n && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(from),
                                                  name.begin() + static_cast<std::ptrdiff_t>(from + n),
                                                  [](char c) { return c >= '0' && c <= '9'; });
  };
  EXPECT_TRUE(name.size() == 33 && name.rfind("MKS-80-Backup-", 0) == 0 && digits(14, 8) && name[22] == '-' &&
              digits(23, 6) && name.substr(29) == ".mid")
      << name;
}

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
    rig.Receive(2);
    p.Action("mksBulkDumpFormatChoice", c.request);
    EXPECT_EQ(rig.Json(), std::vector<json>{c.reply}) << c.request.dump();
    EXPECT_TRUE(p.StoredMksDump().empty());
  }
  EXPECT_FALSE(fs::exists(rig.Folder()));
}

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

  rig.dialogs.QueueAnswer(path.string());
  rig.dialogs.QueueAnswer(folder.string());
  p.Action("importMksDump");
  rig.dialogs.QueueAnswer(path.string());
  p.Action("loadMksMidForDump");
  EXPECT_EQ(
      rig.Json(),
      (std::vector<json>{Reply("importMksDump", "ok",
                               {{"data", B64(file)}, {"patchFolderPath", folder.string()}, {"sourceName", "My Bank"}}),
                         Reply("loadMksMidForDump", "ok",
                               {{"data", B64(file)}, {"sourceName", "My Bank.syx"}, {"filePath", path.string()}})}));
  EXPECT_EQ(rig.dialogs.Requests()[1].name, "Choose destination folder for Patches (.cvp)");

  // Cancelled at either dialog, or a file that cannot be read.
  rig.host.Page().Clear();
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
  for (const char* op : {"importMksDump", "loadMksMidForDump"}) {
    rig.dialogs.QueueAnswer((rig.Folder() / "missing.syx").string());
    p.Action(op);
  }
  for (const json& r : rig.Json()) {
    EXPECT_EQ(r["status"], "error");
    EXPECT_NE(r["message"].get<std::string>().find("missing.syx"), std::string::npos) << r.dump();
  }
}

TEST(Corvel9MksFiles, TheCurrentSoundIsSavedAsThePageBuiltIt)
{
  FileRig rig;
  auto& p = rig.host.P();
  const Bytes smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0};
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
    if (c.reply["status"] != "error")
      rig.dialogs.QueueAnswer(c.chosen ? std::optional<std::string>((rig.Folder() / c.chosen).string()) : std::nullopt);
    p.Action("exportCurrentAsMid", c.request);
    json expected = c.reply;
    if (c.written)
      expected["filePath"] = (rig.Folder() / c.written).string();
    EXPECT_EQ(rig.Json(), std::vector<json>{expected}) << c.request.dump();
    if (c.written) {
      EXPECT_EQ(ReadBytes(rig.Folder() / c.written), smf);
    }
  }
  EXPECT_EQ(rig.dialogs.Requests().size(), 3u); // only valid data opens the dialog
  EXPECT_EQ(rig.dialogs.Requests()[0].name, "Init.mid");
  EXPECT_EQ(rig.dialogs.Requests()[1].name, "Brass.mid");
  EXPECT_FALSE(fs::exists(rig.Folder() / "sound.txt"));
}

// A dump file that the send takes: raw DAT messages. A Standard MIDI File holds its SysEx as events
// (F0, a length, the rest), so the page takes the messages out before it starts the send.
TEST(Corvel9MksFiles, TheSendTakesRawDatMessagesOnly)
{
  FileRig rig;
  auto& p = rig.host.P();
  const Bytes dump = Join(MakeBank(3));
  const Bytes smf = mks::buildBulkDumpSmf(dump, 3);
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
    if (c.message)
      EXPECT_EQ(rig.Json(), std::vector<json>{Reply("dumpMidFileStart", "error", {{"message", c.message}})});
    else
      EXPECT_TRUE(rig.Json().empty());
  }
  EXPECT_TRUE(rig.Logged("dumpMidFileStart: armed 3 DAT frames, awaiting RQF"));
}

TEST(Corvel9MksFiles, BulkImportWritesEachPatchItCanAndNeedsAFolder)
{
  FileRig rig;
  auto& p = rig.host.P();
  p.Action("bulkImportComplete", {{"patches", json::array()}});
  EXPECT_EQ(rig.Json(),
            std::vector<json>{Reply("bulkImportComplete", "error", {{"message", "patchFolderPath is empty"}})});

  // Patches without a usable name, and elements that are not patches, are not written; a missing
  // or non-array list counts as empty.
  const fs::path folder = rig.Folder() / "MKS80 import";
  const json documentA = {{"format", "test"}, {"value", 1}};
  const json documentB = {{"format", "test"}, {"value", 2}};
  const struct {
    json patches;
    int written;
  } cases[] = {
      {json::array({{{"name", "Brass A"}, {"document", documentA}},
                    {{"name", ""}, {"document", documentB}},
                    {{"document", documentB}},
                    3,
                    {{"name", "Strings/B"}, {"document", documentB}}}),
       2},
      {json("not a list"), 0},
      {json(), 0},
  };
  for (const auto& c : cases) {
    rig.host.Page().Clear();
    json request = {{"patchFolderPath", folder.string()}, {"sourceName", "MKS80"}};
    if (!c.patches.is_null())
      request["patches"] = c.patches;
    p.Action("bulkImportComplete", request);
    EXPECT_EQ(rig.Json(), std::vector<json>{Reply("bulkImportComplete", "ok",
                                                  {{"patchesWritten", c.written}, {"patchDir", folder.string()}})});
  }
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], "Brass A.cvp");
  EXPECT_EQ(json::parse(ReadBytes(folder / files[0])), documentA);
  EXPECT_EQ(json::parse(ReadBytes(folder / files[1])), documentB);
}

// A disk that fills up while the file is written: the earlier file stays byte for byte.
TEST(Corvel9MksFiles, AFailedSaveKeepsTheEarlierFile)
{
  FileRig rig;
  const fs::path path = rig.Folder() / "keep.mid";
  const Bytes old(40, 0x55);
  WriteBytes(path, old);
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
  EXPECT_EQ(reply["message"].get<std::string>().rfind("Failed to write file: " + path.string(), 0), 0u) << reply.dump();
  EXPECT_EQ(ReadBytes(path), old);
}

} // namespace
} // namespace cv9::test
