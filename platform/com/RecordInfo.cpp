#include "platform/com/RecordInfo.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/com/ComPtr.h"
#include "platform/com/VarTypeInfo.h"
#include "platform/com/WideText.h"

namespace korvane::com {
namespace {

bool IsFieldType(VARTYPE vt) {
  return vt != VT_RECORD && !(vt & (VT_ARRAY | VT_BYREF)) && VarTypeSize(vt) != 0 && vt != VT_INT_PTR &&
         vt != VT_UINT_PTR;
}

struct RecordKey {
  GUID libid;
  ULONG major, minor;
  GUID guid;
  bool operator<(const RecordKey& o) const {
    if (!(libid == o.libid)) return libid < o.libid;
    if (major != o.major) return major < o.major;
    if (minor != o.minor) return minor < o.minor;
    return guid < o.guid;
  }
};

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
std::map<RecordKey, ComPtr<IRecordInfo>>& Registry() {
  static auto* records = new std::map<RecordKey, ComPtr<IRecordInfo>>;  // outlives every static user
  return *records;
}

}  // namespace

HRESULT RecordInfo::Create(const GUID& guid, std::string name, ULONG size, std::span<const RecordField> fields,
                           IRecordInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (size == 0) return E_INVALIDARG;
  for (const RecordField& f : fields)
    if (!f.name || !IsFieldType(f.vt) || f.offset > size || VarTypeSize(f.vt) > size - f.offset) return E_INVALIDARG;
  return ComObject::CreateInstance(nullptr, IID_IRecordInfo, reinterpret_cast<void**>(out), guid, std::move(name), size,
                                   fields);
}

RecordInfo::RecordInfo(const GUID& guid, std::string name, ULONG size, std::span<const RecordField> fields)
    : guid_(guid), name_(std::move(name)), size_(size) {
  for (const RecordField& f : fields) fields_.push_back({AsciiToWide(f.name), f.vt, f.offset});
}

const RecordInfo::Field* RecordInfo::FindField(LPCOLESTR name) const {
  if (!name) return nullptr;
  const std::u16string_view wanted(name, WideLength(name));
  for (const Field& f : fields_)
    if (f.name == wanted) return &f;
  return nullptr;
}

HRESULT RecordInfo::RecordInit(void* pvNew) {
  if (!pvNew) return E_INVALIDARG;
  std::memset(pvNew, 0, size_);
  return S_OK;
}

HRESULT RecordInfo::RecordClear(void* pvExisting) {
  if (!pvExisting) return E_INVALIDARG;
  auto* base = static_cast<char*>(pvExisting);
  for (const Field& f : fields_) {
    void* at = base + f.offset;
    switch (f.vt) {
      case VT_BSTR: {
        BSTR b;
        std::memcpy(&b, at, sizeof b);
        SysFreeString(b);
        std::memset(at, 0, sizeof b);
        break;
      }
      case VT_UNKNOWN:
      case VT_DISPATCH: {
        IUnknown* p;
        std::memcpy(&p, at, sizeof p);
        if (p) p->Release();
        std::memset(at, 0, sizeof p);
        break;
      }
      case VT_VARIANT:
        VariantClear(static_cast<VARIANT*>(at));
        break;
      default:
        break;
    }
  }
  return S_OK;
}

HRESULT RecordInfo::RecordCopy(void* pvExisting, void* pvNew) {
  if (!pvExisting || !pvNew) return E_INVALIDARG;
  if (pvExisting == pvNew) return S_OK;
  std::memcpy(pvNew, pvExisting, size_);
  auto* src = static_cast<char*>(pvExisting);
  auto* dst = static_cast<char*>(pvNew);
  HRESULT result = S_OK;
  for (const Field& f : fields_) {
    switch (f.vt) {
      case VT_BSTR: {
        BSTR b;
        std::memcpy(&b, src + f.offset, sizeof b);
        BSTR copy = b ? SysAllocStringLen(b, SysStringLen(b)) : nullptr;
        if (b && !copy) result = E_OUTOFMEMORY;
        std::memcpy(dst + f.offset, &copy, sizeof copy);
        break;
      }
      case VT_UNKNOWN:
      case VT_DISPATCH: {
        IUnknown* p;
        std::memcpy(&p, src + f.offset, sizeof p);
        if (p) p->AddRef();
        break;
      }
      case VT_VARIANT: {
        auto* v = reinterpret_cast<VARIANT*>(dst + f.offset);
        VariantInit(v);
        const HRESULT hr = VariantCopy(v, reinterpret_cast<VARIANT*>(src + f.offset));
        if (FAILED(hr)) result = hr;
        break;
      }
      default:
        break;
    }
  }
  return result;
}

HRESULT RecordInfo::GetGuid(GUID* pguid) {
  if (!pguid) return E_INVALIDARG;
  *pguid = guid_;
  return S_OK;
}

HRESULT RecordInfo::GetName(BSTR* pbstrName) {
  if (!pbstrName) return E_INVALIDARG;
  const std::u16string w = AnsiToWide(name_);
  *pbstrName = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  return *pbstrName ? S_OK : E_OUTOFMEMORY;
}

HRESULT RecordInfo::GetSize(ULONG* pcbSize) {
  if (!pcbSize) return E_INVALIDARG;
  *pcbSize = size_;
  return S_OK;
}

HRESULT RecordInfo::GetTypeInfo(ITypeInfo** ppTypeInfo) {
  if (ppTypeInfo) *ppTypeInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT RecordInfo::GetField(void* pvData, LPCOLESTR szFieldName, VARIANT* pvarField) {
  if (!pvData || !pvarField) return E_INVALIDARG;
  const Field* f = FindField(szFieldName);
  if (!f) return TYPE_E_ELEMENTNOTFOUND;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = f->vt | VT_BYREF;
  ref.byref = static_cast<char*>(pvData) + f->offset;
  return VariantCopyInd(pvarField, &ref);
}

HRESULT RecordInfo::GetFieldNoCopy(void* pvData, LPCOLESTR szFieldName, VARIANT* pvarField, void** ppvDataCArray) {
  if (!pvData || !pvarField) return E_INVALIDARG;
  const Field* f = FindField(szFieldName);
  if (!f) return TYPE_E_ELEMENTNOTFOUND;
  const HRESULT hr = VariantClear(pvarField);
  if (FAILED(hr)) return hr;
  pvarField->vt = f->vt | VT_BYREF;
  pvarField->byref = static_cast<char*>(pvData) + f->offset;
  if (ppvDataCArray) *ppvDataCArray = nullptr;
  return S_OK;
}

HRESULT RecordInfo::PutField(ULONG, void* pvData, LPCOLESTR szFieldName, VARIANT* pvarField) {
  if (!pvData || !pvarField) return E_INVALIDARG;
  const Field* f = FindField(szFieldName);
  if (!f) return TYPE_E_ELEMENTNOTFOUND;
  char* at = static_cast<char*>(pvData) + f->offset;
  if (f->vt == VT_VARIANT) return VariantCopyInd(reinterpret_cast<VARIANT*>(at), pvarField);
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = VariantChangeType(&value, pvarField, 0, f->vt);
  if (FAILED(hr)) return hr;
  // Free what the field held, then move the converted value in.
  VARIANT old;
  VariantInit(&old);
  old.vt = f->vt;
  std::memcpy(f->vt == VT_DECIMAL ? static_cast<void*>(&old.decVal) : static_cast<void*>(&old.llVal), at,
              VarTypeSize(f->vt));
  old.vt = f->vt;
  VariantClear(&old);
  std::memcpy(at,
              f->vt == VT_DECIMAL ? static_cast<const void*>(&value.decVal) : static_cast<const void*>(&value.llVal),
              VarTypeSize(f->vt));
  return S_OK;
}

HRESULT RecordInfo::PutFieldNoCopy(ULONG wFlags, void* pvData, LPCOLESTR szFieldName, VARIANT* pvarField) {
  return PutField(wFlags, pvData, szFieldName, pvarField);
}

HRESULT RecordInfo::GetFieldNames(ULONG* pcNames, BSTR* rgBstrNames) {
  if (!pcNames) return E_INVALIDARG;
  if (!rgBstrNames) {
    *pcNames = static_cast<ULONG>(fields_.size());
    return S_OK;
  }
  const ULONG n = std::min<ULONG>(*pcNames, static_cast<ULONG>(fields_.size()));
  for (ULONG i = 0; i < n; ++i)
    rgBstrNames[i] = SysAllocStringLen(fields_[i].name.data(), static_cast<UINT>(fields_[i].name.size()));
  *pcNames = n;
  return S_OK;
}

BOOL RecordInfo::IsMatchingType(IRecordInfo* pRecordInfo) {
  GUID other{};
  return pRecordInfo && SUCCEEDED(pRecordInfo->GetGuid(&other)) && other == guid_ ? TRUE : FALSE;
}

void* RecordInfo::RecordCreate() {
  void* record = std::calloc(1, size_);
  return record;
}

HRESULT RecordInfo::RecordCreateCopy(void* pvSource, void** ppvDest) {
  if (!pvSource || !ppvDest) return E_INVALIDARG;
  *ppvDest = nullptr;
  void* record = RecordCreate();
  if (!record) return E_OUTOFMEMORY;
  const HRESULT hr = RecordCopy(pvSource, record);
  if (FAILED(hr)) {
    RecordDestroy(record);
    return hr;
  }
  *ppvDest = record;
  return S_OK;
}

HRESULT RecordInfo::RecordDestroy(void* pvRecord) {
  if (!pvRecord) return S_OK;
  RecordClear(pvRecord);
  std::free(pvRecord);
  return S_OK;
}

HRESULT RegisterRecordInfo(REFGUID libid, ULONG major, ULONG minor, IRecordInfo* info) {
  if (!info) return E_INVALIDARG;
  GUID guid{};
  const HRESULT hr = info->GetGuid(&guid);
  if (FAILED(hr)) return hr;
  std::lock_guard lock(RegistryMutex());
  Registry()[RecordKey{libid, major, minor, guid}] = info;
  return S_OK;
}

}  // namespace korvane::com

HRESULT GetRecordInfoFromGuids(REFGUID rGuidTypeLib, ULONG uVerMajor, ULONG uVerMinor, LCID, REFGUID rGuidTypeInfo,
                               IRecordInfo** ppRecInfo) {
  using namespace korvane::com;
  if (!ppRecInfo) return E_INVALIDARG;
  *ppRecInfo = nullptr;
  std::lock_guard lock(RegistryMutex());
  auto& records = Registry();
  auto it = records.find(RecordKey{rGuidTypeLib, uVerMajor, uVerMinor, rGuidTypeInfo});
  if (it == records.end()) {
    // A library registered under another minor version still serves, as a type library's major version does.
    for (auto& [key, info] : records)
      if (key.libid == rGuidTypeLib && key.major == uVerMajor && key.guid == rGuidTypeInfo) {
        it = records.find(key);
        break;
      }
    if (it == records.end()) return TYPE_E_LIBNOTREGISTERED;
  }
  return it->second.CopyTo(ppRecInfo);
}
