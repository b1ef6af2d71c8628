// The ion calculator's print-out: the inputs and both result tables as two blocks of fixed-pitch lines, a block
// wider than the paper cut into page-wide slices at the gaps between columns, each slice on pages of its own.
// Everything but the drawing is a pure function of the lines and the page metrics.
#pragma once

#include <string>
#include <vector>

class CIonsTableData;
class CIntrnlFragmTableData;
class VXPrintSurface;

using TextBlock = std::vector<std::string>;

// What the first block names: the sequence and the four choices (combo indexes, -1 for none) and the MH+ texts.
struct IonPrintInputs {
  std::string sequence;
  int nTermIndex = 0;
  int cTermIndex = 0;
  int cystinesIndex = 0;
  int massIndex = 1;
  std::string mhAverage;
  std::string mhMonoisotopic;
};

// The N- and C-terminal group formulas and the combo texts of the cysteine forms and mass kinds.
extern const char* const kNTermFormulas[5];
extern const char* const kCTermFormulas[2];
extern const char* const kNTermNames[5];
extern const char* const kCTermNames[2];
extern const char* const kCystineModNames[5];
extern const char* const kMassKindNames[2];

// Builds the two blocks: the inputs with the ions table, and the internal-fragments table.
void SetCtrlTextOutput(const IonPrintInputs& inputs, const CIonsTableData& ions, const CIntrnlFragmTableData& internal,
                       TextBlock& first, TextBlock& second);
// The greatest length of a line without its trailing blanks.
size_t FindMaxLenStr(const TextBlock& block);
// Characters per print line: (page width - page width / 20) / character width, at least 1.
int CharsPerLine(int pageWidth, int charWidth);
// The slice widths of a block: one per slice, each at most `charsPerLine` and at least 1, cutting lines only at
// blanks where a blank lies inside the slice; walked again until the widths settle. Empty for a block without text.
std::vector<int> SetPageDelimIdxs(const TextBlock& block, int charsPerLine);
// The block cut at the widths: [slice][line], a piece empty where its line has ended.
std::vector<TextBlock> CutIntoSlices(const TextBlock& block, const std::vector<int>& widths);
// Prints every slice with text on pages of its own; the surface's font must be selected.
void PrintTableText(VXPrintSurface& surface, const TextBlock& block);
// The whole print-out as one job: "Courier New" 10 pt, both blocks, the previous font restored. False when the
// font or the job cannot be started.
bool PrintIonCalc(VXPrintSurface& surface, const IonPrintInputs& inputs, const CIonsTableData& ions,
                  const CIntrnlFragmTableData& internal);
