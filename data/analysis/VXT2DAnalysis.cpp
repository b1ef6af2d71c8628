#include "data/analysis/VXT2DAnalysis.h"

#include "data/analysis/AnalysisFiles.h"
#include "data/records/VXRDataMessages.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

#include <exception>

using korvane::com::Bstr;
using korvane::com::ComError;
using korvane::com::ComPtr;
using korvane::com::Variant;

using analysiscom::Check;
using analysiscom::CreateRunningComponent;
using analysiscom::Use;

namespace {

template <class T>
void Widen(const void* data, double* y, unsigned long n) {
  const T* p = static_cast<const T*>(data);
  for (unsigned long i = 0; i < n; ++i) y[i] = static_cast<double>(p[i]);
}

}  // namespace

VXT2DAnalysis::VXT2DAnalysis() : m_reader(CreateRunningComponent<INQSpectrumFileReader>(CLSID_NQSpectrumFileReader)) {}

VXT2DAnalysis::~VXT2DAnalysis() {
  if (!m_path.empty() && m_reader) m_reader->Close();
}

int VXT2DAnalysis::OpenAnalysis(const char* path) {
  if (!m_reader || !path) return 0;
  // Reader failures end here: the caller reports a failed open by the result alone.
  Bstr widePath(path);
  if (FAILED(m_reader->Open(&widePath))) return 0;
  LONG count = 0;
  if (FAILED(m_reader->get_NumSpectra(&count)) || count < 0) {
    m_reader->Close();
    return 0;
  }
  m_count = static_cast<unsigned long>(count);
  m_path = path;
  return 1;
}

std::unique_ptr<VXT2DCalEngine> VXT2DAnalysis::BuildEngine(INQParameterSet* params) const {
  auto engine = std::make_unique<VXT2DCalEngine>();
  Check(engine->SetParams(Use(params)));
  return engine;
}

std::unique_ptr<VXT2DCalEngine> VXT2DAnalysis::CurrentEngine() const {
  ComPtr<INQParameterSet> info;
  Check(Use(m_reader.Get())->GetSpectrumInfo(m_current, &info));
  return BuildEngine(info.Get());
}

long VXT2DAnalysis::SetCurSpectrum(long index) {
  const long count = static_cast<long>(m_count);
  if (index == -1) {
    // The index equal to the count is allowed: its load fails, which marks the end of the spectra.
    if (m_current + 1 <= count) m_current = m_current + 1;
  } else if (index >= 0 && index < count) {
    m_current = index;
  }
  if (!LoadSpectrumCache(m_current)) m_current = -1;
  return m_current;
}

