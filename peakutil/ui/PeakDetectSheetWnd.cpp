/*
 * Builds the tabbed window of the peak detection sheet and ties the two together. Each page gets a
 * builder that lays out its controls under the page's ids, and the sheet gets callbacks for
 * running sub-dialogs and for reading and restoring the window position. OK, Cancel and Apply go
 * to the sheet's handlers, not to the window's own. The callbacks point into the window, so the
 * destructor replaces them, and the sheet must outlive the window.
 */
#include "peakutil/ui/PeakDetectSheetWnd.h"

#include "peakutil/ui/VXDlgForm.h"
#include "peakutil/ui/VXPeakSetupWnds.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

using namespace korvane::ui;
using vxdlgui::Form;

PeakDetectSheetWnd::PeakDetectSheetWnd(PeakDetectSheet& sheet, QWidget* parent)
    : SheetWindow(sheet, parent), m_sheet(sheet) {
  // Each tab shows its whole title: the sheet is as wide as its tabs need, rather than scrolling them.
  tabs()->setUsesScrollButtons(false);
  // With the scroll buttons off, shortened titles would be the other way to save width, so that is
  // turned off too.
  tabs()->tabBar()->setElideMode(Qt::ElideNone);
  setPageBuilder(&sheet.m_basic, [](DialogWindow& w) {
    using P = CResPeakDetectPage;
    Form f(w);
    f.Edit("% Base Peak Intensity", P::IDC_PCT_BPI, P::IDC_SPIN_BPI);
    f.Edit("% Max Peak Area", P::IDC_PCT_AREA, P::IDC_SPIN_AREA);
    f.Check(P::IDC_CURSOR, "Enable %BP Intensity Threshold Cursor");
    // Both radio buttons have the page window as parent, so Qt treats them as one choice without a
    // group.
    f.Radio(P::IDC_USE_RESOLUTION, "Use Resolution Dependent Settings");
    f.Radio(P::IDC_USE_ADVANCED, "Use Advanced Settings");
    f.Static(24116, "Peak Resolution");
    f.Edit("Mass Resolution", P::IDC_RESOLUTION, 0, P::IDC_RESOLUTION_LABEL);
    f.Check(P::IDC_LINK, "&Use same settings for all traces in view");
  });
  setPageBuilder(&sheet.m_processing, [](DialogWindow& w) {
    Form f(w);
    f.Static(24113, "Integration Baseline Settings");
    f.Radio(24111, "Valley to &Baseline");
    f.Radio(24112, "&Valley to Valley");
    f.Check(24233, "Enable &Gaussian fitting");
    f.Edit("% &Centroid", 24100, 24148, 24107);
    f.Static(24188, "Charge State Determination");
    f.Edit("Max Charge &State", 24181, 24190, 24108);
    f.Edit("Max &Isotopes #", 24182, 24191, 24109);
    f.Edit("Mi&n Intensity %", 24183, 24185, 24110);
    f.Edit("Ma&x Intensity %", 24184, 24186, 24187);
  });
  setPageBuilder(&sheet.m_advanced, [](DialogWindow& w) {
    using P = CAdvancedPeakSetupPage;
    Form f(w);
    f.Static(0, "&Detection Range(s)");
    f.RangeList(P::IDC_LIST, false, 4, 0);
    f.RangeButton(P::IDC_NEW, '+', "New");
    f.RangeButton(P::IDC_DELETE, 'x', "Delete");
    f.RangeButton(P::IDC_FULL, '|', "Full Range");
    f.Edit("% &BP Intensity", P::IDC_PCT_BPI, P::IDC_SPIN_BPI);
    f.Edit("Min Intensit&y", P::IDC_ABS, P::IDC_SPIN_ABS, 24110);
    f.Edit("% &Max Peak Area", P::IDC_PCT_AREA, P::IDC_SPIN_AREA);
    f.Edit("Min Ar&ea", P::IDC_MIN_AREA, P::IDC_SPIN_MIN_AREA);
    f.Edit("&Noise Threshold", P::IDC_NOISE, P::IDC_SPIN_NOISE);
    f.Static(0, "Filter Settings");
    f.Edit("&Width", P::IDC_WIDTH, P::IDC_SPIN_WIDTH);
    f.Edit("&Increment", P::IDC_INCREMENT, P::IDC_SPIN_INCREMENT);
  });
  // Sub-dialogs opened from the advanced page get this window as their parent.
  sheet.m_advanced.m_runModal = [this](DialogBase& d) { return RunPeakSubDialog(d, this); };
  sheet.m_windowPosition = [this] { return ScreenPoint{x(), y()}; };
  sheet.m_restorePosition = [this](int px, int py) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(0, 0);
    // Only a point strictly inside the primary screen is taken. On a 1920 x 1080 screen, (1919,
    // 1079) is accepted, while (0, 50) and (1920, 50) are refused. Without a screen the size is 0
    // x 0, so nothing is accepted. False tells the sheet that the window was not moved.
    if (px <= 0 || py <= 0 || px >= size.width() || py >= size.height()) return false;
    placeAt(QPoint(px, py));
    return true;
  };
  // The buttons are the sheet's own: they report to the owner, which closes the sheet on OK and Cancel; Apply
  // also reloads the working copies.
  for (QPushButton* button : {okButton(), cancelButton(), applyButton()})
    QObject::disconnect(button, nullptr, nullptr, nullptr);
  // These connections must come after the disconnect above, which drops everything connected to
  // the three buttons and would remove them as well.
  QObject::connect(okButton(), &QPushButton::clicked, this, [this] { m_sheet.OnOK(); });
  QObject::connect(cancelButton(), &QPushButton::clicked, this, [this] { m_sheet.OnCancel(); });
  QObject::connect(applyButton(), &QPushButton::clicked, this, [this] { m_sheet.OnApplyNow(); });
}

// The sheet lives on after the window, so each callback that captured this is replaced by one that
// needs no window. The position (-1, -1) is one that the restore callback above would refuse.
PeakDetectSheetWnd::~PeakDetectSheetWnd() {
  m_sheet.m_advanced.m_runModal = [](DialogBase& d) { return d.DoModal(); };
  m_sheet.m_windowPosition = [] { return ScreenPoint{-1, -1}; };
  m_sheet.m_restorePosition = [](int, int) { return false; };
}

// The base version is not called, so the window does not close by itself; the owner decides that
// after the sheet's report.
void PeakDetectSheetWnd::accept() { m_sheet.OnOK(); }

// Like accept, this leaves the closing to the owner.
void PeakDetectSheetWnd::reject() { m_sheet.OnCancel(); }
