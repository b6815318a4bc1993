// The kinds of file the editor's dialogs open and save, with their filters, and the file name a
// dialog proposes. Pure rules; the dialogs themselves are IFileDialogs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cv9::platform {

// Any other number is a dialog for all files, without a suffix.
enum FileDialogType : int { kFileDialogPatch = 0, kFileDialogTone = 1, kFileDialogMksDump = 2, kFileDialogMidiMap = 3 };

// One filter entry: its label and the suffixes it shows (compared in lower case, with the dot);
// no suffixes shows every file.
struct FileDialogFilter {
  std::string label;
  std::vector<std::string> suffixes;

  bool Matches(std::string_view fileName) const;
};

// The type's filters, the first one preselected; the last is always "All Files (*.*)".
std::vector<FileDialogFilter> FileDialogFilters(int type);

// ".cvp", ".cvt", ".mid", ".cvm"; "" for any other type.
std::string_view FileDialogSuffix(int type);

// The name a dialog proposes: "Init" for an empty name, then the type's suffix unless the name
// already ends with it in any case ("X.CVP" stays, "X" becomes "X.cvp").
std::string MakeDialogFileName(int type, std::string_view name);

// True when the name ends with the suffix, compared in ASCII lower case.
bool EndsWithNoCase(std::string_view name, std::string_view suffix);

} // namespace cv9::platform
