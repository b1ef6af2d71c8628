// The spectrum view's peak tools: peak labels and the user labels and peak-list filter they lead to, the
// resolution and signal-to-noise calculators, Insert Peak and the ion fragmentation calculator, with their messages
// and the help of the user-label entry dialog.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocRules.h"
#include "app/document/DocTypes.h"
#include "app/processing/ui/ProcessingToolWindows.h"
#include "app/views/CSpecView.h"
#include "app/views/PickTexts.h"
#include "app/views/ViewEnvironment.h"
#include "app/views/logic/CalculatorMacros.h"
#include "data/calculators/CalculatorMessages.h"
#include "data/calculators/ui/IonFragmCalcWnd.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/ui/VXCalcWnds.h"
#include "peakutil/ui/VXUserLabelListWnd.h"
#include "peakutil/ui/logic/PeakDetectSheet.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

using korvane::ui::ask;
using korvane::ui::Message;
namespace views = korvane::views;

namespace {

// The eight label settings the peak-label tool edits, in the document and in the tool.
struct SpecLabelSettings {
  // The order of these fields matters, because FromDocument and FromTool fill them by position. A
  // field inserted in the middle must be added at the same place in both.
  int enable, decimals, topType, offsetMode;
  double massOffset;
  int area, charge, user;
  // Compares field by field, the mass offset exactly, so the smallest edit of it counts as a
  // change.
  bool operator==(const SpecLabelSettings&) const = default;
};

SpecLabelSettings FromDocument(const CGlobalPeakSettings& g) {
  return {g.peakLabelsOn, g.decimals,  g.topType,     g.labelOffsetMode,
          g.massOffset,   g.labelArea, g.labelCharge, g.labelUser};
}

// The tool names some settings differently: its m_massType is the document's topType, m_labelType
// is labelOffsetMode and m_referenceMass is massOffset.
SpecLabelSettings FromTool(const CSpecPeakLabelDlg& d) {
  return {d.m_enable,        d.m_decimals, d.m_massType, d.m_labelType,
          d.m_referenceMass, d.m_area,     d.m_charge,   d.m_userLabels};
}

// Writes these eight fields alone, so the peak-list filter's flags, threshold and charge in the
// same structure keep their values.
void ToDocument(const SpecLabelSettings& l, CGlobalPeakSettings& g) {
  g.peakLabelsOn = l.enable;
  g.decimals = l.decimals;
  g.topType = l.topType;
  g.labelOffsetMode = l.offsetMode;
  g.massOffset = l.massOffset;
  g.labelArea = l.area;
  g.labelCharge = l.charge;
  g.labelUser = l.user;
}

bool HasUserLabels(const CKorvaneDoc& doc) {
  const VXUserPkLabels* labels = doc.GetSpecUserLabels();
  return labels && labels->GetNumUserLabels() > 0;
}

constexpr int kSpectrumKind = 1;

}  // namespace

