// SAFEARRAY: descriptor, data, bounds, locks and element access.
// A hidden prefix before each descriptor keeps the element type, the interface id and the record information.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/OleAuto.h"
#include "platform/com/VarTypeInfo.h"

namespace {

// Sits directly before the descriptor in one allocation. The 16-byte alignment rounds its size up
// to a multiple of 16, so the descriptor behind it keeps the alignment that calloc gave the block.
struct alignas(16) Prefix {
  IRecordInfo* recordInfo;
  GUID iid;
  VARTYPE vt;
};
constexpr size_t kPrefixSize = sizeof(Prefix);
// Features that mark data not allocated here. SafeArrayDestroyData doesn't free such data,
// SafeArrayRedim refuses it, and SafeArrayCopy drops the flags because the copy gets its own
// block.
constexpr USHORT kForeignData = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED;

// Valid just for descriptors from SafeArrayAllocDescriptor; for another pointer this would address
// memory that is no prefix.
Prefix* PrefixOf(SAFEARRAY* psa) { return reinterpret_cast<Prefix*>(reinterpret_cast<char*>(psa) - kPrefixSize); }

bool IsValidElementType(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_DECIMAL:
    case VT_RECORD:
    case VT_INT_PTR:
    case VT_UINT_PTR:
      return true;
    default:
      return false;
  }
}

// a * b, or false when it does not fit.
bool MultiplyCells(size_t a, size_t b, size_t* product) { return !__builtin_mul_overflow(a, b, product); }

// The lock count, shared by threads that lock one array (readers of a shared array, each with its own lock).
std::atomic_ref<ULONG> Locks(SAFEARRAY* psa) { return std::atomic_ref<ULONG>(psa->cLocks); }

// A snapshot of the count. It doesn't keep another thread from locking afterwards, so the caller
// must own the array when it goes on to free or resize it.
bool IsLocked(SAFEARRAY* psa) { return Locks(psa).load() != 0; }

HRESULT AddLock(SAFEARRAY* psa) {
  auto locks = Locks(psa);
  ULONG n = locks.load();
  do {
    // The count stops at 65535. A failed exchange reloads n, so the limit is tested again on each
    // round.
    if (n >= 0xFFFF) return E_UNEXPECTED;
  } while (!locks.compare_exchange_weak(n, n + 1));
  return S_OK;
}

HRESULT RemoveLock(SAFEARRAY* psa) {
  auto locks = Locks(psa);
  ULONG n = locks.load();
  do {
    // An unlock without a matching lock is refused; subtracting from zero would wrap the unsigned
    // count and leave the array locked.
    if (n == 0) return E_UNEXPECTED;
  } while (!locks.compare_exchange_weak(n, n - 1));
  return S_OK;
}

// Number of elements, or false when the product does not fit. The non-empty dimensions must multiply without
// overflow even when another dimension is empty: a later redim of that one would otherwise size the data wrongly.
bool CellCount(const SAFEARRAY* psa, size_t* count) {
  size_t n = 1;
  bool empty = false;
  // Bounds of 4, 0 and 3 elements multiply to 12 here, yet the reported count is 0 because one
  // dimension is empty.
  for (USHORT i = 0; i < psa->cDims; ++i) {
    const size_t c = psa->rgsabound[i].cElements;
    if (c == 0)
      empty = true;
    else if (!MultiplyCells(n, c, &n))
      return false;
  }
  *count = empty ? 0 : n;
  return true;
}

// Frees what the elements own, leaving them zeroed.
void ClearCells(SAFEARRAY* psa, char* data, size_t count) {
  if (!data) return;
  // The feature flags choose how an element is released, not the type in the prefix. Elements with
  // none of these flags own nothing and are just zeroed.
  if (psa->fFeatures & FADF_BSTR) {
    for (size_t i = 0; i < count; ++i) SysFreeString(reinterpret_cast<BSTR*>(data)[i]);
  } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    for (size_t i = 0; i < count; ++i)
      if (auto* p = reinterpret_cast<IUnknown**>(data)[i]) p->Release();
  } else if (psa->fFeatures & FADF_VARIANT) {
    for (size_t i = 0; i < count; ++i) VariantClear(reinterpret_cast<VARIANT*>(data) + i);
  } else if ((psa->fFeatures & FADF_RECORD) && PrefixOf(psa)->recordInfo) {
    for (size_t i = 0; i < count; ++i) PrefixOf(psa)->recordInfo->RecordClear(data + i * psa->cbElements);
  }
  // Zeroing turns released strings and interfaces into null, so clearing the same cells again, as
  // a later destroy does, frees nothing twice.
  std::memset(data, 0, count * psa->cbElements);
}

