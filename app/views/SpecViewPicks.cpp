// The spectrum view's side of its graphs' mouse: a right box handed to the open tools, the peak-detection sheet
// following the active trace and the data cursors.
#include <cfloat>
#include <cmath>
#include <memory>
#include <optional>
#include <typeinfo>

#include "app/document/CKorvaneDoc.h"
#include "app/processing/logic/ChargeStateDlgs.h"
#include "app/processing/logic/ChroProcessingDlgs.h"
#include "app/views/CChroView.h"
#include "app/views/CSpecView.h"
#include "app/views/ViewEnvironment.h"
#include "app/views/GraphPicks.h"
#include "app/views/PickTexts.h"
#include "graph/NQPlotGraph.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "data/calibration/ui/logic/CIntMassCalibDlg.h"
#include "data/calibration/ui/logic/CPSDPropSheet.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableElement.h"
#include "peakutil/tagVXPeakFilterStruct.h"
#include "peakutil/ui/logic/PeakDetectSheet.h"
#include "peakutil/ui/logic/VXCentroidCalcDlg.h"
#include "peakutil/ui/logic/VXResCalcDlg.h"
#include "peakutil/ui/logic/VXSigToNoiseDlg.h"
#include "peakutil/ui/logic/VXUserLabelListDlg.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

using korvane::views::PickAction;

// Gives null when the view has no document or one of another class, which is why callers test the
// result before using it.
CKorvaneDoc* CSpecView::Document() const { return dynamic_cast<CKorvaneDoc*>(GetDocument()); }

// Collects the tools as plain pointers, null for those not open. The pointers do not own anything,
// so they are fetched anew for each pick or cursor move and must not be kept.
CSpecView::PickTargets CSpecView::OpenPickTargets() const {
  PickTargets open;
  open.psdSheet = m_pPSDSheet.get();
  open.manualCalibration = m_pIntMassCalibDlg.get();
  open.peakDetect = m_pPeakDetectSheet.get();
  open.resolution = peakTools_.resolution.get();
  open.sigToNoise = peakTools_.sigToNoise.get();
  open.userLabels = peakTools_.userLabels.get();
  open.centroid = peakTools_.insertPeak.get();
  open.peakLabel = peakTools_.peakLabel.get();
  open.elemComp = elemTools_.elemComp.get();
  open.zeroCharge = chargeTools_.zeroCharge.get();
  open.multiCharge = chargeTools_.multiCharge.get();
  open.peakModeling = chargeTools_.peakModeling.get();
  return open;
}

