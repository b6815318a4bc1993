// Note script parsing with line-numbered errors.
#include "tools/render/NoteScript.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace cv9::render {

namespace {

// The whole field must be one finite number, so "1.5s" or "nan" fail.
bool parseNumber(std::string_view field, double& value)
{
  const char* first = field.data();
  const char* last = first + field.size();
  const auto result = std::from_chars(first, last, value);
  return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

// Splits on spaces, tabs and carriage returns, so CRLF line ends and runs of blanks are accepted.
std::vector<std::string_view> splitFields(std::string_view line)
{
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
      ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
      ++i;
    if (i > start)
      fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

bool isWhole(double v) { return v == std::floor(v); }

} // namespace

bool parseNoteScript(std::string_view text, Performance& out, std::string& error)
{
  out = Performance{};
  int lineNumber = 0;
  std::size_t pos = 0;
  // Using <= lets a final line without a newline, and empty text, pass through the loop once.
  while (pos <= text.size()) {
    // The last line has no '\n', so npos is clamped to the text's end.
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    // Everything from '#' on is dropped, so a comment-only line is skipped as empty.
    const std::size_t hash = line.find('#');
    if (hash != std::string_view::npos)
      line = line.substr(0, hash);
    const auto fields = splitFields(line);
    if (fields.empty())
      continue;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (fields.size() < 4 || fields.size() > 5) {
      error = where + "expected TIME NOTE VELOCITY DURATION [CHANNEL]";
      out = Performance{};
      return false;
    }
    // The channel starts at 1 so a four-field line gets channel 1.
    double v[5] = {0.0, 0.0, 0.0, 0.0, 1.0};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!parseNumber(fields[i], v[i])) {
        error = where + "\"" + std::string(fields[i]) + "\" is not a number";
        out = Performance{};
        return false;
      }
    }
    const char* problem = nullptr;
    // Checks run in field order and only the first problem found is reported.
    if (v[0] < 0.0)
      problem = "time must not be negative";
    else if (!isWhole(v[1]) || v[1] < 0.0 || v[1] > 127.0)
      problem = "note must be a whole number 0..127";
    else if (v[2] <= 0.0 || v[2] > 127.0)
      problem = "velocity must be above 0 and at most 127";
    else if (v[3] < 0.0)
      problem = "duration must not be negative";
    else if (!isWhole(v[4]) || v[4] < 1.0 || v[4] > 16.0)
      problem = "channel must be a whole number 1..16";
    if (problem) {
      error = where + problem;
      out = Performance{};
      return false;
    }
    // Velocity 127 becomes 1.0 and 100 about 0.787; channel 1..16 becomes 0..15.
    addNote(out, v[0], static_cast<int>(v[1]), v[2] / 127.0, v[3], static_cast<int>(v[4]) - 1);
    if (end >= text.size())
      break;
  }
  return true;
}

} // namespace cv9::render
