// The page loader: hash, cached copy in the settings folder, and the string and relative fallbacks.

#include "editor/page/PageLoader.h"
#include "tests/support/SourceTree.h"

#include "framework/web/IWebView.h"
#include "web/resource/IndexHtmlResource.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numeric>
#include <system_error>
#include <unistd.h>

namespace cv9 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes are taken without a trailing NUL.
Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Records what the loader asks of the web view.
struct Loads {
  // Each (fileName, bundleID) pair passed to LoadFile is recorded in order, followed by each
  // string passed to LoadHTML.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> htmls;
};

class FakePlatform final : public iplug::IWebViewPlatform {
public:
  // The platform writes into the Loads owned by the TestWebView that created it, so that view must
  // outlive it.
  explicit FakePlatform(Loads& loads) : mLoads(loads) {}
  void* GetHandle() override { return this; }
  void SetEnableDevTools(bool) override {}
  void LoadFile(const std::string& fileName, const std::string& bundleID) override
  {
    mLoads.files.emplace_back(fileName, bundleID);
  }
  void LoadHTML(const std::string& html) override { mLoads.htmls.push_back(html); }
  void EvaluateJavaScript(const std::string&, Completion) override {}
  void SetBounds(float, float, float, float, float) override {}

private:
  Loads& mLoads;
};

class TestWebView : public iplug::IWebView {
public:
  TestWebView()
  {
    // The factory hands the loader a platform that records into this view's loads. OpenWebView is
    // called with a null parent, but it still creates that platform.
    SetWebViewFactory([this](iplug::IWebView&, void*, float, float, float, float, float) {
      return std::make_unique<FakePlatform>(loads);
    });
    OpenWebView(nullptr, 0, 0, 100, 100, 1);
  }
  Loads loads;
};

