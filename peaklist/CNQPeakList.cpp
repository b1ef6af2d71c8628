/*
 * Keeps a list of peak records, with ids and a calibration, behind the COM interface INQPeakList.
 * Peaks come in through AddPeak and SetData, which place them in ascending centroid order;
 * GetPeaksInRange searches by halving and depends on that order. Sorting, selecting and range
 * queries leave the list untouched and answer with arrays of zero-based indices, which GetData and
 * further queries accept as a subset. Such indices are plain positions, so adding or deleting
 * peaks can make older ones point elsewhere. Arrays and labels are copied on the way in and out,
 * so the list and its callers own separate memory.
 */
#include "peaklist/CNQPeakList.h"

#include "peaklist/PeakIndexSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr UINT kMaxLabelLength = 127;  // characters a peak's label may hold
// PutCalibration compares this with count - 1, so 10 values pass (9 is below 10) and 11 are
// refused.
constexpr long long kMaxCalibration = 10;

// Strips the VT_ARRAY and VT_BYREF flags, so a caller that cares about them has to test them
// itself.
VARTYPE BaseType(VARTYPE vt) { return vt & VT_TYPEMASK; }

// Automation passes an omitted optional argument as VT_ERROR with DISP_E_PARAMNOTFOUND rather than
// as null, so both forms count as absent. VT_EMPTY does not: it goes on to ReadIndexArray, which
// refuses it.
bool IsAbsent(const VARIANT* v) { return !v || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND); }

// The array of a VT_ARRAY|type VARIANT, also by reference; null for anything else.
SAFEARRAY* ArrayOf(const VARIANT* v, VARTYPE type) {
  // The element type must match exactly; nothing is converted. The returned array still belongs to
  // the VARIANT, so callers copy from it and never destroy it.
  if (!v) return nullptr;
  if (v->vt == (VT_ARRAY | type)) return v->parray;
  if (v->vt == (VT_ARRAY | VT_BYREF | type)) return v->pparray ? *v->pparray : nullptr;
  return nullptr;
}

// The element count of a one-dimensional array, or a failure.
HRESULT VectorLength(SAFEARRAY* psa, LONG* lower, long long* count) {
  LONG upper = 0;
  HRESULT hr = SafeArrayGetLBound(psa, 1, lower);
  if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(psa, 1, &upper);
  // Widened before subtracting, because the full LONG range would overflow: bounds 0 and 9 give
  // 10, bounds 5 and 4 give 0 for an empty array.
  if (SUCCEEDED(hr)) *count = static_cast<long long>(upper) - *lower + 1;
  return hr;
}

// True when the record information describes the record type `guid` of `size` bytes.
bool DescribesRecord(IRecordInfo* ri, REFGUID guid, size_t size) {
  // The size is checked besides the GUID because the records are read through the C++ struct,
  // whose layout must agree with the described one.
  GUID actual{};
  ULONG actualSize = 0;
  return ri && SUCCEEDED(ri->GetGuid(&actual)) && actual == guid && SUCCEEDED(ri->GetSize(&actualSize)) &&
         actualSize == size;
}

// A record array of the given record type: one dimension, record information of that type and element size.
// Anything else is refused, since its elements would be read with the wrong layout.
// Locks a one-dimensional array of the given record type and hands out its records and their count; on success
// the caller unlocks the array with SafeArrayUnaccessData.
HRESULT AccessRecords(const VARIANT* v, REFGUID guid, size_t size, SAFEARRAY** psa, void** data, long long* count) {
  SAFEARRAY* array = ArrayOf(v, VT_RECORD);
  if (!array || SafeArrayGetDim(array) != 1) return E_INVALIDARG;
  IRecordInfo* ri = nullptr;
  // A successful call hands over a reference to the record information, which is released below
  // before either result is acted on.
  if (FAILED(SafeArrayGetRecordInfo(array, &ri)) || !ri) return E_INVALIDARG;
  const bool matches = DescribesRecord(ri, guid, size) && SafeArrayGetElemsize(array) == size;
  ri->Release();
  if (!matches) return E_INVALIDARG;
  LONG lower = 0;
  HRESULT hr = VectorLength(array, &lower, count);
  if (FAILED(hr)) return hr;
  hr = SafeArrayAccessData(array, data);
  if (FAILED(hr)) return hr;
  // An array that claims elements but has no data is unlocked here, since the caller only unlocks
  // after success. An empty array with null data passes, and the callers' loops then run zero
  // times.
  if (!*data && *count > 0) {
    SafeArrayUnaccessData(array);
    return E_INVALIDARG;
  }
  *psa = array;
  return S_OK;
}

