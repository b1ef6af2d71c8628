// The spectrum view's calibration tools: the manual and the automatic calibration dialogs and the PSD sheet, the
// messages in which they ask the view for data or report what the user did, and what the document is asked.
#include <algorithm>
#include <memory>

#include "app/document/CKorvaneDoc.h"
#include "app/views/CSpecView.h"
#include "graph/NQPlotGraph.h"
#include "platform/chart/GraphWidget.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/ui/logic/CalDlgSupport.h"
#include "peakutil/tagVXPeakFilterStruct.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/core/MessageBox.h"

namespace {

constexpr char kReadOnly[] = "File is read-only. New calibration settings cannot be written into a read-only file.";
constexpr char kCloseDetection[] =
    "You must close all peak dectection and labeling dialog boxes before using this function.";
constexpr char kNoSpectrum[] = "You must select an active spectrum to calibrate on";

// Data kinds whose files hold many spectra of one kind.
bool MultiSpectrumKind(int kind) { return kind == 5 || kind == 8; }

}  // namespace

void CSpecView::InstallCalibration() {
  on(vxcaldlg::WM_MANUAL_CALIB, [this](const korvane::ui::Message& m) { return OnManualCalibMessage(m); });
  on(vxcaldlg::WM_AUTO_CALIB, [this](const korvane::ui::Message& m) { return OnAutoCalibMessage(m); });
}

BOOL CSpecView::IsCalibrationOpen() const { return m_pIntMassCalibDlg || m_pPSDSheet ? TRUE : FALSE; }

void CSpecView::UpdatePSDSegData(const CPSDCalMgr& manager) {
  if (m_pPSDSheet) m_pPSDSheet->UpdateSegData(const_cast<CPSDCalMgr*>(&manager));
}

void CSpecView::OnManualCalibration() {
  CKorvaneDoc* doc = Document();
  if (!doc) return;
  const PickTargets open = OpenPickTargets();
  if (open.peakDetect) {
    korvane::ui::ask(kCloseDetection);
    return;
  }
  const int t = GetActiveTraceIndex(FALSE);
  if (t < 0 || t >= count_) {
    korvane::ui::ask(kNoSpectrum);
    return;
  }
  if (m_pIntMassCalibDlg) return;
  m_pIntMassCalibDlg.OpenIfEmpty(
      [this, doc] {
        auto dlg = std::make_unique<CIntMassCalibDlg>(handle());
        const CManualRecalSettings& s = doc->m_SpecSettings.ManualRecal;
        dlg->m_bShowApplyToAll =
            MultiSpectrumKind(doc->GetAnalysis() ? int(doc->GetAnalysis()->GetStorageType()) : 0) &&
                    doc->GetNumSpectra(doc->IsActiveTraceMS(0)) > 1
                ? TRUE
                : FALSE;
        dlg->m_strRefFile = s.refFile;
        dlg->m_nWeightFactor = s.weightType;
        dlg->m_nToleranceUnits = s.massWindowType;
        dlg->m_dMassTolerance = s.massWindow;
        dlg->m_dMinIntensity = s.intenThreshold;
        dlg->m_nIntensityUnits = s.intenThresType;
        dlg->m_bUseCentroid = doc->m_SpecSettings.GlobalPeaks.topType;
        auto window = std::make_unique<korvane::ui::DialogWindow>(*dlg);
        return std::pair{std::move(dlg), std::unique_ptr<QWidget>(std::move(window))};
      },
      [](CIntMassCalibDlg& dlg) { return dlg.Create(); });
}

void CSpecView::OnAutoCalibrationSetup() {
  m_pAutoCalDlg.OpenIfEmpty(
      [this] {
        auto dlg = std::make_unique<VXAutoCalDlg>(handle());
        auto window = std::make_unique<korvane::ui::DialogWindow>(*dlg);
        return std::pair{std::move(dlg), std::unique_ptr<QWidget>(std::move(window))};
      },
      [](VXAutoCalDlg& dlg) { return dlg.Create(); });
}