// Copies one element from src storage to dst storage (dst holds nothing that needs freeing).
HRESULT CopyCell(SAFEARRAY* psa, const char* src, char* dst) {
  if (psa->fFeatures & FADF_BSTR) {
    BSTR s = *reinterpret_cast<const BSTR*>(src);
    BSTR copy = nullptr;
    if (s) {
      // Copies by byte length rather than up to a terminator, which keeps embedded nulls and odd
      // byte counts. A null string stays null.
      copy = SysAllocStringByteLen(reinterpret_cast<const char*>(s), SysStringByteLen(s));
      if (!copy) return E_OUTOFMEMORY;
    }
    *reinterpret_cast<BSTR*>(dst) = copy;
  } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    IUnknown* p = *reinterpret_cast<IUnknown* const*>(src);
    // Interfaces are shared, not cloned: the destination gets its own reference to the same
    // object.
    if (p) p->AddRef();
    *reinterpret_cast<IUnknown**>(dst) = p;
  } else if (psa->fFeatures & FADF_VARIANT) {
    // VariantCopy clears its destination first, so dst must be a valid empty variant; it may be
    // uninitialised memory from a caller of SafeArrayGetElement.
    VariantInit(reinterpret_cast<VARIANT*>(dst));
    return VariantCopy(reinterpret_cast<VARIANT*>(dst), reinterpret_cast<const VARIANT*>(src));
  } else if (psa->fFeatures & FADF_RECORD) {
    IRecordInfo* info = PrefixOf(psa)->recordInfo;
    // Without record information nothing here knows what the record's fields own, so a byte copy
    // is no substitute.
    if (!info) return E_INVALIDARG;
    return info->RecordCopy(const_cast<char*>(src), dst);
  } else {
    std::memcpy(dst, src, psa->cbElements);
  }
  return S_OK;
}

}  // namespace

HRESULT SafeArrayAllocDescriptor(UINT cDims, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_POINTER;
  *ppsaOut = nullptr;
  // The count must fit the 16-bit cDims field; 65536 would be stored as 0.
  if (cDims == 0 || cDims > 0xFFFF) return E_INVALIDARG;
  const size_t bytes = kPrefixSize + offsetof(SAFEARRAY, rgsabound) + cDims * sizeof(SAFEARRAYBOUND);
  // Zeroed memory gives the starting state the other functions rely on: no data, no locks, no
  // record information and VT_EMPTY as the element type.
  auto* block = static_cast<char*>(std::calloc(1, bytes));
  if (!block) return E_OUTOFMEMORY;
  auto* psa = reinterpret_cast<SAFEARRAY*>(block + kPrefixSize);
  psa->cDims = static_cast<USHORT>(cDims);
  *ppsaOut = psa;
  return S_OK;
}

// Adds the element type to a bare descriptor: element size, the feature flags that later steer
// clearing and copying, and a default interface id. It allocates no data, and the bounds are still
// zero.
HRESULT SafeArrayAllocDescriptorEx(VARTYPE vt, UINT cDims, SAFEARRAY** ppsaOut) {
  if (!IsValidElementType(vt)) return E_INVALIDARG;
  const HRESULT hr = SafeArrayAllocDescriptor(cDims, ppsaOut);
  if (FAILED(hr)) return hr;
  SAFEARRAY* psa = *ppsaOut;
  Prefix* prefix = PrefixOf(psa);
  prefix->vt = vt;
  // For VT_RECORD this is provisional: SafeArrayCreateEx replaces it with the size that the record
  // information reports.
  psa->cbElements = static_cast<ULONG>(korvane::com::VarTypeSize(vt));
  switch (vt) {
    case VT_BSTR:
      psa->fFeatures = FADF_BSTR;
      break;
    case VT_VARIANT:
      psa->fFeatures = FADF_VARIANT;
      break;
    case VT_UNKNOWN:
      psa->fFeatures = FADF_UNKNOWN | FADF_HAVEIID;
      prefix->iid = IID_IUnknown;
      break;
    case VT_DISPATCH:
      psa->fFeatures = FADF_DISPATCH | FADF_HAVEIID;
      prefix->iid = IID_IDispatch;
      break;
    case VT_RECORD:
      psa->fFeatures = FADF_RECORD;
      break;
    default:
      // Plain types share this one flag, so the exact type can be read back just from the prefix.
      psa->fFeatures = FADF_HAVEVARTYPE;
      break;
  }
  return S_OK;
}

