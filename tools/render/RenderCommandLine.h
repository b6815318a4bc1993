// The renderer's command line in one place: the standard options and a way for other parts of the
// program to register more.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cv9::render {

struct RenderOptions {
  std::string notesPath;
  std::string midiPath;
  std::string outPath;
  int rate = 48000;
  int oversampling = 0; // 0: from the "Oversampling" parameter
  std::optional<double> seconds;
  std::vector<std::pair<int, double>> sets;
};

// Renders are held in memory: at most ten minutes, and at most ten minutes' worth of 48 kHz frames.
inline constexpr double kMaxRenderSeconds = 600.0;
inline constexpr double kMaxRenderFrames = 600.0 * 48000.0;

class RenderCommandLine {
public:
  // Handles the option's value (empty for a flag); false with a message rejects it.
  using Handler = std::function<bool(std::string_view value, std::string& error)>;

  explicit RenderCommandLine(RenderOptions& options);

  void addOption(std::string name, std::string valueName, std::string help, Handler handler);

  // Another kind of input (for example recorded audio): parse then accepts exactly one of --notes,
  // --midi and the inputs whose check reports them given.
  void addInputCheck(std::string name, std::function<bool()> given);

  // Parses argv[1..]; checks that an output and exactly one input are given.
  bool parse(int argc, const char* const* argv, std::string& error);

  std::string usage() const;

private:
  struct Option {
    std::string name;
    std::string valueName;
    std::string help;
    Handler handler;
  };
  const Option* find(std::string_view name) const;

  RenderOptions& mOptions;
  std::vector<Option> mOptionsList;
  std::vector<std::pair<std::string, std::function<bool()>>> mInputChecks;
};

} // namespace cv9::render
