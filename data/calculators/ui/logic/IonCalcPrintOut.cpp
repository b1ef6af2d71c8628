#include "data/calculators/ui/logic/IonCalcPrintOut.h"

#include "data/calculators/IonResultTables.h"
#include "data/records/VXPrintSurface.h"
#include "platform/core/Crt.h"

#include <algorithm>

const char* const kNTermFormulas[5] = {"H", "C2OH3", "C5O2NH6", "CONH2", "C7H6NS"};
const char* const kCTermFormulas[2] = {"OH", "NH2"};
const char* const kNTermNames[5] = {"Hydrogen", "Acetyl", "PyroGlu", "Carbamyl", "PTC"};
const char* const kCTermNames[2] = {"Free Acid", "Amide"};
const char* const kCystineModNames[5] = {"Unmodified", "Acrylamide", "Carboxymethylation", "Carbamidomethylation",
                                         "Pyridylethylation"};
const char* const kMassKindNames[2] = {"Average", "Monoisotopic"};

namespace {

const char* const kJobName = "Korvane: Ion Fragm Calc";

std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// An index into a table of `n`, or `fallback` for -1 and anything outside.
int Pick(int index, int n, int fallback) { return index >= 0 && index < n ? index : fallback; }

// The header line, the dash line and the row lines of a table, every cell padded to `width` (longer ones whole).
template <typename Header, typename Cell>
void AppendTable(TextBlock& block, int columns, int rows, int width, Header header, Cell cell) {
  std::string headerLine;
  for (int c = 0; c < columns; ++c) headerLine += StringPrintf("%-*s", width, header(c).c_str());
  std::vector<std::string> rowLines;
  size_t longestRow = 0;
  for (int r = 0; r < rows; ++r) {
    std::string line;
    for (int c = 0; c < columns; ++c) line += StringPrintf("%-*s", width, cell(r, c).c_str());
    rowLines.push_back(TrimRight(std::move(line)));
    longestRow = std::max(longestRow, rowLines.back().size());
  }
  block.push_back(TrimRight(headerLine));
  block.push_back(std::string(std::min(headerLine.size(), longestRow), '-'));
  for (std::string& line : rowLines) block.push_back(std::move(line));
}

}  // namespace

void SetCtrlTextOutput(const IonPrintInputs& in, const CIonsTableData& ions, const CIntrnlFragmTableData& internal,
                       TextBlock& first, TextBlock& second) {
  first.clear();
  second.clear();
  first.push_back(TrimRight(std::string("Sequence: ") + kNTermFormulas[Pick(in.nTermIndex, 5, 0)] + " - " +
                            in.sequence + " - " + kCTermFormulas[Pick(in.cTermIndex, 2, 0)]));
  first.push_back("");
  first.push_back(std::string("Cystines modified by: ") + kCystineModNames[Pick(in.cystinesIndex, 5, 0)]);
  first.push_back(std::string("Fragment ion masses calculated as: ") + kMassKindNames[Pick(in.massIndex, 2, 1)]);
  first.push_back("");
  first.push_back(TrimRight("Peptide Mass MH+(average): " + in.mhAverage));
  first.push_back(TrimRight("Peptide Mass MH+(monoisotopic): " + in.mhMonoisotopic));
  first.push_back("");
  first.push_back("");
  first.push_back("Ions Table");
  first.push_back("");
  // A table without rows shows its blank layout: the first heading and an empty second column.
  const bool ionsBlank = ions.GetNumColumns() == 0;
  AppendTable(
      first, ionsBlank ? 2 : ions.GetNumColumns(), ions.GetNumRows(), 15,
      [&](int c) { return ionsBlank ? std::string(c == 0 ? "Ions(charge)" : "") : ions.GetHeader(c); },
      [&](int r, int c) { return ions.GetCellText(r, c); });

  second.push_back("Internal Fragments Table");
  second.push_back("");
  AppendTable(
      second, internal.GetNumColumns(), internal.GetNumRows(), 20,
      [&](int c) {
        const char* h = internal.GetHeader(c);
        return std::string(h ? h : "");
      },
      [&](int r, int c) { return internal.GetCellText(r, c); });
}

