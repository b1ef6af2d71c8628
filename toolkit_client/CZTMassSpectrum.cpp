#include "toolkit_client/CZTMassSpectrum.h"

#include <cstring>
#include <vector>
#include <new>

#include "toolkit_client/ZTClientSupport.h"
#include "toolkit_client/ZTDataCopyAdapter.h"
#include "toolkit_client/ZTDataDestroyAdapter.h"
#include "toolkit_client/ZTDataMergeAdapter.h"
#include "toolkit_client/ZTDataWords.h"

namespace {

// Copies the one-dimensional array of a returned VARIANT into a new caller-owned array; the VARIANT is cleared.
template <class T>
T* TakeArray(VARIANT& v, VARTYPE vt) {
  T* out = nullptr;
  if (v.vt == (VT_ARRAY | vt) && v.parray && SafeArrayGetDim(v.parray) == 1) {
    LONG lo = 0, hi = -1;
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayGetLBound(v.parray, 1, &lo)) && SUCCEEDED(SafeArrayGetUBound(v.parray, 1, &hi)) &&
        hi >= lo && SUCCEEDED(SafeArrayAccessData(v.parray, &data))) {
      size_t n = static_cast<size_t>(static_cast<int64_t>(hi) - lo + 1);
      out = static_cast<T*>(::operator new(n * sizeof(T), std::nothrow));
      if (out) std::memcpy(out, data, n * sizeof(T));
      SafeArrayUnaccessData(v.parray);
    }
  }
  VariantClear(&v);
  return out;
}

// Asks the toolkit for one whole array and copies it into a new caller-owned array, or null.
template <class T>
T* FetchArray(IZTMassSpectrum* p, HRESULT (IZTMassSpectrum::*get)(VARIANT*), VARTYPE vt) {
  if (!p) return nullptr;
  VARIANT v;
  VariantInit(&v);
  if (FAILED((p->*get)(&v))) return nullptr;
  return TakeArray<T>(v, vt);
}

// Asks the toolkit for one whole array and converts it into the caller's vector.
template <class T, class Out>
bool FetchInto(IZTMassSpectrum* p, HRESULT (IZTMassSpectrum::*get)(VARIANT*), VARTYPE vt, std::vector<Out>& out) {
  out.clear();
  if (!p) return false;
  VARIANT v;
  VariantInit(&v);
  if (FAILED((p->*get)(&v))) return false;
  bool ok = false;
  if (v.vt == (VT_ARRAY | vt) && v.parray && SafeArrayGetDim(v.parray) == 1) {
    LONG lo = 0, hi = -1;
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayGetLBound(v.parray, 1, &lo)) && SUCCEEDED(SafeArrayGetUBound(v.parray, 1, &hi)) &&
        hi >= lo && SUCCEEDED(SafeArrayAccessData(v.parray, &data))) {
      const T* values = static_cast<const T*>(data);
      out.assign(values, values + (static_cast<int64_t>(hi) - lo + 1));
      SafeArrayUnaccessData(v.parray);
      ok = true;
    }
  }
  VariantClear(&v);
  return ok;
}

template <class T>
bool SendArray(IZTMassSpectrum* p, LONG count, const T* values, VARTYPE vt, HRESULT (IZTMassSpectrum::*put)(VARIANT)) {
  if (!p || !values || count <= 0) return false;
  SAFEARRAY* psa = CSafeArrayBuilder::Build(vt, values, count);
  if (!psa) return false;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | vt;
  v.parray = psa;
  bool ok = SUCCEEDED((p->*put)(v));
  SafeArrayDestroy(psa);
  return ok;
}

}  // namespace

CZTMassSpectrum::CZTMassSpectrum() : m_p(ztclient::Create<IZTMassSpectrum>(CLSID_ZTMassSpectrum)) {}

CZTMassSpectrum::CZTMassSpectrum(const CZTMassSpectrum& other) : CZTMassSpectrum() { *this = other; }

CZTMassSpectrum::CZTMassSpectrum(IZTMassSpectrum* source) : CZTMassSpectrum() {
  if (m_p && source) m_p->SetEqualTo(source);
}

CZTMassSpectrum::~CZTMassSpectrum() {
  if (m_p) m_p->Release();
  for (IDispatch* adapter : {m_destroyAdapter, m_mergeAdapter, m_copyAdapter})
    if (adapter) adapter->Release();
}

CZTMassSpectrum& CZTMassSpectrum::operator=(const CZTMassSpectrum& other) {
  if (&other == this || !m_p) return *this;
  if (IDispatch* d = other) {
    m_p->SetEqualTo(d);
    d->Release();
  }
  return *this;
}

