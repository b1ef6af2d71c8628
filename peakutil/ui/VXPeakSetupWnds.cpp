#include "peakutil/ui/VXPeakSetupWnds.h"

#include "peakutil/ui/VXDlgForm.h"

#include <QLineEdit>
#include <QSlider>

using namespace korvane::ui;
using vxdlgui::Form;

CManualRangeAdjustWnd::CManualRangeAdjustWnd(CManualRangeAdjustDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  setWindowTitle("Manual Range Adjustment");
  Form f(*this);
  f.Static(0, "Segment Range");
  f.Edit("Start", CManualRangeAdjustDlg::IDC_START);
  f.Edit("End", CManualRangeAdjustDlg::IDC_END);
  f.Buttons();
}

CPeakProcessingWnd::CPeakProcessingWnd(CPeakProcessingDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Peak Processing");
  Form f(*this);
  f.Edit("&Centroid %", 24100, 24148, 24107);
  f.Static(24113, "Integration Baseline Settings");
  f.Radio(24111, "Valley to &Baseline");
  f.Radio(24112, "&Valley to Valley");
  f.Static(24188, "Charge State Determination");
  f.Edit("Max Charge &State", 24181, 24190, 24108);
  f.Edit("Max &Isotopes #", 24182, 24191, 24109);
  f.Edit("Mi&n Intensity %", 24183, 24185, 24110);
  f.Edit("Ma&x Intensity %", 24184, 24186, 24187);
  f.Buttons();
}

int RunPeakSubDialog(DialogBase& dialog, QWidget* parent) {
  if (auto* m = dynamic_cast<CManualRangeAdjustDlg*>(&dialog)) {
    CManualRangeAdjustWnd window(*m, parent);
    return dialog.DoModal();
  }
  if (auto* p = dynamic_cast<CPeakProcessingDlg*>(&dialog)) {
    CPeakProcessingWnd window(*p, parent);
    return dialog.DoModal();
  }
  return dialog.DoModal();
}

VXSegmentedPeakSetupWnd::VXSegmentedPeakSetupWnd(VXSegmentedPeakSetupDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  setWindowTitle("Peak Detection Setup");
  Form f(*this);
  f.Static(0, "&Detection Range(s)");
  f.RangeList(VXSegmentedPeakSetupDlg::IDC_LIST, false, 4, 0);
  f.RangeButton(VXSegmentedPeakSetupDlg::IDC_NEW, '+', "New");
  f.RangeButton(VXSegmentedPeakSetupDlg::IDC_DELETE, 'x', "Delete");
  f.RangeButton(VXSegmentedPeakSetupDlg::IDC_FULL, '|', "Full Range");
  f.Static(0, "Filter Settings");
  f.Edit("&Width", VXSegmentedPeakSetupDlg::IDC_WIDTH, VXSegmentedPeakSetupDlg::IDC_SPIN_WIDTH);
  f.Edit("&Increment", VXSegmentedPeakSetupDlg::IDC_INCREMENT, VXSegmentedPeakSetupDlg::IDC_SPIN_INCREMENT);
  f.Edit("% &BP Relative", VXSegmentedPeakSetupDlg::IDC_REL, VXSegmentedPeakSetupDlg::IDC_SPIN_REL);
  f.Edit("&Min Intensity", VXSegmentedPeakSetupDlg::IDC_ABS, VXSegmentedPeakSetupDlg::IDC_SPIN_ABS);
  f.Edit("% B&P Area ", VXSegmentedPeakSetupDlg::IDC_PCT_AREA, VXSegmentedPeakSetupDlg::IDC_SPIN_PCT_AREA);
  f.Edit("Min &Area", VXSegmentedPeakSetupDlg::IDC_MIN_AREA, VXSegmentedPeakSetupDlg::IDC_SPIN_MIN_AREA);
  f.Edit("&Noise Threshold", VXSegmentedPeakSetupDlg::IDC_NOISE, VXSegmentedPeakSetupDlg::IDC_SPIN_NOISE);
  f.Check(VXSegmentedPeakSetupDlg::IDC_LINK, "&Use same settings for all traces in view");
  f.Static(0, "Y Cursor Mode");
  f.Radio(VXSegmentedPeakSetupDlg::IDC_YMODE_MIN, "Min Intensity");
  f.Radio(VXSegmentedPeakSetupDlg::IDC_YMODE_BP, "% BP Intensity");
  f.Button(VXSegmentedPeakSetupDlg::IDC_ADVANCED, "Advanced");
  f.Buttons(true);
  dialog.m_runModal = [this](DialogBase& d) { return RunPeakSubDialog(d, this); };
}

CChroPkDetectSetupWnd::CChroPkDetectSetupWnd(CChroPkDetectSetupDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  using D = CChroPkDetectSetupDlg;
  setWindowTitle("Chromatogram Peak Detection Setup");
  Form f(*this);
  f.Static(0, "Peak Detection Range(s)");
  f.RangeList(D::IDC_LIST, true, 4, 15);
  f.RangeButton(D::IDC_FULL, '|', "Full Range");
  f.RangeButton(D::IDC_NEW, '+', "New");
  f.RangeButton(D::IDC_DELETE, 'x', "Delete");
  f.Edit("% &BP Intensity", D::IDC_BPI, D::IDC_SPIN_BPI);
  f.Edit("% &Max Peak Area", D::IDC_AREA, D::IDC_SPIN_AREA);
  f.Edit("   Filter &Width", D::IDC_WIDTH, D::IDC_SPIN_WIDTH);
  f.Static(0, "Integration Baseline Settings");
  f.Radio(D::IDC_BASELINE, "Valley to &Baseline");
  f.Radio(D::IDC_VALLEY, "&Valley to Valley");
  f.Check(D::IDC_LINK, "&Use same settings for all traces in view");
  f.Buttons(true);
  dialog.m_runModal = [this](DialogBase& d) { return RunPeakSubDialog(d, this); };
}

VXPeakSetupWnd::VXPeakSetupWnd(VXPeakSetupDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  using D = VXPeakSetupDlg;
  setWindowTitle("Peak Setup");
  Form f(*this);
  f.Static(0, "Peak Detection Settings");
  auto slider = [this, &f](int id) {
    auto* s = add(id, new QSlider(Qt::Horizontal, this));
    f.grid()->addWidget(s, f.TakeRow(), 0, 1, 3);
  };
  f.Edit("Peak\nThreshold %", D::IDC_THRESHOLD);
  slider(D::IDC_THRESHOLD_SLIDER);
  f.Edit("Centroid Percent", D::IDC_CENTROID);
  slider(D::IDC_CENTROID_SLIDER);
  QLineEdit* width = f.Edit("Filter Width", D::IDC_WIDTH);
  width->setReadOnly(true);
  slider(D::IDC_WIDTH_SLIDER);
  f.Check(D::IDC_SAME, "&Use same settings for all traces in view");
  f.Static(0, "Peak Width Settings");
  f.Radio(D::IDC_MANUAL, "&Manual peak width");
  f.Radio(D::IDC_AUTO, "&Auto peak width");
  f.Edit("Min Points", D::IDC_MIN_POINTS);
  f.Edit("Max Points", D::IDC_MAX_POINTS);
  f.Static(D::IDC_INTEGRATION_GROUP, "Integration Baseline Settings");
  f.Radio(D::IDC_BASELINE, "Valley to &Baseline");
  f.Radio(D::IDC_VALLEY, "&Valley to Valley");
  f.Buttons();
}