// An in-memory disk that can refuse writes, or tear a file while failing.
class FakeFileSystem final : public PageFileSystem {
public:
  // Paths are compared by their string form, so two spellings of the same path would count as
  // different files.
  bool Exists(const std::filesystem::path& path) override { return files.count(path.string()) > 0; }
  std::optional<std::uintmax_t> FileSize(const std::filesystem::path& path) override
  {
    const auto it = files.find(path.string());
    if (it == files.end())
      return std::nullopt;
    return it->second.size();
  }
  bool ReadBytes(const std::filesystem::path& path, Bytes& bytes, std::string& error) override
  {
    const auto it = files.find(path.string());
    if (it == files.end()) {
      error = "Cannot open file for reading: " + path.string();
      return false;
    }
    bytes = it->second;
    return true;
  }
  // Every call counts as a write, even one that fails. With tearOnWrite, the first half of the
  // data is stored and the call still fails, leaving a partial file on the fake disk.
  bool WriteBytes(const std::filesystem::path& path, const void* data, std::size_t size, std::string& error) override
  {
    ++writes;
    if (tearOnWrite)
      files[path.string()] =
          Bytes(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size / 2);
    if (!writable || tearOnWrite) {
      error = "Cannot write file: " + path.string();
      return false;
    }
    files[path.string()] = Bytes(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    return true;
  }

  std::map<std::string, Bytes> files;
  bool writable = true;
  bool tearOnWrite = false;
  int writes = 0;
};

const std::string kPage = "<!doctype html><html lang=\"ja\"><body>page</body></html>";
const std::filesystem::path kSettings = "/settings/Corvel-9";

// The cached copy lives in the settings folder's web subfolder, under a name derived from the
// page's hash.
std::filesystem::path CopyPath(const Bytes& page) { return kSettings / "web" / CachedPageFileName(PageHash(page)); }

nlohmann::json Vectors()
{
  std::ifstream in(cv9::test::SourceDir() / "tests/vectors/page-hash.json");
  // With exceptions disabled, a missing or malformed file parses to a discarded value instead of
  // throwing, which the is_object assertion then catches.
  return nlohmann::json::parse(in, nullptr, false);
}

TEST(PageHash, MatchesTheSharedVectors)
{
  const nlohmann::json vectors = Vectors();
  ASSERT_TRUE(vectors.is_object());
  // A case with text hashes the text's bytes. Otherwise, the case hashes the 256 byte values 0
  // through 255 in order.
  for (const auto& c : vectors["cases"]) {
    Bytes bytes;
    if (c.contains("text"))
      bytes = BytesOf(c["text"].get<std::string>());
    else {
      bytes.resize(256);
      std::iota(bytes.begin(), bytes.end(), 0);
    }
    const std::string name = CachedPageFileName(PageHash(bytes));
    EXPECT_EQ(name, "index-" + c["hash"].get<std::string>() + ".html");
    if (c.contains("fileName")) {
      EXPECT_EQ(name, c["fileName"].get<std::string>());
    }
  }
}

enum class Disk { Empty, Identical, WrongSize, SameSizeOtherBytes, Unwritable, UnwritableWithStaleCopy, TornWrite };

struct ExtractCase {
  Disk disk;
  int writes;
  bool loadsFile; // else the string fallback
};

const char* DiskName(Disk disk)
{
  static const char* const kNames[] = {
      "Empty", "Identical", "WrongSize", "SameSizeOtherBytes", "Unwritable", "UnwritableWithStaleCopy", "TornWrite"};
  // The names are indexed by the enum's value, so their order must match the enumerators.
  return kNames[static_cast<int>(disk)];
}

// Readable, stable test names instead of the struct's raw bytes.
void PrintTo(const ExtractCase& c, std::ostream* os) { *os << DiskName(c.disk); }

// The disk state names each instantiated test.
std::string ExtractCaseName(const testing::TestParamInfo<ExtractCase>& info) { return DiskName(info.param.disk); }

class PageExtraction : public testing::TestWithParam<ExtractCase> {};

TEST_P(PageExtraction, LoadsOnlyACopyThatHoldsExactlyThePage)
{
  const ExtractCase c = GetParam();
  const Bytes page = BytesOf(kPage);
  const std::string path = CopyPath(page).string();
  FakeFileSystem fs;
  Bytes other = page;
  // The copy has the same length as the page but differs by one bit, so only comparing the
  // contents, not the size, can reject it.
  other[5] ^= 1;
  switch (c.disk) {
  case Disk::Identical:
    fs.files[path] = page;
    break;
  case Disk::WrongSize:
    // The copy is one byte short, so its size alone shows it is stale.
    fs.files[path] = Bytes(page.begin(), page.end() - 1);
    break;
  case Disk::SameSizeOtherBytes:
    fs.files[path] = other;
    break;
  case Disk::Unwritable:
    fs.writable = false;
    break;
  case Disk::UnwritableWithStaleCopy:
    fs.writable = false;
    fs.files[path] = other;
    break;
  case Disk::TornWrite:
    fs.tearOnWrite = true;
    break;
  case Disk::Empty:
    break;
  }
  std::vector<std::string> log;
  TestWebView view;
  // The arguments are the resource lookup (found, bytes, module file), the settings folder, the
  // bundle id for LoadFile, and the file system and logger used for this load.
  LoadIndexHtml(view, {true, page, "/opt/Corvel-9/Corvel9"}, kSettings, "com.corvel9",
                {fs, [&](const std::string& l) { log.push_back(l); }});

  // An identical copy is not written again. A missing, short or different copy is written once,
  // and so is each failing case.
  EXPECT_EQ(fs.writes, c.writes);
  ASSERT_EQ(log.size() >= 3, true);
  EXPECT_EQ(log[0], "LoadIndexHtml[Release]: embedded RCDATA " + std::to_string(page.size()) + " bytes");
  EXPECT_EQ(log[1], "LoadIndexHtml[Release]: module /opt/Corvel-9/Corvel9");
  if (c.loadsFile) {
    EXPECT_EQ(view.loads.files, (std::vector<std::pair<std::string, std::string>>{{path, "com.corvel9"}}));
    EXPECT_TRUE(view.loads.htmls.empty());
    // Whenever the file is loaded, the disk copy holds exactly the page bytes, including after a
    // stale copy has been replaced.
    EXPECT_EQ(fs.files[path], page);
    EXPECT_EQ(log.back(), "LoadIndexHtml[Release]: LoadFile (virtual host) " + path);
  } else {
    // When writing fails, the page goes in as a string, even if a stale or torn copy sits at the
    // path.
    EXPECT_TRUE(view.loads.files.empty());
    EXPECT_EQ(view.loads.htmls, std::vector<std::string>{kPage});
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], "LoadIndexHtml[Release]: disk extract failed (Cannot write file: " + path + ")");
    EXPECT_EQ(log[3], "LoadIndexHtml[Release]: fallback NavigateToString (may fail if >2MB)");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PageExtraction,
                         testing::Values(ExtractCase{Disk::Empty, 1, true}, ExtractCase{Disk::Identical, 0, true},
                                         ExtractCase{Disk::WrongSize, 1, true},
                                         ExtractCase{Disk::SameSizeOtherBytes, 1, true},
                                         ExtractCase{Disk::Unwritable, 1, false},
                                         ExtractCase{Disk::UnwritableWithStaleCopy, 1, false},
                                         ExtractCase{Disk::TornWrite, 1, false}),
                         ExtractCaseName);

