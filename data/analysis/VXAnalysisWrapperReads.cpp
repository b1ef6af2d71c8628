// Spectra, chromatograms, combining and auto-zero through the facade. The facade keeps the current MALDI
// spectrum itself: the MALDI back-end reads any spectrum by number.
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisBase.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/analysis/VXAnalysisWrapperRoutes.h"
#include "data/analysis/VXT2DAnalysis.h"
#include "data/analysis/VXVantorAnalysis.h"
#include "peakutil/VXKorvaneUtils.h"
#include "platform/core/Crt.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

using wrapper_routes::kReads;

namespace {

constexpr char kTicName[] = "TIC";

}  // namespace

unsigned long VXAnalysisWrapper::GetNumSpectra(WrapperDataType data) {
  if (IsDad(data)) return m_analysis->GetDADNumSpectra();
  if (VXAnalysisBase* a = Generic(kReads)) return a->GetNumSpectra();
  if (VXVantorAnalysis* m = Maldi()) return m->GetRawSpectraCount();
  if (VXT2DAnalysis* t = T2D()) return t->GetNumSpectra();
  return 0;
}

long VXAnalysisWrapper::GetSpectrumIndex(WrapperDataType data) {
  if (IsDad(data)) return m_analysis->GetDADSpectrumIndex();
  if (VXAnalysisBase* a = Generic(kReads)) return a->GetSpectrumIndex();
  if (Maldi()) return static_cast<long>(m_curMaldiSpectrum) - 1;
  if (VXT2DAnalysis* t = T2D()) return t->GetSpectrumIndex();
  return 0;
}

long VXAnalysisWrapper::SetCurSpectrum(WrapperDataType data, long index) {
  if (IsDad(data)) return m_analysis->SetDADCurSpectrum(index);
  if (VXAnalysisBase* a = Generic(kReads)) return a->SetCurSpectrum(index);
  if (VXT2DAnalysis* t = T2D()) return t->SetCurSpectrum(index);
  if (!Maldi()) return 0;
  const long count = static_cast<long>(GetNumSpectra(WRAPPER_MS_DATA));
  long made;
  if (index == -1) {
    if (static_cast<long>(m_curMaldiSpectrum) >= count) return -1;
    made = static_cast<long>(m_curMaldiSpectrum);  // the next spectrum's zero-based index
  } else if (index >= 0 && index < count) {
    made = index;
  } else {
    return -1;
  }
  m_curMaldiSpectrum = static_cast<uint32_t>(made + 1);
  m_curXLow = m_curXHigh = -1.0;
  return made;
}

double VXAnalysisWrapper::GetSpectrumTime(WrapperDataType data) {
  if (IsDad(data)) return m_analysis->GetDADSpectrumTime();
  if (VXAnalysisBase* a = Generic(kReads)) return a->GetSpectrumTime();
  return 0.0;
}

double VXAnalysisWrapper::GetSpecTimeAtIndex(WrapperDataType data, long index) {
  if (IsDad(data)) return m_analysis->GetDADSpecTimeAtIndex(index);
  if (VXAnalysisBase* a = Generic(kReads)) return a->GetSpecTimeAtIndex(index);
  return 0.0;
}

long VXAnalysisWrapper::GetSpecIndexAtTime(WrapperDataType data, double time) {
  if (IsDad(data)) return m_analysis->GetDADSpecIndexAtTime(time);
  if (VXAnalysisBase* a = Generic(kReads)) return a->GetSpecIndexAtTime(time);
  return 0;
}

unsigned long VXAnalysisWrapper::GetSpectrumSize(WrapperDataType data) {
  if (IsDad(data)) return m_analysis->GetDADSpectrumSize();
  if (VXAnalysisBase* a = Generic(kReads)) return a->GetSpectrumSize();
  if (VXVantorAnalysis* m = Maldi()) return m->GetRawSpectrumArrayLength(m_curMaldiSpectrum);
  if (VXT2DAnalysis* t = T2D()) return t->GetSpectrumSize();
  return 0;
}

