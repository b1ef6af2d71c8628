// Trace and data-file queries. Every trace operation refuses an index outside 0..7 with its empty result (indices
// come from macros too), and every file query gives its neutral value without an analysis.
#include "app/document/CKorvaneDoc.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "peakutil/VXKorvaneUtils.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

WrapperDataType Kind(int kind) { return kind == 0 ? WRAPPER_DAD_DATA : WRAPPER_MS_DATA; }

// Caller data for a trace: finite x in ascending order.
bool UsableXY(const double* x, const double* y, long n) {
  if (n <= 0 || !x || !y) return false;
  for (long i = 0; i < n; ++i) {
    if (!std::isfinite(x[i])) return false;
    if (i > 0 && x[i] < x[i - 1]) return false;
  }
  return true;
}

int CopyOut(int count, double** out, int (CTrace::*get)(double**), CTrace& trace) {
  if (count <= 0) return 0;
  return (trace.*get)(out);
}

}  // namespace

// ---- spectrum traces ----

BOOL CKorvaneDoc::CopySpecTrace(int from, int to) {
  if (from == to) return TRUE;
  if (!IsTraceIndex(from) || !IsTraceIndex(to)) return FALSE;
  m_SpecTraces[to] = m_SpecTraces[from];
  return TRUE;
}

int CKorvaneDoc::GetSpecXData(int i, double** out) {
  if (out) *out = nullptr;
  if (!out || !IsTraceIndex(i)) return 0;
  return CopyOut(m_SpecTraces[i].GetArraySize(), out, &CTrace::GetXdataPointsArr, m_SpecTraces[i]);
}

int CKorvaneDoc::GetSpecYData(int i, double** out) {
  if (out) *out = nullptr;
  if (!out || !IsTraceIndex(i)) return 0;
  return CopyOut(m_SpecTraces[i].GetArraySize(), out, &CTrace::GetYdataPointsArr, m_SpecTraces[i]);
}

int CKorvaneDoc::GetSpecTraceSize(int i) const { return IsTraceIndex(i) ? m_SpecTraces[i].GetArraySize() : 0; }

void CKorvaneDoc::GetSpecPeakTable(int i, VXPeakTable& out) const {
  if (!IsTraceIndex(i)) return;
  if (const VXPeakTable* table = m_SpecTraces[i].GetPeakTable(-1)) out = *table;
}

void CKorvaneDoc::GetSpecPeakTableList(int i, VXPeakTableList& out) const {
  if (IsTraceIndex(i)) m_SpecTraces[i].GetPeakTableList(out);
}

void CKorvaneDoc::SetSpecPeakTableList(int i, const VXPeakTableList& in) {
  if (IsTraceIndex(i)) m_SpecTraces[i].SetPeakTableList(in);
}

double CKorvaneDoc::GetSpecMaxY(int i) const { return IsTraceIndex(i) ? m_SpecTraces[i].GetMaxYVal() : 0.0; }

double CKorvaneDoc::GetSpecBaseX(int i) const { return IsTraceIndex(i) ? m_SpecTraces[i].GetBaseXVal() : 0.0; }

VXAnalysisCalEngine* CKorvaneDoc::GetSpecCalEngine(int i, int segment) {
  if (!IsTraceIndex(i)) return nullptr;
  VXAnalysisCalEngine* engine = nullptr;
  m_SpecTraces[i].GetCalibEngine(&engine, segment);
  return engine;
}

long CKorvaneDoc::GetSpecSegment(int i, double mass) {
  if (!IsTraceIndex(i)) return 0;
  if (m_SpecTraces[i].IsStitched()) return m_SpecTraces[i].GetSegmentNum(mass);
  return GetSpectrumIndex(1);
}

std::string CKorvaneDoc::GetSpecTraceTitle(int i) const {
  return IsTraceIndex(i) ? m_SpecTraces[i].GetTraceTitle() : std::string();
}

std::string CKorvaneDoc::GetSpecTraceShortTitle(int i) const {
  std::string title;
  if (IsTraceIndex(i)) m_SpecTraces[i].GetShortTitle(title);
  return title;
}

