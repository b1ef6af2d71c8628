// The main frame prints the plot views: the active file's views under the page header, and Print All Views in a
// grid. Nothing here runs the event loop while a document and its views are in use.
#include "app/document/CKorvaneDoc.h"
#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/logic/AppSettings.h"
#include "app/shell/logic/ViewPrintLayout.h"
#include "app/views/TracePlotView.h"
#include "platform/chart/GraphWidget.h"
#include "data/records/ui/QtPrintSurface.h"
#include "platform/ui/core/MessageBox.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <ctime>

namespace korvane::shell {

using namespace korvane::ui;

namespace {

// Null for a null frame, for a frame that is no ChildFrame and for a view of another kind, so
// table entries can be passed in unchecked.
TracePlotView* PlotViewOf(FrameWindow* frame) {
  auto* child = dynamic_cast<ChildFrame*>(frame);
  return child ? dynamic_cast<TracePlotView*>(child->view()) : nullptr;
}

// A PageRect's right and bottom lie just outside it, while QRect's corner constructor includes
// both points. From 0,0 to 100,50 gives corners 0,0 and 99,49, which is again 100 wide and 50
// high.
QRect ToQRect(const PageRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

// One folder for the whole process. While it is empty, ChooseViewPrinter goes on to a real printer
// or the dialog.
std::string& PrintOutputFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

void CMainFrame::SetPrintOutputFolder(const std::string& folder) { PrintOutputFolder() = folder; }

// The output folder comes first, even before `direct`; then the default printer for direct or
// automated printing; the dialog is last. Null tells the caller to print nothing. `allViews` only
// selects the message for a missing default printer.
std::unique_ptr<QtPrintSurface> CMainFrame::ChooseViewPrinter(const std::string& job, bool direct, bool allViews) {
  if (!PrintOutputFolder().empty()) {
    std::string name = job;
    // A slash in the job name would be taken for a folder: "Run A/B" becomes "Run A_B.pdf".
    std::replace(name.begin(), name.end(), '/', '_');
    return QtPrintSurface::Choose(job, this, PrintOutputFolder() + "/" + name + ".pdf", false);
  }
  if (direct || AutomationMode()) {
    // The default printer without a dialog; none installed: nothing is printed, and the button or the macro's
    // call says so (shown even while automation answers the program's boxes).
    if (QPrinterInfo::defaultPrinter().isNull()) {
      if (allViews)
        tell("Error connecting to printer!\nCheck device and try again", "Printer Connection Error",
             MB_OK | MB_ICONEXCLAMATION);
      else
        TracePlotView::SayNoDefaultPrinter();
      return nullptr;
    }
    // The surface is built on a reference to this printer, so the frame keeps it alive. The next
    // direct job replaces it, so the surface of an earlier one must be finished by then.
    directPrinter_ = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter());
    directPrinter_->setDocName(QString::fromStdString(job));
    return std::make_unique<QtPrintSurface>(*directPrinter_);
  }
  return QtPrintSurface::Choose(job, this, {}, false);
}

void CMainFrame::PrintActiveView(bool direct) {
  ChildFrame* child = activeChild();
  auto* doc = child ? dynamic_cast<CKorvaneDoc*>(child->document()) : nullptr;
  if (!doc || !child->view()) return;
  ViewPageHeader header;
  // Read before the printer is chosen because the job name depends on it.
  header.withSettings = GetPrintViewWithInstSettings() != FALSE;
  const std::string job = doc->GetTitleText() + (header.withSettings ? " with Instrument Settings" : "");
  std::unique_ptr<QtPrintSurface> printer = ChooseViewPrinter(job, direct);
  if (!printer) return;
  if (!printer->StartDoc(job)) {
    ask("Failed to attach to printer");
    return;
  }
  printer->StartPage();

  header.titleType = GetPrintViewTitleType();
  std::string text;
  // `text` is shared by both reads, so it is copied only after a successful one; otherwise the
  // header field keeps its initial value.
  if (GetPrintViewTitle(text)) header.customTitle = text;
  if (GetPrintViewBitmapFilename(text)) header.bitmapFile = text;
  header.storageType = doc->GetStorageType();
  header.tofTof = doc->IsTOFTOFData() != FALSE;
  if (!doc->GetInstrumentString(STRPARAM_SERIAL_NUMBER, 0, &header.serial)) header.serial.clear();
  header.path = doc->GetFileName();
  doc->GetComments(header.comments);
  header.acquired = doc->GetAcqDateTime();
  header.printed = PrintTimeText(std::time(nullptr));
  if (header.withSettings)
    doc->GetInstrumentSettingsText(static_cast<unsigned>(doc->GetSpectrumIndex(1)), header.settingsText);
  // The header is drawn first because the rectangle it returns is the one the views are placed in.
  const PageRect rect = DrawViewPageHeader(*printer, header, {0, 0, printer->PageWidth(), printer->PageHeight()});

  TracePlotView* chro = nullptr;
  TracePlotView* spec = nullptr;
  bool listed = false;
  // There is no early exit: if a document had several entries, the last would supply both views.
  for (const CDocFrameEntry& entry : table_.entries()) {
    if (entry.m_pDoc != doc) continue;
    listed = true;
    chro = PlotViewOf(entry.m_pChroFrame);
    spec = PlotViewOf(entry.m_pSpecFrame);
  }
  QPainter& painter = printer->painter();
  // A document without an entry still gets its page, with the header alone.
  if (listed) {
    if (chro && spec) {
      const auto [top, bottom] = SplitForTwoViews(rect);
      chro->PrintOnDC(painter, ToQRect(top), false);
      spec->PrintOnDC(painter, ToQRect(bottom), false);
    } else if (chro) {
      chro->PrintOnDC(painter, ToQRect(rect), false);
    } else if (spec) {
      spec->PrintOnDC(painter, ToQRect(rect), false);
    }
  }
  printer->EndPage();
  printer->EndDoc();
}

// A null printer returns before the macro lines, so a cancelled print is not recorded; a failed
// StartDoc still reaches them.
void CMainFrame::OnPrintAllViews() {
  std::unique_ptr<QtPrintSurface> printer = ChooseViewPrinter("All Korvane Views", false, true);
  if (!printer) return;  // cancelled, or no default printer (said)
  if (!printer->StartDoc("All Korvane Views")) {
    ask("Failed to attach printer");
  } else {
    printer->StartPage();
    std::vector<TracePlotView*> views;
    for (const CDocFrameEntry& entry : table_.entries()) {
      // Chromatogram before spectrum, entry by entry, so the views of one file get neighbouring
      // indexes.
      for (FrameWindow* f : {entry.m_pChroFrame, entry.m_pSpecFrame}) {
        auto* child = dynamic_cast<ChildFrame*>(f);
        if (!child || child->isMinimized()) continue;
        if (TracePlotView* view = PlotViewOf(f)) views.push_back(view);
      }
    }
    const std::vector<PageRect> cells =
        PrintAllCells(static_cast<int>(views.size()), printer->PageWidth(), printer->PageHeight());
    // Cell i belongs to view i, so PrintAllCells must return at least one cell for each view. With
    // no views nothing is drawn, but the page is still ended normally.
    for (size_t i = 0; i < views.size(); ++i) views[i]->PrintOnDC(printer->painter(), ToQRect(cells[i]), true);
    printer->EndPage();
    printer->EndDoc();
  }
  app_.docHost().RecordMacroLine("\t' Send all views to printer");
  app_.docHost().RecordMacroLine("\tApplication.PrintAllViews");
}

}  // namespace korvane::shell