// Copies the indices into a new zero-based VT_I4 array owned by the caller. `out` is overwritten
// without being cleared, so callers must clear it first. No indices still give an array, one with
// zero elements.
HRESULT MakeIndexArray(const std::vector<LONG>& indices, VARIANT* out) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(indices.size()));
  if (!psa) return E_OUTOFMEMORY;
  if (!indices.empty()) {
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(psa, &data))) {
      SafeArrayDestroy(psa);
      return E_OUTOFMEMORY;
    }
    std::memcpy(data, indices.data(), indices.size() * sizeof(LONG));
    SafeArrayUnaccessData(psa);
  }
  out->vt = VT_ARRAY | VT_I4;
  out->parray = psa;
  return S_OK;
}

// A one-dimensional VT_I4 index array whose every element is an index below count.
HRESULT ReadIndexArray(const VARIANT* v, size_t count, std::vector<LONG>* indices) {
  // Order and duplicates are kept as given. The array's own lower bound does not matter, since
  // elements are copied from the start of the data; only their values are checked against `count`.
  SAFEARRAY* psa = ArrayOf(v, VT_I4);
  if (!psa || SafeArrayGetDim(psa) != 1 || SafeArrayGetElemsize(psa) != sizeof(LONG)) return E_INVALIDARG;
  LONG lower = 0;
  long long n = 0;
  if (FAILED(VectorLength(psa, &lower, &n)) || n < 0) return E_INVALIDARG;
  if (n > 0) {
    // The data is checked before anything is sized by the count, which a bare descriptor can make up.
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(psa, &data))) return E_INVALIDARG;
    // Failures are collected in `hr` instead of returned at once, so that the array is unlocked on
    // every path that locked it.
    HRESULT hr = data ? S_OK : E_INVALIDARG;
    if (SUCCEEDED(hr)) {
      try {
        indices->assign(static_cast<const LONG*>(data), static_cast<const LONG*>(data) + n);
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      }
    }
    SafeArrayUnaccessData(psa);
    if (FAILED(hr)) return hr;
  } else {
    indices->clear();
  }
  // This check lets callers index the peak list without testing again. With 5 peaks, 4 passes
  // while 5 and -1 refuse the whole array.
  for (LONG i : *indices)
    if (i < 0 || static_cast<size_t>(i) >= count) return E_INVALIDARG;
  return S_OK;
}

// The R4 field at a selector position, or null for the two integer fields and unknown selectors.
const FLOAT* FloatField(const NQPeakListPeakStr& p, LONG field) {
  // Returns an address rather than a value, so null can say that the selector is no float field.
  // SortPeakIndices uses that on an empty record to learn the kind of key before reading any peak.
  switch (field) {
    case plCentroidCoordinate:
      return &p.centroidCoordinate;
    case plApexCoordinate:
      return &p.apexCoordinate;
    case plHeight:
      return &p.height;
    case plBaseline:
      return &p.baseline;
    case plArea:
      return &p.area;
    case plSignalToNoise:
      return &p.signalToNoise;
    case plResolution:
      return &p.resolution;
    case plLeftEdgeX:
      return &p.leftEdgeX;
    case plLeftEdgeY:
      return &p.leftEdgeY;
    case plRightEdgeX:
      return &p.rightEdgeX;
    case plRightEdgeY:
      return &p.rightEdgeY;
    case plClusterArea:
      return &p.clusterArea;
    case plReferenceMass:
      return &p.referenceMass;
    default:
      return nullptr;
  }
}

// The counterpart of FloatField for the two LONG fields; a selector that is null in both functions
// names no known field.
const LONG* IntField(const NQPeakListPeakStr& p, LONG field) {
  if (field == plIsotopicFlag) return &p.isotopicFlag;
  if (field == plChargeState) return &p.chargeState;
  return nullptr;
}

// The peak's own value is the left operand, so plLessThan takes peaks below the given value. An
// unknown comparison matches nothing, which makes the selection empty rather than an error.
template <class T>
bool Compare(T key, T value, LONG comparison) {
  switch (comparison) {
    case plLessThan:
      return key < value;
    case plLessThanOrEqual:
      return key <= value;
    case plEqual:
      return key == value;
    case plEqualOrGreaterThan:
      return key >= value;
    case plGreaterThan:
      return key > value;
    default:
      return false;
  }
}

// Copies a peak over an existing record, label included.
HRESULT CopyPeakInto(NQPeakListPeakStr* dst, const NQPeakListPeakStr& src) {
  // The label is duplicated before anything in `dst` changes: a failed allocation leaves the
  // record whole, and copying a record onto itself still works. The old label is freed here, so
  // `dst->label` must be null or a valid BSTR on entry.
  BSTR label = nullptr;
  if (src.label) {
    label = SysAllocStringLen(src.label, SysStringLen(src.label));
    if (!label) return E_OUTOFMEMORY;
  }
  SysFreeString(dst->label);
  *dst = src;
  // The struct assignment has just copied the source's label pointer; replacing it with the
  // duplicate keeps two records from freeing one string.
  dst->label = label;
  return S_OK;
}

}  // namespace