CZTMassSpectrum& CZTMassSpectrum::operator=(IZTMassSpectrum* source) {
  if (source && source != m_p && m_p) m_p->SetEqualTo(source);
  return *this;
}

CZTMassSpectrum::operator IDispatch*() const { return ztclient::AddRefDispatch(m_p); }

LONG CZTMassSpectrum::GetCount() const {
  LONG n = 0;
  return m_p && SUCCEEDED(m_p->get_Count(&n)) ? n : 0;
}

bool CZTMassSpectrum::SetCount(LONG count) { return m_p && SUCCEEDED(m_p->put_Count(count)); }

bool CZTMassSpectrum::GetIsCentroid() const {
  VARIANT_BOOL b = VARIANT_TRUE;
  return m_p && SUCCEEDED(m_p->get_IsCentroid(&b)) ? ztclient::FromVariantBool(b) : true;
}

bool CZTMassSpectrum::SetIsCentroid(bool centroid) {
  return m_p && SUCCEEDED(m_p->put_IsCentroid(ztclient::ToVariantBool(centroid)));
}

std::string CZTMassSpectrum::GetDescription() {
  BSTR b = nullptr;
  if (!m_p || FAILED(m_p->get_Description(&b))) return std::string();
  return ztclient::TakeText(b);
}

bool CZTMassSpectrum::SetDescription(const char* text) {
  if (!m_p || !text) return false;
  ztclient::InText b(text);
  return SUCCEEDED(m_p->put_Description(b));
}

double CZTMassSpectrum::GetMass(LONG index) const {
  DOUBLE m = -1.0;
  return m_p && SUCCEEDED(m_p->get_Mass(index, &m)) ? m : -1.0;
}

bool CZTMassSpectrum::SetMass(LONG index, double mass) { return m_p && SUCCEEDED(m_p->put_Mass(index, mass)); }

float CZTMassSpectrum::GetIntensity(LONG index) const {
  FLOAT v = -1.0f;
  return m_p && SUCCEEDED(m_p->get_Intensity(index, &v)) ? v : -1.0f;
}

bool CZTMassSpectrum::SetIntensity(LONG index, float intensity) {
  return m_p && SUCCEEDED(m_p->put_Intensity(index, intensity));
}

bool CZTMassSpectrum::GetMassRange(double& low, double& high) const {
  if (!m_p) return false;
  if (SUCCEEDED(m_p->MassRange(&low, &high))) return true;
  low = high = 0.0;
  return false;
}

LONG CZTMassSpectrum::ClosestPointIndexToMass(double mass, bool indexLess) {
  return Read<LONG>([&](IZTMassSpectrum* p,
                        LONG* v) { return p->ClosestPointIndexToMass(mass, ztclient::ToVariantBool(indexLess), v); },
                    -1);
}

double CZTMassSpectrum::GetBasePeakMass() const {
  return Read<DOUBLE>([](IZTMassSpectrum* p, DOUBLE* v) { return p->get_BasePeakMass(v); }, -1.0);
}
float CZTMassSpectrum::GetBasePeakIntensity() const {
  return Read<FLOAT>([](IZTMassSpectrum* p, FLOAT* v) { return p->get_BasePeakIntensity(v); }, -1.0f);
}
double CZTMassSpectrum::GetTotalIntensity() const {
  return Read<DOUBLE>([](IZTMassSpectrum* p, DOUBLE* v) { return p->get_TotalIntensity(v); }, -1.0);
}
float CZTMassSpectrum::MaximumIntensity() const {
  return Read<FLOAT>([](IZTMassSpectrum* p, FLOAT* v) { return p->get_MaximumIntensity(v); }, -1.0f);
}
float CZTMassSpectrum::MinimumIntensity() const {
  return Read<FLOAT>([](IZTMassSpectrum* p, FLOAT* v) { return p->get_MinimumIntensity(v); }, -1.0f);
}
float CZTMassSpectrum::MaxIntensityInMassRange(double low, double high) const {
  return Read<FLOAT>([&](IZTMassSpectrum* p, FLOAT* v) { return p->get_MaxIntensityInMassRange(low, high, v); }, -1.0f);
}
float CZTMassSpectrum::MinIntensityInMassRange(double low, double high) const {
  return Read<FLOAT>([&](IZTMassSpectrum* p, FLOAT* v) { return p->get_MinIntensityInMassRange(low, high, v); }, -1.0f);
}
float CZTMassSpectrum::MaxIntensityInRange(LONG first, LONG last) const {
  return Read<FLOAT>([&](IZTMassSpectrum* p, FLOAT* v) { return p->get_MaxIntensityInPointRange(first, last, v); },
                     -1.0f);
}
float CZTMassSpectrum::MinIntensityInRange(LONG first, LONG last) const {
  return Read<FLOAT>([&](IZTMassSpectrum* p, FLOAT* v) { return p->get_MinIntensityInPointRange(first, last, v); },
                     -1.0f);
}

