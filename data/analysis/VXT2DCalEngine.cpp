#include "data/analysis/VXT2DCalEngine.h"

#include "data/calibration/CalText.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComError.h"
#include "platform/com/Variant.h"
#include "platform/core/Crt.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <vector>

using korvane::com::Bstr;
using korvane::com::ComError;
using korvane::com::ComPtr;
using korvane::com::Variant;

using analysiscom::Check;
using analysiscom::CreateRunningComponent;
using analysiscom::Use;

namespace {

constexpr const char kSerial[] = "IRCInstrumentSerialNumber";
constexpr const char kMode[] = "IRCIonAnalysisMode";
constexpr const char kEquation[] = "IRCCalibrationEquationId";
constexpr const char kState[] = "IRCCalibrationState";
constexpr const char kDefaults[] = "IRCDefaultCalibrationCoefficients";
constexpr const char kCurrent[] = "IRCCurrentCalibrationCoefficients";
constexpr const char kPeakList[] = "IRCCalibrationPeakListID";

void Insert(INQParameterSet* set, const char* name, Variant value) {
  Bstr n(name);
  Check(set->InsertParameter(&n, &value));
}

// The one-dimensional array of doubles a VARIANT holds, by value or by reference; null otherwise.
SAFEARRAY* DoubleArray(const VARIANT* v) {
  SAFEARRAY* sa = nullptr;
  if (v->vt == (VT_ARRAY | VT_R8))
    sa = v->parray;
  else if (v->vt == (VT_BYREF | VT_ARRAY | VT_R8) && v->pparray)
    sa = *v->pparray;
  return sa && SafeArrayGetDim(sa) == 1 ? sa : nullptr;
}

// The elements of a one-dimensional double array, lower to upper bound.
bool ArrayValues(const VARIANT* v, std::vector<double>& out) {
  out.clear();
  SAFEARRAY* sa = DoubleArray(v);
  LONG lo = 0, hi = 0;
  if (!sa || FAILED(SafeArrayGetLBound(sa, 1, &lo)) || FAILED(SafeArrayGetUBound(sa, 1, &hi))) return false;
  if (hi < lo) return true;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(sa, &data))) return false;
  const double* p = static_cast<const double*>(data);
  out.assign(p, p + (static_cast<int64_t>(hi) - lo + 1));
  SafeArrayUnaccessData(sa);
  return true;
}

// A zero-based VT_R8 array holding the values; throws E_OUTOFMEMORY.
Variant DoublesVariant(const double* values, size_t n) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(n));
  if (!sa) throw ComError(E_OUTOFMEMORY);
  Variant v = Variant::FromArray(sa);
  void* data = nullptr;
  Check(SafeArrayAccessData(sa, &data));
  std::copy(values, values + n, static_cast<double*>(data));
  SafeArrayUnaccessData(sa);
  return v;
}

int ModeOf(int32_t ionAnalysisMode) {
  switch (ionAnalysisMode) {
    case 2:
      return VXT2DCalEngine::MODE_REFLECTOR;
    case 4:
      return VXT2DCalEngine::MODE_TOFTOF;
    case 8:
      return VXT2DCalEngine::MODE_PSD;
    default:
      return VXT2DCalEngine::MODE_LINEAR;
  }
}

// A decimal number in the unsigned 32-bit range, the whole text.
bool ParseU32(const std::string& text, ULONG& value) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  value = static_cast<ULONG>(v);
  return true;
}

// The peak-list identifier's text: the middle, then the low 32 bits of its 64-bit low part.
bool ParsePeakListId(const std::string& text, DECIMAL& id) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  id = DECIMAL{};
  return ParseU32(text.substr(0, comma), id.Mid32) && ParseU32(text.substr(comma + 1), id.Lo32);
}

}  // namespace

Variant ReadT2DParam(INQParameterSet* set, const char* name) {
  Bstr n(name);
  Variant v;
  Check(Use(set)->get_Value(&n, v.Out()));
  if (v.IsEmpty()) throw ComError(E_PARAMETER_NOT_FOUND);
  return v;
}

VXT2DCalEngine::VXT2DCalEngine() : m_cal(CreateRunningComponent<INQCalibration>(CLSID_NQCalibration)) {}

