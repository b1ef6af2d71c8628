/*
 * Describes the four record structures of the peak list library field by field and registers them,
 * so that record information can be looked up by GUID. The field tables feed one registration
 * pass, which runs on the first call to GetPeakListRecordInfo. Its result is kept in a
 * function-local static and decides whether later calls go on to the lookup or return the stored
 * failure.
 */
#include "peaklist/PeakListRecords.h"

#include "peaklist/INQPeakList.h"
#include "platform/com/RecordInfo.h"

#include <cstddef>
#include <span>

namespace {

using korvane::com::RecordField;

// One member name yields both the field's text name and its offset, so the two cannot disagree.
// The VARTYPE is given by hand and has to match the member's declared type.
#define FIELD(type, name, vt) \
  RecordField { #name, vt, static_cast < ULONG>(offsetof(type, name)) }

// Offsets come from the compiler, so padding is accounted for: fifteen 4-byte fields take 60
// bytes, and with 8-byte pointers label then starts at 64, not 60.
const RecordField kPeakFields[] = {FIELD(NQPeakListPeakStr, centroidCoordinate, VT_R4),
                                   FIELD(NQPeakListPeakStr, apexCoordinate, VT_R4),
                                   FIELD(NQPeakListPeakStr, height, VT_R4),
                                   FIELD(NQPeakListPeakStr, baseline, VT_R4),
                                   FIELD(NQPeakListPeakStr, area, VT_R4),
                                   FIELD(NQPeakListPeakStr, signalToNoise, VT_R4),
                                   FIELD(NQPeakListPeakStr, resolution, VT_R4),
                                   FIELD(NQPeakListPeakStr, leftEdgeX, VT_R4),
                                   FIELD(NQPeakListPeakStr, leftEdgeY, VT_R4),
                                   FIELD(NQPeakListPeakStr, rightEdgeX, VT_R4),
                                   FIELD(NQPeakListPeakStr, rightEdgeY, VT_R4),
                                   FIELD(NQPeakListPeakStr, isotopicFlag, VT_I4),
                                   FIELD(NQPeakListPeakStr, chargeState, VT_I4),
                                   FIELD(NQPeakListPeakStr, clusterArea, VT_R4),
                                   FIELD(NQPeakListPeakStr, referenceMass, VT_R4),
                                   FIELD(NQPeakListPeakStr, label, VT_BSTR)};
const RecordField kToleranceFields[] = {FIELD(NQPeakLabelMassToleranceStr, theorMass, VT_R4),
                                        FIELD(NQPeakLabelMassToleranceStr, tolerance, VT_R4),
                                        FIELD(NQPeakLabelMassToleranceStr, label, VT_BSTR)};
const RecordField kAbsFields[] = {FIELD(NQPeakLabelMassAbsStr, peakIndex, VT_I4),
                                  FIELD(NQPeakLabelMassAbsStr, labelIndex, VT_I4)};
const RecordField kDiffFields[] = {FIELD(NQPeakLabelMassDiffStr, lowMassIndex, VT_I4),
                                   FIELD(NQPeakLabelMassDiffStr, highMassIndex, VT_I4),
                                   FIELD(NQPeakLabelMassDiffStr, labelIndex, VT_I4)};
#undef FIELD

// The GUID, size and fields must all describe the same structure; nothing here checks them against
// each other.
HRESULT Register(const GUID& guid, const char* name, ULONG size, std::span<const RecordField> fields) {
  IRecordInfo* info = nullptr;
  HRESULT hr = korvane::com::RecordInfo::Create(guid, name, size, fields, &info);
  if (FAILED(hr)) return hr;
  hr = korvane::com::RegisterRecordInfo(LIBID_NQPEAKLISTLIBLib, 1, 0, info);
  // The reference obtained from Create is given up whether or not registration succeeded.
  info->Release();
  return hr;
}

HRESULT RegisterAll() {
  HRESULT hr = Register(GUID_NQPeakListPeakStr, "NQPeakListPeakStr", sizeof(NQPeakListPeakStr), kPeakFields);
  // The first failure skips the remaining records, and those already registered are not withdrawn.
  if (SUCCEEDED(hr))
    hr = Register(GUID_NQPeakLabelMassToleranceStr, "NQPeakLabelMassToleranceStr", sizeof(NQPeakLabelMassToleranceStr),
                  kToleranceFields);
  if (SUCCEEDED(hr))
    hr = Register(GUID_NQPeakLabelMassAbsStr, "NQPeakLabelMassAbsStr", sizeof(NQPeakLabelMassAbsStr), kAbsFields);
  if (SUCCEEDED(hr))
    hr = Register(GUID_NQPeakLabelMassDiffStr, "NQPeakLabelMassDiffStr", sizeof(NQPeakLabelMassDiffStr), kDiffFields);
  return hr;
}

}  // namespace

HRESULT GetPeakListRecordInfo(REFGUID recordGuid, IRecordInfo** ppRecInfo) {
  // Initialised once, even when several threads arrive together; a failure is remembered and never
  // retried.
  static const HRESULT registered = RegisterAll();
  if (!ppRecInfo) return E_POINTER;
  *ppRecInfo = nullptr;
  if (FAILED(registered)) return registered;
  // Library id and version 1.0 must equal those used in Register.
  return GetRecordInfoFromGuids(LIBID_NQPEAKLISTLIBLib, 1, 0, 0, recordGuid, ppRecInfo);
}