short CZTMassSpectrum::GetMSOrder() const {
  return Read<SHORT>([](IZTMassSpectrum* p, SHORT* v) { return p->get_MSOrder(v); }, SHORT{1});
}
bool CZTMassSpectrum::SetMSOrder(short order) { return m_p && SUCCEEDED(m_p->put_MSOrder(order)); }
double CZTMassSpectrum::GetParentMZ() const {
  return Read<DOUBLE>([](IZTMassSpectrum* p, DOUBLE* v) { return p->get_ParentMZ(v); }, 0.0);
}
bool CZTMassSpectrum::SetParentMZ(double mz) { return m_p && SUCCEEDED(m_p->put_ParentMZ(mz)); }
short CZTMassSpectrum::GetParentChargeState() const {
  return Read<SHORT>([](IZTMassSpectrum* p, SHORT* v) { return p->get_ParentChargeState(v); }, SHORT{0});
}
bool CZTMassSpectrum::SetParentChargeState(short charge) {
  return m_p && SUCCEEDED(m_p->put_ParentChargeState(charge));
}
CZTMassSpectrum::Polarity CZTMassSpectrum::GetPolarity() {
  MSPolarity v =
      Read<MSPolarity>([](IZTMassSpectrum* p, MSPolarity* o) { return p->get_Polarity(o); }, ::PolarityPositive);
  return static_cast<Polarity>(v);
}
bool CZTMassSpectrum::SetPolarity(Polarity polarity) {
  return m_p && SUCCEEDED(m_p->put_Polarity(static_cast<MSPolarity>(polarity)));
}

double* CZTMassSpectrum::GetMassArray() const {
  return FetchArray<double>(m_p, &IZTMassSpectrum::get_MassArray, VT_R8);
}

float* CZTMassSpectrum::GetIntensityArray() const {
  return FetchArray<float>(m_p, &IZTMassSpectrum::get_IntensityArray, VT_R4);
}

bool CZTMassSpectrum::GetMassArray(std::vector<double>& masses) const {
  return FetchInto<double>(m_p, &IZTMassSpectrum::get_MassArray, VT_R8, masses);
}

bool CZTMassSpectrum::GetIntensityArray(std::vector<double>& intensities) const {
  return FetchInto<float>(m_p, &IZTMassSpectrum::get_IntensityArray, VT_R4, intensities);
}

bool CZTMassSpectrum::SetMassArray(const double* masses) {
  return SendArray(m_p, GetCount(), masses, VT_R8, &IZTMassSpectrum::put_MassArray);
}

bool CZTMassSpectrum::SetIntensityArray(const float* intensities) {
  return SendArray(m_p, GetCount(), intensities, VT_R4, &IZTMassSpectrum::put_IntensityArray);
}

bool CZTMassSpectrum::GetUsesColor() const { return ReadSwitch(&IZTMassSpectrum::get_UsesColor); }

bool CZTMassSpectrum::SetUsesColor(bool uses) {
  return m_p && SUCCEEDED(m_p->put_UsesColor(ztclient::ToVariantBool(uses)));
}

bool CZTMassSpectrum::GetUsesFlags() const { return ReadSwitch(&IZTMassSpectrum::get_UsesFlags); }

bool CZTMassSpectrum::SetUsesFlags(bool uses) {
  return m_p && SUCCEEDED(m_p->put_UsesFlags(ztclient::ToVariantBool(uses)));
}

bool CZTMassSpectrum::GetUsesAttachedData() const { return ReadSwitch(&IZTMassSpectrum::get_UsesAttachedData); }

bool CZTMassSpectrum::SetUsesAttachedData(bool uses) {
  return m_p && SUCCEEDED(m_p->put_UsesAttachedData(ztclient::ToVariantBool(uses)));
}

unsigned char CZTMassSpectrum::GetColor(LONG index) const {
  const SHORT c = Read<SHORT>([index](IZTMassSpectrum* p, SHORT* v) { return p->get_Color(index, v); }, 0);
  return static_cast<unsigned char>(c);
}

bool CZTMassSpectrum::SetColor(LONG index, unsigned char color) {
  return m_p && SUCCEEDED(m_p->put_Color(index, color));
}

short CZTMassSpectrum::GetFlags(LONG index) const {
  return Read<SHORT>([index](IZTMassSpectrum* p, SHORT* v) { return p->get_Flags(index, v); }, 0);
}