// ---- object -------------------------------------------------------------------------------------------------------

void CNQPeakList::PeakDeleter::operator()(NQPeakListPeakStr* p) const {
  // Each stored peak owns its label, so erasing, clearing or swapping out peaks releases the
  // strings as well.
  SysFreeString(p->label);
  delete p;
}

CNQPeakList::CNQPeakList() {
  for (VARIANT* id : {&m_peakListId, &m_jobRunItemId, &m_spectrumId, &m_sourceCalPeakListId, &m_sourcePeakListId}) {
    VariantInit(id);
    // The DECIMAL shares its storage with the type tag, so `vt` has to be set after this
    // assignment. The ids thus start as decimal zero rather than empty.
    id->decVal = DECIMAL{};
    id->vt = VT_DECIMAL;
  }
}

CNQPeakList::~CNQPeakList() {
  m_peaks.clear();
  // The guards matter for an object that never received a calibration, or whose FinalConstruct
  // failed to get the record information.
  if (m_calibration) SafeArrayDestroy(m_calibration);
  for (VARIANT* id : {&m_peakListId, &m_jobRunItemId, &m_spectrumId, &m_sourceCalPeakListId, &m_sourcePeakListId})
    VariantClear(id);
  if (m_recordInfo) m_recordInfo->Release();
}

// Fetches the record description used to create outgoing peaks and record arrays. Several methods
// that change the peaks answer E_FAIL while it is null.
HRESULT CNQPeakList::FinalConstruct() { return GetPeakListRecordInfo(GUID_NQPeakListPeakStr, &m_recordInfo); }

HRESULT CNQPeakList::InterfaceSupportsErrorInfo(REFIID riid) { return riid == IID_INQPeakList ? S_OK : S_FALSE; }

const korvane::com::DispatchTable& CNQPeakList::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQPeakList>;
  using L = INQPeakList;
  // Built once on the first call and shared by all instances. The numbers are the dispatch ids
  // that late-bound clients call by, so a property's get and put share one, and existing numbers
  // must not be reassigned. Positions in Optional and Booleans count from zero: Optional(2) on
  // SortPeakIndices means `subSetIndices`.
  static const korvane::com::DispatchTable table{
      D::PropGet("PeakListId", 1, &L::get_PeakListId),
      D::PropPut("PeakListId", 1, &L::put_PeakListId),
      D::PropGet("JobRunItemId", 2, &L::get_JobRunItemId),
      D::PropPut("JobRunItemId", 2, &L::put_JobRunItemId),
      D::PropGet("SpectrumId", 3, &L::get_SpectrumId),
      D::PropPut("SpectrumId", 3, &L::put_SpectrumId),
      D::PropGet("SourceCalPeakListId", 4, &L::get_SourceCalPeakListId),
      D::PropPut("SourceCalPeakListId", 4, &L::put_SourceCalPeakListId),
      D::PropGet("SourcePeakListId", 5, &L::get_SourcePeakListId),
      D::PropPut("SourcePeakListId", 5, &L::put_SourcePeakListId),
      D::PropGet("CalType", 6, &L::get_CalType),
      D::PropPut("CalType", 6, &L::put_CalType),
      D::PropGet("SpectrumDataFileIndex", 7, &L::get_SpectrumDataFileIndex),
      D::PropPut("SpectrumDataFileIndex", 7, &L::put_SpectrumDataFileIndex),
      D::Method("GetPeakCount", 8, &L::GetPeakCount).Retval(),
      D::Method("GetPeak", 9, &L::GetPeak).Retval().Params({"Index"}),
      D::Method("AddPeak", 10, &L::AddPeak).Params({"pNewVal"}),
      D::Method("DeletePeak", 11, &L::DeletePeak).Params({"StartIndex", "EndIndex"}),
      D::Method("DeleteAllPeaks", 12, &L::DeleteAllPeaks),
      D::Method("SetData", 13, &L::SetData).Params({"pPeaks"}),
      D::Method("GetData", 14, &L::GetData).Retval().Optional(0).Params({"pIndices"}),
      D::Method("PutPeak", 15, &L::PutPeak).Params({"Index", "pPeak"}),
      D::Method("GetCalibration", 16, &L::GetCalibration).Retval(),
      D::Method("PutCalibration", 17, &L::PutCalibration).Params({"pNewVal"}),
      D::Method("SortPeakIndices", 18, &L::SortPeakIndices)
          .Retval()
          .Optional(2)
          .Params({"sortField", "sortOrder", "subSetIndices"}),
      D::Method("SelectPeakIndices", 19, &L::SelectPeakIndices)
          .Retval()
          .Optional(3)
          .Params({"selectField", "value", "valueComparison", "subSetIndices"}),
      D::Method("GetPeaksInRange", 20, &L::GetPeaksInRange)
          .Retval()
          .Optional(3)
          .Params({"rangeStart", "rangeEnd", "peakIndices", "subSetIndices"}),
      D::Method("SetPeakLabels", 21, &L::SetPeakLabels).Booleans({1}).Params({"pPeakLabels", "bMonoisotopicOnly"}),
      D::Method("ClearPeakLabels", 22, &L::ClearPeakLabels),
      D::Method("CopyPkListAttribs", 23, &L::CopyPkListAttribs).Params({"pSourcePkList"}),
  };
  return table;
}

