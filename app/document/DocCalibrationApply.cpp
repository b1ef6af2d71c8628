// What happens to a computed calibration: plotting the spectrum with it, writing it into the data file and its
// side file, reverting to the instrument calibration, importing and exporting calibration texts, and the tandem
// TOF calibration of a newly opened MALDI file.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocKernels.h"
#include "app/document/DocRules.h"
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/CPSDCalEngine.h"
#include "data/calibration/MALDITofCalEngine.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPersistUtils.h"
#include "peakutil/tagVXPeakFilterStruct.h"
#include "platform/core/Crt.h"
#include "platform/core/Profile.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/core/MessageBox.h"
#include "VXUtil/src/CFileDirectory.h"

#include <memory>

namespace {

// Shown by both apply commands when no pending engine exists, that is, before a recalibration, a
// revert or an import has left one in m_pPendingCalEngine.
constexpr const char* kNeedRecalibration = "Mass recalibration must be performed before this operation";
constexpr const char* kMsMethodWarning =
    "Warning: Applying a calibration may result in the application of an invalid calibration\nto one or more segments "
    "within the data file.\nDo you wish to apply the calibration?";

void Warn(const char* text) { korvane::ui::ask(text, korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION); }

// The constants of `from`, in a buffer long enough for an engine that takes `atLeast` of them: engines read as
// many constants as their own equation has, which may be more than `from` gives. Places `from` does not fill keep
// `padding`'s values.
std::vector<double> ConstantsOf(VXAnalysisCalEngine& from, int atLeast = 0, VXAnalysisCalEngine* padding = nullptr) {
  // A negative count from the engine is treated as none, so the size below cannot wrap to a huge
  // number.
  const int own = std::max(0, from.GetNumCalConsts());
  // The larger count wins. With 2 own constants and `atLeast` 3 the buffer is {0, 0, 0}; a padding
  // engine holding {a, b, c} makes it {a, b, c}, and own constants {x, y} then give {x, y, c}.
  std::vector<double> c(static_cast<size_t>(std::max(own, atLeast)), 0.0);
  // Padding goes in first so that the own constants overwrite it. It is skipped when it has more
  // constants than the buffer has places, because GetCalConsts gets no length and would write past
  // the end.
  if (padding && padding->GetNumCalConsts() <= static_cast<int>(c.size())) padding->GetCalConsts(c.data());
  if (own > 0) from.GetCalConsts(c.data());
  return c;
}

// Takes the item out of its menu instead of greying it. An update that comes without a menu is
// ignored, and so is an item that was already removed, since find() then gives a negative
// position.
void RemoveMenuItem(korvane::ui::CmdUI& ui) {
  korvane::ui::Menu* menu = ui.menu();
  if (!menu) return;
  const int pos = menu->find(ui.id());
  if (pos >= 0) menu->removeAt(pos);
}

}  // namespace

// Ties each command id to a handler that runs it and a second one that sets its menu state. The
// lambdas hold `this`, so the registrations must not outlive the document.
void CKorvaneDoc::RegisterCalibrationCommands() {
  onCommand(ID_APPLY_CALIBRATION, [this] { OnApplyCalibration(); });
  onCommand(ID_APPLY_CALIBRATION_TO_ALL, [this] { OnApplyCalibrationToAll(); });
  onCommand(ID_EXPORT_CALIBRATION, [this] { OnExportCalibration(); });
  onUpdate(ID_APPLY_CALIBRATION, [this](korvane::ui::CmdUI& ui) { OnUpdateApplyCalibration(ui); });
  onUpdate(ID_APPLY_CALIBRATION_TO_ALL, [this](korvane::ui::CmdUI& ui) { OnUpdateApplyCalibrationToAll(ui); });
  onUpdate(ID_EXPORT_CALIBRATION, [this](korvane::ui::CmdUI& ui) { OnUpdateExportCalibration(ui); });
}