void CSpecView::RegisterPeakTools() {
  SpecPeakTools& t = peakTools_;
  auto profileRule = [this](korvane::ui::CmdUI& ui) { ui.Enable(ProfileCommandEnabled()); };
  // The update hint naming every slot, not only the traces in use.
  const auto everything = [this] { return static_cast<LPARAM>(HINT_SPECTRUM | static_cast<uint32_t>(count_)); };

  // ---- Peak labels ----
  onCommand(kPeakLabel, [this] { OnPeakLabelSetup(); });
  // Works in three stages: apply the fields on OK or Apply, match user labels if that did not
  // happen, then close or hide the tool according to the code. The tool must therefore stay open
  // until the last stage.
  on(CSpecPeakLabelDlg::kMessage, [this, &t, everything](const Message& m) -> LRESULT {
    CSpecPeakLabelDlg* d = t.peakLabel.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Document();
    const WPARAM code = m.wParam;
    bool applied = false;
    if (doc && (code == 1 || code == CPeakLabelDlgBase::IDC_APPLY)) {
      const int a = GetActiveTraceIndex(FALSE);
      NQPlotGraph* active = IsSlot(a) ? Graph(a) : nullptr;
      CGlobalPeakSettings& g = doc->m_SpecSettings.GlobalPeaks;
      // The display options belong to a graph, so without an active one there is nothing to
      // compare them with and no setting is stored.
      if (!active) {
        ask(views::kNoActiveTrace);
      } else if (!(FromTool(*d) == FromDocument(g)) ||
                 LabelDisplayDiffers(*active, d->m_overlapping, d->m_peakBounds, d->m_orientation)) {
        // Reached only when a setting or a display option differs, so pressing Apply twice does
        // not redraw the views twice. The document is written first because the calls below read
        // g.
        ToDocument(FromTool(*d), g);
        SetLabelDisplay(g.decimals, d->m_overlapping, d->m_peakBounds, d->m_orientation);
        if (g.labelUser && HasUserLabels(*doc)) doc->MatchSpecUserLabels(-1);
        // An open peak-detection sheet shows masses with the same number of decimals, so it is
        // told about the new one here.
        if (PeakDetectSheet* sheet = m_pPeakDetectSheet.get()) sheet->UpdateDisplayPrecision(g.decimals);
        doc->UpdateAllViews(nullptr, everything());
        // Keeps the block below from matching the labels and updating the views a second time.
        applied = true;
      }
    }
    // Labels a file brought in are matched even when nothing else changed.
    if (doc && !applied && doc->m_SpecSettings.GlobalPeaks.peakLabelsOn && doc->m_SpecSettings.GlobalPeaks.labelUser &&
        HasUserLabels(*doc)) {
      doc->MatchSpecUserLabels(-1);
      doc->UpdateAllViews(nullptr, everything());
    }
    // Apply leaves the tool as it is, and the three setup codes only hide it. The user-label and
    // filter tools show it again when they close. Any other code, OK included, closes it for good.
    switch (code) {
      case CPeakLabelDlgBase::IDC_APPLY:
        break;
      case CPeakLabelDlgBase::ID_PEAK_DETECTION_SETUP:
        d->ShowWindow(false);
        // Sent as a command rather than a direct call, so that the command's own handler chooses
        // the sheet for the current engine.
        OnCmdMsg(kPeakDetection, nullptr);
        break;
      case CPeakLabelDlgBase::IDC_USER_LABEL_SETUP:
        d->ShowWindow(false);
        OpenUserLabels();
        break;
      case CPeakLabelDlgBase::ID_PEAK_LIST_FILTER:
        d->ShowWindow(false);
        OpenPeakListFilter();
        break;
      default:
        t.peakLabel.Close();
    }
    return 0;
  });

  // ---- User labels ----
  const auto onUserLabels = [this, &t](const Message& m) -> LRESULT {
    VXUserLabelListDlg* d = t.userLabels.get();
    CKorvaneDoc* doc = Document();
    if (!d || !doc) return 0;
    switch (m.wParam) {
      // OK keeps the file name even when it is empty, but a macro line is recorded only when there
      // is a file to load. The tool closes last, since d is read up to then.
      case 1:
        doc->m_SpecSettings.PeakLabelUserFile = d->m_strLabelFile;
        if (VXUserPkLabels* labels = doc->GetSpecUserLabels()) labels->SetUserLabelType(d->m_nLabelType);
        if (!d->m_strLabelFile.empty())
          RecordMacroLines({"\t' Load user peak labels to spectrum",
                            "\tActiveDocument.SpecView.LoadUserPeakLabels " + VbaStringLiteral(d->m_strLabelFile)});
        CloseUserLabels();
        break;
      case 2:
        CloseUserLabels();
        break;
      case kHelpCommand:
        return ShowHelp(0x30006) ? TRUE : FALSE;
      default:
        break;
    }
    return 0;
  };
  // The same handler serves both messages, so the tool's codes mean the same whichever way they
  // arrive.
  on(VXUserLabelListDlg::WM_LABELS, onUserLabels);
  on(kUserLabelsMessage, onUserLabels);

  // ---- Peak list filter ----
  onCommand(kPeakListFilter, [this] { OpenPeakListFilter(); });
  on(CPeakListFilterDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CPeakListFilterDlg* d = t.peakFilter.get();
    CKorvaneDoc* doc = Document();
    if (!d) return 0;
    if (doc && (m.wParam == 1 || m.wParam == CPeakListFilterDlg::IDC_APPLY)) {
      // Turns the four switches into the flag word for the document and the text for the macro in
      // one call, so the two cannot drift apart.
      const views::PeakFilterWord word = views::PeakFilterFlags(
          {d->m_enable != 0, d->m_chargeFlag != 0, d->m_intensityFlag != 0, d->m_monoisotopic != 0});
      CGlobalPeakSettings& g = doc->m_SpecSettings.GlobalPeaks;
      g.labelFilterFlags = word.flags;
      g.labelThresholdPercent = d->m_percent;
      g.labelChargeState = d->m_charge;
      for (int i = 0; i < count_; ++i) UpdatePeakLabels(i);
      RecordMacroLines({"\t' Filter spectrum peak list", "\tActiveDocument.SpecSetup.PeakFilterType = " + word.typeText,
                        StringPrintf("\tActiveDocument.SpecSetup.PeakFilterChargeState = %d", d->m_charge),
                        "\tActiveDocument.SpecView.FilterPeaks"});
    }
    // OK and Cancel both lead back to the label tool, which was hidden if the filter was opened
    // from it. Apply does neither and leaves the filter open.
    if (m.wParam == 1 || m.wParam == 2) {
      t.peakFilter.Close();
      ShowPeakLabelTool();
    }
    return 0;
  });

  // ---- Resolution calculator ----
  onCommand(kResolutionCalculator, [this, &t] {
    CKorvaneDoc* doc = Document();
    if (!IsSlot(GetActiveTraceIndex(FALSE))) {
      ask("You must select an active spectrum to perform resolution calculations");
      return;
    }
    if (!doc || t.resolution) return;
    auto d = std::make_unique<VXResCalcDlg>();
    // The last height used for a calculation is offered again; the handler below stores it once a
    // calculation has been made.
    d->m_peakHeight = doc->m_SpecSettings.ResCalcPctHeight;
    views::OpenDialogTool<VXResCalcWnd>(t.resolution, std::move(d), this, handle(), views::Environment().toolWindows);
  });
  onUpdate(kResolutionCalculator, profileRule);
  on(korvane::ui::WM_USER + 0x0E, [this, &t](const Message& m) -> LRESULT {
    VXResCalcDlg* d = t.resolution.get();
    CKorvaneDoc* doc = Document();
    if (!d) return 0;
    if (m.wParam == 1 && doc) {
      // The active trace is looked up again, as it can have changed since the tool was opened. The
      // tool closes whether or not a calculation was possible.
      const int a = GetActiveTraceIndex(FALSE);
      if (IsSlot(a)) {
        doc->CalcResolution(a, d->m_mz, d->m_peakHeight);
        doc->m_SpecSettings.ResCalcPctHeight = d->m_peakHeight;
      } else {
        ask(views::kNoActiveTrace);
      }
    }
    t.resolution.Close();
    return 0;
  });

  // ---- Signal to noise ----
  onCommand(kSignalToNoise, [this, &t] {
    if (!IsSlot(GetActiveTraceIndex(FALSE))) {
      ask("You must select an active spectrum to signal to noise calculations");
      return;
    }
    if (!Document() || t.sigToNoise) return;
    // Minus one means that no peak has been picked yet. OnGraphPick stores the trace of a picked
    // peak here.
    t.sigToNoiseTrace = -1;
    views::OpenDialogTool<VXSigToNoiseWnd>(t.sigToNoise, std::make_unique<VXSigToNoiseDlg>(), this, handle(),
                                           views::Environment().toolWindows);
  });
  onUpdate(kSignalToNoise, profileRule);
  on(korvane::ui::WM_USER + 0x10, [this, &t](const Message& m) -> LRESULT {
    VXSigToNoiseDlg* d = t.sigToNoise.get();
    CKorvaneDoc* doc = Document();
    if (!d) return 0;
    if (m.wParam == 1 && doc) {
      // The trace the peak was picked on wins over the active one. If the peak came from trace 1
      // and the user then activates trace 2, the calculation still runs on trace 1.
      const int trace = t.sigToNoiseTrace >= 0 ? t.sigToNoiseTrace : GetActiveTraceIndex(FALSE);
      if (!IsSlot(trace)) return 0;  // the tool stays for a trace to be chosen
      RunSignalToNoise(trace, *d);
    }
    t.sigToNoise.Close();
    t.sigToNoiseTrace = -1;
    return 0;
  });

  // ---- Insert Peak ----
  onCommand(kInsertPeak, [this, &t] {
    if (t.insertPeak || !Document() || !IsSlot(GetActiveTraceIndex(FALSE))) return;
    views::OpenDialogTool<VXCentroidCalcWnd>(t.insertPeak, std::make_unique<VXCentroidCalcDlg>(), this, handle(),
                                             views::Environment().toolWindows);
  });
  onUpdate(kInsertPeak, profileRule);
  // The tool stays open after a calculation, so several peaks can be inserted in a row; a separate
  // message closes it.
  on(VXCentroidCalcDlg::kCalculateMessage, [this, &t](const Message& m) -> LRESULT {
    VXCentroidCalcDlg* d = t.insertPeak.get();
    CKorvaneDoc* doc = Document();
    const int a = GetActiveTraceIndex(FALSE);
    if (m.wParam != 1 || !d || !doc || !IsSlot(a)) return 0;
    // The new peak must be in the table before user labels are matched against it, and the display
    // is refreshed last so that it shows both.
    doc->CalculateCentroid(kSpectrumKind, a, d->m_leftEdge, d->m_rightEdge, true);
    doc->MatchSpecUserLabels(a);
    UpdateSlot(count_);
    return 0;
  });
  on(korvane::ui::WM_USER + 0x13, [&t](const Message&) -> LRESULT {
    t.insertPeak.Close();
    return 0;
  });

  // ---- Ion fragmentation calculator ----
  onCommand(kIonFragmentation, [this, &t] {
    CKorvaneDoc* doc = Document();
    if (!doc || t.ionFragm) return;
    // The calculator is given the address of the document's settings, and the command also brings
    // the tool to the front, which the other tools here leave out.
    t.ionFragm.OpenIfEmpty(
        [&] {
          auto calc = std::make_unique<CIonFragmCalcDlg>(handle(), &doc->m_SpecSettings.IonFragmCalc);
          std::unique_ptr<QWidget> window;
          if (views::Environment().toolWindows) window = std::make_unique<CIonFragmCalcWnd>(*calc, this);
          return std::pair{std::move(calc), std::move(window)};
        },
        [](CIonFragmCalcDlg& calc) { return calc.Create() != FALSE; });
    t.ionFragm.BringForward();
  });
  on(WM_IONFRAGM_CLOSED, [this, &t](const Message&) -> LRESULT {
    CIonFragmCalcDlg* calc = t.ionFragm.get();
    if (!calc) return 0;
    // The settings are copied out before the close, while the calculator that owns them still
    // exists.
    if (CKorvaneDoc* doc = Document()) doc->m_SpecSettings.IonFragmCalc = *calc->GetSettingsStruct();
    t.ionFragm.Close();
    return 0;
  });
  on(WM_IONFRAGM_LABELPEAKS, [this, &t, everything](const Message& m) -> LRESULT {
    CIonFragmCalcDlg* calc = t.ionFragm.get();
    CKorvaneDoc* doc = Document();
    if (!calc || !doc) return 0;
    // The labels are merged first, then their display is switched on, because the matching and the
    // view update that follow need both. The message's wParam is passed on as the merge flag.
    doc->MergeSpecUserLabels(calc->GetPeakLabelsList(), m.wParam != 0 ? TRUE : FALSE);
    doc->m_SpecSettings.GlobalPeaks.labelUser = 1;
    doc->MatchSpecUserLabels(-1);
    doc->UpdateAllViews(nullptr, everything());
    return 0;
  });
}