int VXT2DAnalysis::LoadSpectrumCache(long index) {
  m_loadedEngine.reset();
  try {
    ComPtr<INQParameterSet> info;
    Check(Use(m_reader.Get())->GetSpectrumInfo(index, &info));
    Use(info.Get());
    m_startTime = ReadT2DParam(info.Get(), "SPCStartTime").ToDouble();
    m_increment = ReadT2DParam(info.Get(), "SPCIncrementTime").ToDouble();
    m_pointCount = ReadT2DParam(info.Get(), "SpecRdrSpecDataPoints").ToLong();
    if (m_pointCount < 0) return 0;
    m_firstMass = m_lastMass = 0.0;
    std::unique_ptr<VXT2DCalEngine> engine = BuildEngine(info.Get());
    if (!SetupRecalEngine(engine.get())) return 0;
    m_firstMass = engine->TimeToMass(m_startTime);
    // The last point's time, not the bin after it.
    const long last = m_pointCount > 0 ? m_pointCount - 1 : 0;
    m_lastMass = engine->TimeToMass(static_cast<double>(last) * m_increment + m_startTime);
    m_loadedEngine = std::move(engine);
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

HRESULT VXT2DAnalysis::ReadIntensities(const VARIANT& data, double* y, unsigned long n) {
  SAFEARRAY* sa = nullptr;
  if (data.vt & VT_ARRAY) sa = (data.vt & VT_BYREF) ? (data.pparray ? *data.pparray : nullptr) : data.parray;
  if (!sa || SafeArrayGetDim(sa) != 1 || sa->rgsabound[0].cElements < n) return E_INVALIDARG;
  if (n > 0 && !y) return E_POINTER;
  const VARTYPE vt = data.vt & VT_TYPEMASK;
  void* p = nullptr;
  switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_UI2:
    case VT_UI4:
      break;
    default:
      return E_INVALIDARG;
  }
  const HRESULT hr = SafeArrayAccessData(sa, &p);
  if (FAILED(hr)) return hr;
  switch (vt) {
    case VT_I2:
      Widen<int16_t>(p, y, n);
      break;
    case VT_I4:
      Widen<int32_t>(p, y, n);
      break;
    case VT_R4:
      Widen<float>(p, y, n);
      break;
    case VT_R8:
      Widen<double>(p, y, n);
      break;
    case VT_UI2:
      Widen<uint16_t>(p, y, n);
      break;
    default:
      Widen<uint32_t>(p, y, n);
      break;
  }
  SafeArrayUnaccessData(sa);
  return S_OK;
}

int VXT2DAnalysis::GetSpectrumData(double* x, double* y, unsigned long* n, VXAnalysisCalEngine*& engine) {
  if (!x || !y || !n) return 0;
  try {
    Variant data;
    ComPtr<INQParameterSet> params;
    Check(Use(m_reader.Get())->GetSpectrum(m_current, &data, &params));
    Use(params.Get());
    SAFEARRAY* sa = nullptr;
    if (data.vt & VT_ARRAY) sa = (data.vt & VT_BYREF) ? (data.pparray ? *data.pparray : nullptr) : data.parray;
    LONG lo = 0, hi = 0;
    if (!sa || SafeArrayGetDim(sa) != 1) return 0;
    Check(SafeArrayGetLBound(sa, 1, &lo));
    Check(SafeArrayGetUBound(sa, 1, &hi));
    const int64_t count = static_cast<int64_t>(hi) - lo + 1;
    // Callers size their arrays by the cached point count.
    if (count < 0 || count != m_pointCount) return 0;
    // The load of this spectrum read its time axis and built its engine already; later reads build their own.
    double start = m_startTime, increment = m_increment;
    std::unique_ptr<VXT2DCalEngine> built = std::move(m_loadedEngine);
    if (!built) {
      start = ReadT2DParam(params.Get(), "SPCStartTime").ToDouble();
      increment = ReadT2DParam(params.Get(), "SPCIncrementTime").ToDouble();
      built = BuildEngine(params.Get());
      if (!SetupRecalEngine(built.get())) return 0;
    }
    for (int64_t i = 0; i < count; ++i) x[i] = static_cast<double>(i) * increment + start;
    Check(built->TimeToMassArray(x, static_cast<long>(count)));
    Check(ReadIntensities(data, y, static_cast<unsigned long>(count)));
    *n = static_cast<unsigned long>(count);
    engine = built.release();
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

int VXT2DAnalysis::GetSpectrumAcqRange(double& first, double& last) {
  first = m_firstMass;
  last = m_lastMass;
  return 1;
}

VXAnalysisCalEngine* VXT2DAnalysis::GetOrigCalib() {
  try {
    std::unique_ptr<VXT2DCalEngine> engine = CurrentEngine();
    if (!engine->ComputeDefaultCal()) return nullptr;
    return engine.release();
  } catch (const std::exception&) {
    return nullptr;
  }
}

VXAnalysisCalEngine* VXT2DAnalysis::GetCurrentCalEngine() {
  try {
    return CurrentEngine().release();
  } catch (const std::exception&) {
    return nullptr;
  }
}

int VXT2DAnalysis::CreateCalFilename(std::string& name) const {
  name.clear();
  // Only the file-name part: a dotted folder must not take the extension's place.
  const size_t nameStart = m_path.find_last_of("\\/") == std::string::npos ? 0 : m_path.find_last_of("\\/") + 1;
  const size_t dot = m_path.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) return 0;
  name = m_path.substr(0, dot) + "-" + std::to_string(m_current + 1) + ".CAL";
  return 1;
}

int VXT2DAnalysis::SetupRecalEngine(VXT2DCalEngine* engine) {
  if (!engine) return 0;
  std::string name;
  if (!CreateCalFilename(name)) return 0;
  std::string text;
  if (!ReadTextFile(name.c_str(), text)) return 1;
  return engine->ImportExternalCalib(text);
}

void VXT2DAnalysis::SetNewCalibConst(VXAnalysisCalEngine* engine) {
  if (!engine) return;
  m_loadedEngine.reset();  // built under the recalibration file being replaced
  std::string text, name;
  // A context that could not be written whole is not stored: it would be refused when read back.
  if (!engine->WriteCalContext(text) || !CreateCalFilename(name) || !WriteTextFile(name.c_str(), text.c_str()))
    VXRDataMessages::Show(0, "Failed to create new calibration file");
}

int VXT2DAnalysis::MassRecalibrated() {
  try {
    std::unique_ptr<VXT2DCalEngine> engine = CurrentEngine();
    if (!SetupRecalEngine(engine.get())) return 0;
    return engine->Recalibrated();
  } catch (const std::exception&) {
    return 0;
  }
}

int VXT2DAnalysis::GetParamStateFromInstConfig(InstParamEnum, unsigned long, long&) { return 0; }

int VXT2DAnalysis::GetParamValueFromInstConfig(InstParamEnum param, unsigned long, double& value) {
  try {
    if (param == INSTPARAM_DIGITIZER_START_TIME || param == INSTPARAM_BIN_SIZE) {
      ComPtr<INQParameterSet> info;
      Check(Use(m_reader.Get())->GetSpectrumInfo(m_current, &info));
      if (param == INSTPARAM_DIGITIZER_START_TIME)
        value = ReadT2DParam(info.Get(), "SPCStartTime").ToDouble() * 0.001;
      else
        value = ReadT2DParam(info.Get(), "SPCIncrementTime").ToDouble();
      return 1;
    }
    if (param == INSTPARAM_PRECURSOR_MASS) {
      value = CurrentEngine()->GetPreCursorMass();
      return 1;
    }
  } catch (const std::exception&) {}
  return 0;
}

int VXT2DAnalysis::GetParamStringFromInstConfig(StringParams param, unsigned long, std::string* text) {
  if (param != STRPARAM_SERIAL_NUMBER || !text) return 0;
  try {
    *text = CurrentEngine()->GetInstSerialNum();
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

int VXT2DAnalysis::GetInstrumentMode() {
  try {
    return CurrentEngine()->GetInstrumentMode();
  } catch (const std::exception&) {
    return 0;
  }
}

int VXT2DAnalysis::GetSettingsData(std::string& text) {
  return ReadTextFileWithExt(m_path.c_str(), ".set", "\n\r", text);
}
int VXT2DAnalysis::SaveSettingsData(const std::string& text) {
  return WriteTextFileWithExt(m_path.c_str(), ".set", text);
}
int VXT2DAnalysis::GetSpecPeakLabel(std::string& text) {
  return ReadTextFileWithExt(m_path.c_str(), ".lbs", "\n;", text);
}
int VXT2DAnalysis::SaveSpecPeakLabel(const std::string& text) {
  return WriteTextFileWithExt(m_path.c_str(), ".lbs", text);
}
int VXT2DAnalysis::GetChroPeakLabel(std::string& text) {
  return ReadTextFileWithExt(m_path.c_str(), ".lbc", "\n;", text);
}
int VXT2DAnalysis::SaveChroPeakLabel(const std::string& text) {
  return WriteTextFileWithExt(m_path.c_str(), ".lbc", text);
}
