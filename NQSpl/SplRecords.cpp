/*
 * Builds one-dimensional SAFEARRAYs of COM records by two routes. Plain record blocks go through a
 * record-type lookup and are then copied element by element. Precursor records use a type
 * described here and registered once per process, and pass one at a time through a scratch record
 * that takes over each identifier and frees it after the array has copied it. Both routes set
 * their output only once the array is complete.
 */
#include "NQSpl/SplRecords.h"

#include "peaklist/INQPeakList.h"
#include "platform/com/ComApi.h"
#include "platform/com/RecordInfo.h"

#include <cstddef>

using korvane::com::ComPtr;

namespace nqspl {

HRESULT LookUpRecordInfo(REFGUID typeLib, REFGUID recordGuid, IRecordInfo** info) {
  HRESULT hr = GetRecordInfoFromGuids(typeLib, 1, 0, 0, recordGuid, info);
  // Only this library and this error earn a second try. If no list can be made, hr still holds the
  // first lookup's error. The list lives until after the second lookup.
  if (hr == TYPE_E_LIBNOTREGISTERED && typeLib == LIBID_NQPEAKLISTLIBLib) {
    ComPtr<INQPeakList> list;
    if (SUCCEEDED(::CoCreateInstance(CLSID_NQPeakList, nullptr, CLSCTX_ALL, IID_INQPeakList,
                                     reinterpret_cast<void**>(list.GetAddressOf()))))
      hr = GetRecordInfoFromGuids(typeLib, 1, 0, 0, recordGuid, info);
  }
  return hr;
}

namespace {

HRESULT FillArray(IRecordInfo* info, const void* records, size_t recordSize, size_t count, SAFEARRAY** out) {
  *out = nullptr;
  // The element index is a LONG, so a larger count could not be addressed; the check also keeps
  // the cast to ULONG from truncating.
  if (count > 0x7FFFFFFF) return E_OUTOFMEMORY;
  SAFEARRAYBOUND bound{static_cast<ULONG>(count), 0};
  SAFEARRAY* sa = SafeArrayCreateEx(VT_RECORD, 1, &bound, info);
  if (!sa) return E_OUTOFMEMORY;
  const auto* bytes = static_cast<const unsigned char*>(records);
  for (size_t i = 0; i < count; ++i) {
    LONG index = static_cast<LONG>(i);
    // The record type does the copying, so the caller keeps its own records. The const_cast is
    // there because the API takes a non-const pointer.
    const HRESULT hr = SafeArrayPutElement(sa, &index, const_cast<unsigned char*>(bytes + i * recordSize));
    if (FAILED(hr)) {
      // Also releases the elements copied so far.
      SafeArrayDestroy(sa);
      return hr;
    }
  }
  *out = sa;
  return S_OK;
}

}  // namespace

HRESULT BuildRecordArray(REFGUID typeLib, REFGUID recordGuid, const void* records, size_t recordSize, size_t count,
                         SAFEARRAY** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<IRecordInfo> info;
  const HRESULT hr = LookUpRecordInfo(typeLib, recordGuid, info.GetAddressOf());
  if (FAILED(hr)) return hr;
  return FillArray(info.Get(), records, recordSize, count, out);
}

}  // namespace nqspl

