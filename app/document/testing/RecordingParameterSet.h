// A parameter set that records what the document inserts (name and VARIANT type, in order) and hands every call
// to an inner set when one is given, so the real detector can still read the parameters.
#pragma once

#include "NQParamLib/INQParameterSet.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

#include <string>
#include <utility>
#include <vector>

namespace doctesting {

// Keeps its own list of what was inserted, next to an optional inner set that does the real work.
// Only Clear and InsertParameter touch that list, and both succeed without an inner set, so a test
// can run on the record alone. Names and Value read the list back and never ask the inner set. The
// remaining interface methods are plain forwards that leave the list alone and return E_NOTIMPL
// when there is no inner set. The record and the inner set can therefore differ, for example after
// a delete or an update made through a forward.
class RecordingParameterSet : public korvane::com::ComObject<RecordingParameterSet, INQParameterSet> {
 public:
  // One accepted insert. An insert with a null value pointer is kept as VT_EMPTY with an empty
  // Variant, so it still shows up in the order.
  struct Inserted {
    std::string name;
    VARTYPE vt;
    korvane::com::Variant value;
  };

  // A new set (reference count 1 in the returned pointer).
  static korvane::com::ComPtr<RecordingParameterSet> Make(INQParameterSet* innerSet = nullptr) {
    korvane::com::ComPtr<RecordingParameterSet> set(new RecordingParameterSet);  // the pointer holds the one reference
    set->inner = innerSet;
    return set;
  }

  // The count and the emptied list come before the scripted result is looked at. A Clear told to
  // fail is thus still counted and still loses the record, while the inner set keeps its contents.
  HRESULT Clear() override {
    ++clears;
    inserted.clear();
    // Only a failure code cuts the call short. A success code set here is not returned; the answer
    // is then the inner set's, or S_OK.
    if (FAILED(clearResult)) return clearResult;
    return inner ? inner->Clear() : S_OK;
  }
  // Records first and forwards second, under the rule that a name appears once between two Clears.
  // Inserting "A" twice gives one entry with the first value, and the second call returns
  // E_PARAMETER_CONFLICT without reaching the inner set.
  HRESULT InsertParameter(BSTR* pName, VARIANT* pVal) override {
    std::string name;
    // A null pointer and a null BSTR both give the empty name, which is recorded like any other,
    // so a second one conflicts. Copying stops at the first zero character and keeps one byte per
    // character, so names compare faithfully only while their characters fit in a byte.
    if (pName && *pName)
      for (const OLECHAR* c = *pName; *c; ++c) name += static_cast<char>(*c);
    // The comparison is exact, so names that differ only in case count as two parameters here.
    for (const Inserted& i : inserted)
      if (i.name == name) return E_PARAMETER_CONFLICT;
    // The entry is stored before the inner set answers. If the inner set rejects the insert, the
    // caller gets that failure but the name stays recorded, and a retry conflicts here.
    inserted.push_back(Inserted{name, pVal ? pVal->vt : static_cast<VARTYPE>(VT_EMPTY),
                                pVal ? korvane::com::Variant(*pVal) : korvane::com::Variant()});
    return inner ? inner->InsertParameter(pName, pVal) : S_OK;
  }
  // The names inserted since the last Clear, with their types.
  std::vector<std::pair<std::string, VARTYPE>> Names() const {
    std::vector<std::pair<std::string, VARTYPE>> out;
    for (const Inserted& i : inserted) out.emplace_back(i.name, i.vt);
    return out;
  }
  // The pointer leads into the list itself. It is good only until the next InsertParameter, which
  // may move the entries, or Clear, which destroys them. An unknown name gives null.
  const korvane::com::Variant* Value(const std::string& name) const {
    for (const Inserted& i : inserted)
      if (i.name == name) return &i.value;
    return nullptr;
  }

