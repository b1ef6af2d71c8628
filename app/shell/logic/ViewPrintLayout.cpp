/*
 * Lays out a printed page as text and coordinates and draws its frame through a VXPrintSurface.
 * DrawViewPageHeader works on its own copy of the page rectangle and shrinks it as it draws: the
 * title moves the top down, the footer lines move the bottom up and the settings block moves the
 * right edge in. What remains is returned as the space for the views. The settings text goes
 * through SplitText and then SplitLabelsAndValues before it is measured. The two split functions
 * at the end are plain integer arithmetic and need no printer.
 */
#include "app/shell/logic/ViewPrintLayout.h"

#include "data/records/VXPrintSurface.h"
#include "platform/core/Crt.h"

#include <algorithm>

namespace korvane::shell {

// tofTof matters only for type 5. A type with no case, such as 0 or 7, gives "Dunmere" alone.
std::string DefaultTitleLine(unsigned storageType, bool tofTof, const std::string& serial) {
  std::string line = "Dunmere";
  switch (storageType) {
    case 1:
    case 2:
    case 3:
    case 4:
      line += " Osprey System " + serial;
      break;
    case 5:
      line += (tofTof ? " Kestrel Analyzer " : " Vantor System ") + serial;
      break;
    case 6:
      line += " Vantor System ";
      break;
    case 8:
      line += " Kestrel Analyzer " + serial;
      break;
    default:
      break;
  }
  return line;
}

std::string PrintTimeText(std::time_t when) {
  static const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
  std::tm local{};
  localtime_r(&when, &local);
  // For 9:05 on 3 March 2024, local time, this gives "09:05, March 03, 2024"; tm_year counts from
  // 1900.
  return StringPrintf("%02d:%02d, %s %02d, %d", local.tm_hour, local.tm_min, kMonths[local.tm_mon % 12], local.tm_mday,
                      local.tm_year + 1900);
}

bool SplitText(std::vector<std::string>& pieces, const std::string& text, char separator) {
  pieces.clear();
  if (text.empty()) return false;
  size_t start = 0;
  // The first search starts at index 1, so ",a,b" cut at commas gives ",a" and "b". Later searches
  // start right after the last separator, so two in a row give an empty piece, as does one at the
  // end.
  size_t from = 1;
  while (true) {
    const size_t at = text.find(separator, from);
    std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    const size_t first = piece.find_first_not_of(" \t\r\n\v\f");
    pieces.push_back(first == std::string::npos ? std::string() : piece.substr(first));
    if (at == std::string::npos) break;
    start = at + 1;
    from = start;
  }
  return !pieces.empty();
}

bool SplitLabelsAndValues(const std::vector<std::string>& lines, std::vector<std::string>& labels,
                          std::vector<std::string>& values, int maxLength) {
  labels.clear();
  values.clear();
  for (const std::string& line : lines) {
    const size_t firstTab = line.find('\t');
    std::string label = line, value;
    // "Mass\t\t900" gives "Mass" and "900"; in "A\tB\tC" the middle part is dropped.
    if (firstTab != std::string::npos && firstTab > 0) {
      label = line.substr(0, firstTab);
      value = line.substr(line.rfind('\t') + 1);
    }
    if (maxLength > 0) {
      if (label.size() > static_cast<size_t>(maxLength)) label.resize(static_cast<size_t>(maxLength));
      if (value.size() > static_cast<size_t>(maxLength)) value.resize(static_cast<size_t>(maxLength));
    }
    // Both lists grow by one for every line, even without a value, so equal indexes belong
    // together; the drawing loop relies on this.
    labels.push_back(std::move(label));
    values.push_back(std::move(value));
  }
  return !lines.empty();
}

PageRect DrawViewPageHeader(VXPrintSurface& printer, const ViewPageHeader& h, PageRect r) {
  const std::string defaultLine = DefaultTitleLine(h.storageType, h.tofTof, h.serial);
  const bool titleFont = printer.SelectFontStyle("Arial", 14, 700, true);
  const int titleHeight = printer.LineHeight();
  switch (h.titleType) {
    case 1: {
      // Only an unset customTitle falls back to the default line; one that is set but empty
      // replaces it.
      std::string line = h.customTitle.value_or(defaultLine);
      if (!h.serial.empty()) line += " SN " + h.serial;
      printer.TextOut(r.left, r.top, line);
      r.top += titleHeight;
      break;
    }
    case 2:
      printer.TextOut(r.left, r.top, h.customTitle.value_or(defaultLine));
      r.top += titleHeight;
      break;
    case 3:
      break;
    case 4: {
      int width = 0, height = 0;
      // The top moves only when the bitmap was drawn. Otherwise the page has no title, and its
      // space goes to the views.
      if (h.bitmapFile && printer.DrawBitmapFile(r.left, r.top, *h.bitmapFile, width, height)) r.top += height;
      break;
    }
    default:
      printer.TextOut(r.left, r.top, defaultLine);
      r.top += titleHeight;
      break;
  }
  if (titleFont) printer.RestoreFont();

  const bool footerFont = printer.SelectFontStyle("Arial", 8, 400, false);
  const int line = printer.LineHeight();
  const int charWidth = printer.AverageCharWidth();
  auto footer = [&](const std::string& text) {
    printer.TextOut(r.left, r.bottom - line, text);
    r.bottom -= line;
  };
  footer(h.path);
  if (!h.comments.empty()) footer(h.comments);
  // The bottom is not raised here, because the print time shares this row at the right.
  if (!h.acquired.empty()) printer.TextOut(r.left, r.bottom - line, "Acquired: " + h.acquired);
  const std::string printed = "Printed: " + h.printed;
  printer.TextOut(r.right - static_cast<int>(printed.size() + 2) * charWidth, r.bottom - line, printed);
  r.bottom -= line;

  if (h.withSettings && !h.settingsText.empty()) {
    std::vector<std::string> lines, labels, values;
    SplitText(lines, h.settingsText, '\n');
    SplitLabelsAndValues(lines, labels, values, 0);
    size_t longestLabel = 0, longestValue = 0;
    for (const std::string& s : labels) longestLabel = std::max(longestLabel, s.size());
    for (const std::string& s : values) longestValue = std::max(longestValue, s.size());
    // The 4 spare characters are two between the columns and two at the right edge. With right
    // 800, charWidth 5, longest label 10 and longest value 6, x is 700 and valueX is 760.
    const int x = r.right - static_cast<int>(longestLabel + longestValue + 4) * charWidth;
    const int valueX = x + static_cast<int>(longestLabel + 2) * charWidth;
    for (size_t i = 0; i < labels.size(); ++i) {
      const int y = r.top + static_cast<int>(i) * line;
      printer.TextOut(x, y, labels[i]);
      if (!values[i].empty()) printer.TextOut(valueX, y, values[i]);
    }
    r.right = x;
  }
  if (footerFont) printer.RestoreFont();
  return r;
}

std::pair<PageRect, PageRect> SplitForTwoViews(const PageRect& rect) {
  // With top 100 and bottom 1000 the first part spans 100 to 500 and the second 501 to 1000.
  const int half = rect.bottom / 2;
  return {{rect.left, rect.top, rect.right, half}, {rect.left, half + 1, rect.right, rect.bottom}};
}

std::vector<PageRect> PrintAllCells(int count, int w, int h) {
  std::vector<PageRect> cells;
  if (count <= 0) return cells;
  if (count == 1) return {{0, 0, w, h}};
  // Rounds up, so an odd last cell gets a row of its own. Five cells on a height of 1000 make 3
  // rows of 333, and the division leaves 1 unit unused at the bottom.
  const int rows = (count + 1) / 2;
  const int cellHeight = h / rows;
  for (int i = 0; i < count; ++i) {
    const int row = i / 2;
    const bool right = i % 2 == 1;
    cells.push_back({right ? w / 2 : 0, row * cellHeight, right ? w : w / 2, row * cellHeight + cellHeight});
  }
  return cells;
}

}  // namespace korvane::shell
