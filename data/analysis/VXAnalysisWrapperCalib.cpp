// The facade's calibration services: matching reference masses to peaks, the automatic recalibration with its
// per-step report, and the calibration engines of the open data.
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisBase.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/analysis/VXAnalysisWrapperRoutes.h"
#include "data/analysis/VXCalibReport.h"
#include "data/analysis/VXT2DAnalysis.h"
#include "data/analysis/VXVantorAnalysis.h"
#include "data/calibration/CPSDCalEngine.h"
#include "data/calibration/CRefMassFile.h"
#include "peakutil/VXPeakTable.h"

#include <cmath>

namespace routes = wrapper_routes;

namespace {

// Pairs reference masses with table peaks, fits new calibration constants to the pairs, and reads
// or stores calibrations through whichever back-end is open. AutoCalibrate collects every
// candidate pair, then calls EliminateOutlier repeatedly; each call drops the pair the last report
// found worst, refits a fresh copy of the starting engine and has GetCalibReport measure the
// errors. The worst index and error travel between the steps by reference. The remaining methods
// try the generic back-end first, and for MALDI data work on the calibration texts of the current
// spectrum, where a recalibrated text takes precedence over the acquired one.
constexpr long kUnitPpm = 1;

double HalfWindow(double mass, double tolerance, long unit) {
  // In ppm the window grows with the mass: 50 ppm at mass 1000 gives 0.05 to each side. With any
  // other unit the tolerance is already in mass units.
  return unit == kUnitPpm ? mass * tolerance * 1e-6 : tolerance;
}

// A peak counts as an average-mass peak when its centroid spans at least one mass unit.
char PeakLetter(const VXPeakTableElement& peak) { return peak.centroidRightX - peak.centroidLeftX >= 1.0 ? 'a' : 'r'; }

bool LetterAccepts(const CRefMassInfo& ref, const VXPeakTableElement& peak) {
  // Type 'u' takes either kind of peak; otherwise the type must equal the peak's letter, so a
  // reference of type 'a' refuses a peak whose centroid is 0.4 wide.
  return ref.type == 'u' || ref.type == PeakLetter(peak);
}

}  // namespace

int VXAnalysisWrapper::MatchCalStandards(const std::vector<CRefMassInfo>& refs, double tolerance, long unit,
                                         unsigned long flags, const tagVXPeakFilterStruct* filter, VXPeakTable* table,
                                         std::vector<VXPeakTableElement>& matchedPeaks,
                                         std::vector<CRefMassInfo>& matchedRefs, int useCentroid) {
  // Matches are appended to what the vectors already hold, and the result reflects their content
  // after the call, so a caller wanting only new pairs passes them empty.
  if (table != nullptr) {
    for (const CRefMassInfo& ref : refs) {
      const double w = HalfWindow(ref.mass, tolerance, unit);
      const VXPeakTableElement* peak =
          table->GetPeakInRange(ref.mass - w, ref.mass + w, static_cast<uint32_t>(flags), filter, useCentroid);
      if (peak == nullptr || !LetterAccepts(ref, *peak)) continue;
      // Both vectors grow together; the same index in each denotes one pair. A reference adds at
      // most one pair here, unlike in MatchAllPossible.
      matchedPeaks.push_back(*peak);
      matchedRefs.push_back(ref);
    }
  }
  return matchedPeaks.empty() ? 0 : 1;
}

bool VXAnalysisWrapper::MatchAllPossible(const std::vector<CRefMassInfo>& refs, double tolerance, long unit,
                                         unsigned long flags, const tagVXPeakFilterStruct* filter, VXPeakTable* table,
                                         std::vector<VXPeakTableElement>& matchedPeaks,
                                         std::vector<CRefMassInfo>& matchedRefs, int useCentroid) {
  matchedPeaks.clear();
  matchedRefs.clear();
  if (table == nullptr) return false;
  // Each window is found by binary search in the table's x order.
  std::vector<VXPeakTableElement*> inWindow;
  for (const CRefMassInfo& ref : refs) {
    const double w = HalfWindow(ref.mass, tolerance, unit);
    table->GetAllPeaksInRange(inWindow, ref.mass - w, ref.mass + w, static_cast<uint32_t>(flags), filter, useCentroid);
    for (const VXPeakTableElement* peak : inWindow) {
      // One reference may pair with several peaks, and one peak with several references. Wrong
      // pairs are left for EliminateOutlier to remove.
      if (!LetterAccepts(ref, *peak)) continue;
      matchedPeaks.push_back(*peak);
      matchedRefs.push_back(ref);
    }
  }
  return !matchedPeaks.empty();
}

