// The parameter set's interface, identities and result codes, as clients of NQParamLib see them.
// Clients create the set by class id or ProgID ("NQParamLib.NQParameterSet.1") and call it through this interface
// or through IDispatch. Names are passed as BSTR* and are only read.
#pragma once

#include "platform/com/OleAuto.h"

// A forward declaration is enough, since the interface only passes a pointer; clients need not
// have the log's definition.
class RTLog;

// These identities are a binary contract with clients that were built or registered against them.
// A changed value makes existing clients fail to find the class, the interface or the type
// library.
inline constexpr CLSID CLSID_NQParameterSet{
    0x80B583A8, 0xAF80, 0x4B0F, {0xB7, 0x23, 0xF4, 0xCF, 0x6F, 0x9D, 0xF2, 0x23}};
inline constexpr IID IID_INQParameterSet{0xF3B0D52A, 0xC7E2, 0x4057, {0xAC, 0x31, 0x3B, 0x0E, 0x5C, 0xF6, 0x33, 0xD8}};
inline constexpr GUID LIBID_NQPARAMLIBLib{0x66EFCC3C, 0xFCC9, 0x4C4D, {0x93, 0xEC, 0x18, 0x55, 0xCD, 0x30, 0xF4, 0xAF}};

// Bit 31 decides between failure and success: 0xE0040200 has it set, so FAILED() is true, while
// 0x20040202 has it clear. Bit 29 marks the codes as application-defined. The unsigned literals
// with the top bit set do not fit a signed 32-bit HRESULT, hence the casts.
inline constexpr HRESULT E_READ_ONLY = static_cast<HRESULT>(0xE0040200u);
inline constexpr HRESULT E_PARAMETER_CONFLICT = static_cast<HRESULT>(0xE0040201u);
// This is a success code, so SUCCEEDED() holds. A caller that cares about the overwrite has to
// compare with the code itself, and one that tests for hr == S_OK would wrongly take it for a
// failure.
inline constexpr HRESULT S_PARAMETER_OVERWRITTEN = static_cast<HRESULT>(0x20040202u);
inline constexpr HRESULT E_PARAMETER_NOT_FOUND = static_cast<HRESULT>(0xE0040203u);
inline constexpr HRESULT E_INVALID_PARAMETER_VALUE = static_cast<HRESULT>(0xE0040204u);
inline constexpr HRESULT E_VARIANT_TYPE_IS_VT_EMPTY = static_cast<HRESULT>(0xE0040205u);
// Also a success code: a caller that tests only SUCCEEDED() cannot tell it from S_OK.
inline constexpr HRESULT S_PARAMETER_FIELD_EMPTY = static_cast<HRESULT>(0x20040206u);
inline constexpr HRESULT E_OUTPUT_NOT_INITIALIZED = static_cast<HRESULT>(0xE0040207u);

// The checksum parameter that SetChecksum stores and CheckChecksum verifies.
inline constexpr char16_t kChecksumParameterName[] = u"INQPSCheckSum";

