// The plot views on paper: the page drawn into a rectangle the main frame prepared, under an optional footer of
// the file's acquisition time, shortened path and comments.
#include "app/document/CKorvaneDoc.h"
#include "app/views/TracePlotView.h"
#include "graph/NQPlotGraph.h"
#include "platform/ui/QtText.h"
#include "platform/ui/DefaultPrinter.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/CommandCode.h"
#include "platform/ui/core/MessageBox.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <functional>

namespace {

// "/.../" and the file name.
std::string ShortPath(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return "/.../" + (slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

void TracePlotView::SetTitlesForPrint(bool printing) {
  NQPlotGraph* active = GetActiveGraph();
  for (int i = 0; i < count_; ++i) {
    NQPlotGraph* graph = graphs_[static_cast<size_t>(i)];
    if (!graph) continue;
    if (printing)
      graph->SetGraphTitleColor(graph->GetFocusedColor());
    else if (graph != active)
      graph->SetGraphTitleColor(graph->GetNotFocusedColor());
  }
}

void TracePlotView::PrintOnDC(QPainter& painter, const QRect& rect, bool footer) {
  QRect area = rect;
  if (footer) {
    auto* doc = dynamic_cast<CKorvaneDoc*>(GetDocument());
    QFont font("Arial", 8);
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font, painter.device());
    const int line = metrics.lineSpacing();
    auto draw = [&](const std::string& text) {
      painter.drawText(area.left(), area.bottom() + 1 - line + metrics.ascent(), korvane::ui::ToQt(text));
      area.setBottom(area.bottom() - line);
    };
    if (doc) {
      const std::string acquired = doc->GetAcqDateTime();
      if (!acquired.empty()) draw("Acquired: " + acquired);
      draw(ShortPath(doc->GetFileName()));
      std::string comments;
      doc->GetComments(comments);
      if (!comments.empty()) draw(comments);
    }
    painter.restore();
  }
  if (area.width() <= 0 || area.height() <= 0) return;
  // The page is laid out afresh 1024 units wide, as high as the rectangle's shape asks, with its text as large as
  // the printer draws it, then scaled into the rectangle: a window in a tab behind another prints whole, and no
  // label runs off its rectangle. No window is maximised or restored and the event loop does not run meanwhile.
  const QSize page(1024, static_cast<int>(1024LL * area.height() / area.width()));
  if (page.height() <= 0) return;
  SetTitlesForPrint(true);
  painter.save();
  painter.translate(area.topLeft());
  painter.scale(area.width() / 1024.0, area.width() / 1024.0);
  renderLaidOut(painter, page);
  painter.restore();
  SetTitlesForPrint(false);
}

namespace {

std::function<void(bool)>& PrintActiveViewHandler() {
  static std::function<void(bool)> handler;
  return handler;
}

}  // namespace

void TracePlotView::SetPrintActiveViewHandler(std::function<void(bool direct)> handler) {
  PrintActiveViewHandler() = std::move(handler);
}

void TracePlotView::RecordLines(const char* comment, const char* statement) {
  if (auto* doc = dynamic_cast<CKorvaneDoc*>(GetDocument())) {
    doc->host().RecordMacroLine(comment);
    doc->host().RecordMacroLine(statement);
  }
}

void TracePlotView::SayNoDefaultPrinter() {
  // A macro cannot be sent back to the print dialog: it prints where the default printer is, or nowhere.
  korvane::ui::tell(korvane::ui::AutomationMode()
                        ? "A macro prints to the default printer, and no default printer is set up."
                        : "There is no default printer. Print File with Instrument Settings (Ctrl+P) lets you choose "
                          "a printer or a PDF file.",
                    korvane::ui::BoxCaption(), korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
}

void TracePlotView::PrintView(bool direct) {
  const std::string job = windowTitle().toStdString();
  // Printing without the dialog needs the default printer.
  const bool noPrinter = (direct || korvane::ui::AutomationMode()) && QPrinterInfo::defaultPrinter().isNull();
  if (noPrinter) SayNoDefaultPrinter();
  QPrinter* printer = noPrinter ? nullptr
                      : direct  ? korvane::ui::DefaultPrinter(job)
                                : korvane::ui::ChoosePrinter(job, this, {}, false);
  if (printer) {
    QPainter painter;
    if (painter.begin(printer)) {
      const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
      PrintOnDC(painter, QRect(QPoint(0, 0), page.size()), true);
      painter.end();
    }
  }
  RecordLines(spectrum_ ? "\t' Send spectrum view to printer" : "\t' Send chromatogram trace to printer",
              spectrum_ ? "\tActiveDocument.SpecView.PrintView2" : "\tActiveDocument.ChroView.PrintView2");
}

void TracePlotView::CopyPeaks(bool all) {
  const int a = GetActiveTraceIndex(FALSE);
  // Only the view's own graphs: an index at the count is no graph.
  if (a < 0 || a >= count_) return;
  auto* doc = dynamic_cast<CKorvaneDoc*>(GetDocument());
  if (doc && graphs_[static_cast<size_t>(a)]) {
    double x1 = 0, x2 = 0;
    if (all)
      graphs_[static_cast<size_t>(a)]->GetXRange(&x1, &x2);
    else
      graphs_[static_cast<size_t>(a)]->GetCurXRange(&x1, &x2);
    doc->CopyPeaksToClipboard(spectrum_ ? 0 : 1, a, x1, x2);
  }
  if (spectrum_)
    RecordLines("\t' Copy spectrum peak list to clipboard", all ? "\tActiveDocument.SpecView.CopyAllPeaksToClipboard"
                                                                : "\tActiveDocument.SpecView.CopyPeaksToClipboard");
  else
    RecordLines("\t' Copy chrotogram peak list to clipboard", all ? "\tActiveDocument.ChroView.CopyAllPeaksToClipboard"
                                                                  : "\tActiveDocument.ChroView.CopyPeaksToClipboard");
}

void TracePlotView::RegisterPrintCommands() {
  for (UINT id : {57607u, 57608u}) {
    onCommand(id, [this, id] {
      if (PrintActiveViewHandler()) PrintActiveViewHandler()(id == 57608);
      RecordLines(spectrum_ ? "\t' Send spectrum view to printer" : "\t' Send entire chromatogram view to printer",
                  spectrum_ ? "\tActiveDocument.SpecView.PrintView" : "\tActiveDocument.ChroView.PrintView");
    });
  }
  // From an accelerator key Print View prints at once on the default printer, without the dialog.
  onCommand(5230, [this] { PrintView(korvane::ui::CurrentCommandCode() == korvane::ui::kCodeAccelerator); });
  onCommand(5118, [this] {
    if (NumVisibleGraph() >= 2) {
      const bool blownUp = InBlowUpMode();
      if (!blownUp) BlowUpGraph(TRUE);
      PrintView();
      if (!blownUp) BlowUpGraph(FALSE);
    } else {
      PrintView();
    }
    RecordLines(spectrum_ ? "\t' Send spectrum trace to printer" : "\t' Send chromatogram trace to printer",
                spectrum_ ? "\tActiveDocument.SpecView.PrintTrace" : "\tActiveDocument.ChroView.PrintTrace");
  });
  onUpdate(5118, [this](korvane::ui::CmdUI& ui) {
    ui.SetText(spectrum_ ? "Print Spectrum Trace..." : "Print Chromatogram Trace...");
  });
  onCommand(5087, [this] {
    SetTitlesForPrint(true);
    CopyPageToClip();
    SetTitlesForPrint(false);
    RecordLines(spectrum_ ? "\t' Copy spectrum trace graphically to clipboard"
                          : "\t' Copy chromatogram graphically to clipboard",
                spectrum_ ? "\tActiveDocument.SpecView.CopyTraceToClipboard"
                          : "\tActiveDocument.ChroView.CopyTraceToClipboard");
  });
  onCommand(5091, [this] { CopyPeaks(false); });
  onCommand(5254, [this] { CopyPeaks(true); });
}