HRESULT SafeArrayAllocData(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  // Existing data is not replaced, since its elements and block would be lost.
  if (psa->pvData) return E_UNEXPECTED;
  size_t count;
  // Dividing the limit by the element size tests the byte count without computing a product that
  // could wrap. A zero element size skips the division.
  if (!CellCount(psa, &count) || (psa->cbElements && count > std::numeric_limits<size_t>::max() / psa->cbElements))
    return E_OUTOFMEMORY;
  const size_t bytes = count * psa->cbElements;
  // An empty array still gets one byte, because a null pvData means "no data allocated" to the
  // element and copy functions. Zeroed cells are already null strings, null interfaces and empty
  // variants.
  psa->pvData = std::calloc(bytes ? bytes : 1, 1);
  if (!psa->pvData) return E_OUTOFMEMORY;
  // Records may need more than zero bytes, so each one is initialised through its record
  // information, which must be set before this call.
  if ((psa->fFeatures & FADF_RECORD) && PrefixOf(psa)->recordInfo)
    for (size_t i = 0; i < count; ++i)
      PrefixOf(psa)->recordInfo->RecordInit(static_cast<char*>(psa->pvData) + i * psa->cbElements);
  return S_OK;
}

// Builds the whole array in order: descriptor, bounds, record size or interface id, then data.
// pvExtra is an IRecordInfo for records and a GUID for interface types, and is ignored for others.
// Failure at any step returns null and frees what was built.
SAFEARRAY* SafeArrayCreateEx(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound, void* pvExtra) {
  if (!rgsabound) return nullptr;
  if (vt == VT_RECORD && !pvExtra) return nullptr;
  SAFEARRAY* psa = nullptr;
  if (FAILED(SafeArrayAllocDescriptorEx(vt, cDims, &psa))) return nullptr;
  // Bounds are stored in reverse, dimension 1 last. A caller's bounds of 2 and 3 elements are
  // stored as 3 and 2, the order that CellOf and the bound getters undo.
  for (UINT i = 0; i < cDims; ++i) psa->rgsabound[i] = rgsabound[cDims - 1 - i];
  if (vt == VT_RECORD) {
    auto* info = static_cast<IRecordInfo*>(pvExtra);
    ULONG size = 0;
    // A size of zero would place all records at one address, so it counts as failure. The
    // information isn't attached yet, so destroying the descriptor releases nothing of the
    // caller's.
    if (FAILED(info->GetSize(&size)) || size == 0) {
      SafeArrayDestroyDescriptor(psa);
      return nullptr;
    }
    psa->cbElements = size;
    // Takes a reference of the array's own, which SafeArrayDestroyDescriptor gives back; the
    // caller keeps its own.
    SafeArraySetRecordInfo(psa, info);
  } else if (pvExtra && (vt == VT_UNKNOWN || vt == VT_DISPATCH)) {
    PrefixOf(psa)->iid = *static_cast<const GUID*>(pvExtra);
  }
  if (FAILED(SafeArrayAllocData(psa))) {
    SafeArrayDestroyDescriptor(psa);
    return nullptr;
  }
  return psa;
}

// Passes no extra information, so VT_RECORD yields null here and interface arrays keep their
// default id.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  return SafeArrayCreateEx(vt, cDims, rgsabound, nullptr);
}