// Refuses while manual calibration is open, then loads the tool from two sources: label settings
// from the document and display options from the active graph.
void CSpecView::OnPeakLabelSetup() {
  if (m_pIntMassCalibDlg) {
    ask(views::kCloseManualCalibration);
    return;
  }
  const int a = GetActiveTraceIndex(FALSE);
  if (!IsSlot(a)) {
    ask(views::kNoActiveTrace);
    return;
  }
  CKorvaneDoc* doc = Document();
  SpecPeakTools& t = peakTools_;
  if (!doc || t.peakLabel) return;
  const CGlobalPeakSettings& g = doc->m_SpecSettings.GlobalPeaks;
  auto d = std::make_unique<CSpecPeakLabelDlg>();
  const SpecLabelSettings l = FromDocument(g);
  d->m_enable = l.enable;
  d->m_decimals = l.decimals;
  d->m_massType = l.topType;
  d->m_labelType = l.offsetMode;
  d->m_referenceMass = l.massOffset;
  d->m_area = l.area;
  d->m_charge = l.charge;
  d->m_userLabels = l.user;
  // Without a graph the three display options keep the dialog's own defaults.
  if (NQPlotGraph* graph = Graph(a)) {
    d->m_overlapping = graph->GetPeakLabelMode();
    d->m_peakBounds = graph->GetPeakBoundsOn();
    d->m_orientation = graph->GetPeakLabelStyle();
  }
  views::OpenDialogTool<CSpecPeakLabelWnd>(t.peakLabel, std::move(d), this, handle(), views::Environment().toolWindows);
}

