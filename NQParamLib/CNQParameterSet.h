// The parameter set object: named VARIANT parameters in ordinal name order, guarded by one recursive lock per
// set. Whole-set operations (add, merge, compare, checksum, dumps) work through the INQParameterSet interfaces of
// the sets involved, so any implementation of the interface can take part.
#pragma once

#include "NQParamLib/INQParameterSet.h"
#include "NQParamLib/ParameterRep.h"
#include "platform/com/Dispatch.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Names live in two places here: as keys of m_parameters, which owns the records, and in m_names,
// a list addressable by position that is rebuilt on demand. Code that adds or removes a key has to
// call Changed() under the lock, or lookups by index would go on serving the old list. Changing a
// record in place leaves the names alone and needs no such call.
class CNQParameterSet : public korvane::com::DispatchObject<CNQParameterSet, INQParameterSet> {
 public:
  CNQParameterSet();
  ~CNQParameterSet() override;
  // Every member but SetRTLogPtr, which takes an address and is for in-process hosts only.
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT get__NewEnum(IUnknown** pVal) override;
  HRESULT get_Item(BSTR* pName, VARIANT* pVal) override;
  HRESULT get_Count(LONG* pVal) override;
  HRESULT Clear() override;
  HRESULT Copy(INQParameterSet** ppCopy) override;
  HRESULT DeleteParameter(BSTR* pName) override;
  HRESULT InsertParameter(BSTR* pName, VARIANT* pVal) override;
  HRESULT get_Value(BSTR* pName, VARIANT* pVal) override;
  HRESULT put_Value(BSTR* pName, VARIANT* newVal) override;
  HRESULT get_Info(BSTR* pName, VARIANT* pVal) override;
  HRESULT put_Info(BSTR* pName, VARIANT* newVal) override;
  HRESULT get_Limits(BSTR* pName, VARIANT* pMin, VARIANT* pMax, VARIANT* pStringList, VARIANT* pValueList) override;
  HRESULT put_Limits(BSTR* pName, VARIANT* pMin, VARIANT* pMax, VARIANT* pStringList, VARIANT* pValueList) override;
  HRESULT get_IsPresent(BSTR* pName, VARIANT_BOOL* pVal) override;
  HRESULT get_Default(BSTR* pName, VARIANT* pDefault) override;
  HRESULT put_Default(BSTR* pName, VARIANT* newVal) override;
  HRESULT RestoreDefault(BSTR* pName) override;
  HRESULT RestoreDefaults() override;
  HRESULT get_IsReadOnly(VARIANT_BOOL* pVal) override;
  HRESULT SetReadOnly() override;
  HRESULT AddParameters(INQParameterSet* pSource) override;
  HRESULT MergeParameters(INQParameterSet* pSource) override;
  HRESULT AddParametersTo(INQParameterSet* pDest) override;
  HRESULT MergeParametersTo(INQParameterSet* pDest) override;
  HRESULT get_VariantLimits(BSTR* pName, VARIANT* pMin, VARIANT* pMax, VARIANT* pStringList,
                            VARIANT* pValueList) override;
  HRESULT CreateScriptArray(VARIANT* pNonScriptArray, VARIANT* pScriptArray) override;
  HRESULT DumpParameters(BSTR* pName) override;
  HRESULT SetChecksum() override;
  HRESULT CheckChecksum() override;
  HRESULT SetRTLogPtr(RTLog* pRTLog) override;
  HRESULT FileExportParameters(BSTR* pFileName) override;
  HRESULT FileImportParameters(BSTR* pFileName) override;
  HRESULT SetIsEqual(INQParameterSet* pSet, VARIANT_BOOL* pvbResult) override;
  HRESULT GetSize(LONG* pnSize) override;
  HRESULT SubsetIsEqual(INQParameterSet* pSubset, VARIANT_BOOL* pvbResult) override;
  HRESULT ValidateParamValue(BSTR* pbsParamName, VARIANT* pvNewVal, VARIANT_BOOL* pvbResult, VARIANT* pvMin,
                             VARIANT* pvMax, VARIANT* pvCurrentValue) override;
  HRESULT SafeSetParamValue(BSTR* pbsParamName, VARIANT* pvNewVal, VARIANT_BOOL* pvbResult, VARIANT* pvMin,
                            VARIANT* pvMax, VARIANT* pvCurrentValue) override;
  HRESULT SafeCoerceParamValue(BSTR* pbsParamName, VARIANT* pvNewVal, VARIANT_BOOL* pvbResult, VARIANT* pvMin,
                               VARIANT* pvMax, VARIANT* pvCurrentValue) override;
  HRESULT IntersectingSetIsEqual(INQParameterSet* pTestSet, INQParameterSet* pIntersectingSet,
                                 VARIANT_BOOL* pvbResult) override;
  HRESULT ExclusionSetIsEqual(INQParameterSet* pTestSet, INQParameterSet* pExclusionSet,
                              VARIANT_BOOL* pvbResult) override;
  HRESULT get_Name(LONG nParmIndex, VARIANT* pVal) override;
  HRESULT GetParmName(LONG nParmIndex, BSTR* bsName) override;
  HRESULT InsertUpdateParameter(BSTR* pName, VARIANT* pVal) override;

