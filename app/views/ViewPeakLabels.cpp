// The plot views' peak labels and their hooks into the output window: the peak list of the active trace, the
// instrument settings of the current spectrum and re-centring on a peak picked in the list.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocPeakKernels.h"
#include "app/views/CChroView.h"
#include "app/views/CSpecView.h"
#include "app/views/logic/PeakLabels.h"
#include "data/analysis/VXAnalysisWrapperTypes.h"
#include "graph/NQPlotGraph.h"

#include <vector>

namespace {

// Tab numbers of the output bar, not trace kinds: the document's calls number spectra 0 and
// chromatograms 1, while the tabs here are 2 and 1.
constexpr int kChroPeakTab = 1;
constexpr int kSpecPeakTab = 2;
// A peak's label area leaves the bounds alone unless the first segment integrates valley to valley.
constexpr int kValleyToValley = 1;

}  // namespace

// Does nothing while the other tab shows, so the list is not filled unseen.
void TracePlotView::UpdateOutputPeakList() {
  CKorvaneDoc* doc = Doc();
  DocOutputBar* bar = doc ? doc->host().OutputBar() : nullptr;
  const int a = GetActiveTraceIndex(FALSE);
  // The bar is null whenever the document is, so this test also covers the use of `doc` below.
  if (!bar || !IsSlot(a) || !bar->IsTabActive(spectrum_ ? kSpecPeakTab : kChroPeakTab)) return;
  doc->UpdatePeakListPane(spectrum_ ? 0 : 1, a);
}

// The data-cursor precision is not compared, so a change of decimals alone gives false.
bool TracePlotView::LabelDisplayDiffers(const NQPlotGraph& graph, int mode, int bounds, int style) {
  return graph.GetPeakLabelMode() != mode || graph.GetPeakBoundsOn() != bounds || graph.GetPeakLabelStyle() != style;
}

void TracePlotView::SetLabelDisplay(int decimals, int mode, int bounds, int style) {
  // Styles 1 and 2 pass unchanged and any other value becomes 0, so a style of 3 is stored as 0.
  const uint16_t shown = style == 1 || style == 2 ? uint16_t(style) : 0;
  // Goes through all slots, not only the visible ones, so a graph shown later already has the same
  // label display.
  for (int i = 0; i < count_; ++i) {
    NQPlotGraph* g = Graph(i);
    if (!g) continue;
    g->SetDataCursorLabelPrecision(static_cast<uint16_t>(decimals));
    g->SetPeakLabelMode(mode);
    g->SetPeakBoundsOn(bounds);
    g->SetPeakLabelStyle(shown);
  }
}

void TracePlotView::CenterActiveTraceAt(double x) {
  NQPlotGraph* g = Graph(GetActiveTraceIndex(FALSE));
  if (!g) return;
  double lo = 0.0, hi = 0.0;
  g->GetCurXRange(&lo, &hi);
  // Half the width is taken before zooming, which changes the range. With 100 to 300 displayed and
  // x at 250, half is 100 and the new range 150 to 350. The result is not clamped here to the ends
  // of the trace.
  const double half = (hi - lo) / 2.0;
  g->ZoomAll(x - half, x + half);
  g->UpdateGraph();
}

// Rebuilds the graph's labels from a fresh copy of the document's peak table. The table, its peaks
// and the user labels are used through pointers into that local list, so they are good only within
// this call.
void CChroView::UpdatePeakLabels(int n) {
  CKorvaneDoc* doc = Document();
  NQPlotGraph* g = Graph(n);
  if (!doc || !g) return;
  const ChroViewSettings& s = doc->m_ChroSettings;
  // User labels are matched into the document's list before the copy is read, so this pass shows them.
  if (s.PeakEnable && s.PeakLblUser) doc->MatchChroUserLabels(n);
  VXPeakTableList list;
  doc->GetChroPeakTableList(n, list);
  const VXPeakTable* table = list.GetPeakTableFromList(0);
  // Cleared before the settings are tested, so switching labels off or losing the peak table also
  // removes the old ones.
  g->ClearPeakLabels();
  if (table && list.GetNumPeakTablesInList() > 0 && s.PeakEnable) {
    VXPeakDetectSetting segment;
    const bool haveSegment = list.GetNumDetectionSettings() > 0 && list.GetDetectionSetting(0, segment);
    // Decided once for the whole trace by the first detection segment: 0 for valley to valley, 1
    // for another method or when there is no segment.
    const uint16_t valley = haveSegment && segment.GetIntegratedMethod() == kValleyToValley ? 0 : 1;
    korvane::views::ChroLabelItems items;
    items.specNum = s.PeakSpecNum != 0;
    items.time = s.PeakTime != 0;
    items.height = s.PeakIntensity != 0;
    items.area = s.PeakLblArea != 0;
    items.basePeak = s.BasePeak != 0;
    items.well = s.PeakVialNum != 0;
    items.user = s.PeakLblUser != 0;
    items.decimals = s.PeakDecimalPrec;
    const bool time = IsXAxisTime() != FALSE;
    for (int i = 0; table && i < table->GetNumPeaks(); ++i) {
      const VXPeakTableElement* p = table->GetPeak(i);
      if (!p) continue;
      korvane::views::ChroLabelValues v;
      // The x value at the apex index is cut to a whole spectrum number, which the base-peak and
      // well lookups below use.
      v.specNum = static_cast<int>(doc->GetChroScanXVal(n, static_cast<int>(p->apexIndex)));
      v.time = doc->GetChroTimeXVal(n, static_cast<int>(p->apexIndex));
      v.height = p->apexY;
      v.area = p->area;
      // Spectrum numbers count from 1 and the lookup from 0, so number 1 reads index 0. A number
      // below 1 gives -1.0, because subtracting first would wrap to a huge unsigned index.
      if (items.basePeak)
        v.basePeakMass = v.specNum >= 1 ? doc->GetBaseMassAt(static_cast<unsigned>(v.specNum - 1)) : -1.0;
      // The base mass and the well are fetched only when their items are on, which spares a
      // document lookup for each peak.
      if (items.well) doc->GetInstrumentString(STRPARAM_SAMPLE_WELL, static_cast<unsigned long>(v.specNum), &v.well);
      if (p->flags & VX_PEAK_USER_LABEL) v.userLabel = &p->label;
      const std::string text = korvane::views::ChroPeakLabelText(items, time, v);
      g->AddPeakLabel(text.c_str(), p->apexX, p->apexY, 0, p->leftX, p->leftY, p->rightX, p->rightY, valley);
    }
  }
  // Runs also when no label was added, so that cleared labels leave the display.
  g->UpdateGraph();
}

