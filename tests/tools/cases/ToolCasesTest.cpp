// cv9-mks, cv9-render and cv9-patch on inputs they must refuse (folders, special files, files
// above their cap, malformed headers, values out of range): exit code 2 with a message that names
// the real problem, and no output written. A failed write keeps the earlier output whole, and no
// writer replaces a pipe or a device.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/WholeFile.h"
#include "tests/midi/mks/DatMessages.h"
#include "tests/presets/PresetsTestSupport.h"

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Result {
  int exitCode;
  std::string err;
};

class ToolCases : public ::testing::Test {
protected:
  // Runs a shell command line (the program's path quoted first) in the sandboxed environment.
  Result Run(const std::string& program, const std::vector<std::string>& arguments, const std::string& prefix = {})
  {
    std::string command = prefix + "exec '" + program + "'";
    for (const std::string& a : arguments)
      command += " '" + a + "'";
    command += " >/dev/null 2>'" + P("err.txt") + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, mSandbox.ReadText("err.txt")};
  }
  std::string P(const std::string& rel) const { return (mSandbox / rel).string(); }
  std::string Write(const std::string& rel, const Bytes& bytes) const
  {
    std::ofstream(mSandbox / rel, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return P(rel);
  }
  // A sparse file of `size` bytes: above a cap without costing disk.
  std::string Sparse(const std::string& rel, std::uintmax_t size) const
  {
    Write(rel, {});
    fs::resize_file(mSandbox / rel, size);
    return P(rel);
  }

  cv9::testing::PresetsSandbox mSandbox;
};

Bytes Le32(std::uint32_t v)
{
  return {Bytes::value_type(v), Bytes::value_type(v >> 8), Bytes::value_type(v >> 16), Bytes::value_type(v >> 24)};
}

