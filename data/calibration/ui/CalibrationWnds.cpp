/*
 * Builds the calibration dialogs from top to bottom with a small grid helper, whose cursor makes
 * the order of the calls the order on the screen. Controls are registered under the presenters'
 * ids, which is how window and presenter share them. Several constructors also hand their
 * presenter callbacks for file dialogs and nested editors; these capture window pointers, so the
 * matching destructors clear them, and the presenter has to outlive its window. Modal editors live
 * on the stack around DoModal, while the PSD sheet is modeless and routes its button, accept,
 * reject and close event to one DoClose call.
 */
#include "data/calibration/ui/CalibrationWnds.h"

#include "platform/ui/QtText.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/MessageBox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>

using namespace korvane::ui;

namespace vxcaldlgui {

namespace {

// Rows of label and control in a grid, each control under its id.
class Grid {
 public:
  // The layout gets the window as its parent, so Qt installs it there and the window owns it. The
  // Grid itself is only a cursor and may go out of scope once the controls are placed.
  explicit Grid(DialogWindow& w) : w_(w), grid_(new QGridLayout(&w)) {}
  QLineEdit* Edit(const char* label, int id, bool readOnly = false) {
    Label(label);
    auto* e = w_.add(id, new QLineEdit(&w_));
    e->setReadOnly(readOnly);
    grid_->addWidget(e, row_++, 1, 1, 2);
    return e;
  }
  QComboBox* Combo(int id) {
    auto* c = w_.add(id, new QComboBox(&w_));
    // Edit has already moved row_ on, so row_ - 1 is the row of that edit and column 3 is the cell
    // its two-column span leaves free. Call this before another row is completed, or the combo
    // lands beside the wrong control.
    grid_->addWidget(c, row_ - 1, 3);
    return c;
  }
  QComboBox* ComboRow(const char* label, int id) {
    Label(label);
    auto* c = w_.add(id, new QComboBox(&w_));
    grid_->addWidget(c, row_++, 1, 1, 2);
    return c;
  }
  void Static(int id, const char* text) {
    NextRow();  // a row of buttons may still be open
    auto* l = new QLabel(QString::fromLatin1(text), &w_);
    // An id of 0 marks a plain caption, which is placed in the grid but not registered with the
    // window.
    if (id) w_.add(id, l);
    grid_->addWidget(l, row_++, 0, 1, 4);
  }
  QPushButton* Button(int id, const char* text) {
    auto* b = w_.add(id, new QPushButton(QString::fromLatin1(text), &w_));
    grid_->addWidget(b, row_, col_++);
    // Four buttons fill a row. In CIntMassCalibWnd the outlier button is the fourth after the
    // match list, so Export starts the next row at column 0.
    if (col_ == 4) NextRow();
    return b;
  }
  void NextRow() {
    // Only a row with buttons in it is closed here. With col_ at 0 the call changes nothing, so
    // other methods can call it freely without leaving blank rows.
    if (col_ > 0) ++row_;
    col_ = 0;
  }
  ReportList* List(int id, bool multiple) {
    NextRow();
    auto* list = w_.add(id, new ReportList(&w_));
    list->setMultipleSelection(multiple);
    grid_->addWidget(list, row_++, 0, 1, 4);
    return list;
  }
  void Radio(int id, const char* text) {
    NextRow();
    // Qt makes radio buttons with the same parent exclusive by default, so the radios of one
    // window form a single group without a QButtonGroup.
    grid_->addWidget(w_.add(id, new QRadioButton(QString::fromLatin1(text), &w_)), row_++, 0, 1, 4);
  }
  SpinArrows* Spin(int id) {
    auto* s = w_.add(id, new SpinArrows(&w_));
    grid_->addWidget(s, row_ - 1, 3);
    return s;
  }