// Clients call these methods by their position in the vtable, so the order and signatures below
// are part of the contract. Inserting, removing or reordering a method without a new interface id
// would make existing clients call the wrong one.
struct INQParameterSet : IDispatch {
  static constexpr IID iid = IID_INQParameterSet;
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
  virtual HRESULT get_Item(BSTR* pName, VARIANT* pVal) = 0;
  virtual HRESULT get_Count(LONG* pVal) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT Copy(INQParameterSet** ppCopy) = 0;
  virtual HRESULT DeleteParameter(BSTR* pName) = 0;
  virtual HRESULT InsertParameter(BSTR* pName, VARIANT* pVal) = 0;
  virtual HRESULT get_Value(BSTR* pName, VARIANT* pVal) = 0;
  virtual HRESULT put_Value(BSTR* pName, VARIANT* newVal) = 0;
  virtual HRESULT get_Info(BSTR* pName, VARIANT* pVal) = 0;
  virtual HRESULT put_Info(BSTR* pName, VARIANT* newVal) = 0;
  virtual HRESULT get_Limits(BSTR* pName, VARIANT* pMin, VARIANT* pMax, VARIANT* pStringList, VARIANT* pValueList) = 0;
  virtual HRESULT put_Limits(BSTR* pName, VARIANT* pMin, VARIANT* pMax, VARIANT* pStringList, VARIANT* pValueList) = 0;
  virtual HRESULT get_IsPresent(BSTR* pName, VARIANT_BOOL* pVal) = 0;
  virtual HRESULT get_Default(BSTR* pName, VARIANT* pDefault) = 0;
  virtual HRESULT put_Default(BSTR* pName, VARIANT* newVal) = 0;
  virtual HRESULT RestoreDefault(BSTR* pName) = 0;
  virtual HRESULT RestoreDefaults() = 0;
  virtual HRESULT get_IsReadOnly(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT SetReadOnly() = 0;
  // The plain forms take the other set as the source and the "To" forms take it as the
  // destination. The other set is only known by its interface, so it need not be a
  // CNQParameterSet.
  virtual HRESULT AddParameters(INQParameterSet* pSource) = 0;
  virtual HRESULT MergeParameters(INQParameterSet* pSource) = 0;
  virtual HRESULT AddParametersTo(INQParameterSet* pDest) = 0;
  virtual HRESULT MergeParametersTo(INQParameterSet* pDest) = 0;
  virtual HRESULT get_VariantLimits(BSTR* pName, VARIANT* pMin, VARIANT* pMax, VARIANT* pStringList,
                                    VARIANT* pValueList) = 0;
  virtual HRESULT CreateScriptArray(VARIANT* pNonScriptArray, VARIANT* pScriptArray) = 0;
  virtual HRESULT DumpParameters(BSTR* pName) = 0;
  virtual HRESULT SetChecksum() = 0;
  virtual HRESULT CheckChecksum() = 0;
  // Hands the module the host's trace log. In-process callers only: it is not reachable through IDispatch, and
  // only a live log object constructed in this process is accepted (anything else gives E_INVALIDARG).
  virtual HRESULT SetRTLogPtr(RTLog* pRTLog) = 0;
  virtual HRESULT FileExportParameters(BSTR* pFileName) = 0;
  virtual HRESULT FileImportParameters(BSTR* pFileName) = 0;
  // The verdict comes back in pvbResult, apart from the HRESULT, so callers check both.
  // VARIANT_TRUE is -1, not 1, so compare with VARIANT_FALSE rather than with 1.
  virtual HRESULT SetIsEqual(INQParameterSet* pSet, VARIANT_BOOL* pvbResult) = 0;
  virtual HRESULT GetSize(LONG* pnSize) = 0;
  virtual HRESULT SubsetIsEqual(INQParameterSet* pSubset, VARIANT_BOOL* pvbResult) = 0;
  // This method and the two after it share one signature, so a caller can switch between them
  // without changing its arguments. The verdict is again separate from the HRESULT.
  virtual HRESULT ValidateParamValue(BSTR* pbsParamName, VARIANT* pvNewVal, VARIANT_BOOL* pvbResult, VARIANT* pvMin,
                                     VARIANT* pvMax, VARIANT* pvCurrentValue) = 0;
  virtual HRESULT SafeSetParamValue(BSTR* pbsParamName, VARIANT* pvNewVal, VARIANT_BOOL* pvbResult, VARIANT* pvMin,
                                    VARIANT* pvMax, VARIANT* pvCurrentValue) = 0;
  virtual HRESULT SafeCoerceParamValue(BSTR* pbsParamName, VARIANT* pvNewVal, VARIANT_BOOL* pvbResult, VARIANT* pvMin,
                                       VARIANT* pvMax, VARIANT* pvCurrentValue) = 0;
  virtual HRESULT IntersectingSetIsEqual(INQParameterSet* pTestSet, INQParameterSet* pIntersectingSet,
                                         VARIANT_BOOL* pvbResult) = 0;
  virtual HRESULT ExclusionSetIsEqual(INQParameterSet* pTestSet, INQParameterSet* pExclusionSet,
                                      VARIANT_BOOL* pvbResult) = 0;
  virtual HRESULT get_Name(LONG nParmIndex, VARIANT* pVal) = 0;
  // Here the BSTR* receives the name, unlike the pName arguments elsewhere, which are inputs.
  virtual HRESULT GetParmName(LONG nParmIndex, BSTR* bsName) = 0;
  virtual HRESULT InsertUpdateParameter(BSTR* pName, VARIANT* pVal) = 0;
};
