// cv9-patch commands over the plug-in class and the patch library: the same functions the plug-in
// runs for the page, so what the tool writes, applies and lists is what the product does.
#include "tools/patch/PatchCommands.h"

#include "io/AtomicFile.h"
#include "io/WholeFile.h"
#include "core/plugin/Corvel9.h"
#include "core/plugin/Corvel9Config.h"
#include "framework/plugin/MakePlug.h"
#include "midi/ccmap/MidiLearn.h"
#include "params/ParamIndex.h"
#include "presets/FactoryPresets.h"
#include "presets/PatchDocument.h"
#include "presets/PatchFiles.h"
#include "presets/PatchPaths.h"
#include "presets/PatchTags.h"
#include "presets/PresetLibrary.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

namespace cv9::patchtool {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// "INDEX=VALUE" with INDEX an integer in 0..indexEnd-1 and VALUE a number in low..high.
template <class Value>
bool ParseIndexValue(const std::string& text, int indexEnd, Value low, Value high, std::pair<int, Value>& out)
{
  // Splits at the first '=': "12=0.5" gives {12, 0.5}. "=1" fails at the index and "12=" fails at
  // the value because from_chars finds no digits. "1e2=0.5" fails because parsing stops at 'e'.
  // Negative indices parse but fail the range check.
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos)
    return false;
  const char* end = text.data() + eq;
  const auto index = std::from_chars(text.data(), end, out.first);
  if (index.ec != std::errc() || index.ptr != end || out.first < 0 || out.first >= indexEnd)
    return false;
  const char* valueEnd = text.data() + text.size();
  const auto value = std::from_chars(end + 1, valueEnd, out.second);
  return value.ec == std::errc() && value.ptr == valueEnd && out.second >= low && out.second <= high;
}

void PrintLine(const json& value)
{
  // One line with no indent; invalid UTF-8 in strings is replaced rather than thrown on.
  const std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  std::printf("%s\n", text.c_str());
}

std::unique_ptr<Corvel9> MakeInstance()
{
  return std::unique_ptr<Corvel9>(iplug::ConstructPlugLocked<Corvel9>(iplug::InstanceInfo{}));
}

// The document of FILE (or the Init document) as loadPatch reads and checks it.
bool ReadPatchFile(const std::string& file, json& document, std::string& error)
{
  LoadedPatch loaded;
  if (!ReadLoadDocument(file, file, true, loaded, error))
    return false;
  if (!IsLoadablePatch(loaded.document)) {
    error = "Not a Corvel-9 patch file";
    return false;
  }
  document = std::move(loaded.document);
  return true;
}

bool NeedPositional(const Arguments& args, std::size_t count, const char* usage)
{
  // Positionals include the command name, so a count of 2 means the command plus one file.
  if (args.positional.size() == count)
    return true;
  Fail(std::string("usage: ") + usage);
  return false;
}

} // namespace

int Fail(const std::string& message)
{
  std::fprintf(stderr, "cv9-patch: %s\n", message.c_str());
  // Every failure reported through Fail exits with 2, including failures after the arguments were
  // accepted.
  return 2;
}

bool ParseArguments(int argc, char** argv, Arguments& args, std::string& error)
{
  // The check for a missing value comes before any argv[++i], so no value is read past argc. Only
  // names longer than two characters that start with "--" are options: a bare "--" or "-x" is a
  // positional.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takesValue = arg == "--set" || arg == "--cc" || arg == "--load" || arg == "--from";
    if (takesValue && i + 1 >= argc) {
      error = arg + " needs a value";
      return false;
    }
    if (arg == "--set") {
      std::pair<int, double> set;
      // Repeated --set arguments are kept in order, so a later one for the same index wins when
      // they are applied.
      if (!ParseIndexValue(argv[++i], kNumParams, 0.0, 1.0, set)) {
        error = std::string("--set wants INDEX=NORMALIZED with INDEX 0..377 and a value 0..1: ") + argv[i];
        return false;
      }
      args.sets.push_back(set);
    } else if (arg == "--cc") {
      std::pair<int, int> cc;
      if (!ParseIndexValue(argv[++i], kNumSoundParams, 0, 127, cc)) {
        error = std::string("--cc wants TARGET=CC with TARGET 0..188 and CC 0..127: ") + argv[i];
        return false;
      }
      // The tones' reserved slots are no parameters: MIDI learn never maps them, nor does the map.
      if (!IsLearnTarget(cc.first)) {
        error = std::string("--cc ") + argv[i] + ": parameter " + std::to_string(cc.first) +
                " is reserved and cannot take a controller";
        return false;
      }
      args.ccs.push_back(cc);
    } else if (arg == "--load") {
      args.load = argv[++i];
    } else if (arg == "--from") {
      args.from = argv[++i];
    } else if (arg == "--force") {
      args.force = true;
    } else if (arg.size() > 2 && arg.starts_with("--")) {
      error = "unknown option: " + arg;
      return false;
    } else {
      args.positional.push_back(arg);
    }
  }
  return true;
}