int VXAnalysisWrapper::AutoCalibrate(const std::vector<CRefMassInfo>& refs, double tolerance, long unit,
                                     unsigned long flags, const tagVXPeakFilterStruct* filter, VXPeakTable* table,
                                     int useCentroid, long minMatches, double errorLimit, int /*unused*/,
                                     long weighting, VXAnalysisCalEngine* engine, VXAnalysisCalEngine*& newEngine,
                                     VXCalibReport& report) {
  std::vector<VXPeakTableElement> peaks;
  std::vector<CRefMassInfo> matched;
  if (!MatchAllPossible(refs, tolerance, unit, flags, filter, table, peaks, matched, useCentroid)) return 0;
  // A positive result means too few pairs: with 2 matches and a minimum of 3 the answer is 2, and
  // newEngine and the report are untouched. Zero means no match, -2 an error within the limit and
  // -1 a limit not reached.
  if (static_cast<long>(matched.size()) < minMatches) return static_cast<int>(matched.size());
  // The limit plus 0.1 in single precision, so that the first step always runs.
  double error = errorLimit + static_cast<double>(0.1f);
  // A negative index tells the first step to fit all pairs without removing one.
  int worst = -1;
  while (EliminateOutlier(unit, useCentroid, weighting, engine, newEngine, report, peaks, matched, worst, error,
                          minMatches)) {
    if (error <= errorLimit) return -2;
  }
  // When the very first step is refused, for example for a null engine, error still holds its
  // start value above the limit and the result is -1.
  return error <= errorLimit ? -2 : -1;
}

bool VXAnalysisWrapper::EliminateOutlier(long unit, int useCentroid, long weighting, VXAnalysisCalEngine* engine,
                                         VXAnalysisCalEngine*& newEngine, VXCalibReport& report,
                                         std::vector<VXPeakTableElement>& matchedPeaks,
                                         std::vector<CRefMassInfo>& matchedRefs, int& worst, double& error,
                                         long minMatches) {
  size_t n = matchedRefs.size();
  if (engine == nullptr || n < 1 || matchedPeaks.size() != n) return false;
  if (worst >= 0) {
    // Removal stops at the minimum: with 5 pairs and a minimum of 3 the fits use 5, 4 and 3 pairs,
    // and the fourth call returns false, leaving the engine of the third fit in newEngine.
    if (static_cast<size_t>(worst) >= n || static_cast<long>(n) <= minMatches) return false;
    // The same index leaves both vectors, otherwise later peaks would be fitted to the wrong
    // masses.
    matchedPeaks.erase(matchedPeaks.begin() + worst);
    matchedRefs.erase(matchedRefs.begin() + worst);
    --n;
  }
  std::vector<double> masses;
  masses.reserve(n);
  for (const CRefMassInfo& ref : matchedRefs) masses.push_back(ref.mass);

  // The engine of the previous step is freed here, so newEngine must be null or an owned engine on
  // entry. Each fit starts from a copy of the unchanged original, never from the last fit.
  delete newEngine;
  newEngine = engine->Copy();
  if (newEngine == nullptr) return false;
  newEngine->ComputeCalConsts(matchedPeaks, masses, static_cast<int>(n), static_cast<int>(weighting), useCentroid);
  CalibReportStr* record = report.AddRecord();
  // Sets worst for the next call, which removes that pair, and the error AutoCalibrate compares
  // with its limit.
  error = GetCalibReport(engine, newEngine, matchedPeaks, masses, useCentroid, unit, worst, record);
  return true;
}

double VXAnalysisWrapper::GetCalibReport(VXAnalysisCalEngine* engine, VXAnalysisCalEngine* newEngine,
                                         const std::vector<VXPeakTableElement>& matchedPeaks,
                                         const std::vector<double>& masses, int useCentroid, long unit, int& worst,
                                         CalibReportStr* record) {
  worst = 0;
  if (engine == nullptr || newEngine == nullptr || record == nullptr) return 0.0;
  const int32_t constants = std::max<int32_t>(newEngine->GetNumCalConsts(), 0);
  // Engines of another kind may hold fewer constants; the room is the new engine's either way.
  std::vector<double> before(std::max<int32_t>({constants, engine->GetNumCalConsts(), 0}), 0.0);
  // The buffer must hold all the constants this engine writes before it is cut to the new engine's
  // count. With 5 old and 3 new constants it has room for 5 and keeps 3; with 3 old and 5 new the
  // last two stay 0.
  engine->GetCalConsts(before.data());
  before.resize(static_cast<size_t>(constants));
  record->constantsBefore = std::move(before);
  record->constantsAfter.assign(static_cast<size_t>(constants), 0.0);
  if (constants > 0) newEngine->GetCalConsts(record->constantsAfter.data());

  const size_t n = std::min(matchedPeaks.size(), masses.size());
  record->rows.assign(n, CalibReportStr::Row{});
  double largest = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double reference = masses[i];
    // The peak's x value was computed with the old engine, so that engine turns it back into a
    // time, and the new one gives the recalibrated mass.
    const double mass = newEngine->TimeToMass(engine->MassToTime(matchedPeaks[i].GetXVal(useCentroid)));
    const double err = mass - reference;
    // A mass of 1000.02 for the reference 1000 gives an error of 0.02, or 20 ppm. The row keeps
    // both; the unit only decides which one ranks the pairs.
    const double ppm = err / reference * 1000000.0;
    record->rows[i] = {reference, mass, err, ppm};
    const double size = std::fabs(unit == kUnitPpm ? ppm : err);
    // An error that is not a number is the worst there is: it is never within a limit, and goes first.
    if (size > largest || (std::isnan(size) && !std::isnan(largest))) {
      // The comparison is strict, so of equal errors the first row stays worst. Once largest is
      // NaN no later row replaces it, and AutoCalibrate's limit test fails on it, so the search
      // goes on.
      largest = size;
      worst = static_cast<int>(i);
    }
  }
  return largest;
}