SAFEARRAY* SafeArrayCreateVectorEx(VARTYPE vt, LONG lLbound, ULONG cElements, void* pvExtra) {
  SAFEARRAYBOUND bound{cElements, lLbound};
  return SafeArrayCreateEx(vt, 1, &bound, pvExtra);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  return SafeArrayCreateVectorEx(vt, lLbound, cElements, nullptr);
}

HRESULT SafeArrayDestroyData(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (IsLocked(psa)) return DISP_E_ARRAYISLOCKED;
  if (!psa->pvData) return S_OK;
  size_t count = 0;
  CellCount(psa, &count);
  ClearCells(psa, static_cast<char*>(psa->pvData), count);
  // Data from elsewhere has its elements released and zeroed, but the block and pvData stay in
  // place.
  if (!(psa->fFeatures & kForeignData)) {
    std::free(psa->pvData);
    psa->pvData = nullptr;
  }
  return S_OK;
}

HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (IsLocked(psa)) return DISP_E_ARRAYISLOCKED;
  Prefix* prefix = PrefixOf(psa);
  // The block starts at the prefix, so that is the pointer to free. The record information must be
  // released before its only pointer goes with the block. Data is not touched: callers destroy it
  // first.
  if (prefix->recordInfo) prefix->recordInfo->Release();
  std::free(prefix);
  return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  // Null succeeds here, unlike in the two functions called below.
  if (!psa) return S_OK;
  if (IsLocked(psa)) return DISP_E_ARRAYISLOCKED;
  // Data goes first, because clearing records needs the record information that the descriptor
  // step releases.
  const HRESULT hr = SafeArrayDestroyData(psa);
  if (FAILED(hr)) return hr;
  return SafeArrayDestroyDescriptor(psa);
}

// Changes the last dimension only, which is stored first in rgsabound. The new bound may also
// carry a different lower bound.
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew) {
  if (!psa || !psaboundNew) return E_INVALIDARG;
  if (IsLocked(psa)) return DISP_E_ARRAYISLOCKED;
  if (psa->fFeatures & (FADF_FIXEDSIZE | kForeignData)) return E_INVALIDARG;
  // The last dimension varies slowest, so resizing it keeps every other element where it is.
  size_t oldCount = 0;
  if (!CellCount(psa, &oldCount)) return E_INVALIDARG;
  // Cells in one step of the last dimension. With stored bounds 3 and 2 a slice is 2 cells;
  // shrinking the 3 to 2 takes the array from 6 cells to 4, and cells 4 and 5 are cleared.
  size_t sliceCells = 1;
  for (USHORT i = 1; i < psa->cDims; ++i)
    if (!MultiplyCells(sliceCells, psa->rgsabound[i].cElements, &sliceCells)) return E_INVALIDARG;
  size_t newCount = 0, newBytes = 0;
  if (!MultiplyCells(sliceCells, psaboundNew->cElements, &newCount) ||
      !MultiplyCells(newCount, psa->cbElements, &newBytes))
    return E_OUTOFMEMORY;
  char* data = static_cast<char*>(psa->pvData);
  // The tail must release what it owns before realloc cuts it off.
  if (newCount < oldCount) ClearCells(psa, data + newCount * psa->cbElements, oldCount - newCount);
  // At least one byte is requested, since a realloc to size zero may free the block and return
  // null.
  void* grown = std::realloc(data, newBytes ? newBytes : 1);
  // On failure the old block and bounds are still in force; cells already cleared stay in the
  // array as zeros.
  if (!grown) return E_OUTOFMEMORY;
  data = static_cast<char*>(grown);
  if (newCount > oldCount) {
    // realloc leaves the added bytes undefined, and a stray value there would later be freed as a
    // string or an interface.
    std::memset(data + oldCount * psa->cbElements, 0, (newCount - oldCount) * psa->cbElements);
    if ((psa->fFeatures & FADF_RECORD) && PrefixOf(psa)->recordInfo)
      for (size_t i = oldCount; i < newCount; ++i) PrefixOf(psa)->recordInfo->RecordInit(data + i * psa->cbElements);
  }
  psa->pvData = data;
  // Bounds change last, so an earlier failure leaves them matching the block.
  psa->rgsabound[0] = *psaboundNew;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa) return E_INVALIDARG;
  if (!plUbound) return E_POINTER;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  // Dimensions count from 1 and are stored in reverse, so dimension 1 is the last entry. The sum
  // is done in 64 bits: lower bound 1 with 5 elements gives 5, and an empty dimension gives one
  // less than its lower bound.
  const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
  *plUbound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa) return E_INVALIDARG;
  if (!plLbound) return E_POINTER;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  return AddLock(psa);
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  return RemoveLock(psa);
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa) return E_INVALIDARG;
  if (!ppvData) return E_POINTER;
  // The lock keeps redim and destroy from moving or freeing the data while the caller holds the
  // pointer. Each success needs one SafeArrayUnaccessData; a failed call holds no lock and yields
  // null.
  const HRESULT hr = SafeArrayLock(psa);
  *ppvData = SUCCEEDED(hr) ? psa->pvData : nullptr;
  return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