namespace {

constexpr int kSpectrum = 1;

// The label filter of trace t's peaks.
tagVXPeakFilterStruct LabelFilter(CKorvaneDoc& doc, int t) {
  const CGlobalPeakSettings& g = doc.m_SpecSettings.GlobalPeaks;
  tagVXPeakFilterStruct filter;
  // The threshold is a percentage of the trace's highest y value: with a maximum of 8000 and 5
  // percent, peaks are measured against 400.
  filter.minIntensity = doc.GetSpecMaxY(t) * g.labelThresholdPercent * 0.01;
  filter.charge = g.labelChargeState;
  return filter;
}

// The most intense peak of trace t in [x1, x2] that would be labelled. The document's own table is searched (a
// copy of 50,000 peaks would cost far more than the search); the peak is copied out.
std::optional<VXPeakTableElement> LabelledPeakInRange(CKorvaneDoc& doc, int t, double x1, double x2) {
  VXPeakTable* table = doc.SpecTrace(t).GetPeakTable(-1);
  if (!table) return std::nullopt;
  const CGlobalPeakSettings& g = doc.m_SpecSettings.GlobalPeaks;
  const tagVXPeakFilterStruct filter = LabelFilter(doc, t);
  // The pointer refers to an entry inside the document's table, so returning the element by value
  // keeps the pick usable even if a later step changes that table.
  const VXPeakTableElement* peak = table->GetPeakInRange(x1, x2, g.labelFilterFlags, &filter, 0);
  if (!peak) return std::nullopt;
  return *peak;
}

// The mass the composition calculator takes for a picked peak, as the labels show it: the distance to the next
// labelled peak, or the mass plus the label offset.
double ElemCompTargetMass(CKorvaneDoc& doc, int t, double x1, double x2, double pickX) {
  // With an offset of 18 in mode 1, a pick at 500 gives 518. In mode 2, with the next labelled
  // peak at 516, it gives 16. Whenever no table or neighbour is found, the picked mass itself is
  // returned.
  const CGlobalPeakSettings& g = doc.m_SpecSettings.GlobalPeaks;
  if (g.labelOffsetMode == 1) return std::fabs(pickX + g.massOffset);
  if (g.labelOffsetMode != 2) return pickX;
  VXPeakTable* table = doc.SpecTrace(t).GetPeakTable(-1);
  if (!table) return pickX;
  const tagVXPeakFilterStruct filter = LabelFilter(doc, t);
  // The search leaves the table's filter cursor after the peak found.
  if (!table->GetPeakInRange(x1, x2, g.labelFilterFlags, &filter, 0)) return pickX;
  const VXPeakTableElement* next = table->GetNextFilteredPeak(g.labelFilterFlags, &filter);
  if (!next) return pickX;
  // Uses centroid or apex by the same setting that chose pickX, so the difference is taken between
  // like values.
  return std::fabs((g.topType ? next->centroidX : next->apexX) - pickX);
}

// The document's chromatogram view, and the program's own view class behind it. A cast across the view classes
// costs about as much as a pick's peak search, so the program's two views are told apart by their exact type and
// only another kind of view is cast.
struct ChroViewOfDoc {
  // The port is enough to reach the destination trace. The view pointer is needed for the tools
  // and stays null when some other class implements the port.
  ChroViewPort* port = nullptr;
  CChroView* view = nullptr;
};
ChroViewOfDoc FindChroViewOf(const CKorvaneDoc& doc) {
  for (korvane::ui::View* v : doc.views()) {
    // The exact type is compared, so a class derived from CChroView does not match here and goes
    // through the cast further down.
    const std::type_info& type = typeid(*v);
    if (type == typeid(CChroView)) {
      CChroView* view = static_cast<CChroView*>(v);
      return {view, view};
    }
    if (type == typeid(CSpecView)) continue;
    if (auto* port = dynamic_cast<ChroViewPort*>(v)) return {port, dynamic_cast<CChroView*>(port)};
  }
  return {};
}

void NoPeak() { korvane::ui::ask(korvane::views::kNoPeaksInRange, korvane::ui::MB_OK | korvane::ui::MB_ICONASTERISK); }

}  // namespace

bool CSpecView::NegativeIons(const CKorvaneDoc& doc) {
  long state = 0;
  // A state that cannot be read counts as not negative, so charges then keep their sign.
  return doc.GetInstrumentState(static_cast<InstParamEnum>(1), 0, state) && state == 2;
}

