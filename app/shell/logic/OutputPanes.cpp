#include "app/shell/logic/OutputPanes.h"

#include "platform/core/Crt.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>

namespace korvane::shell {

namespace {

template <typename T>
int Ascending(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}
template <typename T>
int LargerFirst(T a, T b) {
  return Ascending(b, a);
}

std::string Padded(const std::string& cell, size_t width) {
  return cell.size() >= width ? cell : cell + std::string(width - cell.size(), ' ');
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string Trimmed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsSpace(text[b])) ++b;
  while (e > b && IsSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// scanf's conversions over a line, in the C locale.
class LineScanner {
 public:
  explicit LineScanner(const std::string& line) : p_(line.data()), end_(line.data() + line.size()) {}
  template <typename T>
  bool Number(T& value) {
    CNumberRules rules;
    rules.hex = true;
    const char* next = ParseCNumber(p_, end_, value, rules);
    if (!next) return false;
    p_ = next;
    return true;
  }
  bool Integer(int& value) {
    const char* q = p_;
    while (q < end_ && IsSpace(*q)) ++q;
    if (q < end_ && *q == '+') ++q;  // from_chars takes only a '-'
    long long wide = 0;
    const auto [stop, error] = std::from_chars(q, end_, wide);
    if (error == std::errc::invalid_argument) return false;
    // Out of range reads as the nearest value, as strtoll gives it.
    if (error == std::errc::result_out_of_range) wide = *q == '-' ? LLONG_MIN : LLONG_MAX;
    value = static_cast<int>(wide);
    p_ = stop;
    return true;
  }
  bool Word(std::string& word) {
    while (p_ < end_ && IsSpace(*p_)) ++p_;
    const char* start = p_;
    while (p_ < end_ && !IsSpace(*p_)) ++p_;
    if (p_ == start) return false;
    word.assign(start, p_);
    return true;
  }

 private:
  const char* p_;
  const char* end_;
};

}  // namespace

const char* OutputTabLabel(int tab) {
  static const char* const kLabels[kOutputTabCount] = {"Result",          "Chro Peak List",     "Spec Peak List",
                                                       "Sample Info",     "Instrument Setting", "Elemental Analysis",
                                                       "Elemental Target"};
  return tab >= 0 && tab < kOutputTabCount ? kLabels[tab] : "";
}

// ---- Peak lists ----

PeakListPane::PeakListPane(bool spectrum, std::function<int()> detectType)
    : spectrum_(spectrum), detectType_(std::move(detectType)) {}

void PeakListPane::SetChroColumns(BOOL time) {
  timeAxis_ = time != FALSE;
  columns_ = {{"Index", 50},        {time ? "Time (T)" : "Spectrum # ", 100},
              {"Lower Bound", 100}, {"Upper Bound", 100},
              {"Height (H)", 100},  {"Area (A)", 100}};
}

void PeakListPane::SetSpecColumns(BOOL centroid) {
  centroidMass_ = centroid != FALSE;
  columns_ = {{"Index", 50},
              {centroid ? "Centroid Mass" : "Apex Mass", 100},
              {"Lower Bound", 100},
              {"Upper Bound", 100},
              {"Charge (z)", 60},
              {"Height", 100},
              {"Relative Intensity", 120},
              {"Area (A)", 100}};
  columnsDetectType_ = detectType_ ? detectType_() : 0;
  if (columnsDetectType_ == 1) {
    columns_.push_back({"S/N Ratio", 100});
    columns_.push_back({"Resolution", 100});
    columns_.push_back({"Isotope Cluster Area", 150});
  } else if (columnsDetectType_ == 2) {
    columns_.push_back({"S/N Ratio", 100});
    columns_.push_back({"Confidence", 100});
  }
}

void PeakListPane::Reserve(int count) {
  if (count > 0) rows_.reserve(static_cast<size_t>(count));
}

int PeakListPane::AddPeakRow(double x, double height, double centroid, double area, unsigned charge, double lower,
                             double upper, double relative, double signalToNoise, double confidence, double resolution,
                             double clusterArea) {
  PeakListRow row;
  row.index = static_cast<uint32_t>(rows_.size() + 1);
  // The pane decides the row's kind: a spectrum peak without a centroid is still a spectrum row.
  row.x = spectrum_ && centroidMass_ && centroid != 0 ? centroid : x;
  row.height = height;
  row.centroid = centroid;
  row.area = area;
  row.charge = charge;
  row.lower = lower;
  row.upper = upper;
  row.relative = relative;
  row.signalToNoise = signalToNoise;
  row.confidence = confidence;
  row.resolution = resolution;
  row.clusterArea = clusterArea;
  row.detectType = spectrum_ && detectType_ ? detectType_() : 0;
  rows_.push_back(row);
  return static_cast<int>(rows_.size()) - 1;
}

std::string PeakListPane::CellText(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= GetColumnCount()) return {};
  const PeakListRow& r = rows_[static_cast<size_t>(row)];
  if (column == 0) return StringPrintf("%u", r.index);
  if (!spectrum_) {
    switch (column) {
      case 1:
        return timeAxis_ ? StringPrintf("%.3lf", r.x) : StringPrintf("%.0f", r.x);
      case 2:
        return StringPrintf(timeAxis_ ? "%.2lf" : "%.0lf", r.lower);
      case 3:
        return StringPrintf(timeAxis_ ? "%.2lf" : "%.0lf", r.upper);
      case 4:
        return StringPrintf("%.0lf", r.height);
      case 5:
        return StringPrintf("%.1lf", r.area);
      default:
        return {};
    }
  }
  switch (column) {
    case 1:
      return StringPrintf("%.5lf", r.x);
    case 2:
      return StringPrintf("%.2lf", r.lower);
    case 3:
      return StringPrintf("%.2lf", r.upper);
    case 4:
      return StringPrintf("%u", r.charge);
    case 5:
      return StringPrintf("%.0lf", r.height);
    case 6:
      return StringPrintf("%.2lf", r.relative);
    case 7:
      return StringPrintf("%.2lf", r.area);
    case 8:
      return r.detectType == 1 || r.detectType == 2 ? StringPrintf("%.2lf", r.signalToNoise) : std::string();
    case 9:
      if (r.detectType == 1) return StringPrintf("%.2lf", r.resolution);
      if (r.detectType == 2) return StringPrintf("%.2lf", r.confidence);
      return {};
    case 10:
      return r.detectType == 1 ? StringPrintf("%.2lf", r.clusterArea) : std::string();
    default:
      return {};
  }
}

int PeakListPane::Compare(const PeakListRow& a, const PeakListRow& b, int column) const {
  switch (column) {
    case 0:
      return Ascending(a.index, b.index);
    case 1:
      return Ascending(a.x, b.x);
    case 2:
      return Ascending(a.lower, b.lower);
    case 3:
      return Ascending(a.upper, b.upper);
    default:
      break;
  }
  if (!spectrum_) {
    if (column == 4) return LargerFirst(a.height, b.height);
    if (column == 5) return LargerFirst(a.area, b.area);
    return 0;
  }
  switch (column) {
    case 4:
      return Ascending(a.charge, b.charge);
    case 5:
      return LargerFirst(a.height, b.height);
    case 6:
      return LargerFirst(a.relative, b.relative);
    case 7:
      return LargerFirst(a.area, b.area);
    case 8:
      return LargerFirst(a.signalToNoise, b.signalToNoise);
    case 9:
      return columnsDetectType_ == 1   ? LargerFirst(a.resolution, b.resolution)
             : columnsDetectType_ == 2 ? LargerFirst(a.confidence, b.confidence)
                                       : 0;
    case 10:
      return LargerFirst(a.clusterArea, b.clusterArea);
    default:
      return 0;
  }
}

BOOL PeakListPane::SetSortColumn(int column) {
  if (column >= 0 && column < GetColumnCount()) {
    sortColumn_ = column;
    return TRUE;
  }
  if (column == -1 && sortColumn_ == -1) sortColumn_ = 0;
  return FALSE;
}

void PeakListPane::SortByColumn(int column) {
  SetSortColumn(column);
  const int by = sortColumn_;
  std::stable_sort(rows_.begin(), rows_.end(),
                   [this, by](const PeakListRow& a, const PeakListRow& b) { return Compare(a, b, by) < 0; });
}

int PeakListPane::RemoveRow(int row, PeakListRow& out) {
  if (row < 0 || row >= RowCount()) return -1;
  out = rows_[static_cast<size_t>(row)];
  rows_.erase(rows_.begin() + row);
  return row;
}

std::string PeakListPane::HeadingLine() const {
  std::string line;
  for (int c = 0; c < GetColumnCount(); ++c) line += Padded(columns_[static_cast<size_t>(c)].heading, c ? 13 : 7);
  return line;
}

std::string PeakListPane::RowLine(int row) const {
  std::string line;
  for (int c = 0; c < GetColumnCount(); ++c) line += Padded(CellText(row, c), c ? 13 : 7);
  return line;
}

std::string PeakListPane::PeakTableText() const {
  std::string text;
  text.reserve(rows_.size() * (7 + 13 * columns_.size() + 2));
  for (int r = 0; r < RowCount(); ++r) {
    text += RowLine(r);
    text += "\r\n";
  }
  return text;
}

std::string PeakTableFileName(const std::string& titleText, bool spectrum) {
  std::string name = titleText;
  static const std::string kReadOnly = " - (Read Only)";
  if (name.size() >= kReadOnly.size() && name.compare(name.size() - kReadOnly.size(), kReadOnly.size(), kReadOnly) == 0)
    name.erase(name.size() - kReadOnly.size());
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  return name + (spectrum ? "-Spec.pkt" : "-Chro.pkt");
}

// ---- Elemental panes ----

ElemAnalysisPane::ElemAnalysisPane()
    : columns_{{"Index", 50},        {"Input m/z", 100}, {"Calc. Mass", 100}, {"Error (mDa)", 100},
               {"Error (ppm)", 100}, {"DBE", 70},        {"Formula", 150},    {"Isotope Match Score", 150}} {}

int ElemAnalysisPane::AddRow(double inputMz, double calcMass, double errorMda, double errorPpm, float dbe,
                             const std::string& formula, float score, int extra) {
  rows_.push_back(ElemAnalysisRow{static_cast<uint32_t>(rows_.size() + 1), inputMz, calcMass, errorMda, errorPpm, dbe,
                                  formula, score, extra});
  return RowCount() - 1;
}

std::string ElemAnalysisPane::CellText(int row, int column) const {
  if (row < 0 || row >= RowCount()) return {};
  const ElemAnalysisRow& r = rows_[static_cast<size_t>(row)];
  switch (column) {
    case 0:
      return StringPrintf("%u", r.index);
    case 1:
      return StringPrintf("%.5lf", r.inputMz);
    case 2:
      return StringPrintf("%.5lf", r.calcMass);
    case 3:
      return StringPrintf("%.4lf", r.errorMda);
    case 4:
      return StringPrintf("%.4lf", r.errorPpm);
    case 5:
      return StringPrintf("%.2f", r.dbe);
    case 6:
      return r.formula;
    case 7:
      return StringPrintf("%f", r.score);
    default:
      return {};
  }
}

int ElemAnalysisPane::Compare(const ElemAnalysisRow& a, const ElemAnalysisRow& b, int column) {
  switch (column) {
    case 0:
      return Ascending(a.index, b.index);
    case 1:
      return Ascending(a.inputMz, b.inputMz);
    case 2:
      return Ascending(a.calcMass, b.calcMass);
    case 3:
      return Ascending(std::abs(a.errorMda), std::abs(b.errorMda));
    case 4:
      return Ascending(std::abs(a.errorPpm), std::abs(b.errorPpm));
    case 5:
      return Ascending(a.dbe, b.dbe);
    case 6:
      return a.formula.compare(b.formula);
    case 7:
      return LargerFirst(a.score, b.score);
    default:
      return 0;
  }
}

void ElemAnalysisPane::SortByColumn(int column) {
  std::stable_sort(rows_.begin(), rows_.end(),
                   [column](const ElemAnalysisRow& a, const ElemAnalysisRow& b) { return Compare(a, b, column) < 0; });
}

std::string ElemAnalysisPane::PrintHeading() const {
  static const char* const kHeads[] = {"Index   ",       "  Input m/z  ", "       Mass   ",          "Error (mDa)   ",
                                       "Error (ppm)   ", "DBE      ",     "Formula                ", "  Score"};
  std::string line;
  for (int c = 0; c < GetColumnCount() && c < 8; ++c) line += kHeads[c];
  return line;
}

std::string ElemAnalysisPane::PrintLine(int row) const {
  const ElemAnalysisRow& r = rows_[static_cast<size_t>(row)];
  return StringPrintf("%-8d%11.5lf   %11.5lf   %11.5lf   %11.5lf   %-6.2f   %-23s%7.5f", static_cast<int>(r.index),
                      r.inputMz, r.calcMass, r.errorMda, r.errorPpm, static_cast<double>(r.dbe), r.formula.c_str(),
                      static_cast<double>(r.score));
}

ElemTargetPane::ElemTargetPane()
    : columns_{{"Index", 50},
               {"Formula", 150},
               {"M/Z", 100},
               {"Charge", 100},
               {"Isotope Match Score", 150},
               {"Isotope Match Intensity", 150}} {}

int ElemTargetPane::AddRow(double mz, int charge, const std::string& formula, float score, float intensity) {
  rows_.push_back(ElemTargetRow{static_cast<uint32_t>(rows_.size() + 1), mz, formula, score, intensity, charge});
  return RowCount() - 1;
}

std::string ElemTargetPane::CellText(int row, int column) const {
  if (row < 0 || row >= RowCount()) return {};
  const ElemTargetRow& r = rows_[static_cast<size_t>(row)];
  switch (column) {
    case 0:
      return StringPrintf("%u", r.index);
    case 1:
      return r.formula;
    case 2:
      return StringPrintf("%.4lf", r.mz);
    case 3:
      return StringPrintf("%d", r.charge);
    case 4:
      return StringPrintf("%f", r.score);
    case 5:
      return StringPrintf("%f", r.intensity);
    default:
      return {};
  }
}

int ElemTargetPane::Compare(const ElemTargetRow& a, const ElemTargetRow& b, int column) {
  switch (column) {
    case 0:
      return Ascending(a.index, b.index);
    case 1:
      return a.formula.compare(b.formula);
    case 2:
      return Ascending(a.mz, b.mz);
    case 4:
      return LargerFirst(a.score, b.score);
    case 5:
      return LargerFirst(a.intensity, b.intensity);
    default:
      return 0;
  }
}

void ElemTargetPane::SortByColumn(int column) {
  std::stable_sort(rows_.begin(), rows_.end(),
                   [column](const ElemTargetRow& a, const ElemTargetRow& b) { return Compare(a, b, column) < 0; });
}

std::string ElemTargetPane::PrintHeading() const {
  static const char* const kHeads[] = {"Index   ",  "Formula                ", "      Mass   ",
                                       "Charge   ", "Score        ",           "Isotope Match Intensity"};
  std::string line;
  for (int c = 0; c < GetColumnCount() && c < 6; ++c) line += kHeads[c];
  return line;
}

std::string ElemTargetPane::PrintLine(int row) const {
  const ElemTargetRow& r = rows_[static_cast<size_t>(row)];
  return StringPrintf("%-8d%-23s%10.4lf   %-6d   %7.5f      %7.5f", static_cast<int>(r.index), r.formula.c_str(), r.mz,
                      r.charge, static_cast<double>(r.score), static_cast<double>(r.intensity));
}

std::string ListCopyText(const ListPaneData& pane) {
  std::string text;
  for (const PaneColumn& c : pane.Columns()) text += c.heading + '\t';
  text += '\n';
  for (int r = 0; r < pane.RowCount(); ++r) {
    for (int c = 0; c < pane.GetColumnCount(); ++c) text += pane.CellText(r, c) + '\t';
    text += '\n';
  }
  return text;
}

// ---- Text panes and lines ----

std::string TextPane::AppendLine(const std::string& line) {
  std::string added = text_.empty() ? line : "\n" + line;
  text_ += added;
  return added;
}

std::string TrimElementFormula(const std::string& formula) { return Trimmed(formula); }

bool ParseElemAnalysisLine(const std::string& line, ElemAnalysisRow& row) {
  LineScanner in(line);
  ElemAnalysisRow r;
  std::string word;
  if (!in.Number(r.inputMz) || !in.Number(r.calcMass) || !in.Number(r.errorMda) || !in.Number(r.errorPpm) ||
      !in.Number(r.dbe) || !in.Number(r.score) || !in.Integer(r.extra) || !in.Word(word))
    return false;
  r.formula = Trimmed(line.substr(line.find(word)));
  row = std::move(r);
  return true;
}

bool ParseElemTargetLine(const std::string& line, ElemTargetRow& row) {
  LineScanner in(line);
  ElemTargetRow r;
  std::string word;
  if (!in.Number(r.mz) || !in.Number(r.score) || !in.Number(r.intensity) || !in.Integer(r.charge) || !in.Word(word))
    return false;
  const size_t at = line.size() > 1 ? line.find(word, 1) : std::string::npos;
  r.formula = at == std::string::npos ? std::string() : Trimmed(line.substr(at));
  row = std::move(r);
  return true;
}

// ---- The bar ----

OutputBarCore::OutputBarCore(OutputBarContext& context)
    : context_(context),
      chro_(false, [this] { return context_.PeakDetectType(); }),
      spec_(true, [this] { return context_.PeakDetectType(); }) {}

TextPane& OutputBarCore::Text(int tab) {
  return tab == kSampleInfoTab ? sampleInfo_ : tab == kInstrumentTab ? instrument_ : result_;
}

ListPaneData* OutputBarCore::ListPane(int tab) {
  switch (tab) {
    case kChroPeakTab:
      return &chro_;
    case kSpecPeakTab:
      return &spec_;
    case kElemAnalysisTab:
      return &analysis_;
    case kElemTargetTab:
      return &target_;
    default:
      return nullptr;
  }
}

void OutputBarCore::Reset(int tab) {
  if (listener_) listener_->PaneReset(tab);
}

void OutputBarCore::SetSampleInfoText(const std::string& text) {
  if (context_.AutomatedProcessing()) return;
  sampleInfo_.SetText(text);
  Reset(kSampleInfoTab);
}

void OutputBarCore::SetInstrumentSettingText(const std::string& text) {
  if (context_.AutomatedProcessing()) return;
  instrument_.SetText(text);
  Reset(kInstrumentTab);
}

void OutputBarCore::ClearSampleInfo() {
  sampleInfo_.SetText({});
  Reset(kSampleInfoTab);
}

void OutputBarCore::ClearInstrumentSetting() {
  instrument_.SetText({});
  Reset(kInstrumentTab);
}

void OutputBarCore::SetPeakListColumns(BOOL spectrum, BOOL flag) {
  if (!context_.HasActiveDocument()) return;
  if (spectrum)
    spec_.SetSpecColumns(flag);
  else
    chro_.SetChroColumns(flag);
  Reset(spectrum ? kSpecPeakTab : kChroPeakTab);
}

void OutputBarCore::ClearPeakList(BOOL spectrum) {
  PeakList(spectrum != FALSE).DeleteAllRows();
  Reset(spectrum ? kSpecPeakTab : kChroPeakTab);
}

void OutputBarCore::UpdateActivePaneTitles() {
  if (!context_.HasActiveDocument()) return;
  ListPaneData* pane = ListPane(activeTab_);
  if (!pane) return;
  pane->fileTitle = context_.ActiveTitleText();
  pane->traceTitle = context_.ActiveTraceTitle(activeTab_ != kChroPeakTab);
}

void OutputBarCore::SetPeakListItemCount(BOOL spectrum, int count) { PeakList(spectrum != FALSE).Reserve(count); }

void OutputBarCore::AddSpecPeak(double apexX, double apexY, double centroid, double area, int charge, double leftX,
                                double rightX, double relativeIntensity, double signalToNoise, double quality,
                                double resolution, double clusterArea) {
  if (context_.AutomatedProcessing()) return;
  spec_.AddPeakRow(apexX, apexY, centroid, area, static_cast<unsigned>(charge), leftX, rightX, relativeIntensity,
                   signalToNoise, quality, resolution, clusterArea);
  if (listener_) listener_->RowsAdded(kSpecPeakTab);
}

void OutputBarCore::AddChroPeak(double apexX, double apexY, double area, double leftX, double rightX) {
  if (context_.AutomatedProcessing()) return;
  chro_.AddPeakRow(apexX, apexY, 0, area, 0, leftX, rightX, 0, 0, 0, 0, 0);
  if (listener_) listener_->RowsAdded(kChroPeakTab);
}

void OutputBarCore::SortPane(int pane, int column) {
  if (context_.AutomatedProcessing()) return;
  switch (pane) {
    case kChroPeakTab:
    case kSpecPeakTab:
    case kElemAnalysisTab:
    case kElemTargetTab:
      ListPane(pane)->SortByColumn(column);
      Reset(pane);
      break;
    default:
      break;
  }
}

void OutputBarCore::ActivateTab(int pane) {
  if (pane < 0 || pane >= kOutputTabCount) return;
  activeTab_ = pane;
  if (listener_) listener_->TabActivated(pane);
}

void OutputBarCore::ClearActivePane() {
  switch (activeTab_) {
    case kElemAnalysisTab:
      analysis_.DeleteAllRows();
      break;
    case kElemTargetTab:
      target_.DeleteAllRows();
      break;
    case kResultTab:
      result_.SetText({});
      break;
    default:
      return;
  }
  Reset(activeTab_);
}

void OutputBarCore::WriteToActivePane(const std::string& line) {
  if (context_.AutomatedProcessing()) return;
  switch (activeTab_) {
    case kResultTab:
    case kSampleInfoTab:
    case kInstrumentTab: {
      const std::string added = Text(activeTab_).AppendLine(line);
      if (listener_) listener_->TextAppended(activeTab_, added);
      return;
    }
    case kElemAnalysisTab: {
      ElemAnalysisRow r;
      if (!ParseElemAnalysisLine(line, r)) return;
      analysis_.AddRow(r.inputMz, r.calcMass, r.errorMda, r.errorPpm, r.dbe, r.formula, r.score, r.extra);
      if (listener_) listener_->RowsAdded(kElemAnalysisTab);
      return;
    }
    case kElemTargetTab: {
      ElemTargetRow r;
      if (!ParseElemTargetLine(line, r)) return;
      target_.AddRow(r.mz, r.charge, r.formula, r.score, r.intensity);
      if (listener_) listener_->RowsAdded(kElemTargetTab);
      return;
    }
    default:
      return;
  }
}

void OutputBarCore::ShowOutputBar(BOOL show, BOOL force) {
  if (listener_) listener_->ShowBar(show != FALSE, force != FALSE);
}

std::vector<OutputMenuItem> OutputBarCore::ContextMenuItems() const {
  std::vector<OutputMenuItem> items;
  const int tab = activeTab_;
  const bool peakList = tab == kChroPeakTab || tab == kSpecPeakTab;
  items.push_back({0, "", true});
  items.push_back({5042, "Clear Window", !(peakList || tab == kSampleInfoTab || tab == kInstrumentTab)});
  if (tab < 0 || tab >= kOutputTabCount) return items;
  auto* self = const_cast<OutputBarCore*>(this);
  bool empty = false;
  if (ListPaneData* list = self->ListPane(tab))
    empty = list->IsEmpty();
  else
    empty = self->Text(tab).IsEmpty();
  if (peakList) {
    items.push_back({57634, "Copy All Peaks", !empty});
    if (tab == kSpecPeakTab) items.push_back({1318, "Copy Mass List", !empty});
  } else {
    items.push_back({57634, "Copy", !empty});
  }
  items.push_back({57607, "Print ...", !empty});
  items.push_back({57604, "Save As ...", peakList && !empty});
  if (peakList && !empty) items.push_back({5209, "Delete Peak", true});
  if (tab == kSpecPeakTab) items.push_back({5148, "Peak Filter...", true});
  return items;
}

}  // namespace korvane::shell
