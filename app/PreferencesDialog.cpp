// The Preferences dialog's widgets.
#include "app/PreferencesDialog.h"

#include "app/MessageBoxes.h"
#include "framework/base/EntryGuard.h"

namespace cv9 {
namespace {

void Fill(GtkComboBoxText* combo, const PreferencesView::Choice& choice)
{
  // Every item is replaced and choice.selected becomes active, where -1 leaves nothing active.
  // Render calls this with mFilling set, so the "changed" signals these calls emit are ignored.
  gtk_combo_box_text_remove_all(combo);
  for (const std::string& item : choice.items)
    gtk_combo_box_text_append_text(combo, item.c_str());
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), choice.selected);
}

GtkWidget* Group(const char* title, GtkWidget** grid)
{
  GtkWidget* frame = gtk_frame_new(title);
  *grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(*grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(*grid), 8);
  gtk_container_set_border_width(GTK_CONTAINER(*grid), 8);
  gtk_container_add(GTK_CONTAINER(frame), *grid);
  return frame;
}

} // namespace

PreferencesDialog::PreferencesDialog(GtkWindow* parent, PreferencesModel& model) : mModel(model)
{
  mDialog = gtk_dialog_new_with_buttons(
      "Preferences", parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "OK",
      GTK_RESPONSE_OK, "Apply", GTK_RESPONSE_APPLY, "Cancel", GTK_RESPONSE_CANCEL, nullptr);
  // The dialog keeps a reference of its own, dropped in the destructor after gtk_widget_destroy,
  // so mDialog stays a valid object as long as this class exists.
  g_object_ref_sink(mDialog);
  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(mDialog));
  gtk_box_set_spacing(GTK_BOX(content), 8);
  gtk_container_set_border_width(GTK_CONTAINER(mDialog), 8);

  GtkWidget* audioGrid = nullptr;
  gtk_box_pack_start(GTK_BOX(content), Group("Audio Device Settings", &audioGrid), FALSE, FALSE, 0);
  GtkGrid* a = GTK_GRID(audioGrid);
  // Single rows put the label in column 0 and the combo in columns 1 to 3. Rows 5 and 6 hold two
  // pairs: labels in columns 0 and 2, one-column combos in columns 1 and 3.
  AddCombo(a, 0, 0, 3, "Driver Type", &PreferencesModel::SelectDriver, &PreferencesView::driver);
  AddCombo(a, 1, 0, 3, "Input Device", &PreferencesModel::SelectInputDevice, &PreferencesView::inputDevice);
  AddCombo(a, 2, 0, 3, "Output Device", &PreferencesModel::SelectOutputDevice, &PreferencesView::outputDevice);
  AddCombo(a, 3, 0, 3, "Buffer Size", &PreferencesModel::SelectBufferSize, &PreferencesView::bufferSize);
  AddCombo(a, 4, 0, 3, "Sampling Rate", &PreferencesModel::SelectSampleRate, &PreferencesView::sampleRate);
  AddCombo(a, 5, 0, 1, "Input 1 (L)", &PreferencesModel::SelectInputLeft, &PreferencesView::inputLeft);
  AddCombo(a, 5, 2, 1, "Input 2 (R)", &PreferencesModel::SelectInputRight, &PreferencesView::inputRight);
  AddCombo(a, 6, 0, 1, "Output 1 (L)", &PreferencesModel::SelectOutputLeft, &PreferencesView::outputLeft);
  AddCombo(a, 6, 2, 1, "Output 2 (R)", &PreferencesModel::SelectOutputRight, &PreferencesView::outputRight);

  GtkWidget* midiGrid = nullptr;
  // Unlike the audio group, this group expands, so extra dialog height goes to the list of MIDI
  // inputs.
  gtk_box_pack_start(GTK_BOX(content), Group("MIDI Device Settings", &midiGrid), TRUE, TRUE, 0);
  GtkGrid* m = GTK_GRID(midiGrid);
  GtkWidget* inputsLabel = gtk_label_new("Input Devices");
  gtk_widget_set_halign(inputsLabel, GTK_ALIGN_START);
  gtk_grid_attach(m, inputsLabel, 0, 0, 4, 1);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), 120);
  gtk_widget_set_hexpand(scroller, TRUE);
  gtk_widget_set_vexpand(scroller, TRUE);
  // Holds one check button per entry of the model's midiInputs; RenderInputs creates and labels
  // them.
  mMidiInputs = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_container_add(GTK_CONTAINER(scroller), mMidiInputs);
  gtk_grid_attach(m, scroller, 0, 1, 4, 1);
  AddCombo(m, 2, 0, 3, "Input Channel", &PreferencesModel::SelectMidiInputChannel, &PreferencesView::midiInputChannel);
  // With no setter, this combo's "changed" goes to OnOutputChanged, which shows the PortWarning
  // the model returns.
  mMidiOutput = AddCombo(m, 3, 0, 3, "Output Device", nullptr, &PreferencesView::midiOutput);
  AddCombo(m, 4, 0, 3, "Output Channel", &PreferencesModel::SelectMidiOutputChannel,
           &PreferencesView::midiOutputChannel);
  // Every control is filled from the model's view before the dialog is first shown.
  Render();
  gtk_widget_show_all(mDialog);
}

PreferencesDialog::~PreferencesDialog()
{
  gtk_widget_destroy(mDialog);
  g_object_unref(mDialog);
}

