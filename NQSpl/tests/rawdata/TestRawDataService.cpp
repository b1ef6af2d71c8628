// The in-memory raw-data service, its raw-data objects and its spectra.
#include "NQSpl/tests/rawdata/TestRawData.h"

#include "NQParamLib/INQParameterSet.h"
#include "calibration_mgmt/INQCalibration.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ServerModule.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using korvane::com::ComObject;
using korvane::com::ComPtr;

// Guards g_failNext and g_calls. g_open is atomic instead and is changed without this lock.
std::mutex g_lock;
std::map<std::string, HRESULT> g_failNext;
std::map<std::string, LONG> g_calls;
std::atomic<LONG> g_open{0};

// Counts the call; the failure asked for, once, or S_OK.
HRESULT Enter(const char* operation) {
  std::lock_guard lk(g_lock);
  // Counted before the failure is looked up, so a call that is made to fail counts too.
  ++g_calls[operation];
  auto it = g_failNext.find(operation);
  if (it == g_failNext.end()) return S_OK;
  const HRESULT hr = it->second;
  g_failNext.erase(it);
  return hr;
}

// The samples are plain bytes, so memcpy is used rather than a cast pointer, which would need the
// right alignment. A double holds each 16-bit, 32-bit and float value exactly, so reading loses
// nothing. Other types are read as a double and need eight bytes at p.
double ReadSample(const uint8_t* p, LONG type) {
  switch (type) {
    case NQRawDataUShort: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case NQRawDataLong: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case NQRawDataFloat: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default: {
      double v;
      std::memcpy(&v, p, 8);
      return v;
    }
  }
}

// The integer casts cut toward zero, so 2.9 is stored as 2. What is left must fit the target type,
// as the language does not define the conversion otherwise.
void WriteSample(uint8_t* p, LONG type, double x) {
  switch (type) {
    case NQRawDataUShort: {
      const uint16_t v = static_cast<uint16_t>(x);
      std::memcpy(p, &v, 2);
      break;
    }
    case NQRawDataLong: {
      const int32_t v = static_cast<int32_t>(x);
      std::memcpy(p, &v, 4);
      break;
    }
    case NQRawDataFloat: {
      const float v = static_cast<float>(x);
      std::memcpy(p, &v, 4);
      break;
    }
    default:
      std::memcpy(p, &x, 8);
  }
}

// IDispatch is not offered by these test objects.
template <class Derived, class I>
class NoDispatch : public ComObject<Derived, I> {
 public:
  // Zero is the regular IDispatch answer of an object without type information, so this call
  // succeeds while the other three refuse.
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

// The samples are kept as raw bytes, and type alone says how to read them. They are sized once, in
// Make, so a sample pointer handed to a caller stays good while the object lives.
class CTestRawData : public NoDispatch<CTestRawData, INQRawData> {
 public:
  LONG type = NQRawDataInvalid;
  double start = 0.0, increment = 1.0;
  std::vector<uint8_t> samples;
  // Only reported by IsReadOnly; LockData does not look at it.
  BOOL readOnlyAnswer = FALSE;
  // Set by CreateRawData and LockData, cleared by UnlockData. g_open has to move together with it.
  bool open = false;
  LONG unknownTypeCount = 0;  // the count answered for a sample type without a size

  // Derived from the byte count, so it cannot drift from the data: 12 bytes of 4-byte samples give
  // 3. A type of size 0 would divide by zero and takes the stored count instead.
  LONG Count() const {
    const size_t size = RawSampleSize(type);
    return size == 0 ? unknownTypeCount : static_cast<LONG>(samples.size() / size);
  }

