/*
 * Builds the window of the peak-detection sheet and the small mass and resolution dialog that its
 * basic page runs. Builders registered in the constructor fill the page windows with controls and
 * hand the basic page three callbacks: one measures the point list, one replaces its rows, one
 * runs the dialog. Those callbacks point at widgets, so the destructor swaps them out before the
 * sheet can call them again. OK, Cancel and Apply go to the sheet's handlers.
 */
#include "app/processing/ui/SPLPeakDetectSheetWnd.h"

#include "app/processing/logic/ProcessingDialogText.h"
#include "peakutil/ui/VXDlgForm.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace korvane::ui;
using namespace korvane::processing;
using vxdlgui::Form;

CSegmentSelectionWnd::CSegmentSelectionWnd(CSegmentSelectionDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  setWindowTitle("Segment Selection");
  Form f(*this);
  f.Edit("Mass:", CSegmentSelectionDlg::IDC_MASS);
  f.Edit("Resolution:", CSegmentSelectionDlg::IDC_RESOLUTION);
  f.Buttons();
}

SPLPeakDetectSheetWnd::SPLPeakDetectSheetWnd(SPLPeakDetectSheet& sheet, QWidget* parent)
    : SheetWindow(sheet, parent), sheet_(sheet) {
  // A caption and a dialog frame, no system menu.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(QString::fromLatin1(sheet.title()));
  setPageBuilder(&sheet.m_basic, [this](DialogWindow& w) {
    using P = CBasicPeakSetupPage;
    Form f(w);
    f.Static(0, "Integration Baseline Settings");
    f.Radio(P::IDC_VALLEY_TO_BASELINE, "Valley to &Baseline");
    f.Radio(P::IDC_VALLEY_TO_VALLEY, "&Valley to Valley");
    f.Edit("%&Centroid", P::IDC_CENTROID, P::IDC_CENTROID_SPIN);
    f.Edit("&S/N Threshold", P::IDC_SN_THRESHOLD, P::IDC_SN_SPIN);
    f.Edit("Noise Window Width (m/z)", P::IDC_NOISE_WINDOW);
    f.Check(P::IDC_RECALCULATE, "Recalculate S/N from Cluster Area");
    f.Edit("Threshold After S/N Recalculation", P::IDC_RECALC_THRESHOLD);
    f.Static(0, "Spectrum Resolution");
    // "Point(s)" as wide as its title; Mass and Resolution share the rest but 15 pixels, as the list grows too.
    ReportList* list = f.RangeList(P::IDC_LIST, false, 3, 0);
    list->setStretchReserve(15);
    // The same 300 is the floor in m_listMetrics below.
    list->setMinimumWidth(300);
    f.RangeButton(P::IDC_NEW, '+', ProcessingString(IDS_TIP_NEW).c_str());
    f.RangeButton(P::IDC_DELETE, 'x', ProcessingString(IDS_TIP_DELETE).c_str());
    f.Button(P::IDC_DEFAULT, "&DEFAULT");
    w.setToolTip(P::IDC_DEFAULT, ProcessingString(IDS_TIP_DEFAULT));
    // Built with its tip but hidden, so the id still has a control while the user sees no button.
    w.control(P::IDC_DEFAULT)->hide();
    CBasicPeakSetupPage& page = sheet_.m_basic;
    page.m_listMetrics = [list] {
      const QFontMetrics metrics(list->font());
      // Reports the larger of the viewport and the minimum width: a list laid out at 100 pixels
      // still counts as 300.
      return P::ListMetrics{metrics.averageCharWidth(), std::max(list->viewport()->width(), list->minimumWidth())};
    };
    // Every row in one batch: no per-row signals or repaints.
    page.m_setRows = [list](std::vector<P::Row>&& rows) {
      list->setUpdatesEnabled(false);
      list->clear();
      // The items start without a parent; addTopLevelItems passes them to the list, whose next
      // clear() deletes them, so keep no item pointer across a refill.
      QList<QTreeWidgetItem*> items;
      items.reserve(static_cast<qsizetype>(rows.size()));
      for (const P::Row& r : rows)
        items.append(new QTreeWidgetItem(
            QStringList{QString::fromLatin1(r.point), QString::fromLatin1(r.mass), QString::fromLatin1(r.resolution)}));
      list->addTopLevelItems(items);
      list->setUpdatesEnabled(true);
    };
    page.m_runModal = [&w](DialogBase& d) {
      // The cast holds only while the page runs no other dialog type through this callback. The
      // window must exist before DoModal and lives until it returns.
      CSegmentSelectionWnd window(static_cast<CSegmentSelectionDlg&>(d), &w);
      return d.DoModal();
    };
  });
  if (sheet.engine() == 1) {
    setPageBuilder(&sheet.m_advanced, [](DialogWindow& w) {
      using P = CAdvPeakSetupPage;
      Form f(w);
      f.Static(0, "Isotope Cluster");
      f.Edit("Max Charge:", P::IDC_MAX_CHARGE, P::IDC_CHARGE_SPIN);
      f.Edit("Isotope Spacing Tolerance:", P::IDC_TOLERANCE);
      f.Static(0, "Monoisotopic Peaks");
      f.Edit("Adduct:", P::IDC_ADDUCT);
      f.Static(0, "Generic Formula:");
      // Only the user's typing marks the page: a preset chosen from the list sets the text too.
      auto* combo = w.add(P::IDC_FORMULA, new QComboBox(&w));
      combo->setEditable(true);
      // Return in the field must not add the typed formula to the presets.
      combo->setInsertPolicy(QComboBox::NoInsert);
      QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, &w,
                       [&w] { w.dialog().notify(P::IDC_FORMULA, Notify::changed); });
      // Takes the grid's last row, so a row added between the caption above and this call would
      // move the combo away from its caption.
      f.grid()->addWidget(combo, f.grid()->rowCount() - 1, 3);
    });
  }
  // The buttons are the sheet's own: they post to the view, which closes the sheet.
  for (QPushButton* button : {okButton(), cancelButton(), applyButton()})
    QObject::disconnect(button, nullptr, nullptr, nullptr);
  // The loop above cut what the buttons were connected to before; otherwise a click would run that
  // as well as the sheet's handler.
  QObject::connect(okButton(), &QPushButton::clicked, this, [this] { sheet_.OnOK(); });
  QObject::connect(cancelButton(), &QPushButton::clicked, this, [this] { sheet_.OnCancel(); });
  QObject::connect(applyButton(), &QPushButton::clicked, this, [this] { sheet_.OnApplyNow(); });
}

SPLPeakDetectSheetWnd::~SPLPeakDetectSheetWnd() {
  // The sheet can outlive its window. The replacements touch no widget: the dialog runs without a
  // window of its own, and the metrics are default values.
  CBasicPeakSetupPage& page = sheet_.m_basic;
  page.m_runModal = [](DialogBase& d) { return d.DoModal(); };
  page.m_listMetrics = [] { return CBasicPeakSetupPage::ListMetrics{}; };
  page.m_setRows = nullptr;
}

// Does not call the base class, so accepting by another route than the button ends in the same
// handler.
void SPLPeakDetectSheetWnd::accept() { sheet_.OnOK(); }

void SPLPeakDetectSheetWnd::reject() { sheet_.OnCancel(); }
