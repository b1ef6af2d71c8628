// The output window's panes without a window: the peak lists, the elemental-composition and elemental-target
// lists and the text panes keep their rows and texts here, and the bar's rules (line parsing, automated-processing
// gating, the context menu, header titles) run on them. The widgets only show these values.
#pragma once

#include "app/document/DocHost.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane::shell {

// Tab numbers callers select panes by.
enum OutputTab : int {
  kResultTab = 0,
  kChroPeakTab = 1,
  kSpecPeakTab = 2,
  kSampleInfoTab = 3,
  kInstrumentTab = 4,
  kElemAnalysisTab = 5,
  kElemTargetTab = 6,
  kOutputTabCount = 7
};

// The label of tab `tab` ("Result" ... "Elemental Target").
const char* OutputTabLabel(int tab);

struct PaneColumn {
  std::string heading;
  int width = 0;
};

// What the list widgets need of a list pane.
class ListPaneData {
 public:
  virtual ~ListPaneData() = default;
  virtual int RowCount() const = 0;
  virtual const std::vector<PaneColumn>& Columns() const = 0;
  virtual std::string CellText(int row, int column) const = 0;
  virtual void SortByColumn(int column) = 0;
  bool IsEmpty() const { return RowCount() == 0; }
  int GetColumnCount() const { return static_cast<int>(Columns().size()); }
  std::string fileTitle;   // printed in the header
  std::string traceTitle;  // printed in the header
};

struct PeakListRow {
  uint32_t index = 0;
  double x = 0, height = 0, centroid = 0, area = 0;
  uint32_t charge = 0;
  double lower = 0, upper = 0, relative = 0, signalToNoise = 0, confidence = 0, resolution = 0, clusterArea = 0;
  int detectType = 0;  // the detector type when the row was added: it chooses the cells past column 7
};

// One peak list: the chromatogram list (tab 1) or the spectrum list (tab 2). Rows are formatted when shown.
class PeakListPane : public ListPaneData {
 public:
  // `detectType` answers the application's peak detector type, read when columns are built and per row.
  PeakListPane(bool spectrum, std::function<int()> detectType);

  bool IsSpectrum() const { return spectrum_; }
  void SetChroColumns(BOOL time);
  void SetSpecColumns(BOOL centroid);
  // Adds a row at the end; returns its index. `x` is the apex mass for spectra.
  int AddPeakRow(double x, double height, double centroid, double area, unsigned charge, double lower, double upper,
                 double relative, double signalToNoise, double confidence, double resolution, double clusterArea);
  void DeleteAllRows() { rows_.clear(); }
  void Reserve(int count);
  // n in range becomes the sort column (TRUE); -1 before any sort makes it 0 (FALSE); else nothing (FALSE).
  BOOL SetSortColumn(int column);
  int SortColumn() const { return sortColumn_; }
  void SortByColumn(int column) override;
  // Copies row `row` out and deletes it; its index, or -1 when `row` is no row.
  int RemoveRow(int row, PeakListRow& out);
  const PeakListRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }

  int RowCount() const override { return static_cast<int>(rows_.size()); }
  const std::vector<PaneColumn>& Columns() const override { return columns_; }
  std::string CellText(int row, int column) const override;
  // Column 0 "%-7s", the others "%-13s": the heading line and the row lines of saved and printed lists.
  std::string HeadingLine() const;
  std::string RowLine(int row) const;
  // The ".pkt" file: one line per row in the shown order, CR LF ends, no heading.
  std::string PeakTableText() const;
  // Whether the x column shows a centroid mass (spectra) or a time (chromatograms).
  bool CentroidMass() const { return centroidMass_; }
  bool TimeAxis() const { return timeAxis_; }

  // Row comparison: <0, 0, >0 for the column's order.
  int Compare(const PeakListRow& a, const PeakListRow& b, int column) const;

 private:
  bool spectrum_;
  std::function<int()> detectType_;
  int columnsDetectType_ = 0;
  bool timeAxis_ = false;
  bool centroidMass_ = false;
  int sortColumn_ = -1;
  std::vector<PaneColumn> columns_;
  std::vector<PeakListRow> rows_;
};

struct ElemAnalysisRow {
  uint32_t index = 0;
  double inputMz = 0, calcMass = 0, errorMda = 0, errorPpm = 0;
  float dbe = 0;
  std::string formula;
  float score = 0;
  int extra = 0;
};

struct ElemTargetRow {
  uint32_t index = 0;
  double mz = 0;
  std::string formula;
  float score = 0, intensity = 0;
  int charge = 0;
};

class ElemAnalysisPane : public ListPaneData {
 public:
  ElemAnalysisPane();
  int AddRow(double inputMz, double calcMass, double errorMda, double errorPpm, float dbe, const std::string& formula,
             float score, int extra);
  void DeleteAllRows() { rows_.clear(); }
  const ElemAnalysisRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  const std::vector<PaneColumn>& Columns() const override { return columns_; }
  std::string CellText(int row, int column) const override;
  void SortByColumn(int column) override;
  static int Compare(const ElemAnalysisRow& a, const ElemAnalysisRow& b, int column);
  std::string PrintHeading() const;
  std::string PrintLine(int row) const;

 private:
  std::vector<PaneColumn> columns_;
  std::vector<ElemAnalysisRow> rows_;
};

