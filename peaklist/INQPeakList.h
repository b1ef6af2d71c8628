// The peak list's interface, identities, record types and enumerations, as clients of NQPeakListLib see them.
// Clients create the list by class id or ProgID ("NQPeakListLib.NQPeakList.1"). Peaks cross the interface as
// VT_RECORD values and record arrays of NQPeakListPeakStr described by the list's record information.
#pragma once

#include "platform/com/OleAuto.h"

inline constexpr CLSID CLSID_NQPeakList{0xD412C091, 0x394B, 0x42AC, {0xAE, 0x8C, 0x4A, 0xAA, 0xCA, 0x35, 0x5F, 0xAF}};
inline constexpr IID IID_INQPeakList{0xA504F69B, 0x8C1B, 0x4889, {0xA5, 0x15, 0xA3, 0xC1, 0xC2, 0xA7, 0xB3, 0x4E}};
inline constexpr GUID LIBID_NQPEAKLISTLIBLib{
    0x887415A2, 0xB4F7, 0x4660, {0x90, 0xBA, 0xB4, 0x8A, 0xC2, 0xE3, 0xF9, 0xCC}};
inline constexpr GUID GUID_NQPeakListPeakStr{
    0xA148D8A4, 0x5543, 0x430D, {0x99, 0xEC, 0x9A, 0x6F, 0x90, 0x2F, 0xD5, 0xA9}};
inline constexpr GUID GUID_NQPeakLabelMassToleranceStr{
    0x38807165, 0x4AEF, 0x4DDD, {0x99, 0xF9, 0x3D, 0x13, 0x7B, 0xE3, 0x9F, 0x9A}};
inline constexpr GUID GUID_NQPeakLabelMassAbsStr{
    0xDD4D9497, 0x428B, 0x4DF3, {0xB8, 0x2E, 0x7D, 0x37, 0x76, 0x05, 0xA8, 0x2E}};
inline constexpr GUID GUID_NQPeakLabelMassDiffStr{
    0x75F0D80D, 0xBEB7, 0x4762, {0xB9, 0x24, 0xD7, 0xD2, 0x5C, 0xAB, 0x23, 0xE3}};

// One peak. The fields keep their order; the label is a pointer-sized BSTR, so the record is larger than the
// 64 bytes of a 32-bit build (nothing stores it).
struct NQPeakListPeakStr {
  FLOAT centroidCoordinate;  // the list's order key
  FLOAT apexCoordinate;
  FLOAT height;
  FLOAT baseline;
  FLOAT area;
  FLOAT signalToNoise;
  FLOAT resolution;
  FLOAT leftEdgeX;
  FLOAT leftEdgeY;
  FLOAT rightEdgeX;
  FLOAT rightEdgeY;
  LONG isotopicFlag;  // 1 marks a monoisotopic peak
  LONG chargeState;
  FLOAT clusterArea;
  FLOAT referenceMass;
  BSTR label;  // owned by the record; null when unlabelled
};

// A theoretical mass with its tolerance and the label to attach to the matching peak.
struct NQPeakLabelMassToleranceStr {
  FLOAT theorMass;
  FLOAT tolerance;
  BSTR label;
};

// Records of the signal-processing label matcher; declared with the others, not used by the list.
struct NQPeakLabelMassAbsStr {
  LONG peakIndex;
  LONG labelIndex;
};
struct NQPeakLabelMassDiffStr {
  LONG lowMassIndex;
  LONG highMassIndex;
  LONG labelIndex;
};

enum NQPeakListPeakEnum : LONG {
  plCentroidCoordinate = 0,
  plApexCoordinate = 1,
  plHeight = 2,
  plBaseline = 3,
  plArea = 4,
  plSignalToNoise = 5,
  plResolution = 6,
  plLeftEdgeX = 7,
  plLeftEdgeY = 8,
  plRightEdgeX = 9,
  plRightEdgeY = 10,
  plIsotopicFlag = 11,
  plChargeState = 12,
  plClusterArea = 13,
  plReferenceMass = 14
};
enum NQPeakListSortOrderEnum : LONG { plAscending = 0, plDescending = 1 };
enum NQPeakListSelectEnum : LONG {
  plLessThan = 0,
  plLessThanOrEqual = 1,
  plEqual = 2,
  plEqualOrGreaterThan = 3,
  plGreaterThan = 4
};

struct INQPeakList : IDispatch {
  static constexpr IID iid = IID_INQPeakList;
  virtual HRESULT get_PeakListId(VARIANT* pVal) = 0;
  virtual HRESULT put_PeakListId(VARIANT* newVal) = 0;
  virtual HRESULT get_JobRunItemId(VARIANT* pVal) = 0;
  virtual HRESULT put_JobRunItemId(VARIANT* newVal) = 0;
  virtual HRESULT get_SpectrumId(VARIANT* pVal) = 0;
  virtual HRESULT put_SpectrumId(VARIANT* newVal) = 0;
  virtual HRESULT get_SourceCalPeakListId(VARIANT* pVal) = 0;
  virtual HRESULT put_SourceCalPeakListId(VARIANT* newVal) = 0;
  virtual HRESULT get_SourcePeakListId(VARIANT* pVal) = 0;
  virtual HRESULT put_SourcePeakListId(VARIANT* newVal) = 0;
  virtual HRESULT get_CalType(LONG* pVal) = 0;
  virtual HRESULT put_CalType(LONG newVal) = 0;
  virtual HRESULT get_SpectrumDataFileIndex(LONG* pVal) = 0;
  virtual HRESULT put_SpectrumDataFileIndex(LONG newVal) = 0;
  virtual HRESULT GetPeakCount(LONG* pVal) = 0;
  virtual HRESULT GetPeak(LONG Index, VARIANT* pPeak) = 0;
  virtual HRESULT AddPeak(VARIANT* pNewVal) = 0;
  virtual HRESULT DeletePeak(LONG StartIndex, LONG EndIndex) = 0;
  virtual HRESULT DeleteAllPeaks() = 0;
  virtual HRESULT SetData(VARIANT* pPeaks) = 0;
  virtual HRESULT GetData(VARIANT* pIndices, VARIANT* pPeaks) = 0;
  virtual HRESULT PutPeak(LONG Index, VARIANT* pPeak) = 0;
  virtual HRESULT GetCalibration(VARIANT* pVal) = 0;
  virtual HRESULT PutCalibration(VARIANT* pNewVal) = 0;
  virtual HRESULT SortPeakIndices(NQPeakListPeakEnum sortField, NQPeakListSortOrderEnum sortOrder,
                                  VARIANT* subSetIndices, VARIANT* sortedIndices) = 0;
  virtual HRESULT SelectPeakIndices(NQPeakListPeakEnum selectField, VARIANT value, NQPeakListSelectEnum valueComparison,
                                    VARIANT* subSetIndices, VARIANT* sortedIndices) = 0;
  virtual HRESULT GetPeaksInRange(double rangeStart, double rangeEnd, VARIANT* peakIndices, VARIANT* subSetIndices,
                                  LONG* numPeaks) = 0;
  virtual HRESULT SetPeakLabels(VARIANT* pPeakLabels, VARIANT_BOOL bMonoisotopicOnly) = 0;
  virtual HRESULT ClearPeakLabels() = 0;
  virtual HRESULT CopyPkListAttribs(INQPeakList* pSourcePkList) = 0;
};
