// The GTK file dialogs, answered by the test as a user would: the chosen path comes back, the
// type's filter is offered first and matches in any case, a typed name gets the type's suffix, and
// an existing file is replaced only after a yes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/FileDialogType.h"
#include "platform/gtk/GtkEditorPlatform.h"
#include "tests/platform/SandboxFolder.h"
#include "tests/platform/gtk/GtkTestSupport.h"

namespace cv9::platform {
namespace {

using test::WhenShown;

GtkFileChooser* Chooser(GtkWidget* w) { return GTK_FILE_CHOOSER(w); }

// Types a name into a save dialog and presses Save on the next poll, as a user would.
void TypeAndSave(GtkWidget* w, const char* name)
{
  gtk_file_chooser_set_current_name(Chooser(w), name);
  WhenShown(GTK_TYPE_FILE_CHOOSER_DIALOG, [](GtkWidget* again) {
    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(again), GTK_RESPONSE_ACCEPT)));
    return true;
  });
}

// Selects target in the dialog and accepts it on a later poll, once the chooser reports it as
// chosen (GTK takes the selection over asynchronously).
void ChooseAndAccept(GtkWidget* w, const std::filesystem::path& target)
{
  gtk_file_chooser_set_filename(Chooser(w), target.c_str());
  WhenShown(GTK_TYPE_FILE_CHOOSER_DIALOG, [target](GtkWidget* again) {
    gchar* chosen = gtk_file_chooser_get_filename(Chooser(again));
    const bool ready = chosen && target == chosen;
    g_free(chosen);
    if (ready)
      gtk_dialog_response(GTK_DIALOG(again), GTK_RESPONSE_ACCEPT);
    return ready;
  });
}

void Touch(const std::filesystem::path& p) { std::ofstream(p) << "{}"; }

class GtkFileDialogsTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(test::StartGtk()) << "needs a display"; }
  cv9::testing::SandboxFolder folder;
  GtkFileDialogs dialogs;
};

TEST_F(GtkFileDialogsTest, OpenOffersTheTypesFilterFirstAndReturnsTheChosenFile)
{
  const auto file = folder.Path() / "X.CVP";
  Touch(file);
  std::string firstFilter, secondFilter;
  bool matchesUpperCase = false, matchesOther = true;
  int filters = 0;
  WhenShown(GTK_TYPE_FILE_CHOOSER_DIALOG, [&](GtkWidget* w) {
    GtkFileFilter* current = gtk_file_chooser_get_filter(Chooser(w));
    firstFilter = gtk_file_filter_get_name(current);
    GSList* all = gtk_file_chooser_list_filters(Chooser(w));
    filters = static_cast<int>(g_slist_length(all));
    secondFilter = gtk_file_filter_get_name(GTK_FILE_FILTER(g_slist_nth_data(all, 1)));
    g_slist_free(all);
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = "X.CVP";
    matchesUpperCase = gtk_file_filter_filter(current, &info);
    info.display_name = "X.cvt";
    matchesOther = gtk_file_filter_filter(current, &info);
    ChooseAndAccept(w, file);
    return true;
  });
  std::string path;
  ASSERT_TRUE(dialogs.RunFileDialog(nullptr, kFileDialogPatch, false, folder.Path().string(), "", path));
  EXPECT_EQ(path, file.string());
  EXPECT_EQ(firstFilter, "Corvel-9 Patch (*.cvp)");
  EXPECT_EQ(secondFilter, "All Files (*.*)");
  EXPECT_EQ(filters, 2);
  EXPECT_TRUE(matchesUpperCase);
  EXPECT_FALSE(matchesOther);
}

TEST_F(GtkFileDialogsTest, SaveAppendsTheSuffixAndAsksBeforeReplacing)
{
  // A typed name without an extension.
  WhenShown(GTK_TYPE_FILE_CHOOSER_DIALOG, [](GtkWidget* w) {
    TypeAndSave(w, "Pad");
    return true;
  });
  std::string path;
  ASSERT_TRUE(dialogs.RunFileDialog(nullptr, kFileDialogPatch, true, folder.Path().string(), "Init.cvp", path));
  EXPECT_EQ(path, (folder.Path() / "Pad.cvp").string());

  // Now it exists: "no" goes back to the dialog, which is then cancelled.
  Touch(folder.Path() / "Pad.cvp");
  int questions = 0;
  std::string proposed;
  WhenShown(GTK_TYPE_FILE_CHOOSER_DIALOG, [&](GtkWidget* w) {
    gchar* name = gtk_file_chooser_get_current_name(Chooser(w));
    proposed = name ? name : "";
    g_free(name);
    TypeAndSave(w, "Pad");
    WhenShown(GTK_TYPE_MESSAGE_DIALOG, [&](GtkWidget* q) {
      ++questions;
      EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(q)), kOverwriteQuestionTitle);
      gtk_dialog_response(GTK_DIALOG(q), GTK_RESPONSE_NO);
      WhenShown(GTK_TYPE_FILE_CHOOSER_DIALOG, [](GtkWidget* again) {
        gtk_dialog_response(GTK_DIALOG(again), GTK_RESPONSE_CANCEL);
        return true;
      });
      return true;
    });
    return true;
  });
  path.clear();
  EXPECT_FALSE(dialogs.RunFileDialog(nullptr, kFileDialogPatch, true, folder.Path().string(), "Init.cvp", path));
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(proposed, "Init.cvp");
  EXPECT_EQ(path, "");

  // "yes" replaces it.
  WhenShown(GTK_TYPE_FILE_CHOOSER_DIALOG, [&](GtkWidget* w) {
    TypeAndSave(w, "Pad");
    WhenShown(GTK_TYPE_MESSAGE_DIALOG, [](GtkWidget* q) {
      gtk_dialog_response(GTK_DIALOG(q), GTK_RESPONSE_YES);
      return true;
    });
    return true;
  });
  ASSERT_TRUE(dialogs.RunFileDialog(nullptr, kFileDialogPatch, true, folder.Path().string(), "", path));
  EXPECT_EQ(path, (folder.Path() / "Pad.cvp").string());
}

// The owner is the editor's widget: the dialog belongs to the window that holds it.
TEST_F(GtkFileDialogsTest, PickAFolderOwnedByTheEditorsWindow)
{
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* editor = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(window), editor);
  gtk_widget_show_all(window);
  const auto sub = folder.Path() / "Sounds";
  std::filesystem::create_directories(sub);
  GtkWindow* transientFor = nullptr;
  bool modal = false;
  WhenShown(GTK_TYPE_FILE_CHOOSER_DIALOG, [&](GtkWidget* w) {
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), "Export to");
    transientFor = gtk_window_get_transient_for(GTK_WINDOW(w));
    modal = gtk_window_get_modal(GTK_WINDOW(w));
    ChooseAndAccept(w, sub);
    return true;
  });
  std::string path;
  ASSERT_TRUE(dialogs.PickFolderDialog(editor, folder.Path().string(), "Export to", path));
  EXPECT_EQ(path, sub.string());
  EXPECT_EQ(transientFor, GTK_WINDOW(window));
  EXPECT_TRUE(modal);
  gtk_widget_destroy(window);
}

} // namespace
} // namespace cv9::platform