  HRESULT GetType(NQRawDataType* pType) override {
    if (!pType) return E_POINTER;
    *pType = static_cast<NQRawDataType>(type);
    return S_OK;
  }
  HRESULT GetParams(LONG* pSizePoints, double* pStartTime, double* pIncrementTime) override {
    if (!pSizePoints || !pStartTime || !pIncrementTime) return E_POINTER;
    *pSizePoints = Count();
    *pStartTime = start;
    *pIncrementTime = increment;
    return S_OK;
  }
  HRESULT IsReadOnly(BOOL* pIsReadOnly) override {
    if (!pIsReadOnly) return E_POINTER;
    *pIsReadOnly = readOnlyAnswer;
    return S_OK;
  }
  // The identifier is the low 31 bits of the object's address: stable while the object lives, and
  // never negative.
  HRESULT GetUniqueIdentifier(LONG* pUniqueIdentifier) override {
    if (!pUniqueIdentifier) return E_POINTER;
    *pUniqueIdentifier = static_cast<LONG>(reinterpret_cast<uintptr_t>(this) & 0x7FFFFFFF);
    return S_OK;
  }

  // `anyType`: an object of a sample type the service does not know, as a foreign service might hand out.
  static HRESULT Make(LONG type, LONG count, ComPtr<CTestRawData>& out, bool anyType = false) {
    // A negative count has to stop here, as the cast to size_t below would turn it into a huge
    // size.
    if ((RawSampleSize(type) == 0 && !anyType) || count < 0) return E_INVALIDARG;
    INQRawData* raw = nullptr;
    const HRESULT hr = CTestRawData::CreateInstance(&raw);
    if (FAILED(hr)) return hr;
    CTestRawData* data = static_cast<CTestRawData*>(raw);
    out.Attach(data);
    data->type = type;
    // The samples start as zeros. With anyType and a size of 0 the vector stays empty whatever the
    // count, so the caller has to set unknownTypeCount.
    data->samples.assign(static_cast<size_t>(count) * RawSampleSize(type), 0);
    return S_OK;
  }
};

// Only this library's raw-data objects are opened.
CTestRawData* Ours(INQRawData* data) { return dynamic_cast<CTestRawData*>(data); }

// Shares its three parts with whoever set them; nothing is copied, so a change to the raw data
// shows through the spectrum.
class CTestSpectrum : public NoDispatch<CTestSpectrum, INQSpectrum> {
 public:
  ComPtr<INQParameterSet> info;
  ComPtr<INQRawData> y;
  ComPtr<INQCalibration> cal;

  HRESULT GetInfo(INQParameterSet** ppInfo) override { return HandOut(info, ppInfo); }
  HRESULT SetID(VARIANT*) override { return S_OK; }
  HRESULT GetStatistics(IUnknown*, double*, double*, double*, LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
  HRESULT SetInfo(INQParameterSet* p) override {
    info = p;
    return S_OK;
  }
  HRESULT GetYData(INQRawData** ppData) override { return HandOut(y, ppData); }
  HRESULT SetYData(INQRawData* p) override {
    y = p;
    return S_OK;
  }
  HRESULT GetCalibration(INQCalibration** ppCal) override { return HandOut(cal, ppCal); }
  HRESULT SetCalibration(INQCalibration* p) override {
    cal = p;
    return S_OK;
  }
  HRESULT GetID(VARIANT*) override { return E_NOTIMPL; }

 private:
  // A part that was not set is no error: the caller gets S_OK and null. Otherwise the caller
  // receives a reference of its own and has to release it.
  template <class I>
  static HRESULT HandOut(const ComPtr<I>& p, I** out) {
    if (!out) return E_POINTER;
    *out = p.Get();
    if (*out) (*out)->AddRef();
    return S_OK;
  }
};

// Each implemented operation goes through Enter, directly or by Ready, so it is counted and can be
// made to fail. Those counts and failures are shared by all instances, while initialised_ belongs
// to one, so each new instance needs its own Init.
class CTestRawDataTools : public NoDispatch<CTestRawDataTools, INQRawDataTools> {
 public:
  HRESULT Init(LONG) override {
    // Calls Enter and not Ready, which would refuse as long as Init has not succeeded.
    const HRESULT hr = Enter("Init");
    if (SUCCEEDED(hr)) initialised_ = true;
    return hr;
  }
  HRESULT Reserved2() override { return E_NOTIMPL; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }

  HRESULT CreateSpectrum(INQParameterSet* info, INQRawData* yData, INQCalibration* cal,
                         INQSpectrum** ppSpectrum) override {
    HRESULT hr = Ready("CreateSpectrum");
    if (FAILED(hr)) return hr;
    if (!ppSpectrum) return E_POINTER;
    INQSpectrum* made = nullptr;
    // The reference from CreateInstance passes straight to the caller, hence no AddRef here,
    // unlike in CreateRawData.
    if (FAILED(hr = CTestSpectrum::CreateInstance(&made))) return hr;
    CTestSpectrum* spectrum = static_cast<CTestSpectrum*>(made);
    spectrum->info = info;
    spectrum->y = yData;
    spectrum->cal = cal;
    *ppSpectrum = spectrum;
    return S_OK;
  }

  // The new object comes back with its access already open. The caller fills the samples and ends
  // the access with UnlockData; until then LockData on it answers E_ACCESSDENIED.
  HRESULT CreateRawData(LONG type, LONG count, double start, double increment, INQRawData** ppData, LONG* pExtra,
                        void** ppSamples) override {
    HRESULT hr = Ready("CreateRawData");
    if (FAILED(hr)) return hr;
    if (!ppData || !ppSamples) return E_POINTER;
    ComPtr<CTestRawData> data;
    // Make runs before the access is counted, so a bad type or count leaves g_open as it was.
    if (FAILED(hr = CTestRawData::Make(type, count, data))) return hr;
    data->start = start;
    data->increment = increment;
    data->open = true;
    ++g_open;
    // pExtra may be null, unlike the other output pointers.
    if (pExtra) *pExtra = 0;
    *ppSamples = data->samples.data();
    *ppData = data.Get();
    // The local ComPtr gives up its reference on return, so the caller needs this one.
    data->AddRef();
    return S_OK;
  }

  // Hands out a pointer to the object's own bytes, so what the caller writes there is in the
  // object at once, without waiting for UnlockData.
  HRESULT LockData(INQRawData* pData, LONG* pType, LONG* pCount, double* pStart, double* pIncrement, LONG* pExtra,
                   void** ppSamples) override {
    HRESULT hr = Ready("LockData");
    if (FAILED(hr)) return hr;
    // The dynamic_cast gives null for a foreign object as well as for a null pointer, so both end
    // in E_POINTER.
    CTestRawData* data = Ours(pData);
    if (!data || !pType || !pCount || !pStart || !pIncrement || !ppSamples) return E_POINTER;
    if (data->open) return E_ACCESSDENIED;  // one access at a time per object
    data->open = true;
    ++g_open;
    *pType = data->type;
    *pCount = data->Count();
    *pStart = data->start;
    *pIncrement = data->increment;
    if (pExtra) *pExtra = 0;
    *ppSamples = data->samples.data();
    return S_OK;
  }

  // pSamples must be the pointer given out when the access was opened. A wrong pointer or an
  // object that is not open gives E_INVALIDARG, unless Ready has already failed, in which case its
  // code is kept.
  HRESULT UnlockData(INQRawData* pData, void* pSamples) override {
    HRESULT hr = Ready("UnlockData");
    CTestRawData* data = Ours(pData);
    // A failure asked for still ends the access, as a failing service's unlock would have to.
    if (data && data->open && pSamples == data->samples.data()) {
      data->open = false;
      --g_open;
    } else if (SUCCEEDED(hr)) {
      hr = E_INVALIDARG;
    }
    return hr;
  }