// Plots trace `src` again under the constants of m_pPendingCalEngine, which the caller must have
// set. The result goes to the active trace, and nothing is written to the data file here;
// ApplyCalibration does that with the engine this method leaves pending.
BOOL CKorvaneDoc::RecalibrateSpectra(int src) {
  if (!IsTraceIndex(src)) return FALSE;
  std::unique_ptr<VXAnalysisCalEngine> engine(GetSpecCalEngine(src, -1));
  // A stitched trace may go on without an engine of its own, because its constants are handled
  // through a CPSDCalMgr below.
  if (!engine && !m_SpecTraces[src].IsStitched()) {
    Warn(kNoCalibrationMessage);
    return FALSE;
  }
  const int dst = GetActiveSpecTrace(TRUE);
  if (!IsTraceIndex(dst)) {
    korvane::ui::ask("Invalid trace", korvane::ui::MB_OK);
    return FALSE;
  }
  // Work on a copy when the target is another trace, so that `src` keeps its own calibration.
  if (src != dst) m_SpecTraces[dst] = m_SpecTraces[src];
  if (!m_pPendingCalEngine) return FALSE;

  CSpecTrace& trace = m_SpecTraces[dst];
  if (trace.IsStitched()) {
    // The manager is first loaded from the trace, so it describes this trace's segments before the
    // pending constants replace its own; the spectrum is then loaded again through it.
    CPSDCalMgr manager;
    trace.GetPSDCalibMgr(manager);
    std::vector<double> constants = ConstantsOf(*m_pPendingCalEngine, manager.GetNumCalConsts());
    if (!constants.empty()) manager.SetCalConsts(constants.data());
    LoadStitchedPSDSpectrum(dst, &manager);
  } else {
    if (!engine) return FALSE;
    // The trace's engine decides how many constants are read. Where the pending engine has fewer,
    // the trace's values stay in the remaining places.
    std::vector<double> constants = ConstantsOf(*m_pPendingCalEngine, engine->GetNumCalConsts(), engine.get());
    if (!constants.empty()) engine->SetCalConsts(constants.data());
    // The pending engine becomes a copy of the trace's engine with the new constants in it, so
    // what is applied later is exactly what was plotted. The old pending engine is destroyed here,
    // which is why its constants were copied out first.
    m_pPendingCalEngine.reset(engine->Copy());
    trace.Recalibrate(m_pPendingCalEngine.get(), m_pSpecUserLabels, GetBinSize());
    // Peaks are detected again after the recalibration because their masses follow the new
    // constants.
    DetectSpecPeaks(dst);
    trace.AppendTitle("=>MC");
  }
  const std::string line =
      "Recalibrating and Plotting Spectra for " + GetSpecTraceShortTitle(src) + " <<" + GetTitleText() + ">>";
  AddSpecTraceToHistory(dst);
  if (DocOutputBar* bar = host_.OutputBar()) bar->WriteToActivePane(line);
  // The trace index is added to the hint, so the views can tell which spectrum changed.
  UpdateAllViews(nullptr, HINT_SPECTRUM + dst);
  return TRUE;
}