// ---- attributes ---------------------------------------------------------------------------------------------------

HRESULT CNQPeakList::GetId(const VARIANT& id, VARIANT* pVal) {
  if (!pVal) return E_INVALIDARG;
  // The caller's VARIANT is cleared first, so it must have been initialised before the call.
  VariantClear(pVal);
  return VariantCopy(pVal, &id);
}

HRESULT CNQPeakList::PutId(VARIANT& id, const VARIANT* newVal) {
  if (!newVal) return E_INVALIDARG;
  VARIANT converted;
  VariantInit(&converted);
  HRESULT hr = VariantChangeType(&converted, newVal, 0, VT_DECIMAL);
  if (FAILED(hr)) return hr;  // the stored id stays, and the caller learns why
  VariantClear(&id);
  // The converted value moves into the member by plain assignment, so `converted` must not be
  // cleared afterwards.
  id = converted;
  return S_OK;
}

HRESULT CNQPeakList::get_CalType(LONG* pVal) {
  if (!pVal) return E_INVALIDARG;
  *pVal = m_calType;
  return S_OK;
}
HRESULT CNQPeakList::put_CalType(LONG newVal) {
  m_calType = newVal;
  return S_OK;
}
HRESULT CNQPeakList::get_SpectrumDataFileIndex(LONG* pVal) {
  if (!pVal) return E_INVALIDARG;
  *pVal = m_spectrumDataFileIndex;
  return S_OK;
}
HRESULT CNQPeakList::put_SpectrumDataFileIndex(LONG newVal) {
  m_spectrumDataFileIndex = newVal;
  return S_OK;
}

// Copies the five ids, the calibration type and the data file index, but neither peaks nor
// calibration. It stops at the first failure, and attributes copied before that keep their new
// values.
HRESULT CNQPeakList::CopyPkListAttribs(INQPeakList* pSourcePkList) {
  if (!pSourcePkList) return E_POINTER;
  using Get = HRESULT (INQPeakList::*)(VARIANT*);
  using Put = HRESULT (INQPeakList::*)(VARIANT*);
  const std::pair<Get, Put> ids[] = {{&INQPeakList::get_PeakListId, &INQPeakList::put_PeakListId},
                                     {&INQPeakList::get_JobRunItemId, &INQPeakList::put_JobRunItemId},
                                     {&INQPeakList::get_SpectrumId, &INQPeakList::put_SpectrumId},
                                     {&INQPeakList::get_SourceCalPeakListId, &INQPeakList::put_SourceCalPeakListId},
                                     {&INQPeakList::get_SourcePeakListId, &INQPeakList::put_SourcePeakListId}};
  // Each id travels through a temporary VARIANT that is cleared whether or not the copy worked.
  // The put side converts to VT_DECIMAL, so a source that answers with another convertible type is
  // accepted.
  for (const auto& [get, put] : ids) {
    VARIANT v;
    VariantInit(&v);
    HRESULT hr = (pSourcePkList->*get)(&v);
    if (SUCCEEDED(hr)) hr = (this->*put)(&v);
    VariantClear(&v);
    if (FAILED(hr)) return hr;
  }
  LONG value = 0;
  HRESULT hr = pSourcePkList->get_CalType(&value);
  if (SUCCEEDED(hr)) hr = put_CalType(value);
  if (SUCCEEDED(hr)) hr = pSourcePkList->get_SpectrumDataFileIndex(&value);
  if (SUCCEEDED(hr)) hr = put_SpectrumDataFileIndex(value);
  return hr;
}

HRESULT CNQPeakList::GetCalibration(VARIANT* pVal) {
  if (!pVal) return E_INVALIDARG;
  VariantClear(pVal);
  // Without a calibration the caller gets success and an empty VARIANT, so the type has to be
  // checked before the array is used.
  if (!m_calibration) return S_OK;
  SAFEARRAY* copy = nullptr;
  HRESULT hr = SafeArrayCopy(m_calibration, &copy);
  if (FAILED(hr)) return hr;
  pVal->vt = VT_ARRAY | VT_R8;
  pVal->parray = copy;
  return S_OK;
}