TEST(PageLoader, HandsTheStringFallbackExactlyTheResourceBytes)
{
  // The resource is not NUL-terminated: what follows it in memory must not reach the page.
  const Bytes memory = BytesOf("<html>page</html>TRAILING-GARBAGE");
  // 17 is the length of "<html>page</html>", so the span stops right before the trailing bytes.
  const std::span<const std::uint8_t> resource(memory.data(), 17);
  FakeFileSystem fs;
  fs.writable = false;
  TestWebView view;
  LoadIndexHtml(view, {true, resource, ""}, kSettings, "", {fs, [](const std::string&) {}});
  EXPECT_EQ(view.loads.htmls, std::vector<std::string>{"<html>page</html>"});
}

TEST(PageLoader, FallsBackToTheRelativePageWithoutAResource)
{
  struct Case {
    PageResourceLookup resource;
    const char* line;
  };
  const Bytes empty;
  // Neither a resource that is not found nor a found resource with no bytes touches the disk. Both
  // fall back to the relative index.html.
  for (const Case& c :
       {Case{{false, {}, ""}, "LoadIndexHtml[Release]: IDR_INDEX_HTML not found in module (rc=0)"},
        Case{{true, empty, ""}, "LoadIndexHtml[Release]: FindResource OK but LoadResource/LockResource failed"}}) {
    FakeFileSystem fs;
    std::vector<std::string> log;
    TestWebView view;
    LoadIndexHtml(view, c.resource, kSettings, "com.corvel9", {fs, [&](const std::string& l) { log.push_back(l); }});
    EXPECT_EQ(log, (std::vector<std::string>{
                       c.line, "LoadIndexHtml[Release]: embedded resource path failed, falling back to __FILE__"}));
    EXPECT_EQ(view.loads.files, (std::vector<std::pair<std::string, std::string>>{{"index.html", "com.corvel9"}}));
    EXPECT_EQ(fs.writes, 0);
  }
}

class PageLoaderOnDisk : public testing::Test {
protected:
  void SetUp() override
  {
    // The process id keeps parallel test processes apart. The folder is emptied both before and
    // after each test.
    mRoot = std::filesystem::temp_directory_path() / ("cv9-pageloader-" + std::to_string(::getpid()));
    std::filesystem::remove_all(mRoot);
  }
  void TearDown() override { std::filesystem::remove_all(mRoot); }
  std::filesystem::path mRoot;
};

TEST_F(PageLoaderOnDisk, CreatesTheCopyOnceAndRepairsADamagedOne)
{
  const Bytes page = BytesOf(kPage);
  const PageLoaderEnv env{DiskPageFileSystem(), [](const std::string&) {}};
  const std::filesystem::path copy = mRoot / "web" / CachedPageFileName(PageHash(page));

  TestWebView first;
  LoadIndexHtml(first, {true, page, ""}, mRoot, "", env);
  ASSERT_TRUE(std::filesystem::exists(copy));
  ASSERT_EQ(first.loads.files.size(), 1u);

  // An identical copy is left alone: its time stamp stays.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  // The time stamp is set back a day, so any rewrite of the identical copy would move it.
  std::filesystem::last_write_time(copy, old);
  TestWebView second;
  LoadIndexHtml(second, {true, page, ""}, mRoot, "", env);
  EXPECT_EQ(std::filesystem::last_write_time(copy), old);

  // "damaged" differs from the page in size as well as content, so the next load must replace it.
  std::ofstream(copy, std::ios::binary | std::ios::trunc) << "damaged";
  TestWebView third;
  LoadIndexHtml(third, {true, page, ""}, mRoot, "", env);
  std::ifstream in(copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kPage);
  EXPECT_EQ(third.loads.files.size(), 1u);
}

TEST(PageLoader, FindsThePageThisBuildEmbeds)
{
  const PageResourceLookup lookup = FindIndexHtmlResource();
  EXPECT_TRUE(lookup.found);
  // The lookup points at the memory of the resource this build embeds rather than holding a copy
  // of it.
  EXPECT_EQ(lookup.bytes.data(), IndexHtmlResource().data());
  EXPECT_GT(lookup.bytes.size(), 0u);
  EXPECT_FALSE(lookup.moduleFile.empty());
}

} // namespace
} // namespace cv9