class ElemTargetPane : public ListPaneData {
 public:
  ElemTargetPane();
  int AddRow(double mz, int charge, const std::string& formula, float score, float intensity);
  void DeleteAllRows() { rows_.clear(); }
  const ElemTargetRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
  int RowCount() const override { return static_cast<int>(rows_.size()); }
  const std::vector<PaneColumn>& Columns() const override { return columns_; }
  std::string CellText(int row, int column) const override;
  void SortByColumn(int column) override;
  static int Compare(const ElemTargetRow& a, const ElemTargetRow& b, int column);
  std::string PrintHeading() const;
  std::string PrintLine(int row) const;

 private:
  std::vector<PaneColumn> columns_;
  std::vector<ElemTargetRow> rows_;
};

// The default name of a saved peak list: the document title without " - (Read Only)" and its last extension,
// then "-Spec.pkt" or "-Chro.pkt".
std::string PeakTableFileName(const std::string& titleText, bool spectrum);

// The elemental panes' clipboard text: the headings, then every row's cells, each followed by a tab, each line
// ending in LF. Whole cells and every row are kept.
std::string ListCopyText(const ListPaneData& pane);

// A text pane: read-only text that lines are appended to or that is replaced as a whole.
class TextPane {
 public:
  // The first line of an empty pane has no leading line break; every later one has one. Returns what was added.
  std::string AppendLine(const std::string& line);
  void SetText(std::string text) { text_ = std::move(text); }
  const std::string& Text() const { return text_; }
  bool IsEmpty() const { return text_.empty(); }

 private:
  std::string text_;
};

// Composition lines "%f %f %f %f %f %f %d %s": eight fields or no row; the formula is the rest of the line from
// its first word, trimmed. Target lines "%lf %f %f %d %s": five fields or no row.
// A row's formula as the isotope calculation takes it: without leading and trailing white space.
std::string TrimElementFormula(const std::string& formula);
bool ParseElemAnalysisLine(const std::string& line, ElemAnalysisRow& row);
bool ParseElemTargetLine(const std::string& line, ElemTargetRow& row);

// What the bar asks of the program around it.
class OutputBarContext {
 public:
  virtual ~OutputBarContext() = default;
  virtual bool AutomatedProcessing() const = 0;
  virtual bool HasActiveDocument() const = 0;
  // The active document's title text (with " - (Read Only)") and its active trace's title.
  virtual std::string ActiveTitleText() const = 0;
  virtual std::string ActiveTraceTitle(bool spectrum) const = 0;
  virtual int PeakDetectType() const = 0;
};

// Told of every change so the widgets can follow.
class OutputBarListener {
 public:
  virtual ~OutputBarListener() = default;
  virtual void PaneReset(int tab) = 0;  // rows or text replaced, columns rebuilt
  virtual void RowsAdded(int tab) = 0;  // rows appended
  virtual void TextAppended(int tab, const std::string& added) = 0;
  virtual void TabActivated(int tab) = 0;
  virtual void ShowBar(bool show, bool force) = 0;
};

// A context-menu item of the bar: its command, text and whether it is greyed.
struct OutputMenuItem {
  UINT id = 0;  // 0: separator
  std::string text;
  bool enabled = true;
};

// The output bar's panes and rules.
class OutputBarCore : public DocOutputBar {
 public:
  explicit OutputBarCore(OutputBarContext& context);

  void SetListener(OutputBarListener* listener) { listener_ = listener; }

  BOOL IsTabActive(int tab) const override { return activeTab_ == tab; }
  int ActiveTab() const { return activeTab_; }
  // The widgets report a tab the user chose.
  void SetActiveTabFromUser(int tab) { activeTab_ = tab; }
  void ClearSampleInfo();
  void ClearInstrumentSetting();
  // The bar's context-menu items after the docking layer's own ones.
  std::vector<OutputMenuItem> ContextMenuItems() const;

  PeakListPane& PeakList(bool spectrum) { return spectrum ? spec_ : chro_; }
  ElemAnalysisPane& ElemAnalysis() { return analysis_; }
  ElemTargetPane& ElemTarget() { return target_; }
  TextPane& Text(int tab);
  // The list pane of a tab, or null for a text tab.
  ListPaneData* ListPane(int tab);

  // DocOutputBar
  void SetSampleInfoText(const std::string& text) override;
  void SetInstrumentSettingText(const std::string& text) override;
  void SetPeakListColumns(BOOL spectrum, BOOL flag) override;
  void ClearPeakList(BOOL spectrum) override;
  void UpdateActivePaneTitles() override;
  void SetPeakListItemCount(BOOL spectrum, int count) override;
  void AddSpecPeak(double apexX, double apexY, double centroid, double area, int charge, double leftX, double rightX,
                   double relativeIntensity, double signalToNoise, double quality, double resolution,
                   double clusterArea) override;
  void AddChroPeak(double apexX, double apexY, double area, double leftX, double rightX) override;
  void SortPane(int pane, int column) override;
  void ActivateTab(int pane) override;
  void ClearActivePane() override;
  void WriteToActivePane(const std::string& line) override;
  void ShowOutputBar(BOOL show, BOOL force) override;

 private:
  void Reset(int tab);

  OutputBarContext& context_;
  OutputBarListener* listener_ = nullptr;
  int activeTab_ = kResultTab;
  TextPane result_, sampleInfo_, instrument_;
  PeakListPane chro_, spec_;
  ElemAnalysisPane analysis_;
  ElemTargetPane target_;
};

}  // namespace korvane::shell