int VXAnalysisWrapper::GetSpectrumData(WrapperDataType data, double* x, double* y, unsigned long* count,
                                       VXAnalysisCalEngine*& engine, std::string* text) {
  if (IsDad(data)) return m_analysis->GetDADSpectrumData(x, y, count);
  if (VXAnalysisBase* a = Generic(kReads)) {
    if (a->GetSpectrumData(x, y, count, engine) <= 0) return 0;
    if (m_autoZero && AutoZeroApplies() && count) AutoZero(y, *count);
    return 1;
  }
  if (VXVantorAnalysis* m = Maldi()) {
    if (text) text->clear();
    if (!count || !m->GetSpectrumData(m_curMaldiSpectrum, x, y, *count, m_curXLow, m_curXHigh, engine, text)) return 0;
    if (m_autoZero) AutoZero(y, *count);
    return 1;
  }
  if (VXT2DAnalysis* t = T2D()) return t->GetSpectrumData(x, y, count, engine);
  return 0;
}

void VXAnalysisWrapper::GetSpectrumBasePeak(WrapperDataType data, double* x, double* y) {
  if (IsDad(data)) return m_analysis->GetDADSpectrumBasePeak(x, y);
  if (VXAnalysisBase* a = Generic(kReads)) return a->GetSpectrumBasePeak(x, y);
  if (x) *x = 0.0;
  if (y) *y = 0.0;
}

int VXAnalysisWrapper::IsSpectrumCentroid() {
  VXAnalysisBase* a = Generic(kReads);
  return a ? a->IsSpectrumCentroid() : 0;
}

int VXAnalysisWrapper::GetSpectrumAcqRange(WrapperDataType data, double& low, double& high) {
  if (IsDad(data)) {
    m_analysis->GetDADSpectrumAcqRange(low, high);
    return 1;
  }
  if (VXAnalysisBase* a = Generic(kReads)) {
    a->GetSpectrumAcqRange(low, high);
    return 1;
  }
  if (VXT2DAnalysis* t = T2D()) return t->GetSpectrumAcqRange(low, high);
  if (!Maldi()) return 0;
  if (m_curXHigh >= 0.0) {  // a spectrum was read since the current one was chosen
    low = m_curXLow;
    high = m_curXHigh;
    return 1;
  }
  std::string settings;
  CurrentMaldiSettings(settings);
  if (!VXPersistUtils::GetEntry(settings.c_str(), "ControlPanel\\AcqMassMin", low)) return 0;
  return VXPersistUtils::GetEntry(settings.c_str(), "ControlPanel\\AcqMassMax", high) ? 1 : 0;
}

int VXAnalysisWrapper::GetNumChroCh(WrapperDataType data) {
  if (IsDad(data)) return m_analysis->GetDADNumChroCh();
  if (VXAnalysisBase* a = Generic(kReads)) return a->GetNumChroCh();
  return Maldi() ? 1 : 0;
}

unsigned long VXAnalysisWrapper::GetChroChSize(WrapperDataType data, int channel) {
  if (IsDad(data)) return m_analysis->GetDADChroChSize(channel);
  if (VXAnalysisBase* a = Generic(kReads))
    return channel >= 0 && channel < a->GetNumChroCh() ? a->GetChroChSize(channel) : 0;
  // The MALDI total-ion chromatogram reports its length when asked for no points.
  if (VXVantorAnalysis* m = Maldi()) return channel == 0 ? m->GetChroChData(nullptr, nullptr, nullptr, nullptr) : 0;
  return 0;
}

unsigned long VXAnalysisWrapper::GetChroChData(WrapperDataType data, int channel, double* x, double* scans, double* y,
                                               unsigned long* events) {
  if (IsDad(data)) return m_analysis->GetDADChroChData(channel, x, scans, y, events);
  if (VXAnalysisBase* a = Generic(kReads)) return a->GetChroChData(channel, x, scans, y, events);
  if (VXVantorAnalysis* m = Maldi()) return channel == 0 ? m->GetChroChData(x, scans, y, events) : 0;
  return 0;
}

