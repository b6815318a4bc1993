// Splitting and joining the stored MIDI input choice.
#include "app/MidiInputNames.h"

namespace cv9 {

std::vector<std::string> SplitMidiInputNames(std::string_view text)
{
  std::vector<std::string> names;
  // "all inputs (merged)" is not special here: it comes back as a single name.
  if (text.empty() || text == kMidiInputsOff)
    return names;
  while (!text.empty()) {
    const std::size_t tab = text.find('\t');
    const std::string_view piece = text.substr(0, tab);
    if (!piece.empty())
      names.emplace_back(piece);
    // With no TAB left, the whole rest is consumed, so "a\t\tb\t" gives {"a", "b"}.
    text.remove_prefix(tab == std::string_view::npos ? text.size() : tab + 1);
  }
  return names;
}

std::string JoinMidiInputNames(const std::vector<std::string>& names)
{
  // An empty list is stored as "off", which SplitMidiInputNames turns back into an empty list.
  if (names.empty())
    return kMidiInputsOff;
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty())
      text += '\t';
    text += name;
  }
  return text;
}

} // namespace cv9
