// Automatic and manual mass calibration of a spectrum trace, the pending engine and the calibration reports.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocKernels.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/analysis/VXCalibReport.h"
#include "data/calibration/CRefMassFile.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "data/calibration/ui/logic/CIntMassCalibDlg.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/tagVXPeakFilterStruct.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr const char* kOldConstants = "The old calibration constants are:";
constexpr const char* kNewConstants = "The new calibration constants are:";

void WritePane(DocHost& host, const std::string& line) {
  // Without an output bar the line is dropped, so reports never depend on the pane being there.
  if (DocOutputBar* bar = host.OutputBar()) bar->WriteToActivePane(line);
}

// Gives an empty list for no engine or no constants. The vector gets its size before GetCalConsts,
// which writes through the bare pointer.
std::vector<double> EngineConstants(VXAnalysisCalEngine* engine) {
  std::vector<double> constants;
  if (!engine) return constants;
  const int32_t n = engine->GetNumCalConsts();
  if (n <= 0) return constants;
  constants.assign(static_cast<size_t>(n), 0.0);
  engine->GetCalConsts(constants.data());
  return constants;
}

}  // namespace

std::string CKorvaneDoc::FormatCalConsts(const std::vector<double>& constants) {
  return dockernels::FormatCalConsts(constants);
}

std::string CKorvaneDoc::FormatEngineCalConsts(VXAnalysisCalEngine* engine) {
  return dockernels::FormatCalConsts(EngineConstants(engine));
}

// Keeps a copy, so the caller still owns `engine`; null just clears the pending engine. The old
// one is destroyed before the copy is made, so `engine` must not be the pending engine itself.
BOOL CKorvaneDoc::SetPendingCalEngine(VXAnalysisCalEngine* engine) {
  m_pPendingCalEngine.reset();
  if (engine) m_pPendingCalEngine.reset(engine->Copy());
  return TRUE;
}