size_t FindMaxLenStr(const TextBlock& block) {
  size_t longest = 0;
  for (const std::string& line : block) {
    const size_t end = line.find_last_not_of(' ');
    longest = std::max(longest, end == std::string::npos ? 0 : end + 1);
  }
  return longest;
}

int CharsPerLine(int pageWidth, int charWidth) {
  if (charWidth < 1) charWidth = 1;
  return std::max(1, (pageWidth - pageWidth / 20) / charWidth);
}

std::vector<int> SetPageDelimIdxs(const TextBlock& block, int charsPerLine) {
  const size_t w0 = static_cast<size_t>(std::max(1, charsPerLine));
  // Trailing blanks are no text to print.
  std::vector<size_t> lengths;
  lengths.reserve(block.size());
  size_t longest = 0;
  for (const std::string& line : block) {
    lengths.push_back(line.find_last_not_of(' ') + 1);
    longest = std::max(longest, lengths.back());
  }
  // Every line shares the cuts, so a slice's start is the same on every line: settle the slices left to right, each
  // as wide as the lines allow once the slices before it are final.
  std::vector<size_t> widths;
  for (size_t pos = 0; pos < longest;) {
    size_t w = w0;
    // Narrowing the slice for one line can put another line's cut inside a word: repeat until no line narrows it.
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t i = 0; i < block.size(); ++i) {
        if (lengths[i] <= pos + w) continue;
        const std::string& line = block[i];
        if (line[pos + w - 1] == ' ' || line[pos + w] == ' ') continue;
        const size_t blank = line.rfind(' ', pos + w - 1);
        // A blank at the slice's very first character would leave an empty slice: cut at the full width then.
        if (blank != std::string::npos && blank > pos) {
          w = blank - pos;
          changed = true;
        }
      }
    }
    widths.push_back(w);
    pos += w;
  }
  return std::vector<int>(widths.begin(), widths.end());
}

std::vector<TextBlock> CutIntoSlices(const TextBlock& block, const std::vector<int>& widths) {
  std::vector<TextBlock> slices(widths.size());
  for (TextBlock& slice : slices) slice.resize(block.size());
  for (size_t l = 0; l < block.size(); ++l) {
    const std::string& line = block[l];
    size_t pos = 0;
    // Past its end a line leaves its blank entries as they are.
    for (size_t s = 0; s < widths.size() && pos < line.size(); ++s) {
      const size_t w = static_cast<size_t>(widths[s]);
      slices[s][l].assign(line, pos, w);
      pos += w;
    }
  }
  return slices;
}

void PrintTableText(VXPrintSurface& surface, const TextBlock& block) {
  const int lineHeight = surface.LineHeight();
  const int pageHeight = surface.PageHeight();
  const int charsPerLine = CharsPerLine(surface.PageWidth(), surface.AverageCharWidth());
  for (const TextBlock& slice : CutIntoSlices(block, SetPageDelimIdxs(block, charsPerLine))) {
    if (FindMaxLenStr(slice) == 0) continue;
    surface.StartPage();
    int y = 2 * lineHeight;
    for (size_t i = 0; i < slice.size(); ++i) {
      if (!slice[i].empty()) surface.TextOut(0, y, slice[i]);
      y += lineHeight;
      if (i + 1 < slice.size() && y > pageHeight - 3 * lineHeight) {
        surface.EndPage();
        surface.StartPage();
        y = lineHeight;
      }
    }
    surface.EndPage();
  }
}

bool PrintIonCalc(VXPrintSurface& surface, const IonPrintInputs& inputs, const CIonsTableData& ions,
                  const CIntrnlFragmTableData& internal) {
  if (!surface.SelectFont("Courier New", 10, false)) return false;
  TextBlock first, second;
  SetCtrlTextOutput(inputs, ions, internal, first, second);
  if (!surface.StartDoc(kJobName)) {
    surface.RestoreFont();
    return false;
  }
  PrintTableText(surface, first);
  PrintTableText(surface, second);
  surface.EndDoc();
  surface.RestoreFont();
  return true;
}