namespace {

// The element at rgIndices; rgIndices[0] is dimension 1 (stored last) and varies fastest.
inline HRESULT CellOf(SAFEARRAY* psa, const LONG* rgIndices, char** cell) {
  // With 2 and 3 elements in dimensions 1 and 2, lower bounds 0 and indices (1, 2), the first
  // round adds 1 * 1 and raises the stride to 2, the second adds 2 * 2: cell 5, the last of 6.
  size_t index = 0;
  size_t stride = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) {
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - d];
    // Taken in 64 bits because the difference of two 32-bit values may not fit in 32: index
    // 2000000000 with lower bound -2000000000 is 4000000000.
    const int64_t offset = static_cast<int64_t>(rgIndices[d]) - b.lLbound;
    if (offset < 0 || offset >= static_cast<int64_t>(b.cElements)) return DISP_E_BADINDEX;
    index += static_cast<size_t>(offset) * stride;
    stride *= b.cElements;
  }
  *cell = static_cast<char*>(psa->pvData) + index * psa->cbElements;
  return S_OK;
}

// Copies a plain (non-owning) element of the common sizes without a library call.
inline void CopyPlain(void* dst, const void* src, ULONG size) {
  switch (size) {
    case 1:
      std::memcpy(dst, src, 1);
      break;
    case 2:
      std::memcpy(dst, src, 2);
      break;
    case 4:
      std::memcpy(dst, src, 4);
      break;
    case 8:
      std::memcpy(dst, src, 8);
      break;
    case 16:
      std::memcpy(dst, src, 16);
      break;
    default:
      std::memcpy(dst, src, size);
      break;
  }
}

// Elements with one of these flags hold memory or references and need a real copy; all others are
// copied as bytes.
constexpr USHORT kOwningElements = FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT | FADF_RECORD;

