// File dialog types, filters and proposed names.
#include "platform/FileDialogType.h"

#include <algorithm>

namespace cv9::platform {

namespace {

// Only ASCII A to Z are folded; every other byte, including UTF-8 sequences, must match exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool EndsWithNoCase(std::string_view name, std::string_view suffix)
{
  if (name.size() < suffix.size())
    return false;
  // Only the last suffix.size() characters are compared, so "song.CVP" against ".cvp" compares
  // ".CVP" with ".cvp" and matches; an empty suffix matches any name.
  const std::string_view tail = name.substr(name.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(),
                    [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

bool FileDialogFilter::Matches(std::string_view fileName) const
{
  // A filter without suffixes is the All Files entry and accepts any name.
  if (suffixes.empty())
    return true;
  return std::any_of(suffixes.begin(), suffixes.end(),
                     [fileName](const std::string& s) { return EndsWithNoCase(fileName, s); });
}

std::vector<FileDialogFilter> FileDialogFilters(int type)
{
  std::vector<FileDialogFilter> filters;
  switch (type) {
  case kFileDialogPatch:
    filters.push_back({"Corvel-9 Patch (*.cvp)", {".cvp"}});
    break;
  case kFileDialogTone:
    filters.push_back({"Corvel-9 Tone (*.cvt)", {".cvt"}});
    break;
  case kFileDialogMksDump:
    filters.push_back({"MKS-80 Dump (*.mid;*.syx)", {".mid", ".midi", ".syx"}});
    break;
  case kFileDialogMidiMap:
    filters.push_back({"Corvel9 MIDI Map (*.cvm)", {".cvm"}});
    break;
  default:
    break;
  }
  // Appended for every type, so a type outside the enum ends up with this single filter.
  filters.push_back({"All Files (*.*)", {}});
  return filters;
}

std::string_view FileDialogSuffix(int type)
{
  switch (type) {
  case kFileDialogPatch:
    return ".cvp";
  case kFileDialogTone:
    return ".cvt";
  case kFileDialogMksDump:
    return ".mid";
  case kFileDialogMidiMap:
    return ".cvm";
  default:
    return {};
  }
}

std::string MakeDialogFileName(int type, std::string_view name)
{
  // The check below tests only the one suffix FileDialogSuffix gives. For the dump type,
  // "bank.syx" therefore becomes "bank.syx.mid", although the dump filter shows ".syx" files.
  std::string result(name.empty() ? std::string_view("Init") : name);
  const std::string_view suffix = FileDialogSuffix(type);
  // Types outside the enum have an empty suffix, so the name is returned as it is.
  if (!suffix.empty() && !EndsWithNoCase(result, suffix))
    result += suffix;
  return result;
}

} // namespace cv9::platform