int RunWrite(const Arguments& args)
{
  if (!NeedPositional(args, 2, "cv9-patch write OUT.cvp [--load FILE|builtin:init] [--set INDEX=NORMALIZED]..."))
    return 2;
  const auto plug = MakeInstance();
  if (!plug)
    return Fail("cannot create the instrument");
  // The loaded patch is applied first and the --set values afterwards, so they override it; the
  // collected changes are not used.
  if (!args.load.empty()) {
    json document;
    std::string error;
    if (!ReadPatchFile(args.load, document, error))
      return Fail(error);
    json changes = json::object();
    plug->ApplyPatchObject(ObjectMember(document, "patch"), changes);
  }
  for (const auto& [index, value] : args.sets)
    plug->SetParameterValue(index, value);
  std::string error;
  // The saved document is built from the instance's state after every change.
  if (!SavePatchDocument(args.positional[1], plug->MakePatchDocument(), error))
    return Fail(error);
  return 0;
}

int RunApply(const Arguments& args)
{
  if (!NeedPositional(args, 2, "cv9-patch apply [--set INDEX=NORMALIZED]... FILE|builtin:init"))
    return 2;
  const auto plug = MakeInstance();
  if (!plug)
    return Fail("cannot create the instrument");
  // Here the --set values come before the file, so the file's values override them wherever it
  // sets them, and the printed changes are the file's changes against that state.
  for (const auto& [index, value] : args.sets)
    plug->SetParameterValue(index, value);
  json document;
  std::string error;
  if (!ReadPatchFile(args.positional[1], document, error))
    return Fail(error);
  json changes = json::object();
  plug->ApplyPatchObject(ObjectMember(document, "patch"), changes);
  json values = json::array();
  // values holds the normalized value of every parameter after the apply, indexed 0..kNumParams-1.
  for (int i = 0; i < kNumParams; ++i)
    values.push_back(plug->GetParam(i)->GetNormalized());
  PrintLine({{"changes", std::move(changes)}, {"values", std::move(values)}});
  return 0;
}

int RunTag(const Arguments& args)
{
  if (args.positional.size() < 2)
    return Fail("usage: cv9-patch tag FILE [TAG]...");
  std::optional<TagList> tags;
  // With only FILE given, tags stays empty rather than holding an empty list.
  if (args.positional.size() > 2)
    tags = TagList(args.positional.begin() + 2, args.positional.end());
  std::string error;
  return WritePatchFileTags(args.positional[1], tags, error) ? 0 : Fail(error);
}

int RunList(const Arguments& args)
{
  if (!NeedPositional(args, 2, "cv9-patch list ROOT"))
    return 2;
  const fs::path root = fs::absolute(args.positional[1]);
  std::printf("%s\n", LibraryMessageText(PresetLibrary::BuildListing(root, kPluginVersionText)).c_str());
  return 0;
}

int RunInstall(const Arguments& args)
{
  if (!NeedPositional(args, 2, "cv9-patch install [--force] [--from DIR] ROOT"))
    return 2;
  // Rows from a folder: every .cvp and .cvm file, by relative path, byte-wise.
  std::vector<std::pair<std::string, std::string>> files;
  if (!args.from.empty()) {
    std::error_code ec;
    // With the error_code overloads, iteration stops at the first error, which is reported after
    // the loop. Files that are not regular or have other extensions are skipped, and each kind has
    // its own size cap.
    for (fs::recursive_directory_iterator it(args.from, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string ext = it->path().extension().string();
      if (!it->is_regular_file(ec) || (ext != ".cvp" && ext != ".cvm"))
        continue;
      std::vector<std::uint8_t> bytes;
      std::string error;
      if (!ReadFileBytes(it->path(), bytes, error, ext == ".cvp" ? kPatchDocumentCap : kMidiMapCap))
        return Fail(error);
      // The generic relative path uses '/' on every platform. Sorting by path then content makes
      // the row order independent of the directory order.
      files.emplace_back(it->path().lexically_relative(args.from).generic_string(),
                         std::string(bytes.begin(), bytes.end()));
    }
    if (ec)
      return Fail(args.from + ": " + ec.message());
    std::sort(files.begin(), files.end());
  }
  std::vector<FactoryPreset> rows;
  for (const auto& [path, text] : files)
    rows.push_back({path, text});
  // Without --from the built-in factory table is used; with it, only the folder's rows, which can
  // be none.
  const std::span<const FactoryPreset> table =
      args.from.empty() ? kFactoryPresets : std::span<const FactoryPreset>(rows);
  const FactoryInstallResult result =
      FactoryPresets::Sync(fs::absolute(args.positional[1]), args.force, kPluginVersionText, table);
  PrintLine({{"attempted", result.attempted},
             {"copied", result.copied},
             {"kept", result.kept},
             {"failed", result.failed},
             {"tagged", result.tagged},
             {"tagFailed", result.tagFailed},
             {"firstError", result.firstError},
             {"rows", table.size()}});
  // The counts are printed either way; any failed row makes the exit code 1.
  return result.failed == 0 ? 0 : 1;
}

int RunMap(const Arguments& args)
{
  if (!NeedPositional(args, 2, "cv9-patch map OUT.cvm [--cc TARGET=CC]..."))
    return 2;
  const auto plug = MakeInstance();
  if (!plug)
    return Fail("cannot create the instrument");
  // As MIDI learn assigns: a later controller for the same target wins.
  for (const auto& [target, cc] : args.ccs)
    plug->SetParameterValue(CcMapParam(target), (cc + 1) / 128.0);
  std::string error;
  return plug->WriteMidiMapFile(args.positional[1], error) ? 0 : Fail(error);
}

} // namespace cv9::patchtool
