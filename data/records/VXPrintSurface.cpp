#include "data/records/VXPrintSurface.h"

std::string ExpandPrintTabs(const std::string& line) {
  std::string out;
  out.reserve(line.size() + 16);
  for (char c : line) {
    if (c == '\0') break;
    if (c == '\t') {
      do out += ' ';
      while (out.size() % 6 != 0);
    } else {
      out += c;
    }
  }
  return out;
}

bool PrintTextPages(VXPrintSurface& printer, const std::string& text, const std::string& docTitle, int marginDivisor,
                    const std::string& fileName) {
  if (!printer.SelectFont("Courier New", 10, false)) return false;
  const int lineHeight = printer.LineHeight();
  const int left = printer.PageWidth() / marginDivisor;
  const int pageHeight = printer.PageHeight();
  if (!printer.StartDoc(docTitle)) {
    printer.RestoreFont();
    return false;
  }
  printer.StartPage();
  bool pageOpen = true;
  int y = 2 * lineHeight;
  if (!fileName.empty()) {
    printer.TextOut(left, y, "File Name: " + fileName);
    y = 3 * lineHeight;
  }
  int printed = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (!pageOpen) {  // a page is begun only when a line needs it
      printer.StartPage();
      pageOpen = true;
      y = 2 * lineHeight;
    }
    printer.TextOut(left, y, ExpandPrintTabs(line));
    ++printed;
    y += lineHeight;
    if (pageHeight - y < lineHeight) {
      printer.EndPage();
      pageOpen = false;
    }
  }
  if (pageOpen) printer.EndPage();
  printer.EndDoc();
  printer.RestoreFont();
  return printed > 0;
}
