// The spectrum view's calibration tools: the manual and the automatic calibration dialogs and the PSD sheet, the
// messages in which they ask the view for data or report what the user did, and what the document is asked.
#include <algorithm>
#include <memory>

#include "app/document/CKorvaneDoc.h"
#include "app/document/DocRules.h"
#include "app/views/ViewEnvironment.h"
#include "data/calibration/ui/CalibrationWnds.h"
#include "data/calibration/ui/logic/CRefMassDlg.h"
#include "platform/core/Crt.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/WaitScope.h"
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

// The two dialogs' messages are routed here, while the commands and the PSD messages are wired in
// RegisterCalibrationCommands, so this one call sets up the whole calibration part.
void CSpecView::InstallCalibration() {
  RegisterCalibrationCommands();
  on(vxcaldlg::WM_MANUAL_CALIB, [this](const korvane::ui::Message& m) { return OnManualCalibMessage(m); });
  on(vxcaldlg::WM_AUTO_CALIB, [this](const korvane::ui::Message& m) { return OnAutoCalibMessage(m); });
}

// The automatic calibration dialog is not counted: its messages only exchange settings with the
// document.
BOOL CSpecView::IsCalibrationOpen() const { return m_pIntMassCalibDlg || m_pPSDSheet ? TRUE : FALSE; }

// The sheet's method takes a non-const pointer, hence the cast; with no sheet open the call does
// nothing.
void CSpecView::UpdatePSDSegData(const CPSDCalMgr& manager) {
  if (m_pPSDSheet) m_pPSDSheet->UpdateSegData(const_cast<CPSDCalMgr*>(&manager));
}

// Peak detection and label dialogs must be closed first and a trace must be active; only then is
// the dialog built and filled from the document's stored settings. Those settings come back to the
// document with kKeepSettings.
void CSpecView::OnManualCalibration() {
  CKorvaneDoc* doc = Document();
  if (!doc) return;
  const PickTargets open = OpenPickTargets();
  if (open.peakDetect || peakTools_.peakLabel) {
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
        // Applying to all is offered only for the kinds that hold many spectra, and only when
        // there is more than one to apply to; a file of such a kind with a single spectrum does
        // not get it.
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
        std::unique_ptr<QWidget> window;
        if (korvane::views::Environment().toolWindows) window = std::make_unique<vxcaldlgui::CIntMassCalibWnd>(*dlg, this);
        return std::pair{std::move(dlg), std::move(window)};
      },
      [](CIntMassCalibDlg& dlg) { return dlg.Create(); });
}

void CSpecView::OnAutoCalibrationSetup() {
  m_pAutoCalDlg.OpenIfEmpty(
      [this] {
        auto dlg = std::make_unique<VXAutoCalDlg>(handle());
        std::unique_ptr<QWidget> window;
        if (korvane::views::Environment().toolWindows) window = std::make_unique<vxcaldlgui::VXAutoCalWnd>(*dlg, this);
        return std::pair{std::move(dlg), std::move(window)};
      },
      [](VXAutoCalDlg& dlg) { return dlg.Create(); });
}

