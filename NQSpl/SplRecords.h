// Arrays of COM records that the server hands out: the label matcher's results (record types of the peak-list
// library) and the precursor record of the multi-fraction precursor pickers (the server's own record type).
#pragma once

#include "NQSpl/INQSpl.h"
#include "platform/com/ComPtr.h"
#include "platform/com/OleAuto.h"

#include <vector>

namespace nqspl {

// The record type of typeLib (version 1.0) and recordGuid. A type of the peak-list library is registered when the
// library makes its first list in the process: when it is not yet known, one list is made and released and the
// type looked up again.
HRESULT LookUpRecordInfo(REFGUID typeLib, REFGUID recordGuid, IRecordInfo** info);

// A one-dimensional SAFEARRAY of VT_RECORD (lower bound 0) holding copies of the records in order. The records'
// layout is the record type's. On failure nothing is handed out.
HRESULT BuildRecordArray(REFGUID typeLib, REFGUID recordGuid, const void* records, size_t recordSize, size_t count,
                         SAFEARRAY** out);
template <class R>
HRESULT BuildRecordArray(REFGUID typeLib, REFGUID recordGuid, const std::vector<R>& records, SAFEARRAY** out) {
  return BuildRecordArray(typeLib, recordGuid, records.data(), sizeof(R), records.size(), out);
}

}  // namespace nqspl

inline constexpr GUID GUID_NQPrecPickerMultiPkListsPrecursorMassDataStruct{
    0xCE83A829, 0xC660, 0x47BE, {0x88, 0x89, 0xD9, 0x37, 0xB3, 0xAD, 0x81, 0xF0}};

enum SPLMassPairPkTypeEnum : LONG {
  splICATLite = 1,
  splICATHeavy = 2,
  splICATMostIntense = 4,
  splICATSinglet = 8,
  splNotICAT = 16,
};

// One precursor to acquire. A value-initialised record ({}) holds an empty VARIANT.
struct NQPrecPickerMultiPkListsPrecursorMassDataStruct {
  double m_dPrecMass;
  LONG m_lPeakMassType;  // SPLMassPairPkTypeEnum
  ULONG m_uiPeakIdx;
  ULONG m_uiSpotIdx;
  VARIANT m_varPkListId;
  LONG m_lFractionNum;
  double m_dAvICATRatio;
  double m_dGroupStdDev;
  LONG m_lNumOfCysteines;
};

// The record type, described field by field and registered under the server's type library, version 2.0.
HRESULT GetPrecursorRecordInfo(IRecordInfo** info);
// The reset values: mass 0, splNotICAT, both indices 0xFFFFFFFF, a decimal zero identifier (the previous one
// cleared), everything else 0.
void ResetPrecursorRecord(NQPrecPickerMultiPkListsPrecursorMassDataStruct& record);
// Every field of source into target; the target's VARIANT is cleared first and the source's handed over as it is
// (the source's VARIANT is left empty).
void CopyPrecursorRecord(NQPrecPickerMultiPkListsPrecursorMassDataStruct& target,
                         NQPrecPickerMultiPkListsPrecursorMassDataStruct& source);
// The records as VT_ARRAY | VT_RECORD in out (cleared first); each element an independent copy. The records
// are consumed: their identifiers are handed over to the array's copies and cleared.
HRESULT BuildPrecursorArray(std::vector<NQPrecPickerMultiPkListsPrecursorMassDataStruct>& records, VARIANT* out);