bool CZTMassSpectrum::SetFlags(LONG index, short flags) { return m_p && SUCCEEDED(m_p->put_Flags(index, flags)); }

void* CZTMassSpectrum::GetAttachedData(LONG index) const {
  const LONG word = Read<LONG>([index](IZTMassSpectrum* p, LONG* v) { return p->get_AttachedData(index, v); }, 0);
  return ZTDataWords::Instance().DataOf(word);
}

bool CZTMassSpectrum::SetAttachedData(LONG index, void* data) {
  if (!m_p) return false;
  // The point stops carrying its old word; the word table keeps only what points carry.
  ZTDataWords& table = ZTDataWords::Instance();
  LONG old = 0;
  if (FAILED(m_p->get_AttachedData(index, &old))) old = 0;
  const LONG word = table.WordOf(data);
  const bool done = SUCCEEDED(m_p->put_AttachedData(index, word));
  table.Release(done ? old : word);
  return done;
}

unsigned char* CZTMassSpectrum::GetColorArray() const {
  return FetchArray<unsigned char>(m_p, &IZTMassSpectrum::get_ColorArray, VT_UI1);
}

short* CZTMassSpectrum::GetFlagsArray() const {
  return FetchArray<short>(m_p, &IZTMassSpectrum::get_FlagsArray, VT_I2);
}

void** CZTMassSpectrum::GetAttachedDataArray() const {
  const LONG n = GetCount();
  LONG* words = FetchArray<LONG>(m_p, &IZTMassSpectrum::get_AttachedDataArray, VT_I4);
  if (!words) return nullptr;
  auto* out = static_cast<void**>(::operator new(static_cast<size_t>(n) * sizeof(void*), std::nothrow));
  if (out)
    for (LONG i = 0; i < n; ++i) out[i] = ZTDataWords::Instance().DataOf(words[i]);
  ::operator delete(words);
  return out;
}

bool CZTMassSpectrum::SetColorArray(const unsigned char* colors) {
  return SendArray(m_p, GetCount(), colors, VT_UI1, &IZTMassSpectrum::put_ColorArray);
}

bool CZTMassSpectrum::SetFlagsArray(const short* flags) {
  return SendArray(m_p, GetCount(), flags, VT_I2, &IZTMassSpectrum::put_FlagsArray);
}

bool CZTMassSpectrum::SetAttachedDataArray(void* const* data) {
  const LONG n = GetCount();
  if (!data || n <= 0) return false;
  ZTDataWords& table = ZTDataWords::Instance();
  LONG* old = FetchArray<LONG>(m_p, &IZTMassSpectrum::get_AttachedDataArray, VT_I4);
  std::vector<LONG> words(static_cast<size_t>(n));
  for (LONG i = 0; i < n; ++i) words[static_cast<size_t>(i)] = table.WordOf(data[i]);
  const bool done = SendArray(m_p, n, words.data(), VT_I4, &IZTMassSpectrum::put_AttachedDataArray);
  // The words the points no longer carry leave the table.
  if (!done)
    for (LONG w : words) table.Release(w);
  else if (old)
    for (LONG i = 0; i < n; ++i) table.Release(old[i]);
  ::operator delete(old);
  return done;
}

template <class Adapter, class Function>
void CZTMassSpectrum::InstallCallback(IDispatch*& held, Function function,
                                      HRESULT (IZTMassSpectrum::*put)(IDispatch*)) {
  if (held) held->Release();
  held = nullptr;
  if (!m_p) return;
  IDispatch* handed = nullptr;
  if (function) {
    typename Adapter::Interface* adapter = nullptr;
    if (SUCCEEDED(Adapter::CreateInstance(&adapter, function))) {
      // The toolkit takes over this reference with the pointer; the client keeps one more of its own.
      handed = adapter;
      handed->AddRef();
      held = handed;
    }
  }
  (m_p->*put)(handed);
}

void CZTMassSpectrum::SetDataDestroyCallback(void (*function)(void* data)) {
  InstallCallback<ZTDataDestroyAdapter>(m_destroyAdapter, function, &IZTMassSpectrum::put_DataDestroyCallback);
}

void CZTMassSpectrum::SetDataMergeCallback(void* (*function)(void* data1, void* data2)) {
  InstallCallback<ZTDataMergeAdapter>(m_mergeAdapter, function, &IZTMassSpectrum::put_DataMergeCallback);
}

void CZTMassSpectrum::SetDataCopyCallback(void* (*function)(void* data)) {
  InstallCallback<ZTDataCopyAdapter>(m_copyAdapter, function, &IZTMassSpectrum::put_DataCopyCallback);
}
