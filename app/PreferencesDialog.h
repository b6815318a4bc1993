// The Preferences dialog, built in code with GTK: it shows the PreferencesModel's view and reports
// every choice, tick and button to it. Modal: Run() returns when OK or Cancel ends it (Apply
// restarts audio and keeps it open); the main loop goes on meanwhile.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "app/PreferencesModel.h"

namespace cv9 {

class PreferencesDialog {
public:
  PreferencesDialog(GtkWindow* parent, PreferencesModel& model);
  ~PreferencesDialog();
  PreferencesDialog(const PreferencesDialog&) = delete;
  PreferencesDialog& operator=(const PreferencesDialog&) = delete;

  // True for OK.
  bool Run();
  // Ends a running dialog as Cancel (the program is quitting).
  void Dismiss();
  GtkWidget* Widget() const { return mDialog; }

private:
  struct Combo {
    GtkWidget* widget = nullptr;
    void (PreferencesModel::*select)(int) = nullptr;
    const PreferencesView::Choice PreferencesView::*choice = nullptr;
  };

  // A label and its combo at (row, column), the combo spanning `span` grid columns. A combo
  // without `select` is the MIDI output, whose changes may warn.
  GtkWidget* AddCombo(GtkGrid* grid, int row, int column, int span, const char* label,
                      void (PreferencesModel::*select)(int), const PreferencesView::Choice PreferencesView::*choice);
  void Render();
  void RenderInputs();
  void ShowWarning(PortWarning warning);

  static void OnComboChanged(GtkComboBox* widget, gpointer self);
  static void OnOutputChanged(GtkComboBox* widget, gpointer self);
  static void OnInputToggled(GtkToggleButton* button, gpointer self);

  PreferencesModel& mModel;
  GtkWidget* mDialog = nullptr;
  std::vector<Combo> mCombos;
  GtkWidget* mMidiOutput = nullptr;
  GtkWidget* mMidiInputs = nullptr;
  std::vector<GtkWidget*> mInputChecks;
  // Set while the dialog itself changes its controls, whose signals are then ignored.
  bool mFilling = false;
};

} // namespace cv9
