// The command line, "settings.ini" on disk and the screenshot's PNG file.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <filesystem>

#include "app/AppCommandLine.h"
#include "app/AppSettingsFile.h"
#include "io/WholeFile.h"
#include "app/ScreenshotPng.h"
#include "tests/framework/web/LogCapture.h"
#include "tests/platform/SandboxFolder.h"

namespace cv9::test {
namespace {

TEST(AppCommandLine, Options)
{
  struct Case {
    std::vector<std::string> args;
    bool noIO;
    std::string path;
  };
  // Bare "--screenshot" sets nothing, a path turns I/O off, and "--no-io" holds even when a
  // dangling "--screenshot" follows; unknown arguments are ignored.
  const Case cases[] = {
      {{}, false, ""},
      {{"--no-io"}, true, ""},
      {{"--screenshot", "out.png"}, true, "out.png"},
      {{"--screenshot"}, false, ""},
      {{"-psn_0_1", "--verbose", "file.txt"}, false, ""},
      {{"--screenshot", "/tmp/a folder/shot one.png", "--extra"}, true, "/tmp/a folder/shot one.png"},
      {{"--no-io", "--screenshot"}, true, ""},
  };
  for (const Case& c : cases) {
    const AppCommandLine line = ParseAppCommandLine(c.args);
    // Printing the arguments names the failing case.
    EXPECT_EQ(line.noIO, c.noIO) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.screenshotPath, c.path) << ::testing::PrintToString(c.args);
  }
}

TEST(AppSettingsFile, ANewFolderIsCreatedAndTheFileReplacedWhole)
{
  testing::SandboxFolder sandbox;
  AppSettingsFile file(sandbox / "state/Corvel-9");
  // The first call returns false after creating the folder; the second returns true because the
  // folder exists.
  EXPECT_FALSE(file.PrepareFolder());
  EXPECT_TRUE(std::filesystem::is_directory(sandbox / "state/Corvel-9"));
  EXPECT_TRUE(file.PrepareFolder());
  // No settings file has been written yet, so there is no text.
  EXPECT_FALSE(file.ReadText().has_value());
  ASSERT_TRUE(file.WriteText("[audio]\ndriver=1\n"));
  EXPECT_EQ(file.ReadText().value_or(""), "[audio]\ndriver=1\n");
  EXPECT_EQ(file.Path(), sandbox / "state/Corvel-9/settings.ini");

  // One byte over kSettingsFileCap: the read is refused and the refusal is logged exactly once.
  sandbox.WriteText("state/Corvel-9/settings.ini", std::string(kSettingsFileCap + 1, ';'));
  iplug::test::LogCapture log;
  EXPECT_FALSE(file.ReadText().has_value());
  EXPECT_EQ(log.CountContaining("settings.ini: File too large: " + file.Path().string() + ", defaults used"), 1);

  // The parent of this path is a regular file, so no folder can be made and the write fails with a
  // log line.
  AppSettingsFile blocked(sandbox / "state/Corvel-9/settings.ini/inside");
  EXPECT_FALSE(blocked.WriteText("x"));
  EXPECT_EQ(log.CountContaining("settings.ini: Failed"), 1);
}

TEST(ScreenshotPng, EncodesOpaqueRgbaTopRowFirst)
{
  iplug::WebViewSnapshot s;
  s.width = 3;
  s.height = 2;
  // Three pixels take 12 bytes, so each row carries 4 padding bytes; two rows fill the 32 bytes.
  s.stride = 16; // rows padded, as cairo may do
  s.bgra.assign(32, 0);
  auto put = [&s](int x, int y, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
    std::uint8_t* p = s.bgra.data() + y * s.stride + x * 4;
    p[0] = b, p[1] = g, p[2] = r, p[3] = a;
  };
  // The input is blue, green, red, alpha, so the output pixel should read 0x60, 0x6F, 0x77.
  put(0, 0, 0x77, 0x6F, 0x60, 0xFF);
  // Alpha 0 in the input must come out as 255: the PNG is opaque.
  put(2, 1, 0x25, 0x25, 0x25, 0x00);
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodeSnapshotPng(s, png));
  int w = 0, h = 0, n = 0;
  unsigned char* rgba = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 0);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(n, 4);
  EXPECT_EQ((std::vector<int>{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::vector<int>{0x60, 0x6F, 0x77, 255}));
  // The decoded image is packed without padding: (y * width + x) * 4 = (1 * 3 + 2) * 4 = 20.
  const unsigned char* last = rgba + (1 * 3 + 2) * 4;
  EXPECT_EQ((std::vector<int>{last[0], last[1], last[2], last[3]}), (std::vector<int>{0x25, 0x25, 0x25, 255}));
  stbi_image_free(rgba);

  EXPECT_FALSE(EncodeSnapshotPng({}, png));
  s.bgra.resize(20);
  // With 20 bytes, the second row starting at byte 16 cannot hold its 12 bytes.
  EXPECT_FALSE(EncodeSnapshotPng(s, png)) << "fewer bytes than the rows need";
}

// The splash or a blank view is one colour; an editor is many. Padding bytes and alpha do not count.
TEST(ScreenshotPng, APictureOfOneColourIsNotAnEditor)
{
  iplug::WebViewSnapshot s;
  s.width = 20;
  s.height = 10;
  // 20 pixels take 80 bytes, so 4 bytes of padding per row.
  s.stride = 84;
  s.bgra.assign(static_cast<std::size_t>(s.stride) * s.height, 0);
  auto put = [&s](int x, int y, std::uint32_t bgr, std::uint8_t a) {
    std::uint8_t* p = s.bgra.data() + y * s.stride + x * 4;
    p[0] = bgr & 0xFF, p[1] = (bgr >> 8) & 0xFF, p[2] = (bgr >> 16) & 0xFF, p[3] = a;
  };
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      put(x, y, 0x60'6F'77, static_cast<std::uint8_t>(x * 10)); // the splash's grey, alpha varying
  for (int y = 0; y < s.height; ++y)
    std::fill_n(s.bgra.data() + y * s.stride + 80, 4, std::uint8_t{0xAB}); // row padding
  EXPECT_TRUE(SnapshotIsOneColour(s));
  put(3, 4, 0x25'25'25, 255); // 1 pixel of 200: still one colour
  EXPECT_TRUE(SnapshotIsOneColour(s));
  for (int x = 0; x < s.width; ++x)
    put(x, 5, 0x25'25'25, 255); // a panel row: 10 % another colour
  EXPECT_FALSE(SnapshotIsOneColour(s));
  EXPECT_TRUE(SnapshotIsOneColour({})) << "no pixels";
}

TEST(ScreenshotPng, AFileCountsAsWrittenOnlyWhenEveryByteArrived)
{
  testing::SandboxFolder sandbox;
  // The bytes are not a real PNG; the writer stores them unchanged, and the size check below
  // proves every byte arrived.
  const std::vector<std::uint8_t> png(100000, 0x42);
  std::string error;
  ASSERT_TRUE(WritePngFile((sandbox / "shot.png").string(), png, error)) << error;
  EXPECT_EQ(std::filesystem::file_size(sandbox / "shot.png"), png.size());
  EXPECT_FALSE(WritePngFile((sandbox / "missing/shot.png").string(), png, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  error.clear();
  // /dev/full opens but every write fails with no space left, so a write error must be reported.
  EXPECT_FALSE(WritePngFile("/dev/full", png, error)) << "a full disk is a failure, not a success";
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

} // namespace
} // namespace cv9::test
