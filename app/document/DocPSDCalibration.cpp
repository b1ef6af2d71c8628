// Post-source-decay data: the segment calibration manager, reference matching over the segments, the joint fit
// and its report, and the stitched spectrum.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocKernels.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/CPSDCalEngine.h"
#include "data/calibration/CRefMassFile.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/VXWaveletAnalysis.h"
#include "platform/core/Crt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// The number in an engine's parameter; false when the engine does not know it.
bool EngineNumber(VXAnalysisCalEngine& engine, const char* name, double& value) {
  std::string text;
  if (engine.QueryParameter(name, text) != CALPARAM_DONE) return false;
  value = CrtAtof(text.c_str());  // engine parameters are C-locale text
  return true;
}

// Restores the data file's current spectrum when it leaves scope.
class CurrentSpectrumKeeper {
 public:
  CurrentSpectrumKeeper(VXAnalysisWrapper& analysis, WrapperDataType kind)
      : analysis_(analysis), kind_(kind), index_(analysis.GetSpectrumIndex(kind)) {}
  ~CurrentSpectrumKeeper() { analysis_.SetCurSpectrum(kind_, index_); }
  CurrentSpectrumKeeper(const CurrentSpectrumKeeper&) = delete;
  CurrentSpectrumKeeper& operator=(const CurrentSpectrumKeeper&) = delete;

 private:
  VXAnalysisWrapper& analysis_;
  WrapperDataType kind_;
  long index_;
};

// One spectrum of the file read whole: buffers sized from its point count.
struct SegmentData {
  std::vector<double> x, y;
  std::unique_ptr<VXAnalysisCalEngine> engine;
};

bool ReadSegment(VXAnalysisWrapper& analysis, WrapperDataType kind, SegmentData& out) {
  unsigned long count = analysis.GetSpectrumSize(kind);
  out.x.assign(count, 0.0);
  out.y.assign(count, 0.0);
  VXAnalysisCalEngine* engine = nullptr;
  const int read = count > 0 ? analysis.GetSpectrumData(kind, out.x.data(), out.y.data(), &count, engine, nullptr) : 0;
  out.engine.reset(engine);
  if (!read) return false;
  count = std::min<unsigned long>(count, out.x.size());
  out.x.resize(count);
  out.y.resize(count);
  return true;
}

}  // namespace

BOOL CKorvaneDoc::BuildPSDCalMgr(std::unique_ptr<CPSDCalMgr>& out) {
  out = std::make_unique<CPSDCalMgr>();
  if (!m_pAnalysis) return TRUE;
  CurrentSpectrumKeeper keep(*m_pAnalysis, WRAPPER_MS_DATA);
  const unsigned long n = m_pAnalysis->GetNumSpectra(WRAPPER_MS_DATA);
  for (unsigned long i = 0; i < n; ++i) {
    if (m_pAnalysis->SetCurSpectrum(WRAPPER_MS_DATA, static_cast<long>(i)) < 0) break;
    std::unique_ptr<VXAnalysisCalEngine> engine(m_pAnalysis->GetCurrentCalEngine());
    // Only segment engines belong in the manager; any other engine ends the walk like a missing one.
    auto* psd = dynamic_cast<CPSDCalEngine*>(engine.get());
    if (!psd) break;
    engine.release();
    out->Add(psd, static_cast<int32_t>(i));
  }
  out->HeapSort(1);
  return TRUE;
}

BOOL CKorvaneDoc::GetPSDCalMgr(CPSDCalMgr& out) {
  std::unique_ptr<CPSDCalMgr> built;
  BuildPSDCalMgr(built);
  if (!built) return FALSE;
  out = *built;
  return TRUE;
}