  HRESULT GetTypeInfoCount(UINT* pctinfo) override { return inner ? inner->GetTypeInfoCount(pctinfo) : E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override {
    return inner ? inner->GetTypeInfo(iTInfo, lcid, ppTInfo) : E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override {
    return inner ? inner->GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId) : E_NOTIMPL;
  }
  // A late-bound call runs on the inner set directly, so an insert made through Invoke does not
  // reach the record.
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                 EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
    return inner ? inner->Invoke(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr)
                 : E_NOTIMPL;
  }
  HRESULT get__NewEnum(IUnknown** pVal) override { return inner ? inner->get__NewEnum(pVal) : E_NOTIMPL; }
  HRESULT get_Item(BSTR* pName, VARIANT* pVal) override { return inner ? inner->get_Item(pName, pVal) : E_NOTIMPL; }
  // The inner set's count, which need not equal the number of recorded entries.
  HRESULT get_Count(LONG* pVal) override { return inner ? inner->get_Count(pVal) : E_NOTIMPL; }
  // The copy comes from the inner set, so inserts into it are not recorded here.
  HRESULT Copy(INQParameterSet** ppCopy) override { return inner ? inner->Copy(ppCopy) : E_NOTIMPL; }
  // The recorded entry stays after a delete, so inserting the same name again conflicts until
  // Clear.
  HRESULT DeleteParameter(BSTR* pName) override { return inner ? inner->DeleteParameter(pName) : E_NOTIMPL; }
  HRESULT get_Value(BSTR* pName, VARIANT* pVal) override { return inner ? inner->get_Value(pName, pVal) : E_NOTIMPL; }
  // Changes the inner set only; Value goes on returning what was given at the insert.
  HRESULT put_Value(BSTR* pName, VARIANT* newVal) override {
    return inner ? inner->put_Value(pName, newVal) : E_NOTIMPL;
  }
  HRESULT get_Info(BSTR* pName, VARIANT* pVal) override { return inner ? inner->get_Info(pName, pVal) : E_NOTIMPL; }
  HRESULT put_Info(BSTR* pName, VARIANT* newVal) override { return inner ? inner->put_Info(pName, newVal) : E_NOTIMPL; }
  HRESULT get_Limits(BSTR* pName, VARIANT* pMin, VARIANT* pMax, VARIANT* pStringList, VARIANT* pValueList) override {
    return inner ? inner->get_Limits(pName, pMin, pMax, pStringList, pValueList) : E_NOTIMPL;
  }
  HRESULT put_Limits(BSTR* pName, VARIANT* pMin, VARIANT* pMax, VARIANT* pStringList, VARIANT* pValueList) override {
    return inner ? inner->put_Limits(pName, pMin, pMax, pStringList, pValueList) : E_NOTIMPL;
  }
  HRESULT get_IsPresent(BSTR* pName, VARIANT_BOOL* pVal) override {
    return inner ? inner->get_IsPresent(pName, pVal) : E_NOTIMPL;
  }
  HRESULT get_Default(BSTR* pName, VARIANT* pDefault) override {
    return inner ? inner->get_Default(pName, pDefault) : E_NOTIMPL;
  }
  HRESULT put_Default(BSTR* pName, VARIANT* newVal) override {
    return inner ? inner->put_Default(pName, newVal) : E_NOTIMPL;
  }
  HRESULT RestoreDefault(BSTR* pName) override { return inner ? inner->RestoreDefault(pName) : E_NOTIMPL; }
  HRESULT RestoreDefaults() override { return inner ? inner->RestoreDefaults() : E_NOTIMPL; }
  HRESULT get_IsReadOnly(VARIANT_BOOL* pVal) override { return inner ? inner->get_IsReadOnly(pVal) : E_NOTIMPL; }
  HRESULT SetReadOnly() override { return inner ? inner->SetReadOnly() : E_NOTIMPL; }
  HRESULT AddParameters(INQParameterSet* pSource) override { return inner ? inner->AddParameters(pSource) : E_NOTIMPL; }
  HRESULT MergeParameters(INQParameterSet* pSource) override {
    return inner ? inner->MergeParameters(pSource) : E_NOTIMPL;
  }
  HRESULT AddParametersTo(INQParameterSet* pDest) override { return inner ? inner->AddParametersTo(pDest) : E_NOTIMPL; }
  HRESULT MergeParametersTo(INQParameterSet* pDest) override {
    return inner ? inner->MergeParametersTo(pDest) : E_NOTIMPL;
  }
  HRESULT get_VariantLimits(BSTR* pName, VARIANT* pMin, VARIANT* pMax, VARIANT* pStringList,
                            VARIANT* pValueList) override {
    return inner ? inner->get_VariantLimits(pName, pMin, pMax, pStringList, pValueList) : E_NOTIMPL;
  }
  HRESULT CreateScriptArray(VARIANT* pNonScriptArray, VARIANT* pScriptArray) override {
    return inner ? inner->CreateScriptArray(pNonScriptArray, pScriptArray) : E_NOTIMPL;
  }
  HRESULT DumpParameters(BSTR* pName) override { return inner ? inner->DumpParameters(pName) : E_NOTIMPL; }
  HRESULT SetChecksum() override { return inner ? inner->SetChecksum() : E_NOTIMPL; }
  HRESULT CheckChecksum() override { return inner ? inner->CheckChecksum() : E_NOTIMPL; }
  HRESULT SetRTLogPtr(RTLog* pRTLog) override { return inner ? inner->SetRTLogPtr(pRTLog) : E_NOTIMPL; }
  HRESULT FileExportParameters(BSTR* pFileName) override {
    return inner ? inner->FileExportParameters(pFileName) : E_NOTIMPL;
  }
  HRESULT FileImportParameters(BSTR* pFileName) override {
    return inner ? inner->FileImportParameters(pFileName) : E_NOTIMPL;
  }
  HRESULT SetIsEqual(INQParameterSet* pSet, VARIANT_BOOL* pvbResult) override {
    return inner ? inner->SetIsEqual(pSet, pvbResult) : E_NOTIMPL;
  }
  HRESULT GetSize(LONG* pnSize) override { return inner ? inner->GetSize(pnSize) : E_NOTIMPL; }
  HRESULT SubsetIsEqual(INQParameterSet* pSubset, VARIANT_BOOL* pvbResult) override {
    return inner ? inner->SubsetIsEqual(pSubset, pvbResult) : E_NOTIMPL;
  }
  HRESULT ValidateParamValue(BSTR* pbsParamName, VARIANT* pvNewVal, VARIANT_BOOL* pvbResult, VARIANT* pvMin,
                             VARIANT* pvMax, VARIANT* pvCurrentValue) override {
    return inner ? inner->ValidateParamValue(pbsParamName, pvNewVal, pvbResult, pvMin, pvMax, pvCurrentValue)
                 : E_NOTIMPL;
  }
  HRESULT SafeSetParamValue(BSTR* pbsParamName, VARIANT* pvNewVal, VARIANT_BOOL* pvbResult, VARIANT* pvMin,
                            VARIANT* pvMax, VARIANT* pvCurrentValue) override {
    return inner ? inner->SafeSetParamValue(pbsParamName, pvNewVal, pvbResult, pvMin, pvMax, pvCurrentValue)
                 : E_NOTIMPL;
  }
  HRESULT SafeCoerceParamValue(BSTR* pbsParamName, VARIANT* pvNewVal, VARIANT_BOOL* pvbResult, VARIANT* pvMin,
                               VARIANT* pvMax, VARIANT* pvCurrentValue) override {
    return inner ? inner->SafeCoerceParamValue(pbsParamName, pvNewVal, pvbResult, pvMin, pvMax, pvCurrentValue)
                 : E_NOTIMPL;
  }
  HRESULT IntersectingSetIsEqual(INQParameterSet* pTestSet, INQParameterSet* pIntersectingSet,
                                 VARIANT_BOOL* pvbResult) override {
    return inner ? inner->IntersectingSetIsEqual(pTestSet, pIntersectingSet, pvbResult) : E_NOTIMPL;
  }
  HRESULT ExclusionSetIsEqual(INQParameterSet* pTestSet, INQParameterSet* pExclusionSet,
                              VARIANT_BOOL* pvbResult) override {
    return inner ? inner->ExclusionSetIsEqual(pTestSet, pExclusionSet, pvbResult) : E_NOTIMPL;
  }
  HRESULT get_Name(LONG nParmIndex, VARIANT* pVal) override {
    return inner ? inner->get_Name(nParmIndex, pVal) : E_NOTIMPL;
  }
  HRESULT GetParmName(LONG nParmIndex, BSTR* bsName) override {
    return inner ? inner->GetParmName(nParmIndex, bsName) : E_NOTIMPL;
  }
  // Unlike InsertParameter, this leaves no record and needs an inner set to succeed.
  HRESULT InsertUpdateParameter(BSTR* pName, VARIANT* pVal) override {
    return inner ? inner->InsertUpdateParameter(pName, pVal) : E_NOTIMPL;
  }
  // Null for a set that only records.
  korvane::com::ComPtr<INQParameterSet> inner;
  // Set to a failure code to script a failing Clear; it holds for each later call until changed
  // back.
  HRESULT clearResult = S_OK;
  // Counts each call of Clear, including those that return a failure.
  int clears = 0;
  // In insertion order, which Names passes on.
  std::vector<Inserted> inserted;
};

}  // namespace doctesting
