/*
 * Lays out the windows of the peak calculator dialogs. Each constructor sets the title, then adds
 * rows from top to bottom through a Form, which registers each control under the id its dialog
 * uses, and ends with the button row. The calculations are left to the dialogs. The signal to
 * noise window alone does more: it fits its height to the chosen method.
 */
#include "peakutil/ui/VXCalcWnds.h"

#include "peakutil/ui/VXDlgForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>

using namespace korvane::ui;
using vxdlgui::Form;

VXSigToNoiseWnd::VXSigToNoiseWnd(VXSigToNoiseDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Signal to Noise Calculator");
  Form f(*this);
  f.Static(0, "Highlight region or enter values");
  // The form has no method for a combo box, so its row is taken by hand and the label and the box
  // are placed directly in the grid.
  const int methodRow = f.TakeRow();
  f.grid()->addWidget(new QLabel("Method", this), methodRow, 0);
  auto* method = add(VXSigToNoiseDlg::IDC_METHOD, new QComboBox(this));
  f.grid()->addWidget(method, methodRow, 1);
  // The labels of these rows get ids as well, so that a label can be shown or hidden along with
  // its edit.
  f.Edit("Peak", VXSigToNoiseDlg::IDC_PEAK, 0, 24214);
  f.Edit("Baseline", VXSigToNoiseDlg::IDC_BASELINE, 0, 24215);
  f.Edit("RMS Noise", VXSigToNoiseDlg::IDC_NOISE, 0, 24216);
  f.Edit("Peak", VXSigToNoiseDlg::IDC_AUTO_PEAK, 0, 24217);
  f.Buttons();
  // The method shows or hides rows (connected after the dialog's own handler); the window takes the height of the
  // rows left, so Auto does not keep the empty room of Manual's.
  connect(method, &QComboBox::activated, this, [this] {
    // The layout caches its size; it is recomputed at once so that sizeHint counts only the rows
    // still visible. The width stays as the user left it.
    layout()->invalidate();
    layout()->activate();
    resize(width(), sizeHint().height());
  });
}

VXResCalcWnd::VXResCalcWnd(VXResCalcDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Resolution Calculator");
  Form f(*this);
  f.Static(0, "Select Peak");
  f.Edit("Mass/Charge", VXResCalcDlg::IDC_MZ);
  f.Static(0, "Calculation Parameters");
  f.Edit("Peak Height (%)", VXResCalcDlg::IDC_HEIGHT, VXResCalcDlg::IDC_SPIN_HEIGHT);
  f.Buttons();
}

VXCtlPnlResCalcWnd::VXCtlPnlResCalcWnd(VXCtlPnlResCalcDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Resolution Calculator - Live Data");
  Form f(*this);
  f.Static(0, "Select Peaks");
  // The ids are computed, so those of the four peak edits must be consecutive, as must the
  // tolerance ids, 24128 to 24131. For i = 2 the row reads Peak 3 and its tolerance is 24130.
  for (int i = 0; i < 4; ++i) {
    const std::string peak = "Peak " + std::to_string(i + 1);
    f.Edit(peak.c_str(), VXCtlPnlResCalcDlg::IDC_PEAK1 + i);
    f.Edit("+/- (AMU)", 24128 + i);
  }
  f.Edit("Peak Height (%)", VXCtlPnlResCalcDlg::IDC_HEIGHT, VXCtlPnlResCalcDlg::IDC_SPIN_HEIGHT);
  f.Edit("Min Intensity", VXCtlPnlResCalcDlg::IDC_MIN_INTENSITY);
  f.Buttons();
}

VXCtlPnlSigToNoiseWnd::VXCtlPnlSigToNoiseWnd(VXCtlPnlSigToNoiseDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  setWindowTitle("Signal to Noise Calculator - Live Data");
  Form f(*this);
  // The peak ids come from a table here and need not be consecutive; the table must hold at least
  // four entries.
  for (int i = 0; i < 4; ++i) {
    const std::string peak = "Peak " + std::to_string(i + 1);
    f.Edit(peak.c_str(), VXCtlPnlSigToNoiseDlg::kPeakIds[i]);
    f.Edit("+/-", 24128 + i);
  }
  f.Static(0, "Baseline Region");
  f.Edit("From", VXCtlPnlSigToNoiseDlg::IDC_FROM);
  f.Edit("To", VXCtlPnlSigToNoiseDlg::IDC_TO);
  f.Buttons();
}

VXBinSetupWnd::VXBinSetupWnd(VXBinSetupDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Binning");
  Form f(*this);
  f.Static(0, "Enter the binning range");
  f.Edit("Bin Range", VXBinSetupDlg::IDC_RANGE);
  f.Buttons();
}

VXCentroidCalcWnd::VXCentroidCalcWnd(VXCentroidCalcDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Insert Peak");
  Form f(*this);
  f.Static(0, "Calculation Parameters");
  f.Edit("Left Edge", VXCentroidCalcDlg::IDC_LEFT);
  f.Edit("Right Edge", VXCentroidCalcDlg::IDC_RIGHT);
  f.Button(VXCentroidCalcDlg::IDC_CALCULATE, "Calculate");
  // The button labelled Close still has the id IDOK, so the dialog handles it as OK. Cancel
  // remains beside it.
  f.Buttons(false, "Close");
}