// Differs from the chromatogram version in three ways: only peaks passing the filter are labelled,
// at least one detection setting is required, and the label position depends on whether the
// spectrum is centroid or profile.
void CSpecView::UpdatePeakLabels(int n) {
  CKorvaneDoc* doc = Document();
  NQPlotGraph* g = Graph(n);
  if (!doc || !g) return;
  g->ClearPeakLabels();
  const CGlobalPeakSettings& s = doc->m_SpecSettings.GlobalPeaks;
  if (s.peakLabelsOn && s.labelUser) doc->MatchSpecUserLabels(n);
  VXPeakTableList list;
  doc->GetSpecPeakTableList(n, list);
  if (list.GetPeakTableFromList(0) && list.GetNumDetectionSettings() > 0 && s.peakLabelsOn) {
    const bool centroid = doc->IsSpecCentroid(n) != FALSE;
    // The integration method comes from the document's spectrum settings here, not from the peak
    // list's first segment as for chromatograms.
    const uint16_t valley = doc->m_SpecSettings.SPLPeaks.integrateMethod == kValleyToValley ? 0 : 1;
    VXPeakTable* table = list.GetPeakTableFromList(0);
    SpecPeakFilter filter(s, doc->GetSpecMaxY(n));
    // The peaks are gathered before any label is made because a label's value may need the peak
    // after it, and the table hands them out one at a time.
    std::vector<const VXPeakTableElement*> peaks;
    // The table keeps the position of the filtered walk, so it is reset before the first
    // GetNextFilteredPeak.
    table->RestartFilteredPeak();
    while (const VXPeakTableElement* p = table->GetNextFilteredPeak(filter.flags, &filter.filter)) peaks.push_back(p);
    korvane::views::SpecLabelOptions options;
    options.charge = s.labelCharge != 0;
    options.area = s.labelArea != 0;
    options.decimals = s.decimals;
    options.offsetMode = s.labelOffsetMode;
    options.massOffset = s.massOffset;
    // The x value a label is made from: the apex for centroid spectra or top type 0, otherwise the
    // peak's centroid. The label's position stays at apexX either way.
    auto shown = [&](const VXPeakTableElement& p) { return centroid || s.topType == 0 ? p.apexX : p.centroidX; };
    const CSpecTrace& trace = doc->SpecTrace(n);
    // The spans only view the trace's points, so the trace must not be changed while the labels
    // are placed.
    const std::span<const double> x = trace.XData();
    const std::span<const double> y = trace.YData();
    for (size_t i = 0; i < peaks.size(); ++i) {
      const VXPeakTableElement& p = *peaks[i];
      // The last peak has no successor: with three peaks, index 2 gives 3 < 3, so false and 0.0
      // are passed on.
      const bool hasNext = i + 1 < peaks.size();
      const double value =
          korvane::views::SpecLabelValue(options, shown(p), hasNext, hasNext ? shown(*peaks[i + 1]) : 0.0);
      // A user label is used only when the setting is on and the peak itself carries one;
      // otherwise null is passed.
      const bool user = s.labelUser && p.DoesPeakMatchCriteria(VX_FILTER_USER_LABEL, nullptr);
      const std::string text =
          korvane::views::SpecPeakLabelText(options, value, user ? &p.label : nullptr, p.charge, p.area);
      if (centroid) {
        g->AddPeakLabel(text.c_str(), p.apexX, p.apexY, 0, p.leftX, p.leftY, p.rightX, p.rightY, valley);
      } else {
        // For a profile the heights of the label and of both bounds come from the trace's points,
        // while the x positions stay those of the peak.
        const korvane::views::ProfileLabelPlace place =
            korvane::views::PlaceProfileLabel(x, y, p.apexX, p.apexY, p.leftX, p.rightX);
        g->AddPeakLabel(text.c_str(), p.apexX, place.y, 0, p.leftX, place.leftY, p.rightX, place.rightY, valley);
      }
    }
  }
  g->UpdateGraph();
  // The output window shows the active trace, so relabelling another slot leaves its panes alone.
  if (n == GetActiveTraceIndex(FALSE)) {
    UpdateOutputPeakList();
    UpdateInstrumentSettingsPane();
  }
}

// Follows the document's current spectrum index, not a slot of this view, and does nothing without
// a document.
void CSpecView::UpdateInstrumentSettingsPane() {
  if (CKorvaneDoc* doc = Document()) doc->UpdateInstrumentSettingsPane(static_cast<unsigned>(doc->GetSpectrumIndex(1)));
}