Bytes operator+(Bytes a, const Bytes& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// A stereo WAV of one kind (1 PCM, 3 float) whose chunks come in order; `junkSize` > 0 puts a JUNK
// chunk that claims that many bytes first.
Bytes Wav(int format, int bits, const Bytes& samples, std::uint32_t junkSize = 0)
{
  const int channels = 2;
  const Bytes fmt = Text("fmt ") + Le32(16) + Bytes{Bytes::value_type(format), 0, channels, 0} + Le32(48000) +
                    Le32(48000u * channels * bits / 8) + Bytes{Bytes::value_type(channels * bits / 8), 0} +
                    Bytes{Bytes::value_type(bits), 0};
  Bytes body = Text("WAVE");
  if (junkSize > 0)
    body = body + Text("JUNK") + Le32(junkSize) + Bytes(16, 0);
  body = body + fmt + Text("data") + Le32(static_cast<std::uint32_t>(samples.size())) + samples;
  return Text("RIFF") + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST_F(ToolCases, BadInputsExitWith2AndNameTheProblem)
{
  fs::create_directories(mSandbox / "folder");
  const std::string folder = P("folder");
  const Bytes division0 =
      Text("MThd") + Bytes{0, 0, 0, 6, 0, 0, 0, 1, 0, 0} + Text("MTrk") + Bytes{0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
  Bytes huge64(16 * 2 * 8);
  const double big = 1e300;
  for (std::size_t i = 0; i < huge64.size(); i += 8)
    std::memcpy(huge64.data() + i, &big, 8);
  const std::string div0 = Write("div0.mid", division0);
  const std::string junk = Write("junk.wav", Wav(1, 16, Bytes(64, 0), 0x7FFFFFF0));
  const std::string loud = Write("loud.wav", Wav(3, 64, huge64));
  const std::string hugeSyx = Sparse("huge.syx", cv9::kSysExFileCap + 1);
  const std::string hugeMid = Sparse("huge.mid", cv9::kMidiFileCap + 1);
  const std::string hugeCvp = Sparse("huge.cvp", cv9::kPatchDocumentCap + 1);
  const std::string out = P("out.file");

  const char* mks = CV9_MKS_PROGRAM;
  const char* render = CV9_RENDER_PROGRAM;
  const char* patch = CV9_PATCH_PROGRAM;
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {mks, {"parse", folder}, "cv9-mks: Not a regular file: " + folder},
      {mks, {"smf", folder, out}, "cv9-mks: Not a regular file: " + folder},
      {mks, {"dump", "--in", "x", "--out", "y", folder}, "cv9-mks: Not a regular file: " + folder},
      {mks, {"parse", "/dev/zero"}, "cv9-mks: Not a regular file: /dev/zero"},
      {mks, {"parse", hugeSyx}, "cv9-mks: File too large: " + hugeSyx},
      {render, {"--notes", folder, "--out", out}, "cv9-render: Not a regular file: " + folder},
      {render, {"--midi", hugeMid, "--out", out}, "cv9-render: File too large: " + hugeMid},
      {render,
       {"--midi", div0, "--out", out},
       "cv9-render: " + div0 + ": bad MIDI file header: a time division of 0 ticks per quarter note"},
      {render,
       {"--in", junk, "--out", out},
       "cv9-render: " + junk + ": the \"JUNK\" chunk at byte 12 claims 2147483632 bytes, more than the file holds"},
      {render, {"--in", loud, "--out", out}, "cv9-render: " + loud + ": sample 0 is 1e+300, beyond the"},
      {patch, {"apply", hugeCvp}, "cv9-patch: File too large: " + hugeCvp},
      {patch,
       {"map", out, "--cc", "17=5", "--cc", "66=6"},
       "cv9-patch: --cc 17=5: parameter 17 is reserved and cannot take a controller"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.at(1));
    const Result r = Run(c.program, c.arguments);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

// A disk that fills while the MIDI file is written (a file size limit of 512 bytes on the
// program, its signal ignored): the earlier file stays whole, and nothing else is left.
TEST_F(ToolCases, AFailedSmfWriteKeepsTheEarlierFile)
{
  Bytes dump;
  for (int i = 0; i < 3; ++i)
    dump = dump + cv9::mks::test::MakeDat(0, i + 1);
  const std::string in = Write("bank.syx", dump);
  const Bytes earlier(300, 0x55);
  const std::string out = Write("bank.mid", earlier);
  const Result r = Run(CV9_MKS_PROGRAM, {"smf", in, out}, "trap '' XFSZ; ulimit -f 1; ");
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.err.rfind("cv9-mks: cannot write " + out, 0), 0u) << r.err;
  std::ifstream file(out, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), earlier);
  for (const auto& entry : fs::directory_iterator(mSandbox.Path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".cv9")) << "a temporary file was left";
}

// Every writer of the tools, pointed at a pipe, a device or a link to either, refuses it by name
// with exit code 2 and leaves the node as it was (no run turns a device into a regular file).
TEST_F(ToolCases, NoWriterReplacesAPipeOrADevice)
{
  const dev_t nullDevice = ::makedev(1, 3);
  ASSERT_EQ(::mkfifo(P("pipe.out").c_str(), 0644), 0);
  const bool haveDevice = ::mknod(P("null.out").c_str(), S_IFCHR | 0666, nullDevice) == 0;
  fs::create_symlink("pipe.out", mSandbox / "to-pipe.out");
  if (haveDevice)
    fs::create_symlink(P("null.out"), mSandbox / "to-null.out");
  Bytes dump;
  for (int i = 0; i < 2; ++i)
    dump = dump + cv9::mks::test::MakeDat(0, i + 1);
  const std::string bank = Write("bank.syx", dump);
  const std::string notes = Write("notes.txt", Text("0.0 60 100 0.05\n"));

  for (const char* target : {"pipe.out", "to-pipe.out", "null.out", "to-null.out"}) {
    if (!haveDevice && std::string(target).find("null") != std::string::npos)
      continue;
    const std::string out = P(target);
    const struct {
      const char* program;
      std::vector<std::string> arguments;
      std::string prefix;
    } writers[] = {
        {CV9_PATCH_PROGRAM, {"write", out}, "cv9-patch: "},
        {CV9_PATCH_PROGRAM, {"tag", out, "Pad"}, "cv9-patch: "},
        {CV9_PATCH_PROGRAM, {"map", out, "--cc", "29=3"}, "cv9-patch: "},
        {CV9_MKS_PROGRAM, {"smf", bank, out}, "cv9-mks: cannot write " + out + ": "},
        {CV9_RENDER_PROGRAM, {"--notes", notes, "--out", out}, "cv9-render: "},
    };
    for (const auto& w : writers) {
      SCOPED_TRACE(std::string(target) + ": " + w.arguments.front());
      const Result r = Run(w.program, w.arguments);
      EXPECT_EQ(r.exitCode, 2) << r.err;
      EXPECT_EQ(r.err, w.prefix + "Not a regular file: " + out + "\n");
    }
  }
  struct stat st {};
  ASSERT_EQ(::lstat(P("pipe.out").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(fs::is_symlink(mSandbox / "to-pipe.out"));
  for (const auto& entry : fs::directory_iterator(mSandbox.Path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".cv9")) << "a temporary folder was left";
  if (!haveDevice)
    GTEST_SKIP() << "mknod is not permitted here: the device rows were not run";
  ASSERT_EQ(::lstat(P("null.out").c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(st.st_rdev, nullDevice);
  EXPECT_TRUE(fs::is_symlink(mSandbox / "to-null.out"));
}

} // namespace