VXT2DCalEngine::VXT2DCalEngine(const VXT2DCalEngine& other) : VXT2DCalEngine() { *this = other; }

VXT2DCalEngine& VXT2DCalEngine::operator=(const VXT2DCalEngine& other) {
  if (this == &other) return *this;
  m_recalibrated = other.m_recalibrated;
  try {
    SetParams(other.CurrentParams().Get());
  } catch (const std::exception&) {
    CacheInstrumentParameters();
  }
  return *this;
}

VXT2DCalEngine::~VXT2DCalEngine() = default;

HRESULT VXT2DCalEngine::SetParams(INQParameterSet* params) {
  if (!params) return E_POINTER;
  const HRESULT hr = Use(m_cal.Get())->SetParams(params, nullptr);
  Check(hr);
  CacheInstrumentParameters();
  return hr;
}

void VXT2DCalEngine::AttachCal(INQCalibration* cal) {
  m_cal = cal;
  CacheInstrumentParameters();
}

ComPtr<INQCalibration> VXT2DCalEngine::CopyCalibration() {
  ComPtr<INQCalibration> copy;
  if (!m_cal || FAILED(m_cal->Copy(&copy))) return nullptr;
  return copy;
}

ComPtr<INQParameterSet> VXT2DCalEngine::CurrentParams() const {
  ComPtr<INQParameterSet> set;
  Check(Use(m_cal.Get())->GetParams(&set));
  Use(set.Get());
  return set;
}

void VXT2DCalEngine::CacheInstrumentParameters() {
  if (!m_cal) return;
  ComPtr<INQParameterSet> set;
  try {
    set = CurrentParams();
  } catch (const ComError&) {}
  m_precursorMass = -1.0;
  m_serialNumber.clear();
  m_instrumentMode = MODE_LINEAR;
  if (!set) return;
  try {
    Variant defaults = ReadT2DParam(set.Get(), kDefaults);
    SAFEARRAY* sa = DoubleArray(&defaults);
    LONG index = 3;
    double mass = 0.0;
    if (sa && SUCCEEDED(SafeArrayGetElement(sa, &index, &mass))) m_precursorMass = mass;
  } catch (const ComError&) {}
  try {
    m_serialNumber = ReadT2DParam(set.Get(), kSerial).ToString();
  } catch (const ComError&) {}
  try {
    m_instrumentMode = ModeOf(ReadT2DParam(set.Get(), kMode).ToLong());
  } catch (const ComError&) {}
}

int VXT2DCalEngine::ComputeDefaultCal() {
  if (!m_cal || FAILED(m_cal->RevertToDefaultCal())) return 0;
  m_recalibrated = 0;
  return 1;
}

unsigned long VXT2DCalEngine::QueryParameter(const std::string& name, std::string& value) {
  try {
    ComPtr<INQParameterSet> set = CurrentParams();
    Bstr n(name);
    Variant v;
    const HRESULT hr = set->get_Value(&n, v.Out());
    if (hr == E_PARAMETER_NOT_FOUND) return CALPARAM_UNKNOWN;
    Check(hr);
    value = v.ToString();
    return CALPARAM_DONE;
  } catch (const std::exception&) {
    return CALPARAM_REFUSED;
  }
}

unsigned long VXT2DCalEngine::SetParameter(const std::string&, const std::string&) { return CALPARAM_REFUSED; }

