#include "app/shell/logic/OutputPrinting.h"

#include "VXUtil/src/CFileDirectory.h"
#include "data/records/VXPrintSurface.h"

#include <algorithm>

namespace korvane::shell {

namespace {

// Font, then the job; on failure nothing stays selected.
bool Begin(VXPrintSurface& printer, const std::string& job) {
  if (!printer.SelectFont("Courier New", 10, false)) return false;
  if (!printer.StartDoc(job)) {
    printer.RestoreFont();
    return false;
  }
  return true;
}

void End(VXPrintSurface& printer, bool pageOpen, bool fitted = false) {
  if (pageOpen) printer.EndPage();
  printer.EndDoc();
  if (fitted) printer.RestoreFont();
  printer.RestoreFont();
}

// A list whose widest line is wider than the page gets a smaller font, so that every column stays on the page
// (4 points at the least). True when a font was selected over Begin's.
bool FitColumns(VXPrintSurface& printer, size_t widestChars) {
  const double width = static_cast<double>(widestChars) * printer.AverageCharWidth();
  const int page = printer.PageWidth();
  if (width <= page || page <= 0) return false;
  int points = static_cast<int>(10.0 * page / width);
  // Character widths do not scale exactly with the size: step down until the line fits.
  for (; points > 4; --points) {
    if (!printer.SelectFont("Courier New", points, false)) return false;
    if (static_cast<double>(widestChars) * printer.AverageCharWidth() <= page) return true;
    printer.RestoreFont();
  }
  return printer.SelectFont("Courier New", 4, false);
}

// The header of the list panes: file name, trace and the heading line.
void ListHeader(VXPrintSurface& printer, const ListPaneData& pane, const std::string& heading, int lineHeight) {
  printer.TextOut(0, 2 * lineHeight, "File Name: " + CFileDirectory::GetFileNameFromPath(pane.fileTitle));
  printer.TextOut(0, 4 * lineHeight, "Trace: " + pane.traceTitle);
  printer.TextOut(0, 6 * lineHeight, heading);
}

// The elemental panes' rows: one line height apart, a page ending three lines above the bottom.
template <typename Pane>
bool PrintElemRows(VXPrintSurface& printer, const Pane& pane, const std::string& job) {
  if (!Begin(printer, job)) return false;
  size_t widest = pane.PrintHeading().size();
  for (int r = 0; r < pane.RowCount(); ++r) widest = std::max(widest, pane.PrintLine(r).size());
  const bool fitted = FitColumns(printer, widest);
  const int l = printer.LineHeight();
  const int pageHeight = printer.PageHeight();
  printer.StartPage();
  bool pageOpen = true;
  ListHeader(printer, pane, pane.PrintHeading(), l);
  int y = 8 * l;
  for (int r = 0; r < pane.RowCount(); ++r) {
    if (y != 0) {
      printer.TextOut(0, y, pane.PrintLine(r));
      y += l;
      if (pageHeight - 3 * l - y < 0) {
        printer.EndPage();
        pageOpen = false;
        y = 0;
      }
    } else {
      printer.StartPage();
      pageOpen = true;
      printer.TextOut(0, l, pane.PrintLine(r));
      y = 2 * l;
    }
  }
  End(printer, pageOpen, fitted);
  return true;
}

}  // namespace

bool PrintPeakList(VXPrintSurface& printer, const PeakListPane& pane) {
  if (!Begin(printer, "List")) return false;
  size_t widest = pane.HeadingLine().size();
  for (int r = 0; r < pane.RowCount(); ++r) widest = std::max(widest, pane.RowLine(r).size());
  const bool fitted = FitColumns(printer, widest);
  const int l = printer.LineHeight();
  const int pageHeight = printer.PageHeight();
  printer.StartPage();
  bool pageOpen = true;
  ListHeader(printer, pane, pane.HeadingLine(), l);
  int y = 8 * l;
  for (int r = 0; r < pane.RowCount(); ++r) {
    if (y != 0) {
      printer.TextOut(0, y, pane.RowLine(r));
      y += 2 * l;
      // The next row must fit whole above the page's bottom.
      if (y + l > pageHeight) {
        printer.EndPage();
        pageOpen = false;
        y = 0;
      }
    } else {
      printer.StartPage();
      pageOpen = true;
      printer.TextOut(0, 2 * l, pane.RowLine(r));
      y = 4 * l;
    }
  }
  End(printer, pageOpen, fitted);
  return true;
}

bool PrintElemAnalysis(VXPrintSurface& printer, const ElemAnalysisPane& pane) {
  return PrintElemRows(printer, pane, "Korvane Elemental Analysis");
}

bool PrintElemTarget(VXPrintSurface& printer, const ElemTargetPane& pane) {
  return PrintElemRows(printer, pane, "Korvane Elemental Targeting");
}

bool PrintTextPane(VXPrintSurface& printer, const std::string& text, const std::string& title) {
  if (!printer.StartDoc("Korvane Output")) return false;
  const int pageHeight = printer.PageHeight();
  if (!printer.SelectFont("Courier New", 10, false)) {
    printer.EndDoc();
    return false;
  }
  const int l = printer.LineHeight();
  const int margin = printer.PageWidth() / 20;
  int y = 0;
  bool pageOpen = false;
  if (!title.empty()) {
    printer.StartPage();
    pageOpen = true;
    printer.TextOut(margin, 2 * l, "File Name: " + title);
    y = 3 * l;
  }
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = ExpandPrintTabs(text.substr(start, end - start));
    start = end + 1;
    if (y == 0) {
      printer.StartPage();
      pageOpen = true;
      printer.TextOut(margin, 2 * l, line);
      y = 3 * l;
    } else {
      printer.TextOut(margin, y, line);
      y += l;
      if (pageHeight - y < l) {
        printer.EndPage();
        pageOpen = false;
        y = 0;
      }
    }
  }
  End(printer, pageOpen);
  return true;
}

}  // namespace korvane::shell