double VXAnalysisWrapper::GetChroChMax(WrapperDataType data, int channel) {
  if (IsDad(data)) return m_analysis->GetDADChroChMax(channel);
  if (VXAnalysisBase* a = Generic(kReads)) return a->GetChroChMax(channel);
  if (VXVantorAnalysis* m = Maldi()) return channel == 0 ? m->GetChroChMax() : 0.0;
  return 0.0;
}

double VXAnalysisWrapper::GetChroChMin(WrapperDataType data, int channel) {
  if (IsDad(data)) return m_analysis->GetDADChroChMin(channel);
  if (VXAnalysisBase* a = Generic(kReads)) return a->GetChroChMin(channel);
  if (VXVantorAnalysis* m = Maldi()) return channel == 0 ? m->GetChroChMin() : 0.0;
  return 0.0;
}

int VXAnalysisWrapper::GetChroChName(WrapperDataType data, int channel, std::string& name) {
  if (IsDad(data)) return m_analysis->GetDADChroChName(channel, name);
  if (VXAnalysisBase* a = Generic(kReads)) return a->GetChroChName(channel, name);
  if (Maldi() && channel == 0) {
    name = kTicName;
    return 1;
  }
  return 0;
}

unsigned long VXAnalysisWrapper::GetChroEventAt(unsigned long point) {
  VXAnalysisBase* a = Generic(kReads);
  return a ? a->GetChroEventAt(point) : 0;
}

double VXAnalysisWrapper::GetBaseMassAt(unsigned long point) {
  VXAnalysisBase* a = Generic(kReads);
  return a ? a->GetBaseMassAt(point) : 0.0;
}

unsigned long VXAnalysisWrapper::GetDADSpectrumStartWaveLength() {
  VXAnalysisBase* a = Generic(wrapper_routes::kDad);
  return a ? a->GetDADSpectrumStartWaveLength() : 0xFFFFFFFFul;
}

unsigned long VXAnalysisWrapper::GetDADSpectrumWaveLengthStep() {
  VXAnalysisBase* a = Generic(wrapper_routes::kDad);
  return a ? a->GetDADSpectrumWaveLengthStep() : 0xFFFFFFFFul;
}

int VXAnalysisWrapper::HasDADSpectrum(unsigned long segment) {
  VXAnalysisBase* a = Generic(wrapper_routes::kDad);
  return a ? a->HasDADSpectrum(segment) : 0;
}

int VXAnalysisWrapper::CombineSpectra(double** x, double** y, unsigned long* count, VXAnalysisCalEngine*& engine,
                                      std::string* text, RangeInt* ranges, int rangeCount, const RangeInt* background,
                                      int backgroundCount, int option, unsigned long eventFilter, double value) {
  if (text) text->clear();
  if (VXAnalysisBase* a = Generic(wrapper_routes::kCombineSpectra)) {
    if (!a->CombineSpectra(x, y, count, engine, ranges, rangeCount, background, backgroundCount, option, eventFilter,
                           value))
      return 0;
    if (m_autoZero && AutoZeroApplies() && y && count) AutoZero(*y, *count);
    return 1;
  }
  VXVantorAnalysis* m = Maldi();
  if (!m || !ranges || rangeCount < 1) return 0;
  // Only the first range counts; the back-end may narrow it to the spectra it could combine.
  int first = ranges[0].first + 1;
  int last = ranges[0].last + 1;
  if (!m->CombineSpectra(x, y, count, engine, text, first, last)) return 0;
  if (m_autoZero && y && count) AutoZero(*y, *count);
  ranges[0].first = first - 1;
  ranges[0].last = last - 1;
  return 1;
}

int VXAnalysisWrapper::GetCombineSpectraSize(double* low, double* high) {
  if (VXAnalysisBase* a = Generic(wrapper_routes::kCombineSpectraSize)) return a->GetCombineSpectraSize(low, high);
  if (VXVantorAnalysis* m = Maldi()) return m->GetCombineSpectraSize(low, high);
  return 0;
}