int CKorvaneDoc::GetSpecUseResolutionFlag(int i) const {
  return IsTraceIndex(i) ? m_SpecTraces[i].DoesPkDetectUseResolution() : 0;
}

double CKorvaneDoc::GetSpecLinearFactor(int i) {
  if (!IsTraceIndex(i) || GetInstrumentMode() == 2) return 0.0;
  CSpecTrace& trace = m_SpecTraces[i];
  if (trace.GetArraySize() == 0) return m_pAnalysis ? m_pAnalysis->GetSpecLinearFactor() : 0.0;
  double* x = nullptr;
  const int n = trace.GetXdataPointsArr(&x);
  if (!x) return 0.0;
  const double factor = VXKorvaneUtils::GetSpecLinearFactor(x, static_cast<uint32_t>(n), GetBinSize());
  delete[] x;
  return factor;
}

BOOL CKorvaneDoc::SetSpecTraceData(const double* x, const double* y, long n) {
  if (!UsableXY(x, y, n)) return FALSE;
  const int trace = GetActiveSpecTrace(FALSE);
  if (trace < 0) return FALSE;
  m_SpecTraces[trace].UpdateTraceData(x, y, static_cast<int>(n), nullptr, m_pSpecUserLabels, GetBinSize(),
                                      "Spec [BP = %.1f, %.0f]", 9, 0, 0, nullptr);
  DetectSpecPeaks(trace);
  SetSpecAcqRange(trace, x[0], x[n - 1]);
  UpdateAllViews(nullptr, HINT_SPECTRUM + trace);
  AddSpecTraceToHistory(trace);
  return TRUE;
}

void CKorvaneDoc::GetSpecAcqRange(int i, double& low, double& high) const {
  low = 0.0;
  high = 2000.0;
  if (!IsTraceIndex(i)) return;
  const CSpecTrace& trace = m_SpecTraces[i];
  if (trace.HasAcqRange()) {
    trace.GetAcqRange(low, high);
    return;
  }
  // A trace read back from the saved history, or filled without a range: its data came from this file.
  GetSpectrumAcqRange((trace.GetTraceType() & TRACE_ABSORBANCE) ? WRAPPER_DAD_DATA : WRAPPER_MS_DATA, low, high);
}

void CKorvaneDoc::SetSpecAcqRange(int i, double low, double high) {
  if (!IsTraceIndex(i)) return;
  m_SpecTraces[i].SetAcqRange(low, high);
}

// ---- chromatogram traces ----

BOOL CKorvaneDoc::CopyChroTrace(int from, int to) {
  if (from == to) return TRUE;
  if (!IsTraceIndex(from) || !IsTraceIndex(to)) return FALSE;
  m_ChroTraces[to] = m_ChroTraces[from];
  return TRUE;
}

int CKorvaneDoc::GetChroXData(int i, double** out) {
  if (out) *out = nullptr;
  if (!out || !IsTraceIndex(i)) return 0;
  return CopyOut(m_ChroTraces[i].GetArraySize(), out, &CTrace::GetXdataPointsArr, m_ChroTraces[i]);
}

int CKorvaneDoc::GetChroYData(int i, double** out) {
  if (out) *out = nullptr;
  if (!out || !IsTraceIndex(i)) return 0;
  return CopyOut(m_ChroTraces[i].GetArraySize(), out, &CTrace::GetYdataPointsArr, m_ChroTraces[i]);
}

int CKorvaneDoc::GetChroTraceSize(int i) const { return IsTraceIndex(i) ? m_ChroTraces[i].GetArraySize() : 0; }

void CKorvaneDoc::GetChroPeakTable(int i, VXPeakTable& out) const {
  if (!IsTraceIndex(i)) return;
  if (const VXPeakTable* table = m_ChroTraces[i].GetPeakTable(-1)) out = *table;
}

void CKorvaneDoc::GetChroPeakTableList(int i, VXPeakTableList& out) const {
  if (IsTraceIndex(i)) m_ChroTraces[i].GetPeakTableList(out);
}