VXAnalysisCalEngine* VXAnalysisWrapper::GetOrigCalib() {
  if (VXAnalysisBase* a = Generic(routes::kOrigCalib)) return a->GetOrigCalib();
  if (VXT2DAnalysis* t = T2D()) return t->GetOrigCalib();
  VXVantorAnalysis* maldi = Maldi();
  std::string context;
  if (maldi == nullptr || !maldi->ReadRawSpectrumCalEntry(m_curMaldiSpectrum, &context)) return nullptr;
  VXAnalysisCalEngine* engine = NewMaldiEngine(context);
  // Starts from the acquired text, not the recalibrated one, and then lets the engine compute its
  // default calibration. The MALDI engine is new and belongs to the caller.
  if (engine != nullptr) engine->ComputeDefaultCal();
  return engine;
}

int VXAnalysisWrapper::GetOrigCalibConst(double* constants) {
  VXAnalysisBase* a = Generic(routes::kOrigCalib);
  return a && constants ? a->GetOrigCalibConst(constants) : 0;
}

VXAnalysisCalEngine* VXAnalysisWrapper::GetCurrentCalEngine() {
  if (VXAnalysisBase* a = Generic(routes::kCurrentCalEngine)) return a->GetCurrentCalEngine();
  if (VXT2DAnalysis* t = T2D()) return t->GetCurrentCalEngine();
  VXVantorAnalysis* maldi = Maldi();
  if (maldi == nullptr) return nullptr;
  std::string context;
  // An empty recalibration text counts as absent, and the acquired calibration is used instead.
  if (!maldi->ReadReCalEntry(m_curMaldiSpectrum, &context) || context.empty()) {
    context.clear();
    if (!maldi->ReadRawSpectrumCalEntry(m_curMaldiSpectrum, &context) || context.empty()) return nullptr;
  }
  return NewMaldiEngine(context);
}

VXAnalysisCalEngine* VXAnalysisWrapper::GetAnalysisCalEngine() {
  // The TOF/TOF back-end makes a new engine per call; the facade keeps it so that every engine handed out here is
  // lent, and frees it at the next call.
  m_lentT2DEngine.reset();
  if (VXAnalysisBase* a = Generic(routes::kAnalysisCalEngine)) return a->GetAnalysisCalEngine();
  if (VXT2DAnalysis* t = T2D()) m_lentT2DEngine.reset(t->GetAnalysisCalEngine());
  // Null when no TOF/TOF engine was made, as when only the MALDI back-end is open. A pointer from
  // an earlier TOF/TOF call is invalid by now.
  return m_lentT2DEngine.get();
}

int VXAnalysisWrapper::DoesOrigCalExist() {
  if (VXAnalysisBase* a = Generic(routes::kOrigCalExists)) return a->DoesOrigCalExist();
  // For MALDI and TOF/TOF data an open back-end is enough; no calibration is read to confirm it.
  return Maldi() || T2D() ? 1 : 0;
}

int VXAnalysisWrapper::MassRecalibrated() {
  if (VXAnalysisBase* a = Generic(routes::kCalibConstants)) return a->MassRecalibrated();
  if (VXT2DAnalysis* t = T2D()) return t->MassRecalibrated();
  VXVantorAnalysis* maldi = Maldi();
  if (maldi == nullptr) return 0;
  std::string recal, acquired;
  if (!maldi->ReadReCalEntry(m_curMaldiSpectrum, &recal) || recal.empty() ||
      !maldi->ReadRawSpectrumCalEntry(m_curMaldiSpectrum, &acquired))
    return 0;
  // The texts are compared as they stand, so a recalibration entry that merely repeats the
  // acquired text counts as not recalibrated.
  return recal != acquired ? 1 : 0;
}