unsigned char* VXAnalysisWrapper::GetCombineSpectraBitmap(int first, int count, double low, double high, int width,
                                                          int levels, int lowPerMille, int highPerMille, double& maxY) {
  if (VXAnalysisBase* a = Generic(wrapper_routes::kCombineSpectraBitmap))
    return a->GetCombineSpectraBitmap(first, count, low, high, width, levels, lowPerMille, highPerMille, maxY);
  if (VXVantorAnalysis* m = Maldi())
    return m->GetCombineSpectraBitmap(first, count, low, high, width, levels, lowPerMille, highPerMille, maxY);
  return nullptr;
}

void VXAnalysisWrapper::SetWalkProgress(std::function<bool()> step) {
  if (m_analysis) m_analysis->SetWalkProgress(std::move(step));
}

long VXAnalysisWrapper::GetXIC(const double* low, const double* high, int ranges, double* const* out, double* maxima,
                               int separate) {
  if (VXAnalysisBase* a = Generic(wrapper_routes::kXic)) return a->GetXIC(low, high, ranges, out, maxima, separate);
  if (VXVantorAnalysis* m = Maldi()) return m->GetXIC(low, high, ranges, out, maxima, separate);
  return 0;
}

long VXAnalysisWrapper::GetXAC(const double* low, const double* high, int ranges, double* const* out, double* maxima,
                               int separate) {
  VXAnalysisBase* a = Generic(wrapper_routes::kXac);
  return a ? a->GetXAC(low, high, ranges, out, maxima, separate) : 0;
}

double VXAnalysisWrapper::GetBinSize() {
  constexpr double kNoBinSize = 1.0;  // callers divide by it
  if (VXAnalysisBase* a = Generic(wrapper_routes::kBinSize)) {
    double size = kNoBinSize;
    a->GetBinSize(size);
    return size;
  }
  if (Maldi()) {
    std::string settings;
    double size = kNoBinSize;
    if (CurrentMaldiSettings(settings))
      VXPersistUtils::GetEntry(settings.c_str(), "ControlPanel\\DigitizerLinearBinSize", size);
    return size;
  }
  if (RouteType() == ANALYSIS_MALDI_FLAT && m_analysis) {
    VXAnalysisCalEngine* engine = m_analysis->GetAnalysisCalEngine();
    std::string value;
    if (engine && engine->QueryParameter("TimeDelta", value) == 0) {
      const double delta = CrtAtof(value.c_str());
      if (delta >= 0.001) return delta;
    }
  }
  return kNoBinSize;
}

double VXAnalysisWrapper::GetSpecLinearFactor() {
  if (m_linearFactor > 0.0) return m_linearFactor;
  const unsigned long size = GetSpectrumSize(WRAPPER_MS_DATA);
  if (size == 0) return m_linearFactor;
  std::vector<double> x, y;
  try {
    x.resize(size);
    y.resize(size);
  } catch (const std::bad_alloc&) {
    return 0.0;
  }
  unsigned long count = size;
  VXAnalysisCalEngine* engine = nullptr;
  const int ok = GetSpectrumData(WRAPPER_MS_DATA, x.data(), y.data(), &count, engine, nullptr);
  delete engine;
  if (!ok || count == 0 || count > size) return 0.0;
  m_linearFactor = VXKorvaneUtils::GetSpecLinearFactor(x.data(), static_cast<uint32_t>(count), GetBinSize());
  return m_linearFactor;
}

double VXAnalysisWrapper::AutoZero(double* y, unsigned long count) {
  if (!y || count == 0) return 0.0;
  std::vector<double> sorted(y, y + count);
  // NaN sorts after every number, so a damaged spectrum cannot break the selection.
  const auto before = [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); };
  const auto at = sorted.begin() + static_cast<std::ptrdiff_t>(count / 100);
  std::nth_element(sorted.begin(), at, sorted.end(), before);
  const double level = *at;
  for (unsigned long i = 0; i < count; ++i) y[i] -= level;
  return level;
}