  // Converts each sample by way of a double, so a float 2.7 becomes 2 in an integer copy. The
  // source may be open or not, and the copy starts closed, so g_open does not change.
  HRESULT CopyAsType(INQRawData* pSource, LONG type, INQRawData** ppCopy) override {
    HRESULT hr = Ready("CopyAsType");
    if (FAILED(hr)) return hr;
    CTestRawData* source = Ours(pSource);
    if (!source || !ppCopy) return E_POINTER;
    ComPtr<CTestRawData> copy;
    const LONG count = source->Count();
    if (FAILED(hr = CTestRawData::Make(type, count, copy))) return hr;
    copy->start = source->start;
    copy->increment = source->increment;
    // Each side steps by its own sample size: from 2-byte to 4-byte samples, sample 3 is read at
    // byte 6 and written at byte 12.
    const size_t from = RawSampleSize(source->type), to = RawSampleSize(type);
    for (LONG i = 0; i < count; ++i)
      WriteSample(copy->samples.data() + i * to, type, ReadSample(source->samples.data() + i * from, source->type));
    *ppCopy = copy.Get();
    copy->AddRef();
    return S_OK;
  }

 private:
  // Enter comes first, so a call made before Init is still counted and still uses up a failure
  // asked for; only then does it answer E_UNEXPECTED.
  HRESULT Ready(const char* operation) {
    const HRESULT hr = Enter(operation);
    if (FAILED(hr)) return hr;
    return initialised_ ? S_OK : E_UNEXPECTED;
  }

  bool initialised_ = false;
};

const korvane::com::ClassEntry kClasses[] = {
    {CLSID_NQRawDataTools, &korvane::com::CreateObject<CTestRawDataTools>, "NQSplTest.RawDataTools.1",
     "NQSplTest.RawDataTools", "Test RawDataTools Class", "Both"},
};
constexpr GUID kLibId{0x5A1E0D7C, 0x7E57, 0x4DA7, {0x9A, 0x11, 0x00, 0x00, 0x00, 0x00, 0x52, 0x44}};
const korvane::com::ServerInfo kServer{kLibId, "1.0", nullptr, kClasses};

}  // namespace

KORVANE_COM_SERVER(kServer)

extern "C" {

void TestRawDataFailNext(const char* operation, HRESULT hr) {
  std::lock_guard lk(g_lock);
  // Requests do not queue: a second one for the same operation replaces the first if that has not
  // been used yet.
  g_failNext[operation] = hr;
}

LONG TestRawDataOpenAccesses() { return g_open.load(); }

LONG TestRawDataCalls(const char* operation) {
  std::lock_guard lk(g_lock);
  // Uses find rather than the index operator, so asking adds no entry; a name not called since the
  // reset, or misspelled, gives 0.
  auto it = g_calls.find(operation);
  return it == g_calls.end() ? 0 : it->second;
}

// g_open is left alone because it mirrors the open flags of objects that may still live, so an
// access left open still shows after a reset. Tools already initialised stay so.
void TestRawDataReset() {
  std::lock_guard lk(g_lock);
  g_failNext.clear();
  g_calls.clear();
}

// Builds the object without the tools, so no call is counted and no access is open; LockData can
// open it right away.
HRESULT TestRawDataMake(LONG type, LONG count, BOOL readOnlyAnswer, INQRawData** out) {
  if (!out) return E_POINTER;
  ComPtr<CTestRawData> data;
  const HRESULT hr = CTestRawData::Make(type, count, data, true);
  if (FAILED(hr)) return hr;
  data->readOnlyAnswer = readOnlyAnswer;
  data->unknownTypeCount = count;
  // A type without a size has no bytes to write to. Otherwise sample i holds i: three 2-byte
  // samples become 0, 1, 2 in six bytes.
  if (RawSampleSize(type) != 0)
    for (LONG i = 0; i < count; ++i)
      WriteSample(data->samples.data() + static_cast<size_t>(i) * RawSampleSize(type), type, i);
  *out = data.Get();
  data->AddRef();
  return S_OK;
}
}
