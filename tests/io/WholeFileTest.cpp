// Whole-file reading and writing: round trips, the JSON file layout, created folders, every
// failure text (also for non-ASCII paths), outputs left alone on failure, and a bounded fuzz of
// the JSON reader.
#include "io/WholeFile.h"
#include "tests/platform/SandboxFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace cv9 {
namespace {
namespace fs = std::filesystem;
using cv9::testing::SandboxFolder;
using nlohmann::json;

// The path as the error texts show it.
std::string Utf8(const fs::path& path)
{
  // u8string yields UTF-8 bytes whatever the locale. They are copied into a std::string because
  // the error texts are compared as std::string.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class WholeFileTest : public ::testing::Test {
protected:
  SandboxFolder mSandbox;
};

TEST_F(WholeFileTest, BytesRoundTripAndReplaceALongerFile)
{
  // The NUL, CR LF, 0x1A and high bytes would be altered or cut by a text-mode or C-string path.
  const std::vector<std::uint8_t> bytes = {0x00, 0xFF, 0x0D, 0x0A, 0x1A, 0x80, 0x00};
  const fs::path path = mSandbox / "dump.syx";
  // The file first holds 100 bytes, so the 7-byte write must replace it rather than leave a tail.
  mSandbox.WriteText("dump.syx", std::string(100, 'x'));
  std::string error = "untouched";
  ASSERT_TRUE(WriteFileBytes(path, bytes.data(), bytes.size(), error));
  // Seeded with three elements: the read must replace the contents, not append to them.
  std::vector<std::uint8_t> read = {1, 2, 3};
  ASSERT_TRUE(ReadFileBytes(path, read, error));
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(error, "untouched");

  // A null pointer with size 0 is accepted and truncates the file to empty.
  ASSERT_TRUE(WriteFileBytes(path, nullptr, 0, error));
  ASSERT_TRUE(ReadFileBytes(path, read, error));
  EXPECT_TRUE(read.empty()) << "a size of 0 leaves an empty file, read back as an empty array";
}

TEST_F(WholeFileTest, JsonFileHasTwoSpaceIndentUtf8AndOneFinalLineFeed)
{
  const json value = json::parse(R"({"b": 1, "a": [1, 2.5], "name": "Crème ü 日本", "o": {}})");
  const fs::path path = mSandbox / "preferences.json";
  std::string error;
  ASSERT_TRUE(WriteJsonFile(path, value, error)) << error;
  EXPECT_EQ(mSandbox.ReadText("preferences.json"),
            "{\n  \"a\": [\n    1,\n    2.5\n  ],\n  \"b\": 1,\n  \"name\": \"Crème ü 日本\",\n  \"o\": {}\n}\n");
  json read;
  ASSERT_TRUE(ReadJsonFile(path, read, error));
  EXPECT_EQ(read, value);
}

TEST_F(WholeFileTest, WritingCreatesTheMissingParentFolders)
{
  fs::create_directories(mSandbox / "existing");
  const fs::path path = mSandbox / "existing/Ünter/zwei/window-state.json";
  std::string error;
  // Only "existing" exists, so two folder levels must be created.
  ASSERT_TRUE(WriteJsonFile(path, json{{"editorWidth", 1180}}, error)) << error;
  EXPECT_TRUE(fs::is_directory(mSandbox / "existing/Ünter/zwei"));
  EXPECT_EQ(mSandbox.ReadText("existing/Ünter/zwei/window-state.json"), "{\n  \"editorWidth\": 1180\n}\n");
}

TEST_F(WholeFileTest, APathWithoutAParentFolderIsWrittenInTheCurrentFolder)
{
  // The current folder is restored before any check runs, so a failure cannot leave later tests in
  // the sandbox.
  const fs::path previous = fs::current_path();
  fs::current_path(mSandbox.Path());
  std::string error;
  // "plain.bin" has an empty parent path, so no folder is to be created for it.
  const bool written = WriteFileBytes("plain.bin", "ab", 2, error);
  fs::current_path(previous);
  EXPECT_TRUE(written) << error;
  EXPECT_EQ(mSandbox.ReadText("plain.bin"), "ab");
}

TEST_F(WholeFileTest, ReadFailuresNameThePathAndLeaveTheOutputAlone)
{
  mSandbox.WriteText("empty.json", "");
  mSandbox.WriteText("open.json", "{");
  mSandbox.WriteText("trailing.json", "{} x");
  mSandbox.WriteText("comment.json", "// note\n{}");
  mSandbox.WriteText("badutf8.json", "\"\xff\"");
  mSandbox.WriteText("two.json", "{} {}");
  fs::create_directories(mSandbox / "folder.json");
  // Opening a FIFO for reading blocks until a writer appears, so the readers must refuse it before
  // opening.
  ASSERT_EQ(::mkfifo((mSandbox / "pipe.json").c_str(), 0600), 0); // would block a stream for ever
  struct Case {
    fs::path path;
    // nullptr means the bytes read succeeds: empty or malformed files are still readable bytes,
    // and only the JSON read fails.
    const char* bytesError; // ReadFileBytes; nullptr: succeeds
    const char* jsonError;  // ReadJsonFile
  };
  const std::vector<Case> cases = {
      {mSandbox / "missing.json", "Failed to open file: ", "Failed to open file: "},
      {mSandbox / u8"Ordner ä/日本語.json", "Failed to open file: ", "Failed to open file: "},
      {mSandbox / "folder.json", "Not a regular file: ", "Not a regular file: "},
      {mSandbox / "pipe.json", "Not a regular file: ", "Not a regular file: "},
      {"/dev/zero", "Not a regular file: ", "Not a regular file: "}, // would never end
      {mSandbox / "empty.json", nullptr, "Failed to parse JSON: "},
      {mSandbox / "open.json", nullptr, "Failed to parse JSON: "},
      {mSandbox / "trailing.json", nullptr, "Failed to parse JSON: "},
      {mSandbox / "two.json", nullptr, "Failed to parse JSON: "},
      {mSandbox / "comment.json", nullptr, "Failed to parse JSON: "},
      {mSandbox / "badutf8.json", nullptr, "Failed to parse JSON: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.path));
    // Both outputs are seeded. On failure, bytes must stay {7}; on success, error must stay
    // "untouched".
    std::vector<std::uint8_t> bytes = {7};
    std::string error = "untouched";
    EXPECT_EQ(ReadFileBytes(c.path, bytes, error), c.bytesError == nullptr);
    EXPECT_EQ(error, c.bytesError ? c.bytesError + Utf8(c.path) : "untouched");
    if (c.bytesError) {
      EXPECT_EQ(bytes, std::vector<std::uint8_t>{7});
    }

    json value = "kept";
    error.clear();
    // Every case fails as JSON, with the error being the listed prefix followed by the path.
    EXPECT_FALSE(ReadJsonFile(c.path, value, error));
    EXPECT_EQ(error, c.jsonError + Utf8(c.path));
    EXPECT_EQ(value, "kept");

    std::string text = "kept";
    // ReadTextFile reports only through its return value, which follows the bytes read.
    EXPECT_EQ(ReadTextFile(c.path, text), c.bytesError == nullptr);
    if (c.bytesError) {
      EXPECT_EQ(text, "kept");
    }
  }
  // The non-ASCII case as the user sees it.
  std::string error;
  json value;
  ReadJsonFile(mSandbox / u8"Ordner ä/日本語.json", value, error);
  // On POSIX, path.string() gives the native bytes, so the message shows the name exactly as
  // written in UTF-8.
  EXPECT_EQ(error, "Failed to open file: " + mSandbox.Path().string() + "/Ordner ä/日本語.json");
}

// A file above the cap is refused from its size alone: a sparse file of 4 GB costs nothing to
// refuse; at the cap it is read.
TEST_F(WholeFileTest, AFileAboveItsCapIsRefusedBeforeItIsRead)
{
  // "[1, 2]" is exactly 6 bytes and "[1, 23]" is 7, so with a cap of 6 the first is read and the
  // second is refused by one byte.
  mSandbox.WriteText("at-cap.json", "[1, 2]");
  mSandbox.WriteText("above-cap.json", "[1, 23]");
  mSandbox.WriteText("huge.json", "");
  // Extends the file to 4 GiB (4 << 30 = 4294967296) without writing any data.
  fs::resize_file(mSandbox / "huge.json", std::uintmax_t{4} << 30);
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(ReadFileBytes(mSandbox / "at-cap.json", bytes, error, 6)) << error;
  json value;
  EXPECT_TRUE(ReadJsonFile(mSandbox / "at-cap.json", value, error, 6)) << error;
  EXPECT_EQ(value, json::array({1, 2}));
  for (const char* name : {"above-cap.json", "huge.json"}) {
    const fs::path path = mSandbox / name;
    const std::size_t cap = 6;
    bytes = {7};
    EXPECT_FALSE(ReadFileBytes(path, bytes, error, cap));
    EXPECT_EQ(error, "File too large: " + Utf8(path));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{7});
    error.clear();
    EXPECT_FALSE(ReadJsonFile(path, value, error, cap));
    EXPECT_EQ(error, "File too large: " + Utf8(path));
    std::string text = "kept";
    EXPECT_FALSE(ReadTextFile(path, text, cap));
    EXPECT_EQ(text, "kept");
  }
  // The default cap of our own files holds the huge one off too.
  EXPECT_FALSE(ReadFileBytes(mSandbox / "huge.json", bytes, error));
  EXPECT_EQ(error, "File too large: " + Utf8(mSandbox / "huge.json"));
}

TEST_F(WholeFileTest, WriteFailuresNameThePathAndChangeNothing)
{
  // A file named "blocker" makes the folder "blocker/sub" impossible to create.
  mSandbox.WriteText("blocker", "a file where a folder should be");
  mSandbox.WriteText(u8"Größe.json", "{\n  \"kept\": true\n}\n");
  fs::create_directories(mSandbox / "a folder");
  // 0xC3 starts a two-byte UTF-8 sequence, but '(' is not a continuation byte. Serializing this
  // text with nlohmann's default error handler throws, so the JSON write fails.
  const json badUtf8 = std::string("\xC3(");
  struct Case {
    const char* what;
    fs::path path;
    const json* value; // nullptr: WriteFileBytes
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"parent is a file", mSandbox / "blocker/sub/x.json", nullptr,
       "Failed to create destination folder: " + Utf8(mSandbox / "blocker/sub")},
      {"target is a folder", mSandbox / "a folder", nullptr,
       "Failed to open file for writing: " + Utf8(mSandbox / "a folder")},
      {"invalid UTF-8 in a text", mSandbox / u8"Größe.json", &badUtf8,
       "Failed to write file: " + Utf8(mSandbox / u8"Größe.json")},
      {"device full", "/dev/full", nullptr, "Failed to write file: /dev/full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Systems without /dev/full skip that row.
    if (c.path == "/dev/full" && !fs::exists("/dev/full"))
      continue;
    std::string error;
    // A value selects the JSON writer; otherwise 4 raw bytes are written.
    const bool ok = c.value ? WriteJsonFile(c.path, *c.value, error) : WriteFileBytes(c.path, "data", 4, error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.expected);
  }
  // The failed JSON write of the invalid UTF-8 text left the existing file as it was.
  EXPECT_EQ(mSandbox.ReadText(u8"Größe.json"), "{\n  \"kept\": true\n}\n") << "a failed write must not truncate";
  // The refused write created no part of the path.
  EXPECT_FALSE(fs::exists(mSandbox / "blocker/sub"));
}

// Mutated JSON texts (fixed seed, bounded): the reader never crashes or throws, and whatever it
// accepts is written and read back unchanged.
TEST_F(WholeFileTest, FuzzedJsonFilesAreReadSafely)
{
  const std::vector<std::string> seeds = {
      R"({"knobMode": "jump", "lang": "ja", "recentPatches": ["a.cvp", "b/c.cvp"]})",
      R"({"editorHeight": 760, "editorWidth": 1180})",
      R"([1, -2.5e3, true, null, "\u00e9\ud83c\udfb9", {"x": [[]]}])",
  };
  // The alphabet mixes structural characters, letters of true/false/null, backslash and u, a valid
  // UTF-8 é and an invalid 0xFF, so mutations yield both valid and invalid texts.
  const std::string alphabet = "{}[]\",:0123456789.eE+-truefalsnul \\u\xC3\xA9\xFF\n";
  // The fixed seed gives the same 2000 texts on every run, so a failure can be reproduced.
  std::mt19937 rng(20261213);
  const fs::path path = mSandbox / "fuzz.json";
  const fs::path copy = mSandbox / "copy.json";
  int accepted = 0;
  for (int i = 0; i < 2000; ++i) {
    std::string text = seeds[rng() % seeds.size()];
    // Each text gets 1 to 4 edits, stopping early if it becomes empty.
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = rng() % text.size();
      switch (rng() % 3) {
      case 0:
        text[at] = alphabet[rng() % alphabet.size()];
        break;
      case 1:
        // Removes 1 to 3 characters; erase clamps the count at the end of the string.
        text.erase(at, 1 + rng() % 3);
        break;
      default:
        text.insert(at, 1, alphabet[rng() % alphabet.size()]);
        break;
      }
    }
    mSandbox.WriteText("fuzz.json", text);
    json value;
    std::string error;
    // The file exists and is small, so any refusal must be a parse error, never an open or size
    // error.
    if (!ReadJsonFile(path, value, error)) {
      ASSERT_EQ(error, "Failed to parse JSON: " + Utf8(path));
      continue;
    }
    ++accepted;
    json back;
    // An accepted value must survive a write and a read unchanged.
    ASSERT_TRUE(WriteJsonFile(copy, value, error)) << error;
    ASSERT_TRUE(ReadJsonFile(copy, back, error)) << error;
    ASSERT_EQ(back, value) << text;
  }
  // Guards against the mutations always producing invalid JSON, which would leave the round-trip
  // branch untested.
  EXPECT_GT(accepted, 0) << "the mutations should leave some texts valid";
}

} // namespace
} // namespace cv9