namespace {

using Precursor = NQPrecPickerMultiPkListsPrecursorMassDataStruct;

// Name and offset come from the same member, so they cannot drift apart; the VT code is given by
// hand and must match the member's type.
#define FIELD(name, vt) \
  korvane::com::RecordField { #name, vt, static_cast < ULONG>(offsetof(Precursor, name)) }
const korvane::com::RecordField kPrecursorFields[] = {
    FIELD(m_dPrecMass, VT_R8),    FIELD(m_lPeakMassType, VT_I4),    FIELD(m_uiPeakIdx, VT_UI4),
    FIELD(m_uiSpotIdx, VT_UI4),   FIELD(m_varPkListId, VT_VARIANT), FIELD(m_lFractionNum, VT_I4),
    FIELD(m_dAvICATRatio, VT_R8), FIELD(m_dGroupStdDev, VT_R8),     FIELD(m_lNumOfCysteines, VT_I4)};
#undef FIELD

HRESULT RegisterPrecursorRecord() {
  ComPtr<IRecordInfo> info;
  HRESULT hr = korvane::com::RecordInfo::Create(GUID_NQPrecPickerMultiPkListsPrecursorMassDataStruct,
                                                "NQPrecPickerMultiPkListsPrecursorMassDataStruct", sizeof(Precursor),
                                                kPrecursorFields, info.GetAddressOf());
  // Version 2.0 must agree with the lookup in GetPrecursorRecordInfo.
  if (SUCCEEDED(hr)) hr = korvane::com::RegisterRecordInfo(LIBID_NQSPLLib, 2, 0, info.Get());
  return hr;
}

}  // namespace

HRESULT GetPrecursorRecordInfo(IRecordInfo** info) {
  // Runs on the first call, even one with a null argument, and its result is kept: a failed
  // registration is returned by later calls and not retried.
  static const HRESULT registered = RegisterPrecursorRecord();
  if (!info) return E_POINTER;
  *info = nullptr;
  if (FAILED(registered)) return registered;
  return GetRecordInfoFromGuids(LIBID_NQSPLLib, 2, 0, 0, GUID_NQPrecPickerMultiPkListsPrecursorMassDataStruct, info);
}

void ResetPrecursorRecord(Precursor& record) {
  // Needs an initialised VARIANT, since it frees whatever the old one holds.
  VariantClear(&record.m_varPkListId);
  record.m_dPrecMass = 0.0;
  record.m_lPeakMassType = splNotICAT;
  record.m_uiPeakIdx = 0xFFFFFFFFu;
  record.m_uiSpotIdx = 0xFFFFFFFFu;
  // DECIMAL overlays the whole VARIANT, vt included, so vt has to be set after it.
  record.m_varPkListId.decVal = DECIMAL{};
  record.m_varPkListId.vt = VT_DECIMAL;
  record.m_lFractionNum = 0;
  record.m_dAvICATRatio = 0.0;
  record.m_dGroupStdDev = 0.0;
  record.m_lNumOfCysteines = 0;
}

void CopyPrecursorRecord(Precursor& target, Precursor& source) {
  // Copying onto itself would clear the identifier before it could be handed over.
  if (&target == &source) return;
  VariantClear(&target.m_varPkListId);
  target.m_dPrecMass = source.m_dPrecMass;
  target.m_lPeakMassType = source.m_lPeakMassType;
  target.m_uiPeakIdx = source.m_uiPeakIdx;
  target.m_uiSpotIdx = source.m_uiSpotIdx;
  target.m_varPkListId = source.m_varPkListId;  // handed over, not copied
  // VariantInit and not VariantClear: the target now owns any string or object, and clearing would
  // free it.
  VariantInit(&source.m_varPkListId);
  target.m_lFractionNum = source.m_lFractionNum;
  target.m_dAvICATRatio = source.m_dAvICATRatio;
  target.m_dGroupStdDev = source.m_dGroupStdDev;
  target.m_lNumOfCysteines = source.m_lNumOfCysteines;
}

HRESULT BuildPrecursorArray(std::vector<Precursor>& records, VARIANT* out) {
  if (!out) return E_POINTER;
  HRESULT hr = VariantClear(out);
  if (FAILED(hr)) return hr;
  ComPtr<IRecordInfo> info;
  if (FAILED(hr = GetPrecursorRecordInfo(info.GetAddressOf()))) return hr;
  SAFEARRAYBOUND bound{static_cast<ULONG>(records.size()), 0};
  SAFEARRAY* sa = SafeArrayCreateEx(VT_RECORD, 1, &bound, info.Get());
  if (!sa) return E_OUTOFMEMORY;
  // Value-initialised, so the first reset clears an empty VARIANT.
  Precursor scratch{};
  for (size_t i = 0; i < records.size(); ++i) {
    // Frees the previous element's identifier, which the array has already copied.
    ResetPrecursorRecord(scratch);
    CopyPrecursorRecord(scratch, records[i]);
    LONG index = static_cast<LONG>(i);
    hr = SafeArrayPutElement(sa, &index, &scratch);  // copies the identifier as VariantCopy does
    if (FAILED(hr)) break;
  }
  // Reached on success and after a break; frees the identifier that the last step left in scratch.
  VariantClear(&scratch.m_varPkListId);
  if (FAILED(hr)) {
    SafeArrayDestroy(sa);
    return hr;
  }
  out->vt = VT_ARRAY | VT_RECORD;
  out->parray = sa;
  return S_OK;
}
