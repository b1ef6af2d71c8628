// The printed page of the plot views without a printer: the header with the instrument title or bitmap, the
// footer lines, the instrument-settings block, the split for two views and the Print All grid.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

class VXPrintSurface;

namespace korvane::shell {

struct PageRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PageRect&) const = default;
};

// What the header and footer show; the four installation values come first.
struct ViewPageHeader {
  int titleType = 0;  // 0 default line, 1 custom with serial, 2 custom, 3 none, 4 bitmap
  std::optional<std::string> customTitle;
  bool withSettings = true;
  std::optional<std::string> bitmapFile;
  unsigned storageType = 0;
  bool tofTof = false;
  std::string serial;
  std::string path, comments, acquired, printed, settingsText;
};

// "Dunmere" and the caption of the file's storage type, with the serial where the instrument has one.
std::string DefaultTitleLine(unsigned storageType, bool tofTof, const std::string& serial);
// "%H:%M, %B %d, %Y" with English month names in any locale.
std::string PrintTimeText(std::time_t when);

// Pieces between separators (a separator first in the text does not cut), each without leading white space.
bool SplitText(std::vector<std::string>& pieces, const std::string& text, char separator);
// A line whose first tab follows its first character: the text before the first tab and after the last one;
// else the whole line and no value. maxLength > 0 cuts both.
bool SplitLabelsAndValues(const std::vector<std::string>& lines, std::vector<std::string>& labels,
                          std::vector<std::string>& values, int maxLength);

// Draws the title, the footer and the settings block; returns the rectangle left for the views.
PageRect DrawViewPageHeader(VXPrintSurface& printer, const ViewPageHeader& header, PageRect page);

// The chromatogram ends at half the bottom coordinate; the spectrum starts one below it.
std::pair<PageRect, PageRect> SplitForTwoViews(const PageRect& rect);

// Cells of `count` frames on a page of width w and height h: the whole page for one, else two columns row by row.
std::vector<PageRect> PrintAllCells(int count, int w, int h);

}  // namespace korvane::shell