// Writes the pending calibration for the current spectrum. The checks and the question come first,
// so a refusal or a missing engine returns FALSE with nothing changed; after that the constants
// are set in memory, saved, and the pending engine is usually released.
BOOL CKorvaneDoc::ApplyCalibration() {
  if (!m_pAnalysis) return FALSE;
  DocWaitCursor wait(host_);
  const WrapperDataType kind = IsActiveTraceMS(FALSE) ? WRAPPER_MS_DATA : WRAPPER_DAD_DATA;
  // Any answer other than Yes stops here, including closing the box.
  if (m_pAnalysis->IsMsMethodConfigured(m_pAnalysis->GetSpectrumIndex(kind)) &&
      korvane::ui::ask(kMsMethodWarning, korvane::ui::MB_YESNO | korvane::ui::MB_ICONEXCLAMATION) != korvane::ui::IDYES)
    return FALSE;
  if (!m_pPendingCalEngine) {
    Warn(kNeedRecalibration);
    return FALSE;
  }
  // The side file's name is settled before the data file changes, so a name that cannot be formed leaves the
  // data file as it was.
  const std::string path = GetPathName().empty() ? m_pAnalysis->GetCurDocFileName() : GetPathName();
  const unsigned type = m_pAnalysis->GetStorageType();
  const std::string sideFile =
      dockernels::CalibrationSideFile(path, type, m_pAnalysis->GetSpectrumIndex(WRAPPER_MS_DATA));
  if (sideFile.empty()) {
    korvane::ui::ask("File name parsing error", korvane::ui::MB_OK);
    return FALSE;
  }
  m_pAnalysis->SetNewCalibConst(m_pPendingCalEngine.get());
  const bool keepsSideFile = (type >= 1 && type <= 4) || type == 6;
  // The save stands first in the condition, so it is tried for every storage type. Its failure is
  // reported only for types 1 to 4 and 6; for the others the method carries on.
  if (!m_pAnalysis->SaveNewCalibConst(sideFile.c_str()) && keepsSideFile) {
    // The calibration in memory has changed already; the person must know the file on disk has not. An
    // electrospray compound file keeps its calibration inside itself, the others in the side file.
    const std::string target = type == ANALYSIS_ESI_COMPOUND ? path : sideFile;
    korvane::ui::ask(
        StringPrintf("Failed to save the calibration to %s.\nThe data file keeps its old calibration.", target.c_str()),
        korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
    // The pending engine is kept on this path, so the command can be tried again without a new
    // recalibration.
    return FALSE;
  }

  // In mode 2 the view works from segment data, so the manager is rebuilt after the constants have
  // changed and handed to the view.
  if (m_pAnalysis->GetInstrumentMode() == 2) {
    std::unique_ptr<CPSDCalMgr> manager;
    BuildPSDCalMgr(manager);
    if (SpecViewPort* view = FindSpecView()) view->UpdatePSDSegData(*manager);
    m_pPendingCalEngine.reset();
  } else if (!(type == 5 && m_pAnalysis->GetNumSpectra(kind) >= 2)) {
    m_pPendingCalEngine.reset();
  }
  RecordMacroLines({"\t' Apply mass calibration", "\tActiveDocument.SpecView.ApplyCalibration"});
  return TRUE;
}

void CKorvaneDoc::OnUpdateApplyCalibration(korvane::ui::CmdUI& ui) {
  SpecViewPort* view = FindSpecView();
  const bool open = view && view->IsCalibrationOpen();
  // No analysis counts as read-only, and testing for it first keeps the file name call from using
  // a null pointer.
  const bool readOnly = !m_pAnalysis || m_pAnalysis->IsFileReadOnly(m_pAnalysis->GetCurDocFileName().c_str());
  // All three must hold: a calibration is waiting, the calibration window is closed, and the file
  // can be written.
  ui.Enable(m_pPendingCalEngine && !open && !readOnly);
}

// Gives the pending constants to every MS spectrum that can be selected. SetNewCalibConst takes no
// index, so each spectrum is made current before the call. The pending engine is not released
// afterwards.
void CKorvaneDoc::OnApplyCalibrationToAll() {
  if (!m_pAnalysis) return;
  DocWaitCursor wait(host_);
  if (!m_pPendingCalEngine) {
    Warn(kNeedRecalibration);
    return;
  }
  {
    // Remembered because the loop moves the current spectrum; it is put back once the loop ends.
    const long current = m_pAnalysis->GetSpectrumIndex(WRAPPER_MS_DATA);
    const unsigned long n = m_pAnalysis->GetNumSpectra(WRAPPER_MS_DATA);
    for (unsigned long i = 0; i < n; ++i) {
      // A negative result means the spectrum could not be selected. Skipping it keeps the
      // constants from going to whichever spectrum was current before.
      if (m_pAnalysis->SetCurSpectrum(WRAPPER_MS_DATA, static_cast<long>(i)) < 0) continue;
      m_pAnalysis->SetNewCalibConst(m_pPendingCalEngine.get());
    }
    m_pAnalysis->SetCurSpectrum(WRAPPER_MS_DATA, current);
  }
  // The recorded macro counts from 1 where the loop above counts from 0: three spectra are 0, 1, 2
  // here and 1, 2, 3 in the macro.
  RecordMacroLines({"\t' Apply mass calibration to each spectra seperately",
                    "\tDim NumToCalibrate As Long, CalibrateIndex As Long, CurCalibrateIndex as Long",
                    "\tCurCalibrateIndex = ActiveDocument.SpecView.ActiveSpectrum",
                    "\tNumToCalibrate = ActiveDocument.SpecView.TotalSpectrum",
                    "\tFor CalibrateIndex = 1 To NumToCalibrate",
                    "\t    ActiveDocument.SpecView.ActiveSpectrum = CalibrateIndex",
                    "\t    ActiveDocument.SpecView.ApplyCalibration", "\tNext CalibrateIndex",
                    "\tActiveDocument.SpecView.ActiveSpectrum = CurCalibrateIndex"});
}

void CKorvaneDoc::OnUpdateApplyCalibrationToAll(korvane::ui::CmdUI& ui) {
  if (m_pAnalysis) {
    const unsigned type = m_pAnalysis->GetStorageType();
    const WrapperDataType kind = IsActiveTraceMS(FALSE) ? WRAPPER_MS_DATA : WRAPPER_DAD_DATA;
    // The item makes sense only for storage types 5 and 8 with more than one spectrum outside mode
    // 2; in every other case it is taken out of the menu at the end.
    if ((type == 5 || type == 8) && m_pAnalysis->GetNumSpectra(kind) > 1 && m_pAnalysis->GetInstrumentMode() != 2) {
      SpecViewPort* view = FindSpecView();
      if (m_pPendingCalEngine && !(view && view->IsCalibrationOpen()))
        ui.Enable(!m_pAnalysis->IsFileReadOnly(m_pAnalysis->GetCurDocFileName().c_str()));
      return;
    }
  }
  RemoveMenuItem(ui);
}

// Reverting runs the same path as a new calibration: the original engine becomes the pending one
// and RecalibrateSpectra plots with it. ApplyCalibration is still needed to put it into the data
// file.
BOOL CKorvaneDoc::RevertCalibration(int spec) {
  // Fetched before the replot, which may overwrite this very trace, so that the old constants can
  // still be reported.
  std::unique_ptr<VXAnalysisCalEngine> old(IsTraceIndex(spec) ? GetSpecCalEngine(spec, -1) : nullptr);
  if (!old) {
    Warn(kNoCalibrationMessage);
    return FALSE;
  }
  m_pPendingCalEngine.reset(m_pAnalysis ? m_pAnalysis->GetOrigCalib() : nullptr);
  if (!m_pPendingCalEngine) return FALSE;
  if (!RecalibrateSpectra(spec)) return FALSE;
  if (DocOutputBar* bar = host_.OutputBar()) {
    bar->WriteToActivePane("The old calibration constants are:" + FormatEngineCalConsts(old.get()));
    // Read from the pending engine after RecalibrateSpectra, which may have replaced it, so this
    // line shows the constants actually used.
    bar->WriteToActivePane("The new calibration constants are:" + FormatEngineCalConsts(m_pPendingCalEngine.get()));
  }
  return TRUE;
}

// Reads a calibration text into an engine of the active trace's kind and replots with it. Failing
// to read the file leaves the pending engine alone; failing to parse the text does not.
BOOL CKorvaneDoc::ImportCalibration(const std::string& path) {
  if (!m_pAnalysis) return FALSE;
  const int active = GetActiveSpecTrace(FALSE);
  if (!IsTraceIndex(active)) return FALSE;
  std::unique_ptr<VXAnalysisCalEngine> engine(GetSpecCalEngine(active, -1));
  if (!engine) {
    Warn(kNoCalibrationMessage);
    return FALSE;
  }
  std::string text;
  if (!m_pAnalysis->ReadExternalCalibConst(path.c_str(), text)) {
    korvane::ui::ask("Failure in reading calibration file.", korvane::ui::MB_OK);
    return FALSE;
  }
  // The text is parsed by a copy, so `engine` keeps the old constants for the report below.
  m_pPendingCalEngine.reset(engine->Copy());
  if (!m_pPendingCalEngine->ImportExternalCalib(text)) {
    korvane::ui::ask("Error reading external calibration.", korvane::ui::MB_OK);
    // A failed parse may have changed part of the copy, so the pending engine is set back to the
    // trace's present calibration.
    m_pPendingCalEngine.reset(engine->Copy());
    return FALSE;
  }
  ShowResultPane();
  DocOutputBar* bar = host_.OutputBar();
  if (bar) bar->WriteToActivePane(StringPrintf("Importing calibration data from: %s.", path.c_str()));
  RecalibrateSpectra(active);
  if (bar) {
    bar->WriteToActivePane("The old calibration constants are:" + FormatEngineCalConsts(engine.get()));
    bar->WriteToActivePane("The new calibration constants are:" + FormatEngineCalConsts(m_pPendingCalEngine.get()));
  }
  return TRUE;
}

// A given engine supplies the text; with null the active trace does. Empty text or an empty path
// fails before the disk is touched.
BOOL CKorvaneDoc::ExportCalibration(const std::string& path, VXAnalysisCalEngine* engine) {
  std::string text;
  if (engine) {
    engine->WriteCalContext(text);
  } else {
    const int active = GetActiveSpecTrace(FALSE);
    if (!IsTraceIndex(active)) return FALSE;
    m_SpecTraces[active].GetCalibContext(text);
  }
  if (text.empty() || path.empty()) return FALSE;
  return WriteFileAtomically(path, text).Ok() ? TRUE : FALSE;
}

// Returns the chosen path, or an empty string when the dialog gave none. The dialog opens in the
// data file's folder and proposes its name without the extension, so run1.dat suggests run1.
std::string CKorvaneDoc::PromptExportCalibration(VXAnalysisCalEngine* engine) {
  std::string dataPath;
  if (m_pAnalysis)
    if (CFileInfo* info = m_pAnalysis->GetFileInfo()) dataPath = info->m_path;
  const std::string name = CFileDirectory::GetFilenameWithoutExt(CFileDirectory::GetFileNameFromPath(dataPath));
  const std::string chosen = host_.PromptSaveFile(
      "Save Calibration As...", "cal", name, CFileDirectory::GetDirFromPath(dataPath), "Cal files (*.cal)|*.cal||");
  if (chosen.empty()) return chosen;
  ExportCalibration(chosen, engine);
  host_.SetCalibrationFolder(CFileDirectory::GetDirFromPath(chosen));
  return chosen;
}

void CKorvaneDoc::OnExportCalibration() {
  // For a result chromatogram the analysis supplies its engine, which stays the property of the
  // analysis and must not be deleted here. Null makes ExportCalibration use the active trace.
  VXAnalysisCalEngine* engine =
      m_ResultFileKind.bResultChro && m_pAnalysis ? m_pAnalysis->GetAnalysisCalEngine() : nullptr;
  const std::string path = PromptExportCalibration(engine);
  if (path.empty()) return;
  RecordMacroLines({"\t' Export mass spectrum calibration",
                    "\tActiveDocument.SpecView.ExportCalibration " + VbaStringLiteral(path)});
}

void CKorvaneDoc::OnUpdateExportCalibration(korvane::ui::CmdUI& ui) {
  if (m_ResultFileKind.bOtherResultChro || m_ResultFileKind.bOtherResultSpec) {
    ui.Enable(false);
    return;
  }
  const int active = GetActiveSpecTrace(FALSE);
  ui.Enable(IsTraceIndex(active) && m_SpecTraces[active].DoesCalExist());
}

// Calibrates `src` with tandem coefficients, either computed from its peaks or read back from an
// earlier run, and plots the result in the active trace. The pending engine is not touched, so
// this leaves nothing new for ApplyCalibration to write.
BOOL CKorvaneDoc::ApplyStoredCalibration(int src) {
  if (!m_pAnalysis || !IsTraceIndex(src)) return FALSE;
  std::unique_ptr<VXAnalysisCalEngine> engine(m_pAnalysis->GetCurrentCalEngine());
  // Only a time-of-flight engine carries tandem coefficients; PSD data (segment engines) has none to apply.
  auto* tof = dynamic_cast<MALDITofCalEngine*>(engine.get());
  if (!tof || dynamic_cast<CPSDCalEngine*>(engine.get())) return FALSE;

  // The default is 0, so without the setting the coefficients are computed from the peaks.
  const bool stored = VXPersistUtils::GetParamSetting(CurrentAppProfile(), "Settings", "ApplyExistingCoefficients", 0,
                                                      VXStringMap(), PERSIST_FROM_PROFILE) != 0;
  if (!stored) {
    VXPeakTable table;
    GetSpecPeakTable(src, table);
    double low = 0.0, high = 0.0;
    GetSpectrumAcqRange(IsActiveTraceMS(FALSE) ? WRAPPER_MS_DATA : WRAPPER_DAD_DATA, low, high);
    std::vector<VXPeakTableElement*> peaks;
    table.GetAllPeaksInRange(peaks, low, high, VX_FILTER_ALL, nullptr, 0);
    // No trace has been changed yet, so a failed fit leaves the display as it was.
    if (!tof->ComputeTOFTOFCalConsts(peaks, static_cast<int>(peaks.size()))) return FALSE;
    std::string context;
    tof->WriteCalContext(context);  // stores the coefficients for later runs
  } else {
    tof->SetParameter("Cal_Type", "7");
    tof->ReadCalContext("TOF-TOF");
  }

  const int dst = GetActiveSpecTrace(TRUE);
  if (!IsTraceIndex(dst)) {
    korvane::ui::ask("Invalid trace", korvane::ui::MB_OK);
    return FALSE;
  }
  if (src != dst) m_SpecTraces[dst] = m_SpecTraces[src];
  CSpecTrace& trace = m_SpecTraces[dst];
  // A second engine, belonging to the target trace: `tof` supplies the tandem constants, and this
  // one carries them into the plot.
  std::unique_ptr<VXAnalysisCalEngine> updated(GetSpecCalEngine(dst, -1));
  if (!updated) return FALSE;
  // The equation first, so the trace's engine takes exactly the three tandem constants.
  updated->SetParameter("Cal_Type", "7");
  std::vector<double> constants = ConstantsOf(*tof, updated->GetNumCalConsts(), updated.get());
  if (!constants.empty()) updated->SetCalConsts(constants.data());
  trace.Recalibrate(updated.get(), m_pSpecUserLabels, GetBinSize());
  DetectSpecPeaks(dst);
  trace.AppendTitle("=>MC");
  const std::string line =
      "Recalibrating and Plotting Spectra for " + GetSpecTraceShortTitle(dst) + " <<" + GetTitleText() + ">>";
  AddSpecTraceToHistory(dst);
  if (DocOutputBar* bar = host_.OutputBar()) bar->WriteToActivePane(line);
  return TRUE;
}

// Does nothing unless the UseTTCalibration setting is on. The result is ignored, so a file that
// has no suitable engine simply keeps its calibration.
void CKorvaneDoc::ApplyStoredTandemCalibration() {
  if (VXPersistUtils::GetParamSetting(CurrentAppProfile(), "Settings", "UseTTCalibration", 0, VXStringMap(),
                                      PERSIST_FROM_PROFILE) == 0)
    return;
  ApplyStoredCalibration(GetActiveSpecTrace(FALSE));
}