  // Current values and dumps of the fields of a failing put, as trace lines.
  HRESULT DumpNewAndCurrentFieldValues(BSTR* pName, const VARIANT* newValue, const VARIANT* newDefault,
                                       const VARIANT* newMin, const VARIANT* newMax, const VARIANT* newStringList,
                                       const VARIANT* newValueList, const VARIANT* newInfo);

 private:
  // Both ends are interface pointers, so one routine can serve both directions, with this set as
  // the source or as the destination.
  HRESULT AddAllNew(INQParameterSet* from, INQParameterSet* to, const char* what);
  HRESULT MergeAll(INQParameterSet* from, INQParameterSet* to);
  HRESULT CheckWritableTarget(INQParameterSet* pDest);
  using Map = std::map<std::u16string, ParameterRep, std::less<>>;
  // Picks where ParameterSetWriter sends its text, so the trace dump and the file export can share
  // one writer.
  enum class Destination { TraceLog, File };

  // Under the lock: the record of a name, or null.
  ParameterRep* Find(std::u16string_view name);
  // The names in map order, rebuilt after a change.
  const std::vector<std::u16string>& Names();
  // Only drops the flag; the old strings stay in m_names until Names() is next called. A run of a
  // hundred inserts therefore costs one rebuild, not a hundred. The flag is a plain bool, so it
  // relies on m_lock being held.
  void Changed() { m_namesValid = false; }
  HRESULT ReadOnlyCheck();
  // The index is a signed LONG while the list is indexed by size_t, so a negative value has to be
  // caught before it is used as a subscript.
  HRESULT NameAt(LONG index, std::u16string* name);
  HRESULT ParameterSetWriter(BSTR* pLabel, Destination destination);
  HRESULT CopyParameterTo(INQParameterSet* source, INQParameterSet* dest, BSTR* name, bool merge);
  HRESULT ChecksumOfNames(LONG* sum);
  void TraceFailedPut(const char* method, const char* repMethod, HRESULT hr, BSTR* pName, const VARIANT* newValue,
                      const VARIANT* newDefault, const VARIANT* newMin, const VARIANT* newMax,
                      const VARIANT* newStringList, const VARIANT* newValueList, const VARIANT* newInfo);

  // Recursive because a method holding the lock may call back into this same set through its
  // public interface, as whole-set operations do when this set is one of those involved. With a
  // plain mutex such a call would deadlock.
  std::recursive_mutex m_lock;
  // The transparent std::less<> lets Find search by string view without building a string first.
  // Order is by UTF-16 code unit, so "B" sorts before "a", and names differing only in case are
  // separate keys. Map nodes do not move: a record pointer survives inserts of other names but
  // dies when its own entry is erased.
  Map m_parameters;
  // A new set starts writable. The interface offers SetReadOnly but no call that turns the state
  // back.
  bool m_readOnly = false;
  // Positions are not stable across changes: with "A" and "C" stored, "C" is at 1, and after "B"
  // is inserted the rebuilt list has it at 2.
  std::vector<std::u16string> m_names;
  // Starts true because an empty list already matches an empty map.
  bool m_namesValid = true;
};