int VXT2DCalEngine::WriteCalContext(std::string& context) {
  context.clear();
  try {
    ComPtr<INQParameterSet> set = CurrentParams();
    AddCalEntry(context, kSerial, ReadT2DParam(set.Get(), kSerial).ToString().c_str());
    for (const char* key : {kMode, kEquation, kState})
      AddCalEntry(context, key, static_cast<int32_t>(ReadT2DParam(set.Get(), key).ToLong()));
    for (const char* key : {kDefaults, kCurrent}) {
      Variant v = ReadT2DParam(set.Get(), key);
      std::string csv;
      Check(SafeArrayToCSV(&v, csv));
      AddCalEntry(context, key, csv.c_str());
    }
    const Variant id = ReadT2DParam(set.Get(), kPeakList).ConvertedTo(VT_DECIMAL);
    AddCalEntry(context, kPeakList, (std::to_string(id.decVal.Mid32) + "," + std::to_string(id.decVal.Lo32)).c_str());
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

int VXT2DCalEngine::ReadCalContext(const std::string& context) {
  try {
    Use(m_cal.Get());
    ComPtr<INQParameterSet> set = CreateRunningComponent<INQParameterSet>(CLSID_NQParameterSet);
    if (!set) return 0;
    const char* const keys[] = {kSerial, kMode, kEquation, kState, kDefaults, kCurrent, kPeakList};
    std::string values[7];
    for (int i = 0; i < 7; ++i)
      if (!GetCalEntry(context, keys[i], values[i], 0)) return 0;
    Insert(set.Get(), kSerial, Variant(values[0]));
    for (int i = 1; i <= 3; ++i) {
      int32_t number = 0;
      if (!vxcal::ParseLong(values[i].c_str(), number)) return 0;
      Insert(set.Get(), keys[i], Variant(number));
    }
    // A list cut at the entry length lost values; the two lists always hold one value per coefficient.
    Variant arrays[2];
    for (int i = 4; i <= 5; ++i)
      if (values[i].size() >= kMaxEntryLength || FAILED(CSVToSafeArray(values[i], &arrays[i - 4]))) return 0;
    if (arrays[0].parray->rgsabound[0].cElements != arrays[1].parray->rgsabound[0].cElements) return 0;
    Insert(set.Get(), kDefaults, arrays[0]);
    Insert(set.Get(), kCurrent, arrays[1]);
    DECIMAL id{};
    if (!ParsePeakListId(values[6], id)) return 0;
    Insert(set.Get(), kPeakList, Variant(id));
    Check(m_cal->SetParams(set.Get(), nullptr));
  } catch (const std::exception&) {
    return 0;
  }
  m_recalibrated = 1;
  CacheInstrumentParameters();
  return 1;
}

int VXT2DCalEngine::ImportExternalCalib(const std::string& context) {
  try {
    Use(m_cal.Get());
    ComPtr<INQParameterSet> set;
    {
      VXT2DCalEngine external;
      if (!external.ReadCalContext(context)) return 0;
      set = external.CurrentParams();
    }
    Check(m_cal->ExternalCal(set.Get()));
  } catch (const std::exception&) {
    return 0;
  }
  CacheInstrumentParameters();
  m_recalibrated = 1;
  return 1;
}

bool VXT2DCalEngine::CurrentConsts(std::vector<double>& values) const {
  try {
    Variant v = ReadT2DParam(CurrentParams().Get(), kCurrent);
    return ArrayValues(&v, values);
  } catch (const std::exception&) {
    return false;
  }
}

int32_t VXT2DCalEngine::GetNumCalConsts() {
  std::vector<double> values;
  return CurrentConsts(values) ? static_cast<int32_t>(values.size()) : 0;
}

int VXT2DCalEngine::GetCalConsts(double* out) {
  std::vector<double> values;
  if (!out || !CurrentConsts(values)) return 0;
  std::copy(values.begin(), values.end(), out);
  return 1;
}

int VXT2DCalEngine::SetCalConsts(double* in) {
  if (!in) return 0;
  try {
    ComPtr<INQParameterSet> set = CurrentParams();
    Variant v = ReadT2DParam(set.Get(), kCurrent);
    std::vector<double> values;
    if (!ArrayValues(&v, values)) return 0;
    Variant updated = DoublesVariant(in, values.size());
    Bstr n(kCurrent);
    Check(set->put_Value(&n, &updated));
    Check(m_cal->SetParams(set.Get(), nullptr));
  } catch (const std::exception&) {
    return 0;
  }
  m_recalibrated = 1;
  CacheInstrumentParameters();
  return 1;
}

int VXT2DCalEngine::InspectCompatability(VXAnalysisCalEngine* other) {
  if (!other) return 0;
  std::string mine, theirs;
  if (QueryParameter(kEquation, mine) != CALPARAM_DONE || other->QueryParameter(kEquation, theirs) != CALPARAM_DONE ||
      CrtAtol(mine.c_str()) != CrtAtol(theirs.c_str()))
    return 0;
  // Arrays of different lengths differ; the other's constants are only read into room for all of them.
  const int32_t n = GetNumCalConsts();
  if (other->GetNumCalConsts() != n) {
    m_errorCode = CALERR_EQUATION;
    return 0;
  }
  std::vector<double> a(n + 1), b(n + 1);
  if (!GetCalConsts(a.data()) || !other->GetCalConsts(b.data())) return 0;
  if (a != b) {
    m_errorCode = CALERR_EQUATION;
    return 0;
  }
  return 1;
}

VXAnalysisCalEngine* VXT2DCalEngine::Copy() {
  auto copy = std::make_unique<VXT2DCalEngine>();
  try {
    copy->SetParams(CurrentParams().Get());
  } catch (const std::exception&) {
    return nullptr;
  }
  return copy.release();
}

int VXT2DCalEngine::ComputeCalConsts(const std::vector<VXPeakTableElement>& peaks,
                                     const std::vector<double>& referenceMasses, int count, int weighting,
                                     int centroid) {
  if (count <= 0 || static_cast<size_t>(count) > peaks.size() || static_cast<size_t>(count) > referenceMasses.size())
    return 0;
  try {
    Use(m_cal.Get());
    std::vector<double> observed(count), masses(referenceMasses.begin(), referenceMasses.begin() + count),
        weights(count, 1.0);
    for (int i = 0; i < count; ++i) {
      const VXPeakTableElement& peak = peaks[i];
      observed[i] = centroid ? peak.centroidX : peak.apexX;
      if (weighting == 1) {
        const double width = peak.centroidRightX - peak.centroidLeftX;
        weights[i] = width > 0 ? 1.0 / width : 1.0;
      } else if (weighting == 2) {
        weights[i] = peak.apexY;
      }
    }
    Variant o = DoublesVariant(observed.data(), count), m = DoublesVariant(masses.data(), count),
            w = DoublesVariant(weights.data(), count);
    Check(m_cal->InternalCal(&o, &m, &w));
  } catch (const std::exception&) {
    return 0;
  }
  m_recalibrated = 1;
  return 1;
}

double VXT2DCalEngine::TimeToMass(double time) {
  double mass = 0.0;
  if (!m_cal || FAILED(m_cal->TimeToMass(time, &mass))) return 0.0;
  return mass;
}

double VXT2DCalEngine::MassToTime(double mass) {
  double time = 0.0;
  if (!m_cal || FAILED(m_cal->MassToTime(mass, &time))) return 0.0;
  return time;
}

HRESULT VXT2DCalEngine::TimeToMassArray(double* values, long n) { return ConvertArray(values, n, true); }
HRESULT VXT2DCalEngine::MassToTimeArray(double* values, long n) { return ConvertArray(values, n, false); }

HRESULT VXT2DCalEngine::ConvertArray(double* values, long n, bool toMass) {
  if (n < 0 || (n > 0 && !values)) return E_INVALIDARG;
  if (!m_cal) return E_POINTER;
  Variant v;
  try {
    v = DoublesVariant(values, static_cast<size_t>(n));
  } catch (const ComError& e) {
    return e.Error();
  }
  const HRESULT hr = toMass ? m_cal->TimeToMassArray(&v, n) : m_cal->MassToTimeArray(&v, n);
  if (FAILED(hr)) return hr;
  std::vector<double> out;
  if (!ArrayValues(&v, out) || out.size() < static_cast<size_t>(n)) return E_FAIL;
  std::copy(out.begin(), out.begin() + n, values);
  return hr;
}

HRESULT VXT2DCalEngine::SafeArrayToCSV(const VARIANT* v, std::string& text) {
  text.clear();
  if (!v) return E_POINTER;
  std::vector<double> values;
  if (!ArrayValues(v, values)) return E_FAIL;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) text += ',';
    text += vxcal::FormatG(values[i], 15);
  }
  return S_OK;
}

HRESULT VXT2DCalEngine::CSVToSafeArray(const std::string& text, VARIANT* v) {
  if (!v) return E_POINTER;
  VariantClear(v);
  std::vector<std::string> fields;
  Split(',', text, fields);
  std::vector<double> values;
  values.reserve(fields.size());
  for (const std::string& field : fields) {
    double d = 0.0;
    const char* end = nullptr;
    if (!vxcal::ParseDouble(field.c_str(), d, &end) || *end != '\0') return E_INVALIDARG;
    values.push_back(d);
  }
  try {
    return DoublesVariant(values.data(), values.size()).Detach(v);
  } catch (const ComError& e) {
    return e.Error();
  }
}