// Whether the elements of a and b are of one type, so that what one owns the other may free.
bool SameElementType(SAFEARRAY* a, SAFEARRAY* b) {
  if (a->cbElements != b->cbElements || (a->fFeatures & kOwningElements) != (b->fFeatures & kOwningElements))
    return false;
  const VARTYPE va = PrefixOf(a)->vt, vb = PrefixOf(b)->vt;
  // A descriptor from plain SafeArrayAllocDescriptor has no stored type. VT_EMPTY therefore
  // matches anything, and the size and ownership flags above decide.
  if (va != VT_EMPTY && vb != VT_EMPTY && va != vb) return false;
  if (a->fFeatures & FADF_RECORD) {
    IRecordInfo* ra = PrefixOf(a)->recordInfo;
    IRecordInfo* rb = PrefixOf(b)->recordInfo;
    if (ra != rb && (!ra || !rb || !ra->IsMatchingType(rb))) return false;
  }
  return true;
}

}  // namespace

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** ppvData) {
  if (!psa || !rgIndices) return E_INVALIDARG;
  if (!ppvData) return E_POINTER;
  if (!psa->pvData) return E_INVALIDARG;
  char* cell = nullptr;
  const HRESULT hr = CellOf(psa, rgIndices, &cell);
  // The output is written on success only. No lock is taken, so the pointer stays good only while
  // the caller keeps the array from being resized or destroyed.
  if (SUCCEEDED(hr)) *ppvData = cell;
  return hr;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices || !psa->pvData) return E_INVALIDARG;
  char* cell = nullptr;
  HRESULT hr = CellOf(psa, rgIndices, &cell);
  if (FAILED(hr)) return hr;
  // For strings and interfaces pv is the value itself, so null is a legal element. For the other
  // kinds it is the address of the value and must not be null.
  if (!pv && !(psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH))) return E_INVALIDARG;
  if (FAILED(AddLock(psa))) return E_UNEXPECTED;  // held while the element changes, as the platform does
  if (!(psa->fFeatures & kOwningElements)) {
    CopyPlain(cell, pv, psa->cbElements);
  } else if (psa->fFeatures & FADF_BSTR) {
    BSTR src = static_cast<BSTR>(pv);
    BSTR copy = nullptr;
    // The copy is made before the old string is freed, so running out of memory keeps the old
    // element, and pv may even be the string already in the cell.
    if (src && !(copy = SysAllocStringByteLen(reinterpret_cast<const char*>(src), SysStringByteLen(src))))
      hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
      SysFreeString(*reinterpret_cast<BSTR*>(cell));
      *reinterpret_cast<BSTR*>(cell) = copy;
    }
  } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    auto* fresh = static_cast<IUnknown*>(pv);
    // The new reference is taken before the old one is dropped; storing the same object again
    // could otherwise destroy it in between.
    if (fresh) fresh->AddRef();
    if (auto* old = *reinterpret_cast<IUnknown**>(cell)) old->Release();
    *reinterpret_cast<IUnknown**>(cell) = fresh;
  } else if (psa->fFeatures & FADF_VARIANT) {
    hr = VariantCopy(reinterpret_cast<VARIANT*>(cell), static_cast<VARIANT*>(pv));
  } else {
    IRecordInfo* info = PrefixOf(psa)->recordInfo;
    if (!info) {
      hr = E_INVALIDARG;
    } else {
      info->RecordClear(cell);
      hr = info->RecordCopy(pv, cell);
    }
  }
  // Errors above go into hr instead of returning, so that each path reaches this unlock.
  RemoveLock(psa);
  return hr;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices || !psa->pvData) return E_INVALIDARG;
  char* cell = nullptr;
  HRESULT hr = CellOf(psa, rgIndices, &cell);
  if (FAILED(hr)) return hr;
  if (!pv) return E_INVALIDARG;
  // Plain elements own nothing and are copied without taking the lock.
  if (!(psa->fFeatures & kOwningElements)) {
    CopyPlain(pv, cell, psa->cbElements);
    return S_OK;
  }
  if (FAILED(AddLock(psa))) return E_UNEXPECTED;
  // For strings and interfaces pv receives the value, which the caller then owns. What pv held
  // before is overwritten, not released.
  hr = CopyCell(psa, cell, static_cast<char*>(pv));
  RemoveLock(psa);
  return hr;
}