// Handles a pick in stages: bring the box into trace coordinates, clip it to the data, find the
// labelled peak, describe the open tools to RouteSpecPick, then carry out the steps it returns.
void CSpecView::OnGraphPick(NQPlotGraph& graph, double x1, double y1, double x2, double y2) {
  CKorvaneDoc* doc = Document();
  if (!doc) return;
  uint16_t trace = 0;
  graph.TraceCoord(&x1, &y1, &trace);
  graph.TraceCoord(&x2, &y2, &trace);
  // A box can be drawn from right to left. Only x is put in order, because y plays no part from
  // here on.
  if (x1 > x2) std::swap(x1, x2);
  const int t = GetActiveTraceIndex(FALSE);
  if (t < 0 || t >= count_ || !CKorvaneDoc::IsTraceIndex(t)) return;
  double low = 0, high = 0;
  doc->SpecTrace(t).GetOrigXRange(low, high);
  if (low == DBL_MAX && high == -DBL_MAX) return;  // never read: no x range
  // On data from 100 to 2000, a box from 90 to 150 becomes 100 to 150. One from 10 to 50 becomes
  // 100 to 50 and is rejected by the next test, whose negated form also turns away NaN.
  x1 = std::max(x1, low);
  x2 = std::min(x2, high);
  if (!(x1 <= x2)) return;

  const std::optional<VXPeakTableElement> peak = LabelledPeakInRange(*doc, t, x1, x2);
  const CGlobalPeakSettings& g = doc->m_SpecSettings.GlobalPeaks;
  // Zero merely stands in when no peak was found. Several steps below read peak without a test, so
  // the router must return them only when it was told that a peak exists.
  const double pickX = !peak ? 0.0 : g.topType ? peak->centroidX : peak->apexX;
  const long dec = g.decimals;

  const PickTargets targets = OpenPickTargets();
  korvane::views::SpecPickTools open;
  open.psdSheet = targets.psdSheet;
  open.manualCalibration = targets.manualCalibration;
  open.resolution = targets.resolution;
  open.sigToNoise = targets.sigToNoise;
  if (targets.sigToNoise) {
    // The signal-to-noise tool takes either a peak or a baseline range, and the field being edited
    // decides which of them this pick fills.
    open.sigToNoiseField = targets.sigToNoise->IsPeakEditActive() ? korvane::views::SigToNoiseField::Peak
                                                                  : korvane::views::SigToNoiseField::Baseline;
  }
  open.userLabels = targets.userLabels;
  open.userLabelEntry = targets.userLabels && targets.userLabels->GetEntryDialog();
  open.peakDetect = targets.peakDetect;
  if (targets.peakDetect) {
    open.sheetPage = targets.peakDetect->GetActiveIndex();
    open.noiseFieldFocused = targets.peakDetect->IsNoiseThresholdActive();
  }
  open.centroid = targets.centroid;
  open.peakLabel = targets.peakLabel;
  open.elemComp = targets.elemComp;
  open.zeroCharge = targets.zeroCharge;
  open.multiCharge = targets.multiCharge;
  open.peakModeling = targets.peakModeling;
  // The label tool waits for its reference peak while it labels differences from a selected peak.
  open.peakLabelWaiting = targets.peakLabel && targets.peakLabel->m_labelType == 1;
  CBaselineOffsetDlg* baseline = specTools_.baselineOffset.get();
  open.baselineOffset = baseline;
  open.baselineWaiting = baseline && baseline->m_block.method == 1;
  CTruncateSpectrumDlg* truncate = specTools_.truncate.get();
  open.truncate = truncate;
  const korvane::views::ViewEnvironment& env = korvane::views::Environment();
  // The deconvolution dialog is not a member of this view; it is reached through an optional
  // callback, so both the callback and its result can be null.
  CDeconvolutionDlg* deconvolution = env.deconvolutionDialog ? env.deconvolutionDialog() : nullptr;
  open.deconvolution = deconvolution;
  if (deconvolution) {
    using R = korvane::views::SpecPickTools::DeconvRange;
    open.deconvRange = deconvolution->m_rangeChoice == CDeconvolutionDlg::kSelectPeakChoice ? R::SelectPeak
                       : deconvolution->m_rangeChoice == CDeconvolutionDlg::kSelectedRange  ? R::SelectedRange
                                                                                            : R::Other;
  }
  const ChroViewOfDoc chroOf = FindChroViewOf(*doc);
  ChroViewPort* chroPort = chroOf.port;
  open.chroView = chroPort != nullptr;
  CChroView* chroView = chroOf.view;
  // The flags for the chromatogram tools need the program's own view class. With another port they
  // keep their defaults, although chroView is still set.
  if (chroView) {
    const ChroViewTools& c = chroView->chroTools();
    open.extractAbsorbance = c.extractedAbsorbance.IsOpen();
    open.extractIon = c.extractedIon.IsOpen();
    open.chroSigToNoise = c.sigToNoise.IsOpen();
    open.chroBaselineOffset = c.baselineOffset.IsOpen();
    open.chroAddSubtract = c.addSubtract.IsOpen();
  }
  const unsigned long type = doc->SpecTrace(t).GetTraceType();
  // The trace type is a set of bits, and absorbance needs both 1 and 4: type 5 qualifies, type 1
  // alone does not. Bit 8 marks a mass spectrum.
  open.absorbanceTrace = (type & 1) && (type & 4);
  open.msTrace = (type & 8) != 0;

  // Expresses a y value as a percentage of the trace's maximum, so 250 of 1000 gives 25. A maximum
  // that is not positive gives 0 instead of a division by zero.
  const auto threshold = [&](double value) {
    const double max = doc->GetSpecMaxY(t);
    return max > 0 ? value / max * 100.0 : 0.0;
  };
  // The router may return several steps for one pick, and they run in its order. A break ends just
  // the current step, while a return drops the rest as well.
  for (const PickAction step : korvane::views::RouteSpecPick(open, peak.has_value())) {
    switch (step) {
      case PickAction::NoPeak:
        NoPeak();
        break;
      case PickAction::PSDAddPeak: {
        const long segment = doc->GetSpecSegment(t, pickX);
        // The engine obtained from the document is owned here and deleted at the end of the step,
        // so the sheet gets only a borrowed pointer.
        std::unique_ptr<VXAnalysisCalEngine> engine(doc->GetSpecCalEngine(t, int(segment)));
        if (!engine) {
          korvane::ui::ask(korvane::views::kNoCalibrationInfo, korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
          return;
        }
        targets.psdSheet->AddPeak(&*peak, segment, engine.get());
        break;
      }
      case PickAction::ManualCalibrationAddPeak: {
        std::unique_ptr<VXAnalysisCalEngine> engine(doc->GetSpecCalEngine(t, -1));
        targets.manualCalibration->AddPeak(&*peak, engine.get());
        break;
      }
      case PickAction::ResolutionPeak:
        targets.resolution->SetPeak(pickX, dec);
        break;
      case PickAction::SpecSigToNoisePeak:
        // Remembers where the peak came from, so that the calculation uses this trace even if
        // another becomes active before OK.
        if (targets.sigToNoise == peakTools_.sigToNoise.get()) peakTools_.sigToNoiseTrace = t;
        targets.sigToNoise->SetPeak(pickX, dec);
        targets.sigToNoise->MoveToNextEdit();
        break;
      case PickAction::SpecSigToNoiseBaseline: {
        double level = 0, noise = 0;
        // When no baseline can be computed, the tool's fields and the focus stay as they were, and
        // the user can draw another range.
        if (!doc->ComputeBaseline(kSpectrum, t, x1, x2, 2, level, noise)) break;
        targets.sigToNoise->SetBaselineStart(x1);
        targets.sigToNoise->SetBaselineEnd(x2);
        targets.sigToNoise->SetBaseline(level, noise, dec);
        targets.sigToNoise->MoveToNextEdit();
        break;
      }
      case PickAction::SpecUserLabelPeak:
        targets.userLabels->SetEditPeak(pickX, 2, peak->charge);
        break;
      case PickAction::SheetNoiseThreshold: {
        double level = 0, noise = 0;
        if (doc->ComputeBaseline(kSpectrum, t, x1, x2, 1, level, noise)) targets.peakDetect->SetNoiseThreshold(noise);
        break;
      }
      case PickAction::SheetRelativeThreshold: {
        // Without a labelled peak in the box, the highest data point there serves instead, so a
        // threshold can be set on a trace with no detected peaks.
        const double value = peak ? peak->apexY : doc->GetDataMaxInRange(kSpectrum, t, x1, x2);
        targets.peakDetect->SetRelativeThreshold(threshold(value));
        break;
      }
      case PickAction::ReferencePeak:
        // Goes by the mass type chosen in the open tool rather than the document's, because the
        // tool's choice may not have been applied yet.
        targets.peakLabel->SetReferencePeakMass(targets.peakLabel->m_massType ? peak->centroidX : peak->apexX,
                                                int(dec));
        break;
      case PickAction::ElemCompMass:
        // The sign comes from the document's ion mode: a peak of charge 2 is entered as -2 for
        // negative ions.
        targets.elemComp->AddTargetMass(ElemCompTargetMass(*doc, t, x1, x2, pickX),
                                        NegativeIons(*doc) ? -peak->charge : peak->charge);
        break;
      case PickAction::ZeroChargeRange:
        targets.zeroCharge->SetInputRange(x1, x2);
        break;
      case PickAction::MultiChargeMass:
        // The mass is passed as text with five decimals, so 1000.5 becomes 1000.50000. The
        // intensity loses its fraction in the cast.
        targets.multiCharge->AddIon(
            StringPrintf("%.5lf", targets.multiCharge->m_ionPicking == 1 ? peak->centroidX : peak->apexX),
            static_cast<int32_t>(peak->apexY));
        break;
      case PickAction::PeakModelingRange:
        targets.peakModeling->SetMassRange(x1, x2);
        break;
      case PickAction::SpecCentroidRange:
        targets.centroid->SetXRange(x1, x2, dec);
        break;
      case PickAction::SpecBaselinePoint: {
        baseline->setTraceIndex(t);
        double level = 0, noise = 0;
        if (!doc->ComputeBaseline(kSpectrum, t, x1, x2, 0, level, noise)) break;
        // The point is placed in the middle of the box, at 405 for a range of 400 to 410, with the
        // level computed over the whole range. The focus then moves on for the next point.
        baseline->SetBaselinePoint(x1 + (x2 - x1) * 0.5, level, int(dec));
        baseline->FocusNextBaselineEdit();
        break;
      }
      case PickAction::DeconvolutionTarget:
        deconvolution->OnPeakPicked(pickX);
        break;
      case PickAction::DeconvolutionNoPick:
        // An empty value tells the dialog that the pick hit no peak, which a mass of zero could
        // not express clearly.
        deconvolution->OnPeakPicked(std::nullopt);
        break;
      case PickAction::DeconvolutionRange:
        deconvolution->OnRangePicked(x1, x2);
        break;
      case PickAction::TruncateRange:
        truncate->SetRange(x1, x2, int(dec));
        break;
      case PickAction::ExtractAbsorbanceRange:
        chroView->chroTools().extractedAbsorbance->SetRangeFromGraph(pickX, x1, x2);
        break;
      case PickAction::ExtractIonRange:
        chroView->chroTools().extractedIon->SetRangeFromGraph(pickX, x1, x2);
        break;
      case PickAction::ExtractDirect: {
        // Straight into the chromatogram view's destination trace.
        ChroViewPort* chro = chroPort;
        if (!chro) break;
        // Source and destination are both the chromatogram view's traces, not the spectrum's.
        // Either can be unset, and then nothing is extracted.
        const int src = chro->GetActiveTraceIndex(FALSE), dst = chro->GetActiveTraceIndex(TRUE);
        if (!CKorvaneDoc::IsTraceIndex(src) || !CKorvaneDoc::IsTraceIndex(dst)) break;
        if (open.absorbanceTrace)
          doc->SetExtractedAbsorbanceChro(1, src, dst, &x1, &x2, 1, 0);
        else
          doc->SetExtractedIonChro(1, src, dst, &x1, &x2, 1, 0);
        break;
      }
      default:
        break;  // tools this view does not host
    }
  }
}

// Passes the new trace's linear factor along with its index, as the opening code does through
// SetDA, so the sheet does not go on with the previous trace's factor.
void CSpecView::RetargetPeakDetect() {
  PeakDetectSheet* sheet = OpenPickTargets().peakDetect;
  CKorvaneDoc* doc = Document();
  if (!sheet || !doc) return;
  const int t = GetActiveTraceIndex(FALSE);
  sheet->SwitchActiveTrace(t, doc->GetSpecLinearFactor(t));
}

// The mask tells which cursors moved. A threshold move takes precedence, and the bounds are looked
// at only when no threshold was taken.
void CSpecView::OnDataCursorMoved(NQPlotGraph& graph, uint16_t cursors, double value) {
  PeakDetectSheet* sheet = OpenPickTargets().peakDetect;
  if (!sheet) return;
  bool threshold = false;
  if (cursors & 4) {
    // The cursor's display mode decides what the value means: a percentage in mode 1, an absolute
    // y value in mode 0. In another mode the sheet's threshold stays unchanged.
    const uint16_t mode = graph.GetDataCursorDisplayMode(4);
    if (mode == 1) {
      sheet->SetRelativeThreshold(value);
      threshold = true;
    } else if (mode == 0) {
      sheet->SetAbsoluteThreshold(value);
      threshold = true;
    }
  }
  if (!threshold && (cursors & 3)) {
    // The sheet takes bounds only on its third page; a refused bound snaps the cursor back.
    const bool first = cursors & 1;
    const BOOL taken = first ? sheet->SetSegmentX1(value) : sheet->SetSegmentX2(value);
    if (!taken) {
      // The sheet still holds the last accepted bound, so the cursor is put back there and does
      // not show a limit that is not in force.
      graph.SetDataCursorLocation(first ? 1 : 2, first ? sheet->m_rangeStart : sheet->m_rangeEnd);
      return;
    }
  }
  // With linked traces, a threshold moved on one graph is carried over to the others. Bounds are
  // excluded by the mask test.
  if (sheet->m_linkAllTraces && (cursors & 4)) FollowThresholdCursor(*this, graph, cursors, value);
}