GtkWidget* PreferencesDialog::AddCombo(GtkGrid* grid, int row, int column, int span, const char* label,
                                       void (PreferencesModel::*select)(int),
                                       const PreferencesView::Choice PreferencesView::*choice)
{
  GtkWidget* text = gtk_label_new(label);
  gtk_widget_set_halign(text, GTK_ALIGN_START);
  GtkWidget* combo = gtk_combo_box_text_new();
  gtk_widget_set_hexpand(combo, TRUE);
  gtk_grid_attach(grid, text, column, row, 1, 1);
  gtk_grid_attach(grid, combo, column + 1, row, span, 1);
  // Each record pairs a widget with its model setter and its view field, so Render refills it and
  // OnComboChanged finds the setter by widget.
  mCombos.push_back({combo, select, choice});
  g_signal_connect(combo, "changed", G_CALLBACK(select ? &OnComboChanged : &OnOutputChanged), this);
  return combo;
}

void PreferencesDialog::Render()
{
  mFilling = true;
  const PreferencesView& view = mModel.View();
  for (const Combo& c : mCombos)
    Fill(GTK_COMBO_BOX_TEXT(c.widget), view.*c.choice);
  RenderInputs();
  mFilling = false;
}

void PreferencesDialog::RenderInputs()
{
  const auto& items = mModel.View().midiInputs;
  // Buttons are rebuilt only when the number of inputs changes. Otherwise the existing ones are
  // relabelled and re-ticked in place, in the model's order.
  if (mInputChecks.size() != items.size()) {
    for (GtkWidget* w : mInputChecks)
      gtk_widget_destroy(w);
    mInputChecks.clear();
    for (const auto& item : items) {
      GtkWidget* check = gtk_check_button_new_with_label(item.name.c_str());
      g_signal_connect(check, "toggled", G_CALLBACK(&OnInputToggled), this);
      gtk_box_pack_start(GTK_BOX(mMidiInputs), check, FALSE, FALSE, 0);
      gtk_widget_show(check);
      mInputChecks.push_back(check);
    }
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    GtkWidget* check = mInputChecks[i];
    // A missing input keeps its name, greyed, and its tick: unticking it is how it is cleared.
    const std::string label = items[i].missing ? items[i].name + " (not connected)" : items[i].name;
    gtk_button_set_label(GTK_BUTTON(check), label.c_str());
    // Only the child label is greyed, not the button, so a missing input can still be unticked.
    if (GtkWidget* text = gtk_bin_get_child(GTK_BIN(check)))
      gtk_widget_set_sensitive(text, !items[i].missing);
    gtk_widget_set_tooltip_text(check, items[i].missing ? "Not connected now: it plays again when it comes back. "
                                                          "Untick it to forget it."
                                                        : nullptr);
    // Setting the tick emits "toggled"; OnInputToggled ignores it because Render has mFilling set.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), items[i].checked);
  }
}

void PreferencesDialog::ShowWarning(PortWarning warning)
{
  // With kNone no box appears. The box is non-blocking, so the dialog stays usable while it is
  // shown.
  if (warning != PortWarning::kNone)
    ShowMessageBox(GTK_WINDOW(mDialog), "Corvel-9", PortWarningText(warning), GTK_MESSAGE_WARNING);
}

// GTK calls these three: they run through the entry-point guard, so that no exception unwinds
// through its C frames.
void PreferencesDialog::OnComboChanged(GtkComboBox* widget, gpointer self)
{
  auto* d = static_cast<PreferencesDialog*>(self);
  if (d->mFilling)
    return;
  iplug::RunGuarded("Standalone", "Preferences choice", [&] {
    for (const Combo& c : d->mCombos)
      if (c.widget == GTK_WIDGET(widget) && c.select)
        (d->mModel.*c.select)(gtk_combo_box_get_active(widget));
    d->Render();
  });
}

void PreferencesDialog::OnOutputChanged(GtkComboBox* widget, gpointer self)
{
  auto* d = static_cast<PreferencesDialog*>(self);
  if (d->mFilling)
    return;
  iplug::RunGuarded("Standalone", "Preferences MIDI output", [&] {
    // When opening the port fails, the model falls back to the first entry; Render shows that
    // before the warning box appears.
    const PortWarning warning = d->mModel.SelectMidiOutput(gtk_combo_box_get_active(widget));
    d->Render();
    d->ShowWarning(warning);
  });
}

void PreferencesDialog::OnInputToggled(GtkToggleButton* button, gpointer self)
{
  auto* d = static_cast<PreferencesDialog*>(self);
  if (d->mFilling)
    return;
  iplug::RunGuarded("Standalone", "Preferences MIDI input", [&] {
    for (std::size_t i = 0; i < d->mInputChecks.size(); ++i)
      if (d->mInputChecks[i] == GTK_WIDGET(button)) {
        const PortWarning warning =
            d->mModel.SetMidiInputChecked(static_cast<int>(i), gtk_toggle_button_get_active(button));
        // The model may untick inputs that failed to open and drop unticked missing ones. A
        // changed count makes RenderInputs destroy and rebuild the buttons, so the loop stops
        // here.
        d->Render();
        d->ShowWarning(warning);
        return;
      }
  });
}

bool PreferencesDialog::Run()
{
  for (;;) {
    // gtk_dialog_run runs a nested main loop until a response. Apply leads to another run, so the
    // dialog stays open.
    const gint response = gtk_dialog_run(GTK_DIALOG(mDialog));
    if (response == GTK_RESPONSE_APPLY) {
      mModel.Apply();
      Render();
      continue;
    }
    if (response == GTK_RESPONSE_OK) {
      mModel.Ok();
      return true;
    }
    // Every other response is treated as Cancel: the Cancel button, closing the window, or
    // Dismiss.
    mModel.Cancel();
    return false;
  }
}

// Emitting Cancel ends the pending gtk_dialog_run, so Run calls the model's Cancel and returns
// false.
void PreferencesDialog::Dismiss() { gtk_dialog_response(GTK_DIALOG(mDialog), GTK_RESPONSE_CANCEL); }

} // namespace cv9