HRESULT CNQPeakList::PutCalibration(VARIANT* pNewVal) {
  if (!pNewVal) return E_INVALIDARG;
  SAFEARRAY* psa = ArrayOf(pNewVal, VT_R8);
  if (!psa || SafeArrayGetDim(psa) != 1 || SafeArrayGetElemsize(psa) != sizeof(double)) return E_INVALIDARG;
  LONG lower = 0;
  long long count = 0;
  // An empty array passes this test and is stored as a calibration with no values, which differs
  // from having none at all.
  if (FAILED(VectorLength(psa, &lower, &count)) || count - 1 >= kMaxCalibration) return E_INVALIDARG;
  SAFEARRAY* copy = nullptr;
  HRESULT hr = SafeArrayCopy(psa, &copy);
  if (FAILED(hr)) return hr;
  // The old calibration is destroyed only once the copy exists, so a failure above leaves it in
  // place.
  if (m_calibration) SafeArrayDestroy(m_calibration);
  m_calibration = copy;
  return S_OK;
}

// ---- peaks --------------------------------------------------------------------------------------------------------

bool CNQPeakList::HoldsPeakRecord(const VARIANT* v) {
  // Masking the base type lets VT_BYREF records through, while arrays are ruled out separately.
  // The record pointer is tested here because AddPeak and PutPeak read through it right after.
  return v && BaseType(v->vt) == VT_RECORD && !(v->vt & VT_ARRAY) && v->pvRecord &&
         DescribesRecord(v->pRecInfo, GUID_NQPeakListPeakStr, sizeof(NQPeakListPeakStr));
}

// Returns null when either the record or its label cannot be allocated; callers report both as
// E_OUTOFMEMORY.
CNQPeakList::Peak CNQPeakList::NewPeak(const NQPeakListPeakStr& src) {
  Peak peak(new (std::nothrow) NQPeakListPeakStr{});
  if (peak && FAILED(CopyPeakInto(peak.get(), src))) peak.reset();
  return peak;
}

HRESULT CNQPeakList::GetPeakCount(LONG* pVal) {
  if (!pVal) return E_INVALIDARG;
  *pVal = static_cast<LONG>(m_peaks.size());
  return S_OK;
}

HRESULT CNQPeakList::GetPeak(LONG Index, VARIANT* pPeak) {
  if (!pPeak) return E_INVALIDARG;
  if (Index < 0 || static_cast<size_t>(Index) >= m_peaks.size()) {
    // A bad index still clears the output, so the caller cannot mistake an earlier peak for the
    // answer.
    VariantClear(pPeak);
    return E_INVALIDARG;
  }
  const NQPeakListPeakStr& peak = *m_peaks[static_cast<size_t>(Index)];
  // A caller that passes in a plain peak record gets it refilled in place, which spares an
  // allocation when looping over peaks. A by-reference record does not take this path, as `vt`
  // must be exactly VT_RECORD.
  if (pPeak->vt == VT_RECORD && HoldsPeakRecord(pPeak)) {
    auto* record = static_cast<NQPeakListPeakStr*>(pPeak->pvRecord);
    HRESULT hr = pPeak->pRecInfo->RecordClear(record);
    return FAILED(hr) ? hr : CopyPeakInto(record, peak);
  }
  VariantClear(pPeak);
  auto* record = static_cast<NQPeakListPeakStr*>(m_recordInfo->RecordCreate());
  if (!record) return E_OUTOFMEMORY;
  HRESULT hr = CopyPeakInto(record, peak);
  if (FAILED(hr)) {
    // The record is not yet attached to the VARIANT, so it has to be destroyed here.
    m_recordInfo->RecordDestroy(record);
    return hr;
  }
  // The VARIANT holds its own reference to the record information and gives it up when the caller
  // clears it.
  m_recordInfo->AddRef();
  pPeak->vt = VT_RECORD;
  pPeak->pvRecord = record;
  pPeak->pRecInfo = m_recordInfo;
  return S_OK;
}

// Adding 200 to 100, 200, 200, 300 starts at 4, steps past 300 to 3 and stops there, so the new
// peak follows its equals. Peaks that arrive in ascending order are appended without any stepping.
void CNQPeakList::InsertSorted(Peak peak) {
  // From the end, past every peak whose centroid is greater; an equal centroid stays in front.
  size_t at = m_peaks.size();
  while (at > 0 && m_peaks[at - 1]->centroidCoordinate > peak->centroidCoordinate) --at;
  m_peaks.insert(m_peaks.begin() + static_cast<std::ptrdiff_t>(at), std::move(peak));
}

HRESULT CNQPeakList::AddPeak(VARIANT* pNewVal) {
  if (!m_recordInfo) return E_FAIL;
  if (!HoldsPeakRecord(pNewVal)) return E_INVALIDARG;
  Peak peak = NewPeak(*static_cast<const NQPeakListPeakStr*>(pNewVal->pvRecord));
  if (!peak) return E_OUTOFMEMORY;
  InsertSorted(std::move(peak));
  return S_OK;
}