// The dialog puts its request in wParam, and this method answers it by calling the document and
// handing the results back to the dialog. Unknown requests fall through to 0.
LRESULT CSpecView::OnManualCalibMessage(const korvane::ui::Message& message) {
  CKorvaneDoc* doc = Document();
  CIntMassCalibDlg* dlg = m_pIntMassCalibDlg.get();
  if (!doc) return 0;
  // Closing needs the tool and not the dialog pointer, so it is handled ahead of the null test
  // below.
  if (message.wParam == CIntMassCalibDlg::kClosed) {
    m_pIntMassCalibDlg.Close();
    return 0;
  }
  if (!dlg) return 0;  // a closed dialog's late message
  const int t = GetActiveTraceIndex(FALSE);
  const int useCentroid = doc->m_SpecSettings.GlobalPeaks.topType;
  switch (message.wParam) {
    case CIntMassCalibDlg::kEngine:
      // The dialog passes a slot along with the request, and the slot owns the engine put there
      // from then on. If the document has none, the slot keeps what it held.
      if (auto* slot = message.ref.get<vxcaldlg::EngineSlot>()) {
        if (VXAnalysisCalEngine* engine = doc->GetSpecCalEngine(t, -1)) slot->reset(engine);
      }
      break;
    case CIntMassCalibDlg::kMatch: {
      const CGlobalPeakSettings& g = doc->m_SpecSettings.GlobalPeaks;
      tagVXPeakFilterStruct filter;
      // VX_FILTER_ALL drops the label filters altogether, so matching then starts with no
      // restriction but the intensity limit added below.
      uint32_t flags = g.labelFilterFlags & VX_FILTER_ALL ? 0 : g.labelFilterFlags;
      if (flags & VX_FILTER_CHARGE) filter.charge = g.labelChargeState;
      flags |= VX_FILTER_MIN_INTENSITY;
      // Unit 1 is an absolute limit; otherwise the value is a percentage of the highest point: 5
      // with a maximum of 20000 gives 5 * 20000 * 0.01 = 1000.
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
      // The document keeps its own copy of the engine it is given.
      std::unique_ptr<VXAnalysisCalEngine> old(dlg->m_pCalEngine ? dlg->m_pCalEngine->Copy() : nullptr);
      doc->SetPendingCalEngine(dlg->m_pCalEngine.get());
      const BOOL fitted = doc->ComputeCalibration(dlg->m_arrPeaks, dlg->m_arrRefMasses, int(dlg->m_arrPeaks.size()),
                                                  dlg->m_nWeightFactor, useCentroid, nullptr);
      if (!fitted) {
        dlg->CalibFailed();
        break;
      }
      // The heading is written before the report so that it comes ahead of the results; without an
      // output bar only the heading is skipped.
      if (DocOutputBar* bar = doc->host().OutputBar()) {
        bar->ActivateTab(0);
        bar->WriteToActivePane("Manual calibration fitted masses and errors for " + doc->GetSpecTraceShortTitle(t) +
                               " <<" + doc->GetTitleText() + ">>");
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
      // The file is asked about at each apply, not when the dialog opens, and both apply requests
      // stop on a read-only file with the same message.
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
      doc->RemoveCalibrationOutlier(t, dlg, 1);  // the last match is never removed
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
  // The close message is handled before the document and dialog tests, so the tool can be closed
  // even if the document is gone.
  if (message.wParam == 0) {
    m_pAutoCalDlg.Close();
    return 0;
  }
  VXAutoCalDlg* dlg = m_pAutoCalDlg.get();
  if (!doc || !dlg) return 0;
  // Values go both ways through this reference: request 1 fills the dialog from the document and 2
  // stores the dialog in the document. A field added to one branch needs its counterpart in the
  // other to survive a save.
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
    // The list is cut to kMaxRefMasses in both directions, so neither a long stored list nor a
    // long dialog list gets past the limit.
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
    // The dialog stays open after Save Settings: the status bar says that the settings were taken.
    doc->host().SetStatusText("Automatic calibration settings saved");
  }
  return 0;
}

// ---- the calibration commands ----

void CSpecView::RegisterCalibrationCommands() {
  using korvane::ui::CmdUI;
  onCommand(kManualCalibration, [this] {
    // An open dialog is only raised; the checks in OnManualCalibration are for a new one.
    if (m_pIntMassCalibDlg) {
      m_pIntMassCalibDlg.BringForward();
      return;
    }
    OnManualCalibration();
  });
  onUpdate(kManualCalibration, [this](CmdUI& ui) {
    CKorvaneDoc* doc = Document();
    // Instrument mode 2 belongs to the two PSD commands, so this item and those are never enabled
    // together.
    ui.Enable(doc && doc->DoesOrigCalExist() && doc->GetInstrumentMode() != 2);
  });
  onCommand(kPSDCalibration, [this] { ShowPSDDialog(1); });
  onCommand(kPSDProcessing, [this] { ShowPSDDialog(0); });
  const auto psdMode = [this](CmdUI& ui) {
    CKorvaneDoc* doc = Document();
    ui.Enable(doc && doc->GetInstrumentMode() == 2);
  };
  onUpdate(kPSDCalibration, psdMode);
  onUpdate(kPSDProcessing, psdMode);
  onCommand(kAutoCalibrationSetup, [this] {
    if (m_pAutoCalDlg) {
      m_pAutoCalDlg.BringForward();
      return;
    }
    OnAutoCalibrationSetup();
  });
  onCommand(kImportCalibration, [this] {
    CKorvaneDoc* doc = Document();
    if (!doc) return;
    korvane::ui::FileDialogRequest request;
    request.title = "Select Calibration File";
    request.filter = "Cal files (*.cal)|*.cal||";
    request.folder = korvane::views::Environment().calibrationFolder;
    const std::vector<std::string> chosen = korvane::ui::RunFileDialog(request, this);
    // An empty list means no file was chosen, and then neither the remembered folder nor the macro
    // is touched.
    if (chosen.empty()) return;
    const std::string& path = chosen.front();
    doc->ImportCalibration(path);
    const size_t slash = path.find_last_of("/\\");
    // Both kinds of slash are recognized and the last one is kept: /data/cal/run.cal leaves
    // /data/cal/, and a bare file name leaves an empty folder.
    korvane::views::Environment().calibrationFolder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    RecordMacroLines(
        {"\t' Import mass calibration data", "\tActiveDocument.SpecView.ImportCalibration " + VbaStringLiteral(path)});
  });
  onCommand(kRevertCalibration, [this] {
    if (CKorvaneDoc* doc = Document()) doc->RevertCalibration(GetActiveTraceIndex(FALSE));
  });
  onUpdate(kRevertCalibration, [this](CmdUI& ui) {
    CKorvaneDoc* doc = Document();
    ui.Enable(doc && doc->IsMassRecalibrated() && doc->DoesOrigCalExist());
  });
  onCommand(kEditReferenceFile, [this] {
    CRefMassDlg editor(true);
    korvane::views::RunModal(editor, [&] { return std::make_unique<vxcaldlgui::CRefMassWnd>(editor, this); });
  });

  // The automatic calibration of loaded spectra: on, off and the tool-bar toggle.
  const auto setAutoRecal = [this](bool on) {
    CKorvaneDoc* doc = Document();
    if (!doc) return;
    doc->m_SpecSettings.AutoRecalOn = on ? TRUE : FALSE;
    // The macro records the resulting state, also for the toggle command, so replaying it sets the
    // flag instead of flipping it.
    RecordMacroLines(on ? std::vector<std::string>{"\t' Turn on auto mass calibration flag",
                                                   "\tActiveDocument.SpecView.AutoCalibrationOn = True"}
                        : std::vector<std::string>{"\t' Turn off auto mass calibration flag",
                                                   "\tActiveDocument.SpecView.AutoCalibrationOn = False"});
  };
  const auto hasRefMasses = [this] {
    CKorvaneDoc* doc = Document();
    return doc && !doc->m_SpecSettings.AutoRecal.refMasses.empty();
  };
  onCommand(kAutoCalibrationOn, [setAutoRecal] { setAutoRecal(true); });
  onCommand(kAutoCalibrationOff, [setAutoRecal] { setAutoRecal(false); });
  onCommand(kAutoCalibrationToggle, [this, setAutoRecal] {
    CKorvaneDoc* doc = Document();
    if (doc) setAutoRecal(!doc->m_SpecSettings.AutoRecalOn);
  });
  onUpdate(kAutoCalibrationOn, [this, hasRefMasses](CmdUI& ui) {
    CKorvaneDoc* doc = Document();
    const int kind = doc && doc->GetAnalysis() ? int(doc->GetAnalysis()->GetStorageType()) : 0;
    if (kind == 5 || kind == 6 || kind == 8) {
      ui.Enable(false);  // the whole "Auto Calibrate State" popup
      return;
    }
    ui.Enable(hasRefMasses());
    ui.SetCheck(doc && doc->m_SpecSettings.AutoRecalOn ? 1 : 0);
  });
  onUpdate(kAutoCalibrationOff, [this, hasRefMasses](CmdUI& ui) {
    CKorvaneDoc* doc = Document();
    ui.Enable(hasRefMasses());
    ui.SetCheck(doc && !doc->m_SpecSettings.AutoRecalOn ? 1 : 0);
  });
  onUpdate(kAutoCalibrationToggle, [this, hasRefMasses](CmdUI& ui) {
    CKorvaneDoc* doc = Document();
    ui.Enable(hasRefMasses());
    ui.SetCheck(doc && doc->m_SpecSettings.AutoRecalOn ? 1 : 0);
  });

  on(vxcaldlg::WM_PSD_SHEET_CLOSED, [this](const korvane::ui::Message&) -> LRESULT {
    CPSDPropSheet* sheet = m_pPSDSheet.get();
    if (!sheet) return 0;
    if (CKorvaneDoc* doc = Document()) {
      // The settings are taken by value while the sheet is still open; Close has to come after.
      const CPSDCalibDlgSettings s = sheet->GetSettingsStruct();
      PSDCalibSettings& d = doc->m_SpecSettings.PSDCalib;
      d.PSDCalibRefFile = s.GetRefFileName();
      d.PSDCalibTolerance = s.GetMassTolerance();
      d.PSDCalibIntensity = s.GetMinIntensity();
      d.PSDCalibToleranceUnits = static_cast<int32_t>(s.GetToleranceUnits());
      d.PSDCalibIntensityUnits = static_cast<int32_t>(s.GetIntensityUnits());
      d.PSDCalibWeightFactor = static_cast<int32_t>(s.GetWeightFactor());
    }
    m_pPSDSheet.Close();
    return 0;
  });
  on(vxcaldlg::WM_PSD_ACTION, [this](const korvane::ui::Message& m) { return OnPSDAction(m); });
  on(vxcaldlg::WM_PSD_STITCH, [this](const korvane::ui::Message&) -> LRESULT {
    CKorvaneDoc* doc = Document();
    if (!doc || !m_pPSDSheet) return 0;
    // The stitched spectrum goes to the destination trace, not the one being read, and nothing is
    // loaded without a slot for it.
    const int dst = GetActiveTraceIndex(TRUE);
    if (!IsSlot(dst)) return 0;
    CPSDCalMgr manager;
    doc->GetPSDCalMgr(manager);
    doc->LoadStitchedPSDSpectrum(dst, &manager);
    UpdateSlot(dst);
    return 0;
  });
  on(vxcaldlg::WM_PSD_SEGMENT_PICKED, [this](const korvane::ui::Message& m) -> LRESULT {
    CKorvaneDoc* doc = Document();
    if (!doc || !m_pPSDSheet) return 0;
    korvane::ui::WaitScope wait;
    doc->ShowSpectrumAt(static_cast<long>(m.lParam), TRUE);
    return 0;
  });
}

// Builds one row per segment engine and gives the precursor mass back through the second argument.
// The precursor is asked of the first engine only; without an engine, or when it does not supply
// the parameter, 1000 is used.
CPSDSegListInfo CSpecView::PSDSegmentRows(CKorvaneDoc& doc, double& precursor) {
  CPSDCalMgr manager;
  doc.GetPSDCalMgr(manager);
  precursor = 1000.0;
  std::string text;
  if (CPSDCalEngine* first = manager.GetSize() > 0 ? manager.GetAt(0) : nullptr;
      first && first->QueryParameter("PSDParentIonMass", text) == CALPARAM_DONE)
    precursor = CrtAtof(text.c_str());
  CPSDSegListInfo rows;
  // An engine that is null or gives no mirror ratio still gets a row, with ratio and mass 0, so
  // row numbers stay in step with the manager's positions.
  for (int i = 0; i < manager.GetSize(); ++i) {
    double ratio = 0.0;
    if (CPSDCalEngine* engine = manager.GetAt(i);
        engine && engine->QueryParameter("PSDMirrorRatio", text) == CALPARAM_DONE)
      ratio = CrtAtof(text.c_str());
    // Rows are numbered from 1, and the last value is the segment's share of the precursor: a
    // ratio of 0.75 with a precursor of 1500 gives 1125.
    rows.AddRow(i + 1, ratio, ratio * precursor);
  }
  return rows;
}

// Both PSD commands end up here and differ only in the page to open, 1 for calibration and 0 for
// processing. A sheet already open is just raised, since the page number reaches only a new one.
void CSpecView::ShowPSDDialog(int page) {
  CKorvaneDoc* doc = Document();
  if (!doc) return;
  korvane::ui::WaitScope wait;
  if (m_pPSDSheet) {
    m_pPSDSheet.BringForward();
    return;
  }
  // The manual dialog blocks the sheet only while it has a window; it is then brought forward so
  // that the user can close it.
  if (CIntMassCalibDlg* manual = m_pIntMassCalibDlg.get(); manual && manual->hasWindow()) {
    korvane::ui::ask(
        "Internal calibration dialog is currently open. Please close that dialog before opening the PSD Processing "
        "dialog.",
        korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
    m_pIntMassCalibDlg.BringForward();
    return;
  }
  double precursor = 1000.0;
  const CPSDSegListInfo rows = PSDSegmentRows(*doc, precursor);
  const PSDCalibSettings& d = doc->m_SpecSettings.PSDCalib;
  CPSDCalibDlgSettings settings;
  settings.SetCalibDlgData(
      d.PSDCalibRefFile, d.PSDCalibTolerance, d.PSDCalibIntensity, static_cast<EPSDTolerType>(d.PSDCalibToleranceUnits),
      static_cast<EIntensityUnits>(d.PSDCalibIntensityUnits), static_cast<EWeightFactor>(d.PSDCalibWeightFactor));
  // The creating function captures the rows, the precursor and the settings by reference, so they
  // have to stay alive until it has run.
  m_pPSDSheet.OpenIfEmpty(
      [this] {
        auto sheet = std::make_unique<CPSDPropSheet>();
        std::unique_ptr<QWidget> window;
        if (korvane::views::Environment().toolWindows)
          window = std::make_unique<vxcaldlgui::CPSDSheetWnd>(*sheet, this);
        return std::pair{std::move(sheet), std::move(window)};
      },
      [&](CPSDPropSheet& sheet) { return sheet.Create(handle(), &rows, precursor, settings, page) != FALSE; });
}

// Serves the sheet's requests by number: 0 writes text, 1 hands out an engine, 2 matches, 3
// solves, 4 recalibrates and 5 applies. A missing document or sheet ends it at once, so the cases
// need not test for either.
LRESULT CSpecView::OnPSDAction(const korvane::ui::Message& m) {
  CKorvaneDoc* doc = Document();
  CPSDPropSheet* sheet = m_pPSDSheet.get();
  if (!doc || !sheet) return 0;
  const int t = GetActiveTraceIndex(FALSE);
  const int useCentroid = doc->m_SpecSettings.GlobalPeaks.topType;
  // The precursor mass a sheet gives with its recalibration and apply, under the current engine.
  const auto setPrecursor = [doc](double mass) {
    // The change is made on a copy, so the current engine keeps its own precursor mass.
    const std::unique_ptr<VXAnalysisCalEngine> current(doc->GetCurrentCalEngine());  // a copy of its own
    if (!current) return;
    // The mass travels as text; 15 significant digits keep it practically unchanged when it is
    // read back as a double.
    current->SetParameter("PSDParentIonMass", StringPrintf("%.15g", mass));
    doc->SetPendingCalEngine(current.get());  // the document keeps its own copy
  };
  switch (m.wParam) {
    case 0:
      if (const std::string* text = m.ref.get<std::string>()) {
        if (DocOutputBar* bar = doc->host().OutputBar()) {
          bar->ActivateTab(0);
          bar->WriteToActivePane(*text);
          bar->ShowOutputBar(TRUE, FALSE);
        }
      }
      break;
    case 1:
      // Unlike the manual dialog's request, a null engine from the document empties the slot.
      if (auto* slot = m.ref.get<vxcaldlg::EngineSlot>()) slot->reset(doc->GetSpecCalEngine(t, -1));
      break;
    case 2: {
      korvane::ui::WaitScope wait;
      tagVXPeakFilterStruct filter;
      // The limit is taken as a percentage of the highest point for either unit: 2 with a maximum
      // of 50000 gives 1000. The unit decides only whether this limits a peak's intensity or its
      // area.
      const double minimum = sheet->GetCurMinIntensity() * doc->GetSpecMaxY(t) * 0.01;
      uint32_t flag = 0;
      if (sheet->GetCurIntensityUnits() != 0) {
        flag = VX_FILTER_MIN_INTENSITY;
        filter.minIntensity = minimum;
      } else {
        flag = VX_FILTER_MIN_AREA;
        filter.minArea = minimum;
      }
      std::vector<VXPeakTableElement> peaks;
      std::vector<CRefMassInfo> refs;
      std::vector<double> ratios;
      std::vector<long> segments;
      doc->MatchPSDCalibrationStandards(sheet->GetCurRefMassInfoArr(), peaks, refs, ratios, segments,
                                        sheet->GetCurMassTolerance(), sheet->GetCurToleranceUnits(), flag, &filter,
                                        useCentroid);
      // The page works each row's error out in its own unit.
      CPSDCalibListInfo rows;
      // The four lists run in parallel, one entry per match, and the loop stops at the shortest,
      // so a row is never built from half a match.
      for (size_t i = 0; i < peaks.size() && i < refs.size() && i < ratios.size() && i < segments.size(); ++i)
        rows.AddRow(refs[i], peaks[i], ratios[i], segments[i], 0.0);
      sheet->UpdateCalibData(rows);
      break;
    }
    case 3: {
      korvane::ui::WaitScope wait;
      VXAnalysisCalEngine* psd = sheet->GetPsdCalEngine();
      // ComputePSDCalibration is not handed an engine as an argument, so the sheet's engine is
      // made the pending one first.
      doc->SetPendingCalEngine(psd);  // the document keeps its own copy
      std::vector<double> masses;
      // The solve's matches, pair i of which is reference i with peak i; not the reference file's entries.
      for (const CRefMassInfo& r : sheet->GetCurMatchedRefMassInfoArr()) masses.push_back(r.mass);
      const std::vector<VXPeakTableElement>& peaks = sheet->GetCurPeakMassArr();
      const std::vector<long> segments = sheet->GetCurSegmentNums();
      if (segments.empty()) break;
      // The count is the shortest of the three lists: 6 peaks, 5 masses and 6 segments give 5, so
      // no index runs past an end.
      const int count = static_cast<int>(std::min({peaks.size(), masses.size(), segments.size()}));
      if (doc->ComputePSDCalibration(peaks, masses, count, sheet->GetCurWeightFactor(), useCentroid, segments.data())) {
        CPSDCalMgr manager;
        // The manager is fetched after the solve, so the report is made from the state the fit
        // left behind.
        doc->GetPSDCalMgr(manager);
        doc->ReportPSDCalibration(manager, psd, doc->GetPendingCalEngine(), peaks, masses, useCentroid,
                                  sheet->GetCurToleranceUnits(), segments.data());
      } else {
        korvane::ui::ask("Calibration Failed!\nRemove masses >= the precusor ion mass from the peaks matched list.");
        sheet->CalibFailed();
      }
      break;
    }
    case 4: {
      korvane::ui::WaitScope wait;
      const double* mass = m.ref.get<double>();
      // The pending engine is copied before the new precursor replaces it, so that a failed
      // recalibration can be undone. Without a mass in the message nothing was replaced and
      // nothing is restored.
      std::unique_ptr<VXAnalysisCalEngine> kept;
      if (mass) {
        if (VXAnalysisCalEngine* pending = doc->GetPendingCalEngine()) kept.reset(pending->Copy());
        setPrecursor(*mass);
      }
      if (!doc->RecalibrateSpectra(t) && mass) {
        // kept is null if no engine was pending before, and that is then what the document is
        // given back.
        doc->SetPendingCalEngine(kept.get());
        sheet->CalibFailed();
      }
      break;
    }
    case 5: {
      korvane::ui::WaitScope wait;
      // The precursor has to be in the pending engine before the apply; a message without a mass
      // leaves that engine as it is.
      if (const double* mass = m.ref.get<double>()) setPrecursor(*mass);
      doc->ApplyCalibration();
      break;
    }
    default:
      break;
  }
  return 0;
}