void CSpecView::ShowPeakLabelTool() {
  if (CSpecPeakLabelDlg* label = peakTools_.peakLabel.get()) label->ShowWindow(true);
}

void CSpecView::OpenUserLabels() {
  CKorvaneDoc* doc = Document();
  SpecPeakTools& t = peakTools_;
  if (!doc || t.userLabels) return;
  auto d = std::make_unique<VXUserLabelListDlg>();
  // The tool works with the document's own label object, not with a copy made here. It may be
  // null, and then the label type keeps the dialog's default.
  d->m_pUserLabels = doc->GetSpecUserLabels();
  d->m_strLabelFile = doc->m_SpecSettings.PeakLabelUserFile;
  if (d->m_pUserLabels) d->m_nLabelType = d->m_pUserLabels->GetUserLabelType();
  d->m_bSpectrumLabels = 1;
  d->m_strTitle = "Spectrum User Label Setup";
  views::OpenDialogTool<VXUserLabelListWnd>(t.userLabels, std::move(d), this, handle(),
                                            views::Environment().toolWindows);
}

void CSpecView::CloseUserLabels() {
  SpecPeakTools& t = peakTools_;
  t.userLabels.Close();
  if (CSpecPeakLabelDlg* label = t.peakLabel.get()) {
    CKorvaneDoc* doc = Document();
    // Once labels exist, the label tool's user-label box is ticked for the user. This changes the
    // dialog's field alone; the document follows when the label tool is applied.
    if (doc && HasUserLabels(*doc)) label->m_userLabels = 1;
    // The field has to be pushed to the controls before the window is shown, or the old tick would
    // still be visible.
    label->UpdateData(FALSE);
    label->ShowWindow(true);
  }
}

