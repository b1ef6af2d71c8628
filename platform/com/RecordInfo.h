// RecordInfo: the description of a user-defined type passed as VT_RECORD (its GUID, name, size and fields), with
// the copy and clear that own BSTR, VARIANT and interface fields. It stands in for the type library's records:
// a server describes each record once and registers it, so clients find it with GetRecordInfoFromGuids.
//
//   const RecordField kPeakFields[] = {{"centroidCoordinate", VT_R8, offsetof(Peak, centroid)},
//                                      {"label", VT_BSTR, offsetof(Peak, label)}};
//   ComPtr<IRecordInfo> info;
//   RecordInfo::Create(GUID_Peak, "NQPeakListPeakStr", sizeof(Peak), kPeakFields, &info);
//   RegisterRecordInfo(LIBID_NQPeakList, 1, 0, info);     // then GetRecordInfoFromGuids(LIBID, 1, 0, 0, GUID_Peak, ...)
//   SAFEARRAY* peaks = SafeArrayCreateVectorEx(VT_RECORD, 0, n, info.Get());
//
// Records handed out in VARIANTs are allocated with RecordCreate/RecordCreateCopy and freed by VariantClear
// through RecordDestroy. RecordCopy writes into raw storage: clear the target first when it holds a record.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/com/ComObject.h"

namespace korvane::com {

struct RecordField {
  const char* name;
  VARTYPE vt;  // a fixed-size type: integers, reals, CY, DATE, BOOL, ERROR, DECIMAL, BSTR, VARIANT, interfaces
  ULONG offset;
};

class RecordInfo : public ComObject<RecordInfo, IRecordInfo> {
 public:
  // E_INVALIDARG for a field of an unsupported type or one that does not fit in size.
  static HRESULT Create(const GUID& guid, std::string name, ULONG size, std::span<const RecordField> fields,
                        IRecordInfo** out);

  RecordInfo(const GUID& guid, std::string name, ULONG size, std::span<const RecordField> fields);

  HRESULT RecordInit(void* pvNew) override;
  HRESULT RecordClear(void* pvExisting) override;
  HRESULT RecordCopy(void* pvExisting, void* pvNew) override;
  HRESULT GetGuid(GUID* pguid) override;
  HRESULT GetName(BSTR* pbstrName) override;
  HRESULT GetSize(ULONG* pcbSize) override;
  HRESULT GetTypeInfo(ITypeInfo** ppTypeInfo) override;
  HRESULT GetField(void* pvData, LPCOLESTR szFieldName, VARIANT* pvarField) override;
  HRESULT GetFieldNoCopy(void* pvData, LPCOLESTR szFieldName, VARIANT* pvarField, void** ppvDataCArray) override;
  HRESULT PutField(ULONG wFlags, void* pvData, LPCOLESTR szFieldName, VARIANT* pvarField) override;
  HRESULT PutFieldNoCopy(ULONG wFlags, void* pvData, LPCOLESTR szFieldName, VARIANT* pvarField) override;
  HRESULT GetFieldNames(ULONG* pcNames, BSTR* rgBstrNames) override;
  BOOL IsMatchingType(IRecordInfo* pRecordInfo) override;
  void* RecordCreate() override;
  HRESULT RecordCreateCopy(void* pvSource, void** ppvDest) override;
  HRESULT RecordDestroy(void* pvRecord) override;

 private:
  struct Field {
    std::u16string name;
    VARTYPE vt;
    ULONG offset;
  };
  const Field* FindField(LPCOLESTR name) const;

  GUID guid_;
  std::string name_;
  ULONG size_;
  std::vector<Field> fields_;
};

// Makes info findable by GetRecordInfoFromGuids under the type library id and version (replaces an earlier one).
HRESULT RegisterRecordInfo(REFGUID libid, ULONG major, ULONG minor, IRecordInfo* info);

}  // namespace korvane::com