BOOL CKorvaneDoc::MatchPSDCalibrationStandards(const std::vector<CRefMassInfo>& refs,
                                               std::vector<VXPeakTableElement>& peaksOut,
                                               std::vector<CRefMassInfo>& refsOut, std::vector<double>& ratiosOut,
                                               std::vector<long>& segmentsOut, double tolerance, long toleranceType,
                                               unsigned long filterFlags, const tagVXPeakFilterStruct* filter,
                                               int useCentroid) {
  if (!m_pAnalysis) return TRUE;
  VXPeakTableList list;
  m_SpecTraces[0].GetPeakTableList(list);
  const WrapperDataType kind = IsActiveTraceMS(FALSE) ? WRAPPER_MS_DATA : WRAPPER_DAD_DATA;
  const long n = static_cast<long>(m_pAnalysis->GetNumSpectra(kind));
  std::vector<double> handled;
  SegmentData segment;
  for (long s = n - 1; s >= 0; --s) {
    if (m_pAnalysis->SetCurSpectrum(kind, s) < 0) continue;
    // A read that hands back no engine cannot name its mirror ratio: the segment is skipped.
    if (!ReadSegment(*m_pAnalysis, kind, segment) || !segment.engine) continue;
    double ratio = 0.0;
    EngineNumber(*segment.engine, "PSDMirrorRatio", ratio);
    if (std::find(handled.begin(), handled.end(), ratio) != handled.end()) continue;
    handled.push_back(ratio);
    double binWidth = 0.0;
    EngineNumber(*segment.engine, "TimeDelta", binWidth);
    if (!(binWidth >= 0.001)) binWidth = 1.0;
    list.FindPeaks(segment.x.data(), segment.y.data(), static_cast<uint32_t>(segment.x.size()), binWidth, 1.0, -1);
    VXPeakTable* table = list.GetPeakTableFromList(0);
    if (!table) continue;
    std::vector<VXPeakTableElement> peaks;
    std::vector<CRefMassInfo> matched;
    m_pAnalysis->MatchCalStandards(refs, tolerance, toleranceType, filterFlags, filter, table, peaks, matched,
                                   useCentroid);
    const size_t count = std::min(peaks.size(), matched.size());
    for (size_t j = 0; j < count; ++j) {
      ratiosOut.push_back(ratio);
      segmentsOut.push_back(s);
      peaksOut.push_back(peaks[j]);
      refsOut.push_back(matched[j]);
    }
  }
  return TRUE;
}

BOOL CKorvaneDoc::ComputePSDCalibration(const std::vector<VXPeakTableElement>& peaks,
                                        const std::vector<double>& referenceMasses, int count, int weightType,
                                        int useCentroid, const long* segments) {
  if (!m_pAnalysis) return FALSE;
  std::unique_ptr<CPSDCalMgr> manager;
  {
    CurrentSpectrumKeeper keep(*m_pAnalysis, WRAPPER_MS_DATA);
    BuildPSDCalMgr(manager);
    std::vector<double> ratios;
    for (int j = 0; j < count; ++j) {
      if (m_pAnalysis->SetCurSpectrum(WRAPPER_MS_DATA, segments[j]) < 0) return FALSE;
      std::unique_ptr<VXAnalysisCalEngine> engine(m_pAnalysis->GetCurrentCalEngine());
      double ratio = 0.0;
      if (!engine || !EngineNumber(*engine, "PSDMirrorRatio", ratio)) return FALSE;
      ratios.push_back(ratio);
    }
    if (!manager->ComputeCalConsts(peaks, referenceMasses, ratios, count, weightType, useCentroid)) return FALSE;
  }
  if (!m_pPendingCalEngine) return FALSE;
  std::vector<double> constants(static_cast<size_t>(std::max(0, m_pPendingCalEngine->GetNumCalConsts())), 0.0);
  const int32_t managed = manager->GetNumCalConsts();
  if (constants.size() < static_cast<size_t>(std::max(0, managed))) constants.resize(static_cast<size_t>(managed));
  manager->GetCalConsts(constants.data());
  m_pPendingCalEngine->SetCalConsts(constants.data());
  return TRUE;
}