HRESULT SafeArrayCopyData(SAFEARRAY* psaSource, SAFEARRAY* psaTarget) {
  if (!psaSource || !psaTarget) return E_INVALIDARG;
  if (psaSource->cDims != psaTarget->cDims || !SameElementType(psaSource, psaTarget)) return E_INVALIDARG;
  // Lower bounds must agree as well as counts; equal sizes alone are not enough.
  for (USHORT i = 0; i < psaSource->cDims; ++i)
    if (psaSource->rgsabound[i].cElements != psaTarget->rgsabound[i].cElements ||
        psaSource->rgsabound[i].lLbound != psaTarget->rgsabound[i].lLbound)
      return E_INVALIDARG;
  if (!psaSource->pvData || !psaTarget->pvData) return E_INVALIDARG;
  size_t count = 0;
  if (!CellCount(psaSource, &count)) return E_UNEXPECTED;
  auto* dst = static_cast<char*>(psaTarget->pvData);
  const auto* src = static_cast<const char*>(psaSource->pvData);
  // CopyCell overwrites without freeing, so the target's old elements are released first. This
  // also leaves zeros in the cells that a failed copy doesn't reach.
  ClearCells(psaTarget, dst, count);
  if (!(psaSource->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT | FADF_RECORD))) {
    std::memcpy(dst, src, count * psaSource->cbElements);
    return S_OK;
  }
  for (size_t i = 0; i < count; ++i) {
    const HRESULT hr = CopyCell(psaSource, src + i * psaSource->cbElements, dst + i * psaSource->cbElements);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_POINTER;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  SAFEARRAY* copy = nullptr;
  // The plain allocator is used since the source may have no stored type; size, flags and prefix
  // are copied by hand below.
  HRESULT hr = SafeArrayAllocDescriptor(psa->cDims, &copy);
  if (FAILED(hr)) return hr;
  copy->fFeatures = psa->fFeatures & static_cast<USHORT>(~kForeignData);
  copy->cbElements = psa->cbElements;
  for (USHORT i = 0; i < psa->cDims; ++i) copy->rgsabound[i] = psa->rgsabound[i];
  Prefix* from = PrefixOf(psa);
  Prefix* to = PrefixOf(copy);
  to->vt = from->vt;
  to->iid = from->iid;
  to->recordInfo = from->recordInfo;
  // The copy holds its own reference. It must be in place before SafeArrayAllocData, which
  // initialises records through it.
  if (to->recordInfo) to->recordInfo->AddRef();
  // A source without data gives a copy that is a descriptor only.
  if (psa->pvData) {
    hr = SafeArrayAllocData(copy);
    if (SUCCEEDED(hr)) hr = SafeArrayCopyData(psa, copy);
    if (FAILED(hr)) {
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *ppsaOut = copy;
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa) return E_INVALIDARG;
  if (!pvt) return E_POINTER;
  const VARTYPE stored = PrefixOf(psa)->vt;
  // The ownership flags win over the stored type, so an array with no type in its prefix can still
  // be identified. A plain one without a stored type fails.
  if (psa->fFeatures & FADF_RECORD)
    *pvt = VT_RECORD;
  else if (psa->fFeatures & FADF_BSTR)
    *pvt = VT_BSTR;
  else if (psa->fFeatures & FADF_VARIANT)
    *pvt = VT_VARIANT;
  else if (psa->fFeatures & FADF_DISPATCH)
    *pvt = VT_DISPATCH;
  else if (psa->fFeatures & FADF_UNKNOWN)
    *pvt = VT_UNKNOWN;
  else if (stored != VT_EMPTY)
    *pvt = stored;
  else
    return E_INVALIDARG;
  return S_OK;
}

HRESULT SafeArraySetRecordInfo(SAFEARRAY* psa, IRecordInfo* prinfo) {
  if (!psa) return E_INVALIDARG;
  if (!(psa->fFeatures & FADF_RECORD)) return E_INVALIDARG;
  Prefix* prefix = PrefixOf(psa);
  // References are taken before the old one is released, so setting the same object again is
  // harmless. Null removes the information.
  if (prinfo) prinfo->AddRef();
  if (prefix->recordInfo) prefix->recordInfo->Release();
  prefix->recordInfo = prinfo;
  return S_OK;
}

HRESULT SafeArrayGetRecordInfo(SAFEARRAY* psa, IRecordInfo** prinfo) {
  if (!psa) return E_INVALIDARG;
  if (!prinfo) return E_POINTER;
  *prinfo = nullptr;
  if (!(psa->fFeatures & FADF_RECORD)) return E_INVALIDARG;
  *prinfo = PrefixOf(psa)->recordInfo;
  // The caller receives its own reference and must release it. S_OK with null means that no
  // information has been set.
  if (*prinfo) (*prinfo)->AddRef();
  return S_OK;
}

HRESULT SafeArraySetIID(SAFEARRAY* psa, REFGUID guid) {
  if (!psa) return E_INVALIDARG;
  if (!(psa->fFeatures & FADF_HAVEIID)) return E_INVALIDARG;
  PrefixOf(psa)->iid = guid;
  return S_OK;
}

HRESULT SafeArrayGetIID(SAFEARRAY* psa, GUID* pguid) {
  if (!psa) return E_INVALIDARG;
  if (!pguid) return E_POINTER;
  if (!(psa->fFeatures & FADF_HAVEIID)) return E_INVALIDARG;
  *pguid = PrefixOf(psa)->iid;
  return S_OK;
}