void CKorvaneDoc::SetChroPeakTableList(int i, const VXPeakTableList& in) {
  if (IsTraceIndex(i)) m_ChroTraces[i].SetPeakTableList(in);
}

double CKorvaneDoc::GetChroMaxY(int i) const { return IsTraceIndex(i) ? m_ChroTraces[i].GetMaxYVal() : 0.0; }
double CKorvaneDoc::GetChroMinY(int i) const { return IsTraceIndex(i) ? m_ChroTraces[i].GetMinYVal() : 0.0; }

std::string CKorvaneDoc::GetChroTraceTitle(int i) const {
  return IsTraceIndex(i) ? m_ChroTraces[i].GetTraceTitle() : std::string();
}

BOOL CKorvaneDoc::IsChroBaselineToZero(int i) const { return IsTraceIndex(i) && m_ChroTraces[i].IsBaseLineToZero(); }

double CKorvaneDoc::GetChroXVal(int i, int n) const { return IsTraceIndex(i) ? m_ChroTraces[i].GetXVal(n) : 0.0; }
double CKorvaneDoc::GetChroTimeXVal(int i, int n) const {
  return IsTraceIndex(i) ? m_ChroTraces[i].GetTimeXVal(n) : 0.0;
}
double CKorvaneDoc::GetChroScanXVal(int i, int n) const {
  return IsTraceIndex(i) ? m_ChroTraces[i].GetScanXVal(n) : 0.0;
}

BOOL CKorvaneDoc::SetChroTraceData(const double* x, const double* y, long n) {
  if (!UsableXY(x, y, n)) return FALSE;
  const int trace = GetActiveChroTrace(FALSE);
  if (trace < 0) return FALSE;
  std::vector<double> scan(n);
  std::vector<DWORD> events(n, 0);
  double maxY = y[0], minY = y[0];
  for (long i = 0; i < n; ++i) {
    scan[i] = static_cast<double>(i + 1);
    maxY = std::max(maxY, y[i]);
    minY = std::min(minY, y[i]);
  }
  if (!m_ChroTraces[trace].UpdateTraceData(x, scan.data(), y, events.data(), static_cast<int>(n), minY, maxY,
                                           m_pChroUserLabels, "Chro ", 10, 1, 1, 0.0, 0))
    return FALSE;
  DetectChroPeaks(trace);
  UpdateAllViews(nullptr, HINT_CHROMATOGRAM + trace);
  return TRUE;
}

std::string CKorvaneDoc::GetActiveTraceTitle(int kind) {
  if (kind == 0) {
    const int trace = GetActiveSpecTrace(FALSE);
    if (trace >= 0) return m_SpecTraces[trace].GetTraceTitle();
  } else if (kind == 1) {
    const int trace = GetActiveChroTrace(FALSE);
    if (trace >= 0) return m_ChroTraces[trace].GetTraceTitle();
  }
  return " ";
}

// ---- the data file ----

unsigned CKorvaneDoc::GetStorageType() const { return m_pAnalysis ? m_pAnalysis->GetStorageType() : 0; }
int CKorvaneDoc::GetInstrumentMode() const { return m_pAnalysis ? m_pAnalysis->GetInstrumentMode() : 0; }
BOOL CKorvaneDoc::IsTOFTOFData() const { return m_pAnalysis && m_pAnalysis->IsTOFTOFData(); }

unsigned CKorvaneDoc::GetNumSpectra(int kind) const {
  return m_pAnalysis ? static_cast<unsigned>(m_pAnalysis->GetNumSpectra(Kind(kind))) : 0;
}

long CKorvaneDoc::GetSpectrumIndex(int kind) const {
  return m_pAnalysis ? m_pAnalysis->GetSpectrumIndex(Kind(kind)) : 0;
}

long CKorvaneDoc::SetCurSpectrum(int kind, long index) {
  return m_pAnalysis ? m_pAnalysis->SetCurSpectrum(Kind(kind), index) : 0;
}

long CKorvaneDoc::GetSpecIndexAtTime(int kind, double time) const {
  return m_pAnalysis ? m_pAnalysis->GetSpecIndexAtTime(Kind(kind), time) : 0;
}