LRESULT CSpecView::OnManualCalibMessage(const korvane::ui::Message& message) {
  CKorvaneDoc* doc = Document();
  CIntMassCalibDlg* dlg = m_pIntMassCalibDlg.get();
  if (!doc) return 0;
  if (message.wParam == CIntMassCalibDlg::kClosed) {
    m_pIntMassCalibDlg.Close();
    return 0;
  }
  if (!dlg) return 0;  // a closed dialog's late message
  const int t = GetActiveTraceIndex(FALSE);
  const int useCentroid = doc->m_SpecSettings.GlobalPeaks.topType;
  switch (message.wParam) {
    case CIntMassCalibDlg::kEngine:
      if (auto* slot = message.ref.get<vxcaldlg::EngineSlot>()) {
        if (VXAnalysisCalEngine* engine = doc->GetSpecCalEngine(t, -1)) slot->reset(engine);
      }
      break;
    case CIntMassCalibDlg::kMatch: {
      const CGlobalPeakSettings& g = doc->m_SpecSettings.GlobalPeaks;
      tagVXPeakFilterStruct filter;
      uint32_t flags = g.labelFilterFlags & VX_FILTER_ALL ? 0 : g.labelFilterFlags;
      if (flags & VX_FILTER_CHARGE) filter.charge = g.labelChargeState;
      flags |= VX_FILTER_MIN_INTENSITY;
      filter.minIntensity =
          dlg->m_nIntensityUnits == 1 ? dlg->m_dMinIntensity : dlg->m_dMinIntensity * doc->GetSpecMaxY(t) * 0.01;
      std::vector<VXPeakTableElement> peaks;
      std::vector<CRefMassInfo> refs;
      doc->MatchAllCalibrationStandards(dlg->m_refMassFile.m_entries, t, dlg->m_dMassTolerance, dlg->m_nToleranceUnits,
                                        flags, &filter, peaks, refs, useCentroid);
      dlg->AddMatches(peaks, refs);
      break;
    }
    case CIntMassCalibDlg::kSolve: {
      std::unique_ptr<VXAnalysisCalEngine> engine(dlg->m_pCalEngine ? dlg->m_pCalEngine->Copy() : nullptr);
      std::unique_ptr<VXAnalysisCalEngine> old(engine ? engine->Copy() : nullptr);
      doc->SetPendingCalEngine(engine.release());
      const BOOL fitted = doc->ComputeCalibration(dlg->m_arrPeaks, dlg->m_arrRefMasses, int(dlg->m_arrPeaks.size()),
                                                  dlg->m_nWeightFactor, useCentroid, nullptr);
      if (!fitted) {
        dlg->CalibFailed();
        break;
      }
      if (DocOutputBar* bar = doc->host().OutputBar()) {
        bar->ActivateTab(0);
        bar->WriteToActivePane("Manual calibration fitted masses and errors for " + doc->GetSpecTraceShortTitle(t) +
                               " <<" + doc->GetTitle() + ">>");
      }
      doc->ReportManualCalibration(old.get(), doc->GetPendingCalEngine(), dlg->m_arrPeaks, dlg->m_arrRefMasses,
                                   useCentroid, dlg->m_nToleranceUnits);
      break;
    }
    case CIntMassCalibDlg::kPlot:
      doc->RecalibrateSpectra(t);
      break;
    case CIntMassCalibDlg::kApply:
    case CIntMassCalibDlg::kApplyToAll: {
      VXAnalysisWrapper* analysis = doc->GetAnalysis();
      if (analysis && analysis->IsFileReadOnly(analysis->GetCurDocFileName().c_str())) {
        korvane::ui::ask(kReadOnly, korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
      } else if (message.wParam == CIntMassCalibDlg::kApply) {
        doc->ApplyCalibration();
      } else {
        doc->OnApplyCalibrationToAll();
      }
      break;
    }
    case CIntMassCalibDlg::kKeepSettings: {
      CManualRecalSettings& s = doc->m_SpecSettings.ManualRecal;
      s.refFile = dlg->m_strRefFile;
      s.weightType = dlg->m_nWeightFactor;
      s.massWindowType = dlg->m_nToleranceUnits;
      s.massWindow = dlg->m_dMassTolerance;
      s.intenThresType = dlg->m_nIntensityUnits;
      s.intenThreshold = dlg->m_dMinIntensity;
      break;
    }
    case CIntMassCalibDlg::kStatus:
      if (DocOutputBar* bar = doc->host().OutputBar()) {
        bar->ActivateTab(0);
        bar->WriteToActivePane(dlg->m_strStatus);
        bar->ShowOutputBar(TRUE, FALSE);
      }
      break;
    case CIntMassCalibDlg::kOutlier:
      doc->RemoveCalibrationOutlier(t, dlg, 0);
      break;
    case CIntMassCalibDlg::kExport:
      doc->ExportManualCalibration(t, dlg);
      break;
    default:
      break;
  }
  return 0;
}

LRESULT CSpecView::OnAutoCalibMessage(const korvane::ui::Message& message) {
  CKorvaneDoc* doc = Document();
  if (message.wParam == 0) {
    m_pAutoCalDlg.Close();
    return 0;
  }
  VXAutoCalDlg* dlg = m_pAutoCalDlg.get();
  if (!doc || !dlg) return 0;
  CAutoRecalSettings& a = doc->m_SpecSettings.AutoRecal;
  if (message.wParam == 1) {
    // "0" is what an unset reference file was stored as; the manual one stands in for it.
    if (!a.refFile.empty() && a.refFile != "0") {
      dlg->m_strRefFile = a.refFile;
    } else if (!doc->m_SpecSettings.ManualRecal.refFile.empty()) {
      dlg->m_strRefFile = doc->m_SpecSettings.ManualRecal.refFile;
    }
    dlg->m_nToleranceUnits = a.massWindowType;
    dlg->m_nIntensityUnits = a.intenThresType;
    dlg->m_nWeightFactor = a.weightType;
    dlg->m_nMinPeaksToMatch = a.minNumPeaks;
    dlg->m_dMinIntensity = a.intenThreshold;
    dlg->m_dMassTolerance = a.massWindow;
    dlg->m_dMaxOutlierError = a.rejectError;
    const size_t n = std::min<size_t>(a.refMasses.size(), CAutoRecalSettings::kMaxRefMasses);
    for (size_t i = 0; i < n; ++i) dlg->AddRefToList(a.refMasses[i]);
  } else if (message.wParam == 2) {
    a.refFile = dlg->m_strRefFile;
    a.massWindowType = dlg->m_nToleranceUnits;
    a.intenThresType = dlg->m_nIntensityUnits;
    a.weightType = dlg->m_nWeightFactor;
    a.minNumPeaks = dlg->m_nMinPeaksToMatch;
    a.intenThreshold = dlg->m_dMinIntensity;
    a.massWindow = dlg->m_dMassTolerance;
    a.rejectError = dlg->m_dMaxOutlierError;
    const std::vector<CRefMassInfo>& refs = dlg->Refs();
    a.refMasses.assign(refs.begin(), refs.begin() + std::min<size_t>(refs.size(), CAutoRecalSettings::kMaxRefMasses));
  }
  return 0;
}
