// The peak list object: peaks in ascending centroid order (AddPeak and SetData keep it; PutPeak and DeletePeak do
// not reorder), five decimal ids, two integers and an optional calibration array. No operation takes a lock: one
// thread at a time uses a list. Errors are HRESULTs only; the list sets no error information.
#pragma once

#include "peaklist/INQPeakList.h"
#include "peaklist/PeakListRecords.h"
#include "platform/com/Dispatch.h"

#include <atomic>
#include <memory>
#include <vector>

// The selector enumerations cross IDispatch as 32-bit integers.
namespace korvane::com::dispatch_detail {
template <>
struct VarTypeOf<NQPeakListPeakEnum> {
  static constexpr VARTYPE vt = VT_I4;
};
template <>
struct VarTypeOf<NQPeakListSortOrderEnum> {
  static constexpr VARTYPE vt = VT_I4;
};
template <>
struct VarTypeOf<NQPeakListSelectEnum> {
  static constexpr VARTYPE vt = VT_I4;
};
}  // namespace korvane::com::dispatch_detail

class CNQPeakList : public korvane::com::DispatchObject<CNQPeakList, INQPeakList, ISupportErrorInfo> {
 public:
  CNQPeakList();
  ~CNQPeakList() override;
  // Creation fails when the record information cannot be obtained.
  HRESULT FinalConstruct();
  static const korvane::com::DispatchTable& Dispatch();
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  HRESULT get_PeakListId(VARIANT* pVal) override { return GetId(m_peakListId, pVal); }
  HRESULT put_PeakListId(VARIANT* newVal) override { return PutId(m_peakListId, newVal); }
  HRESULT get_JobRunItemId(VARIANT* pVal) override { return GetId(m_jobRunItemId, pVal); }
  HRESULT put_JobRunItemId(VARIANT* newVal) override { return PutId(m_jobRunItemId, newVal); }
  HRESULT get_SpectrumId(VARIANT* pVal) override { return GetId(m_spectrumId, pVal); }
  HRESULT put_SpectrumId(VARIANT* newVal) override { return PutId(m_spectrumId, newVal); }
  HRESULT get_SourceCalPeakListId(VARIANT* pVal) override { return GetId(m_sourceCalPeakListId, pVal); }
  HRESULT put_SourceCalPeakListId(VARIANT* newVal) override { return PutId(m_sourceCalPeakListId, newVal); }
  HRESULT get_SourcePeakListId(VARIANT* pVal) override { return GetId(m_sourcePeakListId, pVal); }
  HRESULT put_SourcePeakListId(VARIANT* newVal) override { return PutId(m_sourcePeakListId, newVal); }
  HRESULT get_CalType(LONG* pVal) override;
  HRESULT put_CalType(LONG newVal) override;
  HRESULT get_SpectrumDataFileIndex(LONG* pVal) override;
  HRESULT put_SpectrumDataFileIndex(LONG newVal) override;
  HRESULT GetPeakCount(LONG* pVal) override;
  HRESULT GetPeak(LONG Index, VARIANT* pPeak) override;
  HRESULT AddPeak(VARIANT* pNewVal) override;
  HRESULT DeletePeak(LONG StartIndex, LONG EndIndex) override;
  HRESULT DeleteAllPeaks() override;
  HRESULT SetData(VARIANT* pPeaks) override;
  HRESULT GetData(VARIANT* pIndices, VARIANT* pPeaks) override;
  HRESULT PutPeak(LONG Index, VARIANT* pPeak) override;
  HRESULT GetCalibration(VARIANT* pVal) override;
  HRESULT PutCalibration(VARIANT* pNewVal) override;
  HRESULT SortPeakIndices(NQPeakListPeakEnum sortField, NQPeakListSortOrderEnum sortOrder, VARIANT* subSetIndices,
                          VARIANT* sortedIndices) override;
  HRESULT SelectPeakIndices(NQPeakListPeakEnum selectField, VARIANT value, NQPeakListSelectEnum valueComparison,
                            VARIANT* subSetIndices, VARIANT* sortedIndices) override;
  HRESULT GetPeaksInRange(double rangeStart, double rangeEnd, VARIANT* peakIndices, VARIANT* subSetIndices,
                          LONG* numPeaks) override;
  HRESULT SetPeakLabels(VARIANT* pPeakLabels, VARIANT_BOOL bMonoisotopicOnly) override;
  HRESULT ClearPeakLabels() override;
  HRESULT CopyPkListAttribs(INQPeakList* pSourcePkList) override;

 private:
  struct PeakDeleter {
    void operator()(NQPeakListPeakStr* p) const;
  };
  using Peak = std::unique_ptr<NQPeakListPeakStr, PeakDeleter>;

  static HRESULT GetId(const VARIANT& id, VARIANT* pVal);
  static HRESULT PutId(VARIANT& id, const VARIANT* newVal);
  // True when v holds a NQPeakListPeakStr record described by record information of that type.
  static bool HoldsPeakRecord(const VARIANT* v);
  // A copy of src in a new peak, or null when memory runs out.
  static Peak NewPeak(const NQPeakListPeakStr& src);
  // The index vector of Sort, Select and GetPeaksInRange: every peak, or a valid subset in its order.
  HRESULT IndexVector(const VARIANT* subset, std::vector<LONG>* indices) const;
  void InsertSorted(Peak peak);

  IRecordInfo* m_recordInfo = nullptr;
  VARIANT m_peakListId, m_jobRunItemId, m_spectrumId, m_sourceCalPeakListId, m_sourcePeakListId;
  LONG m_calType = 0;
  LONG m_spectrumDataFileIndex = 0;
  SAFEARRAY* m_calibration = nullptr;
  std::vector<Peak> m_peaks;
};
