// File and folder dialogs on GtkFileChooserDialog.
#include "platform/gtk/GtkEditorPlatform.h"

#include <filesystem>
#include <system_error>

#include <gtk/gtk.h>

#include "platform/FileDialogType.h"

namespace cv9::platform {

namespace {

GtkWindow* OwnerWindow(void* owner)
{
  // No owner, or an owner whose top-level is not a GtkWindow, gives a dialog without a parent.
  if (!owner)
    return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(static_cast<GtkWidget*>(owner));
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

gboolean MatchFilter(const GtkFileFilterInfo* info, gpointer data)
{
  const auto* filter = static_cast<const FileDialogFilter*>(data);
  // A file without a display name never passes; data is the FileDialogFilter copy handed to the
  // filter in RunFileDialog.
  return info->display_name && filter->Matches(info->display_name);
}

bool IsFolder(const std::string& path)
{
  std::error_code ec;
  // An empty path, or one whose check fails, counts as no folder; the error_code keeps filesystem
  // errors from throwing.
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool Exists(const std::filesystem::path& path)
{
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// GTK appends nothing: a name without an extension gets the type's suffix.
std::filesystem::path WithSuffix(int type, std::filesystem::path path)
{
  const std::string_view suffix = FileDialogSuffix(type);
  // Only the file name is checked, so a dot in a folder name does not count: with a suffix of
  // ".x", "take" becomes "take.x" while "take.v2" stays as it is.
  if (!suffix.empty() && !path.filename().has_extension())
    path += std::string(suffix);
  return path;
}

bool ConfirmOverwrite(GtkWindow* parent, const std::filesystem::path& path)
{
  // The message is a printf format, so the file name goes in as an argument, never as the format
  // itself.
  GtkWidget* question = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_QUESTION,
      GTK_BUTTONS_YES_NO, "A file named \"%s\" already exists. Do you want to replace it?", path.filename().c_str());
  gtk_window_set_title(GTK_WINDOW(question), kOverwriteQuestionTitle);
  const gint answer = gtk_dialog_run(GTK_DIALOG(question));
  gtk_widget_destroy(question);
  // Any answer but Yes, closing the question included, counts as No.
  return answer == GTK_RESPONSE_YES;
}

GtkWidget* NewChooser(void* owner, const char* title, GtkFileChooserAction action, const char* accept)
{
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title, OwnerWindow(owner), action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                  accept, GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // Local-only keeps the choice to files that have a local path, which
  // gtk_file_chooser_get_filename needs.
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  return dialog;
}

// The chosen local path, or "" when the user cancelled.
std::string RunChooser(GtkWidget* dialog)
{
  // Any response but accept, closing the window included, is a cancel.
  if (gtk_dialog_run(GTK_DIALOG(dialog)) != GTK_RESPONSE_ACCEPT)
    return {};
  gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
  // An item without a local path gives "" as well, which the callers treat like a cancel.
  std::string path = name ? name : "";
  g_free(name);
  return path;
}

} // namespace

bool GtkFileDialogs::RunFileDialog(void* owner, int type, bool save, const std::string& initialFolder,
                                   const std::string& fileName, std::string& outPath)
{
  GtkWidget* dialog =
      NewChooser(owner, save ? "Save" : "Open", save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                 save ? "_Save" : "_Open");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  bool first = true;
  for (const FileDialogFilter& f : FileDialogFilters(type)) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.label.c_str());
    // Each filter owns its rule, however long GTK keeps the filter.
    gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, MatchFilter, new FileDialogFilter(f),
                               [](gpointer rule) { delete static_cast<FileDialogFilter*>(rule); });
    gtk_file_chooser_add_filter(chooser, filter);
    // Only the first filter is selected; the later ones stay in the list for the user to pick.
    if (first)
      gtk_file_chooser_set_filter(chooser, filter);
    first = false;
  }
  if (IsFolder(initialFolder))
    gtk_file_chooser_set_current_folder(chooser, initialFolder.c_str());
  // A save dialog proposes the name in its text field; an open dialog preselects the file only
  // when it exists in the initial folder.
  if (save && !fileName.empty())
    gtk_file_chooser_set_current_name(chooser, fileName.c_str());
  else if (!fileName.empty() && IsFolder(initialFolder) && Exists(std::filesystem::path(initialFolder) / fileName))
    gtk_file_chooser_set_filename(chooser, (std::filesystem::path(initialFolder) / fileName).c_str());

  bool chosen = false;
  // The same dialog is shown again, keeping its folder and filter, until the user cancels or a
  // choice passes the checks below.
  for (;;) {
    const std::string name = RunChooser(dialog);
    if (name.empty())
      break;
    const std::filesystem::path path = save ? WithSuffix(type, name) : std::filesystem::path(name);
    // An open choice that does not exist, such as a name typed by hand, shows the chooser again
    // instead of returning.
    if (!save && !Exists(path))
      continue;
    // The question is about the name after WithSuffix, so typing "take" when "take.x" exists asks
    // about "take.x"; answering No returns to the chooser.
    if (save && Exists(path) && !ConfirmOverwrite(GTK_WINDOW(dialog), path))
      continue;
    outPath = path.string();
    chosen = true;
    break;
  }
  // Destroyed on every path out of the loop; only the path string is kept.
  gtk_widget_destroy(dialog);
  return chosen;
}

bool GtkFileDialogs::PickFolderDialog(void* owner, const std::string& initialFolder, const std::string& title,
                                      std::string& outPath)
{
  GtkWidget* dialog = NewChooser(owner, title.empty() ? "Choose a folder" : title.c_str(),
                                 GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select");
  if (IsFolder(initialFolder))
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), initialFolder.c_str());
  const std::string path = RunChooser(dialog);
  gtk_widget_destroy(dialog);
  if (path.empty())
    return false;
  // outPath is written only when a folder was chosen.
  outPath = path;
  return true;
}

} // namespace cv9::platform