void CKorvaneDoc::GetSpectrumAcqRange(int kind, double& low, double& high) const {
  low = 0.0;
  high = 2000.0;
  if (!m_pAnalysis || m_pAnalysis->GetNumSpectra(Kind(kind)) == 0) return;
  if (!m_pAnalysis->GetSpectrumAcqRange(Kind(kind), low, high)) {
    low = 0.0;
    high = 2000.0;
  }
}

double CKorvaneDoc::GetBaseMassAt(unsigned n) const { return m_pAnalysis ? m_pAnalysis->GetBaseMassAt(n) : 0.0; }

BOOL CKorvaneDoc::IsChroChannelAvailable(int kind, int channel) const {
  if (!m_pAnalysis || channel < 0 || channel >= m_pAnalysis->GetNumChroCh(Kind(kind))) return FALSE;
  return m_pAnalysis->GetChroChSize(Kind(kind), channel) > 0;
}

BOOL CKorvaneDoc::HasDADSpectrum(unsigned n) const { return m_pAnalysis && m_pAnalysis->HasDADSpectrum(n); }

CFileInfo* CKorvaneDoc::GetFileInfo() const { return m_pAnalysis ? m_pAnalysis->GetFileInfo() : nullptr; }

const char* CKorvaneDoc::GetFileName() const {
  const CFileInfo* info = GetFileInfo();
  return info ? info->m_path.c_str() : "";
}

int CKorvaneDoc::GetNumSegments() const { return m_pAnalysis ? static_cast<int>(m_pAnalysis->GetNumSegments()) : 0; }

BOOL CKorvaneDoc::IsSpectrumInSegment(unsigned spectrum, unsigned segment) const {
  if (!m_pAnalysis) return FALSE;
  if (GetNumSegments() == 0) return TRUE;
  unsigned first = 0, last = 0;
  if (!m_pAnalysis->GetSpectrumRange(segment, first, last)) return FALSE;
  // The segment records count spectra from 1.
  const unsigned long number = static_cast<unsigned long>(spectrum) + 1;
  return number >= first && number <= last;
}

double CKorvaneDoc::GetBinSize() const { return m_pAnalysis ? m_pAnalysis->GetBinSize() : 1.0; }

BOOL CKorvaneDoc::GetOrigCalibConst(double* constants) const {
  return m_pAnalysis && constants && m_pAnalysis->GetOrigCalibConst(constants);
}

BOOL CKorvaneDoc::IsMsMethodConfigured(long index) const {
  return m_pAnalysis && m_pAnalysis->IsMsMethodConfigured(index);
}

VXAnalysisCalEngine* CKorvaneDoc::GetCurrentCalEngine() const {
  return m_pAnalysis ? m_pAnalysis->GetCurrentCalEngine() : nullptr;
}

BOOL CKorvaneDoc::GetInstrumentSetting(InstParamEnum param, unsigned long index, double& value) const {
  return m_pAnalysis && m_pAnalysis->GetParamValueFromInstConfig(param, index, value);
}

BOOL CKorvaneDoc::GetInstrumentState(InstParamEnum param, unsigned long index, long& state) const {
  return m_pAnalysis && m_pAnalysis->GetParamStateFromInstConfig(param, index, state);
}

BOOL CKorvaneDoc::GetInstrumentString(StringParams param, unsigned long index, std::string* text) const {
  return m_pAnalysis && text && m_pAnalysis->GetParamStringFromInstConfig(param, index, text);
}

void CKorvaneDoc::SetTDCSaturationCorrection(BOOL on) {
  if (m_pAnalysis) m_pAnalysis->SetTDCSaturationCorrectionOn(on ? 1 : 0);
  RecordMacroLine("\t' Turn on/off automatic TDC saturation correction");
  RecordMacroLine(on ? "\tActiveDocument.SpecView.AutoTDCSaturationCorrectionOn = True"
                     : "\tActiveDocument.SpecView.AutoTDCSaturationCorrectionOn = False");
}

BOOL CKorvaneDoc::GetTDCSaturationCorrection() const {
  return m_pAnalysis && m_pAnalysis->GetTDCSaturationCorrectionOn();
}