double CKorvaneDoc::ReportPSDCalibration(CPSDCalMgr& manager, VXAnalysisCalEngine* oldEngine,
                                         VXAnalysisCalEngine* newEngine, const std::vector<VXPeakTableElement>& peaks,
                                         const std::vector<double>& referenceMasses, int useCentroid, int inPpm,
                                         const long* segments) {
  if (!oldEngine || !newEngine) return 0.0;
  DocOutputBar* bar = host_.OutputBar();
  auto write = [bar](const std::string& line) {
    if (bar) bar->WriteToActivePane(line);
  };
  write("The old calibration constants are:" + FormatEngineCalConsts(oldEngine));
  write("The new calibration constants are:" + FormatEngineCalConsts(newEngine));
  auto constantsOf = [](VXAnalysisCalEngine* engine, int32_t atLeast) {
    std::vector<double> c(static_cast<size_t>(std::max({0, engine->GetNumCalConsts(), atLeast})), 0.0);
    engine->GetCalConsts(c.data());
    return c;
  };
  double largest = 0.0;
  const size_t n = segments ? std::min(peaks.size(), referenceMasses.size()) : 0;
  for (size_t j = 0; j < n; ++j) {
    CPSDCalEngine* e = manager.GetCalBySegment(static_cast<int32_t>(segments[j]));
    if (!e) continue;
    const double m = peaks[j].GetXVal(useCentroid);
    std::vector<double> before = constantsOf(oldEngine, e->GetNumCalConsts());
    e->SetCalConsts(before.data());
    const double t = e->MassToTime(m);
    std::vector<double> after = constantsOf(newEngine, e->GetNumCalConsts());
    e->SetCalConsts(after.data());
    const double calibrated = e->TimeToMass(t);
    const double reference = referenceMasses[j];
    const double error = calibrated - reference;
    const double ppm = error / reference * 1000000.0;
    write(StringPrintf("Theoretical mass = %.5lf Calibrated Peak Mass = %.5lf Error = %.5lf m/z (%.5lf ppm)", reference,
                       calibrated, error, ppm));
    largest = std::max(largest, std::fabs(inPpm ? ppm : error));
  }
  return largest;
}

BOOL CKorvaneDoc::LoadStitchedPSDSpectrum(int spec, CPSDCalMgr* manager) {
  if (!m_pAnalysis || !IsTraceIndex(spec)) return FALSE;
  DocWaitCursor wait(host_);
  std::unique_ptr<CPSDCalMgr> built;
  const bool recalibrating = manager != nullptr;
  if (!recalibrating) {
    BuildPSDCalMgr(built);
    manager = built.get();
  }

  std::vector<double> stitchedX, stitchedY;
  std::unique_ptr<VXAnalysisCalEngine> lastEngine;
  SegmentData segment;
  for (int k = manager->GetSize() - 1; k >= 0; --k) {
    const SStitchBoundary b = manager->GetStichBoundary(k);
    if (m_pAnalysis->SetCurSpectrum(WRAPPER_MS_DATA, b.segment) < 0) break;
    if (m_pAnalysis->GetSpectrumSize(WRAPPER_MS_DATA) == 0) continue;
    if (!ReadSegment(*m_pAnalysis, WRAPPER_MS_DATA, segment)) break;
    CPSDCalEngine* segEngine = manager->GetAt(k);
    if (recalibrating) {
      // Without both engines the masses cannot be moved: the segment is left out.
      if (!segEngine || !segment.engine) continue;
      for (double& x : segment.x) x = segEngine->TimeToMass(segment.engine->MassToTime(x));
    }
    const size_t first = stitchedY.size();
    const size_t added = dockernels::StitchSegment(segment.x, segment.y, b.lowMass, b.highMass, stitchedX, stitchedY);
    if (added > 0) {
      VXWaveletAnalysis::SubtractNoise(&stitchedY[first], static_cast<uint32_t>(added), 1.0);
      VXWaveletAnalysis::SmoothBaseline(&stitchedY[first], static_cast<uint32_t>(added), 2.0);
    }
    lastEngine.reset(segEngine ? segEngine->Copy() : nullptr);
  }

  std::string title = "Stitched PSD";
  if (m_pAnalysis->MassRecalibrated()) title += " MC";
  if (recalibrating) title += "=>MC";
  title += "[BP = %.1f, %.0f]";
  CSpecTrace& trace = m_SpecTraces[spec];
  trace.UpdateTraceData(stitchedX.data(), stitchedY.data(), static_cast<int>(stitchedX.size()), lastEngine.get(),
                        m_pSpecUserLabels, GetBinSize(), title, 9, 0, 1, manager);
  double low = 0.0, high = 0.0;
  GetSpectrumAcqRange(WRAPPER_MS_DATA, low, high);
  trace.SetOrigXRange(low, high);
  SetSpecAcqRange(spec, low, high);
  return TRUE;
}

BOOL CKorvaneDoc::LoadFirstPSDSpectrum(int trace) { return LoadStitchedPSDSpectrum(trace, nullptr); }
