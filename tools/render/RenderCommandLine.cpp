// Standard renderer options and argument parsing.
#include "tools/render/RenderCommandLine.h"

#include <charconv>
#include <cmath>

namespace cv9::render {

namespace {

// The whole string must parse. from_chars rejects leading spaces and a leading '+', and it accepts
// "inf" and "nan", which the isfinite test then refuses. An empty string fails with
// invalid_argument.
bool toDouble(std::string_view s, double& v)
{
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// Trailing text fails because ptr stops short of the end, so "44100.0" is refused. A value too
// large for int fails with result_out_of_range.
bool toInt(std::string_view s, int& v)
{
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

} // namespace

// Every handler writes through the stored reference, so options must outlive this object. Options
// appear in usage in the order they are registered here.
RenderCommandLine::RenderCommandLine(RenderOptions& options) : mOptions(options)
{
  addOption("--notes", "FILE", "note script: TIME_SECONDS NOTE VELOCITY DURATION_SECONDS [CHANNEL] per line",
            [this](std::string_view v, std::string&) {
              mOptions.notesPath = std::string(v);
              return true;
            });
  addOption("--midi", "FILE", "Standard MIDI File instead of a note script", [this](std::string_view v, std::string&) {
    mOptions.midiPath = std::string(v);
    return true;
  });
  addOption("--out", "OUT.wav", "stereo 32-bit float WAV to write", [this](std::string_view v, std::string&) {
    mOptions.outPath = std::string(v);
    return true;
  });
  // Only whole numbers are taken, so "44100.5" is an error rather than being rounded.
  addOption("--rate", "HZ", "host sample rate (default 48000)", [this](std::string_view v, std::string& error) {
    int rate = 0;
    if (!toInt(v, rate) || rate < 8000 || rate > 768000) {
      error = "--rate must be a whole number of Hz from 8000 to 768000";
      return false;
    }
    mOptions.rate = rate;
    return true;
  });
  addOption("--oversampling", "1|2|4", "oversampling factor (default: the Oversampling parameter)",
            [this](std::string_view v, std::string& error) {
              int f = 0;
              if (!toInt(v, f) || (f != 1 && f != 2 && f != 4)) {
                error = "--oversampling must be 1, 2 or 4";
                return false;
              }
              mOptions.oversampling = f;
              return true;
            });
  // Zero, negative, non-finite and over-600 values are refused here. An absent --seconds leaves
  // the optional empty so the default length is computed later.
  addOption("--seconds", "S", "length (default: the last note's end plus 2 s)",
            [this](std::string_view v, std::string& error) {
              double s = 0.0;
              if (!toDouble(v, s) || s <= 0.0 || s > kMaxRenderSeconds) {
                error = "--seconds must be above 0 and at most 600";
                return false;
              }
              mOptions.seconds = s;
              return true;
            });
  // The value is split at its first '=', so "12=0.5" gives index 12 and value 0.5. Each pair is
  // appended in command-line order, so a later --set of the same index comes after an earlier one
  // in sets.
  addOption("--set", "INDEX=NORMALIZED", "set a sound parameter (0..188) to a normalized value; repeatable",
            [this](std::string_view v, std::string& error) {
              const std::size_t eq = v.find('=');
              int index = -1;
              double value = 0.0;
              if (eq == std::string_view::npos || !toInt(v.substr(0, eq), index) ||
                  !toDouble(v.substr(eq + 1), value)) {
                error = "--set expects INDEX=NORMALIZED, got \"" + std::string(v) + "\"";
                return false;
              }
              if (index < 0 || index > 188 || value < 0.0 || value > 1.0) {
                error = "--set " + std::string(v) + ": index must be 0..188 and the value 0..1";
                return false;
              }
              mOptions.sets.emplace_back(index, value);
              return true;
            });
}

// Names are not checked for duplicates. find returns the first match, so a second option with the
// same name is never reached.
void RenderCommandLine::addOption(std::string name, std::string valueName, std::string help, Handler handler)
{
  mOptionsList.push_back({std::move(name), std::move(valueName), std::move(help), std::move(handler)});
}

void RenderCommandLine::addInputCheck(std::string name, std::function<bool()> given)
{
  mInputChecks.emplace_back(std::move(name), std::move(given));
}

const RenderCommandLine::Option* RenderCommandLine::find(std::string_view name) const
{
  for (const Option& o : mOptionsList)
    if (o.name == name)
      return &o;
  return nullptr;
}

// An argument starting with "--" that contains '=' is split at its first '=', so "--set=12=0.5"
// gives option "--set" and value "12=0.5". Otherwise an option with a value name takes the next
// argument whole, even one that starts with "--". A handler's false stops parsing with its message
// already in error.
bool RenderCommandLine::parse(int argc, const char* const* argv, std::string& error)
{
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool inlineValue = false;
    const std::size_t eq = arg.find('=');
    if (arg.starts_with("--") && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    const Option* option = find(arg);
    if (!option) {
      error = "unknown option \"" + std::string(arg) + "\"";
      return false;
    }
    if (!option->valueName.empty() && !inlineValue) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value (" + option->valueName + ")";
        return false;
      }
      value = argv[++i];
    }
    if (!option->handler(value, error))
      return false;
  }
  // These checks run only after every argument has been handled, so argument order does not
  // matter.
  if (mOptions.outPath.empty()) {
    error = "--out is required";
    return false;
  }
  // Each registered check turns the list's last " and " into ", " before appending its own name.
  // With one check named "--in", the list becomes "--notes, --midi and --in". Zero inputs and two
  // or more inputs both fail.
  int inputs = (mOptions.notesPath.empty() ? 0 : 1) + (mOptions.midiPath.empty() ? 0 : 1);
  std::string names = "--notes and --midi";
  for (const auto& [name, given] : mInputChecks) {
    inputs += given() ? 1 : 0;
    names = names.replace(names.find(" and "), 5, ", ") + " and " + name;
  }
  if (inputs != 1) {
    error = "give exactly one of " + names;
    return false;
  }
  return true;
}

// Each option and value name is padded to 28 characters so the help texts line up. A longer head
// gets a single space instead.
std::string RenderCommandLine::usage() const
{
  std::string s = "usage: cv9-render (--notes FILE | --midi FILE) --out OUT.wav [options]\n";
  for (const Option& o : mOptionsList) {
    std::string head = "  " + o.name + (o.valueName.empty() ? "" : " " + o.valueName);
    if (head.size() < 28)
      head.resize(28, ' ');
    s += head + " " + o.help + "\n";
  }
  return s;
}

} // namespace cv9::render