HRESULT CNQPeakList::PutPeak(LONG Index, VARIANT* pPeak) {
  if (!m_recordInfo) return E_FAIL;
  if (!pPeak || Index < 0) return E_INVALIDARG;
  if (static_cast<size_t>(Index) >= m_peaks.size() || !HoldsPeakRecord(pPeak)) return E_INVALIDARG;
  return CopyPeakInto(m_peaks[static_cast<size_t>(Index)].get(),
                      *static_cast<const NQPeakListPeakStr*>(pPeak->pvRecord));
}

// Both ends are included: 1 to 3 of five peaks removes three and leaves the former 0 and 4 at
// positions 0 and 1. The range is checked whole, so a bad end deletes nothing.
HRESULT CNQPeakList::DeletePeak(LONG StartIndex, LONG EndIndex) {
  if (StartIndex < 0 || EndIndex < StartIndex || static_cast<size_t>(EndIndex) >= m_peaks.size()) return E_INVALIDARG;
  m_peaks.erase(m_peaks.begin() + StartIndex, m_peaks.begin() + EndIndex + 1);
  return S_OK;
}

HRESULT CNQPeakList::DeleteAllPeaks() {
  if (!m_recordInfo) return E_FAIL;
  m_peaks.clear();
  return S_OK;
}

HRESULT CNQPeakList::SetData(VARIANT* pPeaks) {
  if (!m_recordInfo) return E_FAIL;
  if (!pPeaks) return E_INVALIDARG;
  SAFEARRAY* psa = nullptr;
  void* data = nullptr;
  long long n = 0;
  HRESULT hr = AccessRecords(pPeaks, GUID_NQPeakListPeakStr, sizeof(NQPeakListPeakStr), &psa, &data, &n);
  if (FAILED(hr)) return hr;
  // The new peaks are built aside, so a failure leaves the list as it was.
  const auto* records = static_cast<const NQPeakListPeakStr*>(data);
  std::vector<Peak> peaks;
  peaks.reserve(static_cast<size_t>(std::max<long long>(n, 0)));
  for (long long i = 0; i < n && SUCCEEDED(hr); ++i) {
    // Each record is copied deeply, label included, so the caller's array can be freed afterwards.
    // A null entry ends the loop through `hr`.
    peaks.push_back(NewPeak(records[i]));
    if (!peaks.back()) hr = E_OUTOFMEMORY;
  }
  SafeArrayUnaccessData(psa);
  if (FAILED(hr)) return hr;
  // Sorting stably keeps records with equal centroids in the order given, the same result as
  // adding them one by one with AddPeak.
  std::stable_sort(peaks.begin(), peaks.end(),
                   [](const Peak& a, const Peak& b) { return a->centroidCoordinate < b->centroidCoordinate; });
  // The former peaks end up in the local vector and are freed when it goes out of scope.
  m_peaks.swap(peaks);
  return S_OK;
}