// The caller owns the engine returned and must delete it; RemoveCalibrationOutlier puts it
// straight into a unique_ptr.
VXAnalysisCalEngine* CKorvaneDoc::GetSpecCalEngineOrWarn(int spec) {
  VXAnalysisCalEngine* engine = IsTraceIndex(spec) ? GetSpecCalEngine(spec, -1) : nullptr;
  if (!engine) korvane::ui::ask(kNoCalibrationMessage, korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
  return engine;
}

BOOL CKorvaneDoc::DoesOrigCalExist() const { return m_pAnalysis && m_pAnalysis->DoesOrigCalExist() ? TRUE : FALSE; }

BOOL CKorvaneDoc::IsMassRecalibrated() const { return m_pAnalysis && m_pAnalysis->MassRecalibrated() ? TRUE : FALSE; }

// The report holds one entry per pass of the fit. The first gives the initial match count, the
// last the constants and the matches that remained: passes with 8, 7 and 6 rows print 8 initial
// and 6 remaining, and return 3. An empty report prints only the header and returns 0.
int CKorvaneDoc::ReportCalibrationFit(const std::string& header, const VXCalibReport& report) {
  ShowResultPane();
  if (!header.empty()) WritePane(host_, header);
  if (report.IsEmpty()) return 0;
  WritePane(host_, StringPrintf("%d initial matches for calibration.\nChecking fit quality...",
                                static_cast<int>(report.GetAt(0)->rows.size())));
  const CalibReportStr* last = report.GetAt(report.GetSize() - 1);
  WritePane(host_, kOldConstants + dockernels::FormatCalConsts(last->constantsBefore));
  WritePane(host_, kNewConstants + dockernels::FormatCalConsts(last->constantsAfter));
  WritePane(host_, StringPrintf("%d remaining matches used for calibration.\n", static_cast<int>(last->rows.size())));
  for (const CalibReportStr::Row& row : last->rows)
    WritePane(host_, StringPrintf("Theoretical mass = %.5lf Calibrated Peak Mass = %.5lf Fit Error = %.5lf m/z "
                                  "(%.2lf ppm)",
                                  row[0], row[1], row[2], row[3]));
  return static_cast<int>(report.GetSize());
}

// Fits new constants for the trace from its peak table and the reference masses, reports the fit,
// and applies it to the trace only on success. A null `refs` means the masses from the settings.
BOOL CKorvaneDoc::AutoCalibrate(int spec, const std::vector<CRefMassInfo>* refs) {
  if (!m_pAnalysis || !IsTraceIndex(spec)) return FALSE;
  std::unique_ptr<VXAnalysisCalEngine> engine(GetSpecCalEngine(spec, -1));
  if (!engine) {
    korvane::ui::ask(kNoCalibrationMessage, korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  const CAutoRecalSettings& recal = m_SpecSettings.AutoRecal;
  const CGlobalPeakSettings& peaks = m_SpecSettings.GlobalPeaks;
  std::vector<CRefMassInfo> defaults;
  if (!refs) {
    // Takes at most kMaxRefMasses from the settings; a list passed in by the caller is not cut.
    const size_t n = std::min<size_t>(recal.refMasses.size(), CAutoRecalSettings::kMaxRefMasses);
    defaults.assign(recal.refMasses.begin(), recal.refMasses.begin() + static_cast<long>(n));
    refs = &defaults;
  }

  CSpecTrace& trace = m_SpecTraces[spec];
  // A switched-off filter keeps its other choices for when it is switched on again; calibration then filters by
  // intensity alone.
  const unsigned long labelFlags = peaks.labelFilterFlags & VX_FILTER_ALL ? 0 : peaks.labelFilterFlags;
  // The intensity test is always on, so filter.minIntensity counts even when the label filter is
  // switched off.
  const unsigned long flags = labelFlags | VX_FILTER_MIN_INTENSITY;
  tagVXPeakFilterStruct filter;
  if (flags & VX_FILTER_CHARGE) filter.charge = peaks.labelChargeState;
  // Type 1 takes the threshold as an absolute intensity, any other type as a percentage of the
  // highest point: 5 with a maximum of 20000 gives 1000.
  filter.minIntensity =
      recal.intenThresType == 1 ? recal.intenThreshold : recal.intenThreshold * trace.GetMaxYVal() * 0.01;

  VXCalibReport report;
  // Ownership leaves the unique_ptr for the call and returns right after it, with whatever `slot`
  // then holds. A return placed between the two would leak the engine.
  VXAnalysisCalEngine* slot = m_pPendingCalEngine.release();
  const int r = m_pAnalysis->AutoCalibrate(*refs, recal.massWindow, recal.massWindowType, flags, &filter,
                                           trace.GetPeakTable(-1), peaks.topType, recal.minNumPeaks, recal.rejectError,
                                           peaks.topType, recal.weightType, engine.get(), slot, report);
  m_pPendingCalEngine.reset(slot);

  std::string shortTitle;
  trace.GetShortTitle(shortTitle);
  ReportCalibrationFit("Automatic calibration results for " + shortTitle + " <<" + GetTitleText() + ">>", report);

  // Below -1 is success, 0 means no matches, and a positive value is the number of matches when
  // there were too few. The last branch takes -1, and also a success code that left no pending
  // engine.
  const bool success = r < -1 && m_pPendingCalEngine;
  std::string message;
  if (success) {
    // The trace must be recalibrated before peak detection, so that the peaks are found on the new
    // masses.
    trace.Recalibrate(m_pPendingCalEngine.get(), m_pSpecUserLabels, m_pAnalysis->GetBinSize());
    DetectSpecPeaks(spec);
    message = "Successful calibration";
  } else if (r == 0) {
    message = "Recalibration failure.  No matches.";
  } else if (r > 0) {
    message = StringPrintf("Recalibration failure.  Only %d matches.", r);
  } else {
    message = "Calibration Failure! Error exceeds outlier limit!";
  }
  WritePane(host_, message);
  // Added after the report header was built, so the header shows the title without this mark.
  trace.AppendTitle(success ? " AC" : " AC-Failed");
  return success ? TRUE : FALSE;
}

BOOL CKorvaneDoc::MatchAllCalibrationStandards(const std::vector<CRefMassInfo>& refs, int spec, double window,
                                               long windowType, unsigned long filterFlags,
                                               const tagVXPeakFilterStruct* filter,
                                               std::vector<VXPeakTableElement>& peaksOut,
                                               std::vector<CRefMassInfo>& refsOut, int useCentroid) {
  if (!m_pAnalysis || !IsTraceIndex(spec)) return FALSE;
  VXPeakTable* table = m_SpecTraces[spec].GetPeakTable(-1);
  // A spectrum without a peak table has nothing to match, so both output lists stay untouched.
  if (!table) return FALSE;
  return m_pAnalysis->MatchAllPossible(refs, window, windowType, filterFlags, filter, table, peaksOut, refsOut,
                                       useCentroid)
             ? TRUE
             : FALSE;
}

BOOL CKorvaneDoc::ComputeCalibration(const std::vector<VXPeakTableElement>& peaks,
                                     const std::vector<double>& referenceMasses, int count, int weightType,
                                     int useCentroid, const long* segments) {
  // `count` may be smaller than the lists but never larger: 5 peaks with 4 reference masses allow
  // at most 4.
  if (count < 0 || static_cast<size_t>(count) > std::min(peaks.size(), referenceMasses.size())) return FALSE;
  // With segments the work goes to ComputePSDCalibration before the pending engine is checked, so
  // this path asks for none here.
  if (segments) return ComputePSDCalibration(peaks, referenceMasses, count, weightType, useCentroid, segments);
  if (!m_pPendingCalEngine) {
    korvane::ui::ask(kNoCalibrationMessage, korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  // The fit runs on the pending engine itself, so SetPendingCalEngine must have supplied one
  // first.
  return m_pPendingCalEngine->ComputeCalConsts(peaks, referenceMasses, count, weightType, useCentroid) ? TRUE : FALSE;
}

double CKorvaneDoc::ReportManualCalibration(VXAnalysisCalEngine* oldEngine, VXAnalysisCalEngine* newEngine,
                                            const std::vector<VXPeakTableElement>& peaks,
                                            const std::vector<double>& referenceMasses, int useCentroid, int inPpm) {
  // The view hands a copy of the dialog's engine, which may be none: nothing can be converted then.
  if (!oldEngine || !newEngine) return 0.0;
  WritePane(host_, kOldConstants + FormatEngineCalConsts(oldEngine));
  WritePane(host_, kNewConstants + FormatEngineCalConsts(newEngine));
  double largest = 0.0;
  // Peaks and references are paired by index, and extra entries in the longer list are ignored.
  const size_t n = std::min(peaks.size(), referenceMasses.size());
  for (size_t j = 0; j < n; ++j) {
    const double m = peaks[j].GetXVal(useCentroid);
    // Peak masses were computed with the old constants. Turning them back into times with the old
    // engine and into masses with the new one shows where the same peaks now fall; the two engines
    // must not be swapped.
    const double calibrated = newEngine->TimeToMass(oldEngine->MassToTime(m));
    const double reference = referenceMasses[j];
    const double error = calibrated - reference;
    // A reference of 500 with a calibrated mass of 500.001 has an error of 0.001, which is 2 ppm.
    const double ppm = error / reference * 1000000.0;
    WritePane(host_, StringPrintf("Theoretical mass = %.5lf Calibrated Peak Mass = %.5lf Error = %.5lf m/z (%.5lf ppm)",
                                  reference, calibrated, error, ppm));
    // Compares magnitudes, so a large negative error counts as well. The result is in ppm or m/z
    // as `inPpm` asks, and 0 when there are no pairs.
    largest = std::max(largest, std::fabs(inPpm ? ppm : error));
  }
  return largest;
}

BOOL CKorvaneDoc::RemoveCalibrationOutlier(int spec, CIntMassCalibDlg* dialog, long minimum) {
  if (!m_pAnalysis || !dialog) return FALSE;
  std::unique_ptr<VXAnalysisCalEngine> engine(GetSpecCalEngineOrWarn(spec));
  if (!engine) return FALSE;
  std::vector<VXPeakTableElement> peaks;
  std::vector<CRefMassInfo> refs;
  int k = dialog->GetEliminateOutlierInfo(peaks, refs);
  const int useCentroid = m_SpecSettings.GlobalPeaks.topType;
  std::string header;
  // Built before EliminateOutlier, since peaks, refs and k are read again after the call as the
  // next outlier. An index outside both lists leaves the header empty, and ReportCalibrationFit
  // then prints none.
  if (k >= 0 && static_cast<size_t>(k) < std::min(peaks.size(), refs.size()))
    header = StringPrintf("Eliminating outlier:\nTheoretical mass = %.5lf Peak Mass = %.5lf Fit Error = %s",
                          refs[k].mass, peaks[k].GetXVal(useCentroid), dialog->GetMaxErrText().c_str());

  VXCalibReport report;
  VXAnalysisCalEngine* refitted = nullptr;
  double error = 0.0;
  const bool done = m_pAnalysis->EliminateOutlier(dialog->m_nToleranceUnits, useCentroid, dialog->m_nWeightFactor,
                                                  engine.get(), refitted, report, peaks, refs, k, error, minimum);
  std::unique_ptr<VXAnalysisCalEngine> refit(refitted);  // not kept: the pending engine stays as it is
  // No outlier was removed: the dialog is told so, nothing is reported, and TRUE still means the
  // request was handled.
  if (!done) {
    dialog->ClearOutlier(true);
    return TRUE;
  }
  ReportCalibrationFit(header, report);
  // After a successful call k has to be a valid index into two lists of equal length to count as
  // another outlier to offer; a negative k means there is none.
  const bool next = k >= 0 && static_cast<size_t>(k) < peaks.size() && peaks.size() == refs.size();
  dialog->RemoveOutlier(!next);
  if (next) {
    dialog->SetOutlier(peaks[k], refs[k]);
    if (const CalibReportStr* first = report.GetAt(0)) {
      // k indexes the report rows only when they match the peaks one to one; otherwise the error
      // is shown with question marks instead of a number from the wrong row.
      if (first->rows.size() == peaks.size() && static_cast<size_t>(k) < first->rows.size())
        dialog->SetMaxErrText(StringPrintf("%.5lf m/z (%.2lf ppm)", first->rows[k][CalibReportStr::kError],
                                           first->rows[k][CalibReportStr::kPpmError]));
      else
        dialog->SetMaxErrText("? m/z (? ppm)");
    }
  }
  return TRUE;
}

// Refits the dialog's current pairs with its own engine to obtain the constants to export. Neither
// the trace nor the pending engine is changed here.
BOOL CKorvaneDoc::ExportManualCalibration(int spec, CIntMassCalibDlg* dialog) {
  (void)spec;
  if (!m_pAnalysis || !dialog || !dialog->m_pCalEngine) return FALSE;
  std::vector<VXPeakTableElement> peaks;
  std::vector<CRefMassInfo> refs;
  dialog->GetEliminateOutlierInfo(peaks, refs);
  // An index of -1 names no outlier, so every pair listed in the dialog goes into the call.
  int none = -1;
  double error = 0.0;
  VXCalibReport report;
  VXAnalysisCalEngine* refitted = nullptr;
  const bool done = m_pAnalysis->EliminateOutlier(dialog->m_nToleranceUnits, m_SpecSettings.GlobalPeaks.topType,
                                                  dialog->m_nWeightFactor, dialog->m_pCalEngine.get(), refitted, report,
                                                  peaks, refs, none, error, 1);
  std::unique_ptr<VXAnalysisCalEngine> refit(refitted);
  if (!done || !refit) return FALSE;
  // The refitted engine is freed when this method returns, so the prompt may use it only during
  // the call. TRUE says the prompt was reached, not that a file was written.
  PromptExportCalibration(refit.get());
  return TRUE;
}