void CSpecView::OpenPeakListFilter() {
  const int a = GetActiveTraceIndex(FALSE);
  if (!IsSlot(a)) {
    ask(views::kNoActiveTrace);
    return;
  }
  CKorvaneDoc* doc = Document();
  SpecPeakTools& t = peakTools_;
  if (!doc || t.peakFilter) return;
  const CGlobalPeakSettings& g = doc->m_SpecSettings.GlobalPeaks;
  auto d = std::make_unique<CPeakListFilterDlg>();
  // Bit 0x01 is stored the other way round: when set, the filter is off. A word of 0x12 thus opens
  // the tool with the filter, the charge test and the monoisotopic test all on.
  d->m_enable = (g.labelFilterFlags & 0x01) ? 0 : 1;
  d->m_chargeFlag = (g.labelFilterFlags & 0x10) ? 1 : 0;
  d->m_intensityFlag = 0;  // always starts off: OK clears the word's intensity bit
  d->m_monoisotopic = (g.labelFilterFlags & 0x02) ? 1 : 0;
  d->m_percent = g.labelThresholdPercent;
  d->m_charge = g.labelChargeState;
  views::OpenDialogTool<CPeakListFilterWnd>(t.peakFilter, std::move(d), this, handle(),
                                            views::Environment().toolWindows);
}