HRESULT CNQPeakList::GetData(VARIANT* pIndices, VARIANT* pPeaks) {
  if (!pPeaks) return E_POINTER;
  VariantClear(pPeaks);
  std::vector<LONG> indices;
  HRESULT hr = IsAbsent(pIndices) ? S_OK : ReadIndexArray(pIndices, m_peaks.size(), &indices);
  if (FAILED(hr)) return hr;
  // Without indices the whole list is returned in its own order. With them, record k is the peak
  // at `indices[k]`, so the result of SortPeakIndices yields sorted records and a repeated index
  // yields a repeated record.
  if (IsAbsent(pIndices)) {
    indices.resize(m_peaks.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<LONG>(i);
  }
  SAFEARRAY* psa = SafeArrayCreateVectorEx(VT_RECORD, 0, static_cast<ULONG>(indices.size()), m_recordInfo);
  if (!psa) return E_OUTOFMEMORY;
  if (!indices.empty()) {
    void* data = nullptr;
    hr = SafeArrayAccessData(psa, &data);
    auto* records = static_cast<NQPeakListPeakStr*>(data);
    for (size_t k = 0; k < indices.size() && SUCCEEDED(hr); ++k)
      hr = CopyPeakInto(&records[k], *m_peaks[static_cast<size_t>(indices[k])]);
    if (data) SafeArrayUnaccessData(psa);
    if (FAILED(hr)) {
      // Destroying the array also frees the labels already copied into it, since it carries the
      // record information.
      SafeArrayDestroy(psa);
      return hr;
    }
  }
  pPeaks->vt = VT_ARRAY | VT_RECORD;
  pPeaks->parray = psa;
  return S_OK;
}

// Turns an optional subset argument into explicit indices: the checked subset itself, or 0 to size
// - 1 when it is absent.
HRESULT CNQPeakList::IndexVector(const VARIANT* subset, std::vector<LONG>* indices) const {
  if (!IsAbsent(subset)) return ReadIndexArray(subset, m_peaks.size(), indices);
  indices->resize(m_peaks.size());
  for (size_t i = 0; i < indices->size(); ++i) (*indices)[i] = static_cast<LONG>(i);
  return S_OK;
}

HRESULT CNQPeakList::SortPeakIndices(NQPeakListPeakEnum sortField, NQPeakListSortOrderEnum sortOrder,
                                     VARIANT* subSetIndices, VARIANT* sortedIndices) {
  if (!sortedIndices) return E_POINTER;
  VariantClear(sortedIndices);
  std::vector<LONG> indices;
  HRESULT hr = IndexVector(subSetIndices, &indices);
  if (FAILED(hr)) return hr;
  // An empty record is enough to tell which kind of field the selector names. An unknown selector
  // gives neither kind, and the indices then go back in the order they came.
  const bool floatKey = FloatField(NQPeakListPeakStr{}, sortField) != nullptr;
  const bool intKey = IntField(NQPeakListPeakStr{}, sortField) != nullptr;
  if (floatKey || intKey) {
    // `keys[k]` belongs to `indices[k]`. A double holds every FLOAT and every LONG exactly, so one
    // sort serves both kinds without rounding keys together.
    std::vector<double> keys(indices.size());
    for (size_t k = 0; k < indices.size(); ++k) {
      const NQPeakListPeakStr& p = *m_peaks[static_cast<size_t>(indices[k])];
      keys[k] = floatKey ? *FloatField(p, sortField) : *IntField(p, sortField);
    }
    MergeSortPeakIndices(indices, keys, sortOrder == plAscending);
  }
  return MakeIndexArray(indices, sortedIndices);
}

HRESULT CNQPeakList::SelectPeakIndices(NQPeakListPeakEnum selectField, VARIANT value,
                                       NQPeakListSelectEnum valueComparison, VARIANT* subSetIndices,
                                       VARIANT* sortedIndices) {
  if (!sortedIndices) return E_POINTER;
  VariantClear(sortedIndices);
  VARIANT asFloat, asInt;
  VariantInit(&asFloat);
  VariantInit(&asInt);
  // The value is converted to both types before the field is looked at, so it must fit both
  // whichever field is selected.
  HRESULT hr = VariantChangeType(&asFloat, &value, 0, VT_R4);
  if (FAILED(hr)) return hr;
  hr = VariantChangeType(&asInt, &value, 0, VT_I4);
  if (FAILED(hr)) return hr;
  const FLOAT vr = asFloat.fltVal;
  const LONG vi = asInt.lVal;
  std::vector<LONG> indices;
  hr = IndexVector(subSetIndices, &indices);
  if (FAILED(hr)) return hr;
  std::vector<LONG> selected;
  for (LONG index : indices) {
    const NQPeakListPeakStr& p = *m_peaks[static_cast<size_t>(index)];
    // plClusterArea has to be tested first, because FloatField knows it too and would compare the
    // fraction. An area of 12.7 becomes 12 and so equals a value of 12.
    bool take = false;
    if (selectField == plClusterArea)  // compared as its whole part with the integer value
      take = Compare<double>(std::trunc(p.clusterArea), vi, valueComparison);
    else if (const FLOAT* f = FloatField(p, selectField))
      take = Compare(*f, vr, valueComparison);
    else if (const LONG* n = IntField(p, selectField))
      take = Compare(*n, vi, valueComparison);
    // Chosen indices keep the order of the subset, so selecting from a sorted subset gives a
    // sorted result.
    if (take) selected.push_back(index);
  }
  return MakeIndexArray(selected, sortedIndices);
}

HRESULT CNQPeakList::GetPeaksInRange(double rangeStart, double rangeEnd, VARIANT* peakIndices, VARIANT* subSetIndices,
                                     LONG* numPeaks) {
  if (!peakIndices || !numPeaks) return E_POINTER;
  VariantClear(peakIndices);
  // Without a subset the positions are the list's own, so no index vector is built: the query stays logarithmic.
  std::vector<LONG> indices;
  const bool subset = !IsAbsent(subSetIndices);
  if (subset) {
    HRESULT hr = ReadIndexArray(subSetIndices, m_peaks.size(), &indices);
    if (FAILED(hr)) return hr;
    // Ascending indices mean ascending centroids, because the list itself is in that order; the
    // halving below needs this, whatever order the subset came in.
    std::sort(indices.begin(), indices.end());
  }
  auto indexAt = [&](long pos) { return subset ? indices[static_cast<size_t>(pos)] : static_cast<LONG>(pos); };
  auto centroid = [&](long pos) {
    return static_cast<double>(m_peaks[static_cast<size_t>(indexAt(pos))]->centroidCoordinate);
  };
  const long n = static_cast<long>(subset ? indices.size() : m_peaks.size());
  // Finds the first position whose centroid is at least `rangeStart`. For centroids 100, 200, 300,
  // 400 and the range 150 to 300, mid 1 (200) moves `hi` to 0, then mid 0 (100) moves `lo` to 1,
  // so `first` is 1.
  long lo = 0, hi = n - 1;
  while (hi >= lo) {
    const long mid = (hi + lo) / 2;
    if (centroid(mid) >= rangeStart)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  const long first = lo;
  // Finds the last position whose centroid is not above `rangeEnd`, so both limits are inclusive.
  // In the same example, mids 1 and 2 raise `lo` to 3, then 400 lowers `hi` to 2: `last` is 2 and
  // the answer is the indices 1 and 2.
  lo = 0;
  hi = n - 1;
  while (hi >= lo) {
    const long mid = (hi + lo) / 2;
    if (centroid(mid) > rangeEnd)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  const long last = hi;
  // Covers an empty list (`first` 0, `last` -1), a range between two peaks and a reversed range.
  // `peakIndices` then stays an empty VARIANT instead of an empty array, so callers should look at
  // the count first.
  if (last < first) {
    *numPeaks = 0;
    return S_OK;
  }
  std::vector<LONG> inRange;
  inRange.reserve(static_cast<size_t>(last - first + 1));
  for (long pos = first; pos <= last; ++pos) inRange.push_back(indexAt(pos));
  HRESULT hr = MakeIndexArray(inRange, peakIndices);
  if (SUCCEEDED(hr)) *numPeaks = static_cast<LONG>(inRange.size());
  return hr;
}

HRESULT CNQPeakList::SetPeakLabels(VARIANT* pPeakLabels, VARIANT_BOOL bMonoisotopicOnly) {
  if (!pPeakLabels) return E_INVALIDARG;
  SAFEARRAY* psa = nullptr;
  void* data = nullptr;
  long long n = 0;
  HRESULT hr = AccessRecords(pPeakLabels, GUID_NQPeakLabelMassToleranceStr, sizeof(NQPeakLabelMassToleranceStr), &psa,
                             &data, &n);
  if (FAILED(hr)) return hr;
  const auto* labels = static_cast<const NQPeakLabelMassToleranceStr*>(data);
  bool refused = false;
  // Each label goes to at most one peak. Labels already present are extended rather than replaced,
  // so a fresh labelling needs ClearPeakLabels first. If memory runs out midway, labels set
  // earlier in the call remain.
  for (long long k = 0; k < n && SUCCEEDED(hr); ++k) {
    const NQPeakLabelMassToleranceStr& label = labels[k];
    // Widened to double before the arithmetic, so the limits are not rounded to FLOAT. A mass of
    // 500 with tolerance 0.5 covers 499.5 to 500.5, both included.
    const double lo = static_cast<double>(label.theorMass) - label.tolerance;
    const double hi = static_cast<double>(label.tolerance) + label.theorMass;
    NQPeakListPeakStr* match = nullptr;
    for (const Peak& p : m_peaks) {
      if (p->centroidCoordinate < lo || p->centroidCoordinate > hi) continue;
      if (bMonoisotopicOnly && p->isotopicFlag != 1) continue;
      // The tallest peak in the window wins; at equal height the earlier one stays, as the test is
      // strict.
      if (!match || p->height > match->height) match = p.get();
    }
    // A label without a matching peak is skipped silently and does not affect the result code.
    if (!match) continue;
    const UINT oldLength = SysStringLen(match->label), newLength = SysStringLen(label.label);
    if (!match->label) {
      if (newLength > kMaxLabelLength) {
        refused = true;
        continue;
      }
      match->label = SysAllocStringLen(label.label ? label.label : u"", newLength);
    } else {
      // The extra 1 is the joining comma: 100 existing characters leave room for 26 more (127 in
      // all), while 27 are refused. A refused label leaves the peak's text as it was.
      if (oldLength + newLength + 1 > kMaxLabelLength) {
        refused = true;
        continue;
      }
      std::u16string text(reinterpret_cast<const char16_t*>(match->label), oldLength);
      text += u',';
      if (label.label) text.append(reinterpret_cast<const char16_t*>(label.label), newLength);
      BSTR joined = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
      // The old label is freed only after the joined one exists. On failure the loop ends through
      // `hr`, and the array is still unlocked below.
      if (!joined) {
        hr = E_OUTOFMEMORY;
        continue;
      }
      SysFreeString(match->label);
      match->label = joined;
      continue;
    }
    if (!match->label) hr = E_OUTOFMEMORY;
  }
  SafeArrayUnaccessData(psa);
  if (FAILED(hr)) return hr;
  // S_FALSE counts as success under SUCCEEDED: the other labels were applied, but at least one was
  // too long. Callers have to compare with it explicitly to notice.
  return refused ? S_FALSE : S_OK;
}

HRESULT CNQPeakList::ClearPeakLabels() {
  for (Peak& p : m_peaks) {
    SysFreeString(p->label);
    // The pointer must be reset, because PeakDeleter, CopyPeakInto and SetPeakLabels all treat a
    // non-null label as a live string.
    p->label = nullptr;
  }
  return S_OK;
}