 private:
  void Label(const char* text) {
    // An open button row is closed first, so the label cannot land among the buttons. row_ is not
    // advanced here: the caller puts its control on the same row and then moves on.
    NextRow();
    grid_->addWidget(new QLabel(QString::fromLatin1(text), &w_), row_, 0);
  }
  DialogWindow& w_;
  QGridLayout* grid_;
  // The row being filled while buttons are open, otherwise the next free one.
  int row_ = 0;
  // The column of the next button, 0 to 3; above 0 it means that a button row is still open.
  int col_ = 0;
};

}  // namespace

vxcaldlg::FileDialog DesktopFileDialog(QWidget* parent) {
  // The callback keeps the raw parent pointer, so it must not be called after that window is gone.
  return [parent](const vxcaldlg::FileRequest& r) {
    FileDialogRequest request;
    request.open = r.open;
    request.filter = r.filter;
    request.defaultExtension = r.defaultExtension;
    request.folder = r.folder;
    request.title = r.title;
    request.mustExist = r.mustExist;
    request.overwritePrompt = r.overwritePrompt;
    const std::vector<std::string> paths = korvane::ui::RunFileDialog(request, parent);
    // No chosen path becomes an empty string, which CIntMassCalibDlg::OnBrowse takes as "leave the
    // current file alone". If several paths come back, only the first is used.
    return paths.empty() ? std::string() : paths.front();
  };
}

int RunRefMassEditorWindow(CRefMassDlg& editor, QWidget* parent) {
  // Constructing the window is what attaches it and its controls to the editor, so it has to exist
  // before DoModal and stay alive until DoModal returns, though nothing here refers to it again.
  CRefMassWnd window(editor, parent);
  return editor.DoModal();
}

CRefMassWnd::CRefMassWnd(CRefMassDlg& d, QWidget* parent) : DialogWindow(d, parent) {
  Grid g(*this);
  g.Edit("Calibration reference file", CRefMassDlg::IDC_FILE, true);
  g.Button(CRefMassDlg::IDC_BROWSE, "&Browse...");
  g.Edit("Name", CRefMassDlg::IDC_NAME);
  g.Edit("Theoretical m/z", CRefMassDlg::IDC_MASS);
  g.Edit("Charge", CRefMassDlg::IDC_CHARGE);
  g.Spin(CRefMassDlg::IDC_CHARGE_SPIN);
  g.Edit("Elemental Composition", CRefMassDlg::IDC_COMPOSITION);
  g.Radio(CRefMassDlg::IDC_RESOLVED, "Resolved Isotope Mass");
  g.Radio(CRefMassDlg::IDC_AVERAGE, "Average Mass");
  g.Button(CRefMassDlg::IDC_INSERT, "&Insert");
  g.Button(CRefMassDlg::IDC_DELETE, "&Delete");
  g.Button(CRefMassDlg::IDC_UPDATE, "&Update");
  g.NextRow();
  ReportList* list = g.List(CRefMassDlg::IDC_LIST, false);
  g.Button(IDOK, "&OK")->setDefault(true);
  g.Button(IDCANCEL, "&Cancel");
  g.Button(CRefMassDlg::IDC_SAVE, "&Save")->setEnabled(false);
  g.Button(CRefMassDlg::IDC_SAVE_AS, "Save &As...");
  d.m_fileDialog = DesktopFileDialog(this);
  d.m_onEnsureVisible = [list](int row) {
    // topLevelItem gives null for a row outside the list, so such a request is ignored.
    if (QTreeWidgetItem* item = list->topLevelItem(row)) list->scrollToItem(item);
  };
}

CRefMassWnd::~CRefMassWnd() {
  auto& d = static_cast<CRefMassDlg&>(dialog());
  // The callbacks hold this window and its list. The editor belongs to the caller and lives on
  // after the window, so they are cleared before the pointers go stale.
  d.m_fileDialog = nullptr;
  d.m_onEnsureVisible = nullptr;
}

VXAutoCalWnd::VXAutoCalWnd(VXAutoCalDlg& d, QWidget* parent) : DialogWindow(d, parent) {
  setWindowTitle("Auto Calibration Settings");
  Grid g(*this);
  g.Static(0, "Select calibration &reference file");
  g.Edit("", VXAutoCalDlg::IDC_REF_FILE, true);
  g.Button(VXAutoCalDlg::IDC_SELECT_FILE, "Select &New File");
  g.Button(VXAutoCalDlg::IDC_ADD_REF, "Add Re&ference To List >>");
  g.Button(VXAutoCalDlg::IDC_ADD_ALL, "&Add All >>");
  g.Static(0, "Reference matching criteria");
  g.Edit("Min &intensity", VXAutoCalDlg::IDC_MIN_INTENSITY);
  g.Combo(VXAutoCalDlg::IDC_INTENSITY_UNITS);
  g.Edit("Mass &tolerance", VXAutoCalDlg::IDC_MASS_TOLERANCE);
  g.Combo(VXAutoCalDlg::IDC_TOLERANCE_UNITS);
  g.Static(0, "Fit rejection parameters");
  g.Edit("Min &peaks to match", VXAutoCalDlg::IDC_MIN_PEAKS);
  g.Static(VXAutoCalDlg::IDC_OUTLIER_LABEL, "");
  g.Edit("", VXAutoCalDlg::IDC_MAX_OUTLIER);
  g.ComboRow("Peak &weighting factor", VXAutoCalDlg::IDC_WEIGHT);
  g.Static(0, "Reference masses t&o match");
  g.List(VXAutoCalDlg::IDC_REF_LIST, true);
  g.Button(IDOK, "&Save Settings")->setDefault(true);
  g.Button(IDCANCEL, "&Close");
  g.Button(VXAutoCalDlg::IDC_CLEAR, "Delete A&ll References");
  g.Button(VXAutoCalDlg::IDC_DELETE_SELECTED, "&Delete Selected Reference");
  d.m_fileDialog = DesktopFileDialog(this);
  // The editor opened from here gets this window as its parent, and the capture of this is why the
  // destructor has to clear the runner.
  d.m_refMassRunner = [this](CRefMassDlg& editor) { return RunRefMassEditorWindow(editor, this); };
}

VXAutoCalWnd::~VXAutoCalWnd() {
  auto& d = static_cast<VXAutoCalDlg&>(dialog());
  d.m_fileDialog = nullptr;
  d.m_refMassRunner = nullptr;
}

CIntMassCalibWnd::CIntMassCalibWnd(CIntMassCalibDlg& d, QWidget* parent) : DialogWindow(d, parent) {
  setWindowTitle("Manual Mass Calibration");
  Grid g(*this);
  g.Static(0, "Select calibration reference file");
  g.Edit("", CIntMassCalibDlg::IDC_REF_FILE, true);
  g.Button(CIntMassCalibDlg::IDC_BROWSE, "&Browse...")->setDefault(true);
  g.Static(0, "Reference matching and calibration criteria");
  g.Edit("Min &intensity", CIntMassCalibDlg::IDC_MIN_INTENSITY);
  g.Combo(CIntMassCalibDlg::IDC_INTENSITY_UNITS);
  g.Edit("Mass &tolerance", CIntMassCalibDlg::IDC_MASS_TOLERANCE);
  g.Combo(CIntMassCalibDlg::IDC_TOLERANCE_UNITS);
  g.ComboRow("Peak &weighting factor", CIntMassCalibDlg::IDC_WEIGHT);
  g.Button(CIntMassCalibDlg::IDC_MATCH, "&Match Peaks");
  g.Button(CIntMassCalibDlg::IDC_PLOT, "&Plot");
  g.Button(CIntMassCalibDlg::IDC_APPLY, "&Apply Calibration");
  g.Static(0, "&Peaks matched");
  ReportList* list = g.List(CIntMassCalibDlg::IDC_MATCH_LIST, true);
  // The presenter splits the list's width into three columns before the window is laid out, when the list has no
  // width of its own yet: it is given one whose thirds hold a mass and the error heading.
  const QFontMetrics metrics(list->font());
  // Both candidate texts are measured in the list's own font, so the width follows the user's font
  // settings; the 24 pixels are added on top of the wider one.
  const int column =
      std::max(metrics.horizontalAdvance("00000.00000"), metrics.horizontalAdvance("Initial Error (ppm)")) + 24;
  // This mirrors the presenter's own sum, width / 3 - 4. If the wider text measures 110, column is
  // 134, the list gets 3 * 138 = 414, and OnInitDialog computes 414 / 3 - 4 = 134 again. Change
  // the 4 in both places or the columns no longer fit.
  list->setMinimumWidth(3 * (column + 4));
  d.m_nListWidth = list->minimumWidth();
  g.Button(CIntMassCalibDlg::IDC_DELETE_ALL, "Delete Entire &List");
  g.Button(CIntMassCalibDlg::IDC_DELETE_SELECTED, "&Delete Selected Match");
  g.Button(CIntMassCalibDlg::IDC_CLOSE, "&Close");
  g.Button(CIntMassCalibDlg::IDC_ELIMINATE_OUTLIER, "&Eliminate Fit Outlier");
  g.Button(CIntMassCalibDlg::IDC_EXPORT, "E&xport...");
  g.Button(CIntMassCalibDlg::IDC_APPLY_TO_ALL, "Apply &To All");
  d.m_fileDialog = DesktopFileDialog(this);
  d.m_refMassRunner = [this](CRefMassDlg& editor) { return RunRefMassEditorWindow(editor, this); };
}

CIntMassCalibWnd::~CIntMassCalibWnd() {
  auto& d = static_cast<CIntMassCalibDlg&>(dialog());
  d.m_fileDialog = nullptr;
  d.m_refMassRunner = nullptr;
}

// No callbacks are installed in the presenter, so this window needs no destructor to take them
// back.
CNoiseReductionWnd::CNoiseReductionWnd(CNoiseReductionDlg& d, QWidget* parent) : DialogWindow(d, parent) {
  setWindowTitle("Noise Reduction");
  Grid g(*this);
  g.Edit("Enter stdev to subtract.", CNoiseReductionDlg::IDC_STDDEV);
  g.Button(IDOK, "OK")->setDefault(true);
  g.Button(IDCANCEL, "Cancel");
}

CNotchFilterWnd::CNotchFilterWnd(CNotchFilterDlg& d, QWidget* parent) : DialogWindow(d, parent) {
  setWindowTitle("Notch Filter");
  Grid g(*this);
  g.Edit("M&inimum feature size", CNotchFilterDlg::IDC_MIN);
  // Each Spin comes straight after its own Edit. The minimum edit takes row 0 and its arrows go to
  // row 1 - 1 = 0; the maximum pair then shares row 1.
  g.Spin(CNotchFilterDlg::IDC_MIN_SPIN);
  g.Edit("Ma&ximum feature size", CNotchFilterDlg::IDC_MAX);
  g.Spin(CNotchFilterDlg::IDC_MAX_SPIN);
  g.Button(IDOK, "OK")->setDefault(true);
  g.Button(IDCANCEL, "Cancel");
}

CPSDPrecMassChangeWnd::CPSDPrecMassChangeWnd(CPSDPrecMassChangeDlg& d, QWidget* parent) : DialogWindow(d, parent) {
  setWindowTitle("Change Precursor Mass");
  Grid g(*this);
  // The presenter's focus move selects the whole mass, so what the person types replaces it, keystroke after
  // keystroke.
  g.Edit("&Precursor Mass:", CPSDPrecMassChangeDlg::IDC_MASS);
  g.Button(IDOK, "OK")->setDefault(true);
  g.Button(IDCANCEL, "Cancel");
}

CPSDSheetWnd::CPSDSheetWnd(CPSDPropSheet& sheet, QWidget* parent) : SheetWindow(sheet, parent), psd_(sheet) {
  applyButton()->hide();
  cancelButton()->hide();
  okButton()->setText("&Close");
  // Drops the connections the button already has, so that a click runs only the handler below. It
  // has to come before connect, which it would otherwise undo as well.
  okButton()->disconnect();
  connect(okButton(), &QPushButton::clicked, this, [this] { psd_.DoClose(); });
  // The page's controls are built into the window passed to the builder, not into the sheet. The
  // builder keeps a reference to the sheet, which therefore has to be alive whenever it runs.
  setPageBuilder(&sheet.SegPage(), [&sheet](DialogWindow& w) {
    Grid g(w);
    g.Static(CPSDSegPropPage::IDC_LABEL, "Precursor mass:");
    g.Static(CPSDSegPropPage::IDC_PREC_MASS, "");
    g.Static(0, "PSD segment &list:");
    g.List(CPSDSegPropPage::IDC_LIST, false);
    g.Button(CPSDSegPropPage::IDC_CHANGE, "Change Precursor &Mass...");
    g.Button(CPSDSegPropPage::IDC_STITCH, "&Generate Composite");
    g.Button(CPSDSegPropPage::IDC_APPLY, "&Apply Precursor Mass");
    // As in RunRefMassEditorWindow, the window on the stack carries the dialog through DoModal. It
    // is parented to the page, not to the sheet window.
    sheet.SegPage().m_precMassRunner = [&w](CPSDPrecMassChangeDlg& dlg) {
      CPSDPrecMassChangeWnd window(dlg, &w);
      return dlg.DoModal();
    };
  });
  setPageBuilder(&sheet.CalibPage(), [&sheet](DialogWindow& w) {
    Grid g(w);
    g.Static(0, "Select calibration reference &file");
    g.Edit("", CPSDCalibPropPage::IDC_REF_FILE, true);
    g.Button(CPSDCalibPropPage::IDC_BROWSE, "&Browse...");
    g.Static(0, "Reference matching and calibration criteria");
    g.Edit("Min &intensity", CPSDCalibPropPage::IDC_MIN_INTENSITY);
    g.Combo(CPSDCalibPropPage::IDC_INTENSITY_UNITS);
    g.Edit("Mass &tolerance", CPSDCalibPropPage::IDC_MASS_TOLERANCE);
    g.Combo(CPSDCalibPropPage::IDC_TOLERANCE_UNITS);
    g.ComboRow("Peak &weighting factor", CPSDCalibPropPage::IDC_WEIGHT);
    g.Button(CPSDCalibPropPage::IDC_MATCH, "&Match");
    g.Button(CPSDCalibPropPage::IDC_SOLVE_PLOT, "&Solve and Plot");
    g.Button(CPSDCalibPropPage::IDC_APPLY, "&Apply Calibration");
    g.Static(0, "&Peaks matched");
    g.List(CPSDCalibPropPage::IDC_LIST, true);
    g.Button(CPSDCalibPropPage::IDC_DELETE_ALL, "Delete Entire &List");
    g.Button(CPSDCalibPropPage::IDC_DELETE_SELECTED, "&Delete Selected Match");
    CPSDCalibPropPage& page = sheet.CalibPage();
    page.m_fileDialog = DesktopFileDialog(&w);
    page.m_refMassRunner = [&w](CRefMassDlg& editor) { return RunRefMassEditorWindow(editor, &w); };
  });
}

CPSDSheetWnd::~CPSDSheetWnd() {
  // The runners were set on the pages while these were built, so they are cleared there through
  // psd_; they capture page windows that must not be used after the sheet window goes.
  psd_.SegPage().m_precMassRunner = nullptr;
  psd_.CalibPage().m_fileDialog = nullptr;
  psd_.CalibPage().m_refMassRunner = nullptr;
}

bool CPSDSheetWnd::createModeless(PropertySheet& sheet) {
  // The caption is read when the sheet is created, not in the constructor, so a caption set
  // between the two still appears.
  setWindowTitle(ToQt(psd_.Caption()));
  return SheetWindow::createModeless(sheet);
}

// Neither override calls its base version, so the window does not finish by itself and the sheet
// stays in charge of closing.
void CPSDSheetWnd::accept() { psd_.DoClose(); }
void CPSDSheetWnd::reject() { psd_.DoClose(); }

void CPSDSheetWnd::closeEvent(QCloseEvent* event) {
  // Ignoring the event stops Qt from closing the window on its own; whether and when it goes away
  // is left to DoClose.
  event->ignore();
  psd_.DoClose();
}

}  // namespace vxcaldlgui