void VXAnalysisWrapper::SetNewCalibConst(VXAnalysisCalEngine* engine) {
  if (engine == nullptr) return;
  if (VXAnalysisBase* a = Generic(routes::kCalibConstants)) return a->SetNewCalibConst(engine);
  if (VXT2DAnalysis* t = T2D()) return t->SetNewCalibConst(engine);
  VXVantorAnalysis* maldi = Maldi();
  if (maldi == nullptr) return;
  const int mode = MaldiInstrumentMode();
  // In the time-of-flight modes the engine's whole context replaces the recalibration text of the
  // current spectrum alone; nothing is written if the engine cannot produce it.
  if (mode == 0 || mode == 1 || mode == 3) {
    std::string context;
    if (engine->WriteCalContext(context)) maldi->WriteReCalEntry(m_curMaldiSpectrum, &context);
    return;
  }
  if (mode != 2) return;
  // PSD: every segment spectrum keeps its own context (mirror ratio) and receives the same constants.
  const int32_t n = engine->GetNumCalConsts();
  if (n <= 0) return;
  std::vector<double> constants(static_cast<size_t>(n), 0.0);
  engine->GetCalConsts(constants.data());
  CPSDCalEngine psd;
  const unsigned long count = maldi->GetRawSpectraCount();
  // All segments change in one replacement, so the file never holds some segments recalibrated and not others.
  std::vector<std::pair<unsigned long, std::string>> changes;
  // Spectra are numbered from 1. The walk ends at the first one whose context is missing or
  // refused, and the changes gathered before it are still written: if the sixth of ten has none, 1
  // to 5 change.
  for (unsigned long i = 1; i <= count; ++i) {
    std::string context;
    if (!maldi->ReadReCalEntry(i, &context) || context.empty()) break;
    // The segment's own context must be loaded before the constants are set, because the one psd
    // object is reused and would otherwise carry the previous segment's values into this text.
    if (!psd.ReadCalContext(context)) break;
    psd.SetCalConsts(constants.data());
    context.clear();
    if (!psd.WriteCalContext(context)) break;
    changes.emplace_back(i, std::move(context));
  }
  if (!changes.empty()) maldi->WriteReCalEntries(changes);
}

int VXAnalysisWrapper::SaveNewCalibConst(const char* path) {
  VXAnalysisBase* a = Generic(routes::kCalibConstants);
  return a ? a->SaveNewCalibConst(path) : 0;
}

int VXAnalysisWrapper::SaveNewCalibConst(const double* constants) {
  VXAnalysisBase* a = Generic(routes::kCalibConstants);
  return a ? a->SaveNewCalibConst(constants) : 0;
}

int VXAnalysisWrapper::ReadNewCalibConst(const char* path, std::string& text, int a, int b) {
  if (VXAnalysisBase* g = Generic(routes::kCalibConstants)) return g->ReadNewCalibConst(path, text, a, b);
  // TOF/TOF data reads the path as a plain text file and ignores a and b. The overload that fills
  // an array of constants serves the generic back-end only.
  if (T2D()) return ReadTextFile(path, text);
  return 0;
}

int VXAnalysisWrapper::ReadNewCalibConst(const char* path, double* constants, int a, int b) {
  VXAnalysisBase* g = Generic(routes::kCalibConstants);
  return g ? g->ReadNewCalibConst(path, constants, a, b) : 0;
}

int VXAnalysisWrapper::ReadExternalCalibConst(const char* path, std::string& text) {
  // Cleared before the path is checked, so a null or empty path leaves no old text behind.
  text.clear();
  if (!path || !*path) return 0;
  return ReadTextFile(path, text) ? 1 : 0;
}

void VXAnalysisWrapper::SetTDCDeadtime(int deadTime) {
  if (VXAnalysisBase* a = Generic(routes::kTdcDeadTime)) a->SetTDCDeadtime(deadTime);
}

int VXAnalysisWrapper::GetTDCDeadTime() {
  VXAnalysisBase* a = Generic(routes::kTdcDeadTime);
  // Here -1 means that no back-end serves the dead time, while GetTDCSaturationCorrectionOn
  // answers 0 in that case, the same as for a correction that is off. The two setters then do
  // nothing.
  return a ? a->GetTDCDeadTime() : -1;
}

void VXAnalysisWrapper::SetTDCSaturationCorrectionOn(int on) {
  if (VXAnalysisBase* a = Generic(routes::kTdcSaturation)) a->SetTDCSaturationCorrectionOn(on);
}

int VXAnalysisWrapper::GetTDCSaturationCorrectionOn() {
  VXAnalysisBase* a = Generic(routes::kTdcSaturation);
  return a ? a->GetTDCSaturationCorrectionOn() : 0;
}
