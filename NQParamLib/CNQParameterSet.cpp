/*
 * Keeps a set of named parameters, each with a value, default, limits and info, and offers it to
 * COM and script callers. Single-parameter calls look the name up in one map and hand the work to
 * its ParameterRep, while whole-set calls walk a snapshot of the names and go through the
 * INQParameterSet interface, so the other set need not be this class. One recursive lock guards
 * the map, the cached name list and the read-only flag, which lets methods call each other while
 * holding it. Outcomes travel as HRESULTs, including success codes other than S_OK, so test with
 * SUCCEEDED or FAILED.
 */
#include "NQParamLib/CNQParameterSet.h"

#include "NQParamLib/NQParamTrace.h"
#include "NQParamLib/ParamVariant.h"
#include "NQParamLib/RTLogTrace.h"
#include "platform/com/VariantEnumerator.h"
#include "platform/core/Crt.h"
#include "platform/core/WholeFile.h"

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Hands the code back unchanged, so a failing exit can trace and return in a single expression.
HRESULT Fail(HRESULT hr) {
  NQ_TRACE_NAMED(hr);
  return hr;
}

// The names of a set, one IEnumVARIANT item at a time.
class NameWalk {
 public:
  ~NameWalk() {
    // Still null when Start() was not called or failed before it got an enumerator.
    if (m_enum) m_enum->Release();
  }
  // Must succeed before Next() or Reset() is called, since both use m_enum without a check.
  HRESULT Start(INQParameterSet* set) {
    IUnknown* unknown = nullptr;
    HRESULT hr = set->get__NewEnum(&unknown);
    if (FAILED(hr)) return hr;
    hr = unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&m_enum));
    // QueryInterface gave m_enum its own reference, so this first one is dropped whether the query
    // worked or not.
    unknown->Release();
    return hr;
  }
  // S_OK with the next name, S_FALSE at the end, E_FAIL for an item that is no name.
  HRESULT Next() {
    // Frees the previous name, so a pointer taken from Name() is good only until the next call
    // here.
    VariantClear(&m_item.v);
    ULONG fetched = 0;
    HRESULT hr = m_enum->Next(1, &m_item.v, &fetched);
    if (FAILED(hr)) return hr;
    // Both ways of signalling the end become S_FALSE, which callers tell apart from a failure with
    // FAILED().
    if (hr == S_FALSE || fetched == 0) return S_FALSE;
    return m_item.v.vt == VT_BSTR ? S_OK : E_FAIL;
  }
  HRESULT Reset() { return m_enum->Reset(); }
  // The string stays owned by the walk; callers pass the pointer on but must not free it.
  BSTR* Name() { return &m_item.v.bstrVal; }
  std::string NameAnsiText() { return NameAnsi(NameView(Name())); }

 private:
  IEnumVARIANT* m_enum = nullptr;
  ScopedVariant m_item;
};

// Lets the comparison methods preset their result before they have checked the pointer to it.
void SetFlag(VARIANT_BOOL* flag, VARIANT_BOOL value) {
  if (flag) *flag = value;
}

bool IsNoBound(const VARIANT& v) { return v.vt == VT_EMPTY || v.vt == VT_NULL; }

// Signed sum of the name's ANSI bytes, the terminating zero included (it adds nothing).
LONG NameByteSum(std::u16string_view name) {
  // The total is unsigned because it may wrap on long input, which would be undefined for a signed
  // type.
  uint32_t sum = 0;
  // Going through signed char fixes the sign whatever the platform's plain char is: byte 0xE9
  // counts as -23, not 233. "AB" gives 65 + 66 = 131.
  for (char c : NameAnsi(name)) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  return static_cast<LONG>(sum);
}

// Memory running out inside a method becomes E_OUTOFMEMORY instead of an exception crossing the interface.
template <class F>
HRESULT NoThrow(F&& body) {
  // Strings and containers report an impossible size with length_error, so it is treated like
  // exhausted memory. Other exception types still pass through.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

// ---- object -------------------------------------------------------------------------------------------------------

CNQParameterSet::CNQParameterSet() = default;
CNQParameterSet::~CNQParameterSet() = default;

// Maps script names and dispatch ids to interface methods. Callers may hold on to an id, so
// existing numbers must keep their meaning; 25 is not assigned. A property's get and put share one
// id, as with Value at 6. SetRTLogPtr has no entry and so cannot be reached through this table.
const korvane::com::DispatchTable& CNQParameterSet::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQParameterSet>;
  using S = INQParameterSet;
  // Built on the first call and shared afterwards; the language makes initialising a local static
  // thread-safe.
  static const korvane::com::DispatchTable table{
      D::PropGet("_NewEnum", DISPID_NEWENUM, &S::get__NewEnum).Hidden(),
      D::PropGet("Item", DISPID_VALUE, &S::get_Item).Params({"pName"}),
      D::PropGet("Count", 1, &S::get_Count),
      D::Method("Clear", 2, &S::Clear),
      D::Method("Copy", 3, &S::Copy).Retval(),
      D::Method("DeleteParameter", 4, &S::DeleteParameter).Params({"pName"}),
      D::Method("InsertParameter", 5, &S::InsertParameter).Params({"pName", "pVal"}),
      D::PropGet("Value", 6, &S::get_Value).Params({"pName"}),
      D::PropPut("Value", 6, &S::put_Value).Params({"pName", "newVal"}),
      D::PropGet("Info", 7, &S::get_Info).Params({"pName"}),
      D::PropPut("Info", 7, &S::put_Info).Params({"pName", "newVal"}),
      D::Method("get_Limits", 8, &S::get_Limits)
          .Optional(1)
          .Params({"pName", "pMin", "pMax", "pStringList", "pValueList"}),
      D::Method("put_Limits", 9, &S::put_Limits)
          .Optional(1)
          .Params({"pName", "pMin", "pMax", "pStringList", "pValueList"}),
      D::PropGet("IsPresent", 10, &S::get_IsPresent).Returns(VT_BOOL).Params({"pName"}),
      D::PropGet("Default", 11, &S::get_Default).Params({"pName"}),
      D::PropPut("Default", 11, &S::put_Default).Params({"pName", "newVal"}),
      D::Method("RestoreDefault", 12, &S::RestoreDefault).Params({"pName"}),
      D::Method("RestoreDefaults", 13, &S::RestoreDefaults),
      D::PropGet("IsReadOnly", 14, &S::get_IsReadOnly).Returns(VT_BOOL),
      D::Method("SetReadOnly", 15, &S::SetReadOnly),
      D::Method("AddParameters", 16, &S::AddParameters).Params({"pSource"}),
      D::Method("MergeParameters", 17, &S::MergeParameters).Params({"pSource"}),
      D::Method("AddParametersTo", 18, &S::AddParametersTo).Params({"pDest"}),
      D::Method("MergeParametersTo", 19, &S::MergeParametersTo).Params({"pDest"}),
      D::Method("get_VariantLimits", 20, &S::get_VariantLimits)
          .Optional(1)
          .Params({"pName", "pMin", "pMax", "pStringList", "pValueList"}),
      D::Method("CreateScriptArray", 21, &S::CreateScriptArray).Params({"pNonScriptArray", "pScriptArray"}),
      D::Method("DumpParameters", 22, &S::DumpParameters).Params({"pName"}),
      D::Method("SetChecksum", 23, &S::SetChecksum),
      D::Method("CheckChecksum", 24, &S::CheckChecksum),
      D::Method("FileExportParameters", 26, &S::FileExportParameters).Params({"pFileName"}),
      D::Method("FileImportParameters", 27, &S::FileImportParameters).Params({"pFileName"}),
      D::Method("SetIsEqual", 28, &S::SetIsEqual).Retval().Returns(VT_BOOL).Params({"pSet"}),
      D::Method("GetSize", 29, &S::GetSize).Retval(),
      D::Method("SubsetIsEqual", 30, &S::SubsetIsEqual).Retval().Returns(VT_BOOL).Params({"pSubset"}),
      D::Method("ValidateParamValue", 31, &S::ValidateParamValue)
          .Optional(3)
          .Booleans({2})
          .Params({"pbsParamName", "pvNewVal", "pvbResult", "pvMin", "pvMax", "pvCurrentValue"}),
      D::Method("SafeSetParamValue", 32, &S::SafeSetParamValue)
          .Optional(3)
          .Booleans({2})
          .Params({"pbsParamName", "pvNewVal", "pvbResult", "pvMin", "pvMax", "pvCurrentValue"}),
      D::Method("SafeCoerceParamValue", 33, &S::SafeCoerceParamValue)
          .Optional(3)
          .Booleans({2})
          .Params({"pbsParamName", "pvNewVal", "pvbResult", "pvMin", "pvMax", "pvCurrentValue"}),
      D::Method("IntersectingSetIsEqual", 34, &S::IntersectingSetIsEqual)
          .Retval()
          .Returns(VT_BOOL)
          .Params({"pTestSet", "pIntersectingSet"}),
      D::Method("ExclusionSetIsEqual", 35, &S::ExclusionSetIsEqual)
          .Retval()
          .Returns(VT_BOOL)
          .Params({"pTestSet", "pExclusionSet"}),
      D::PropGet("Name", 36, &S::get_Name).Params({"nParmIndex"}),
      D::Method("GetParmName", 37, &S::GetParmName).Retval().Params({"nParmIndex"}),
      D::Method("InsertUpdateParameter", 38, &S::InsertUpdateParameter).Params({"pName", "pVal"}),
  };
  return table;
}

// Returns a pointer into the map, or null when the name is absent. Call it with the lock held and
// drop the pointer before releasing, because another thread could then erase the entry.
ParameterRep* CNQParameterSet::Find(std::u16string_view name) {
  auto it = m_parameters.find(name);
  return it == m_parameters.end() ? nullptr : &it->second;
}

// Rebuilds the list only when it is marked stale, so looking up names by index does not walk the
// map each time. The reference leads into shared state, so the caller has to hold the lock for as
// long as it uses it.
const std::vector<std::u16string>& CNQParameterSet::Names() {
  if (!m_namesValid) {
    m_names.clear();
    m_names.reserve(m_parameters.size());
    for (const auto& [name, rep] : m_parameters) m_names.push_back(name);
    // Set last: if a push_back runs out of memory the flag stays false, and the next call starts
    // again from an empty list.
    m_namesValid = true;
  }
  return m_names;
}

// The modifying methods that use this call it before they check their arguments, so a read-only
// set answers E_READ_ONLY even when the name pointer is null.
HRESULT CNQParameterSet::ReadOnlyCheck() {
  Lock lk(m_lock);
  return m_readOnly ? Fail(E_READ_ONLY) : S_OK;
}

// ---- per-parameter operations ------------------------------------------------------------------------------------

HRESULT CNQParameterSet::get__NewEnum(IUnknown** pVal) {
  if (!pVal) return Fail(E_POINTER);
  *pVal = nullptr;
  // The enumerator walks a snapshot, so other threads may change the set while it is in use.
  std::vector<korvane::com::Variant> names;
  // The lock covers just the copying of the names; the enumerator is created after it is released.
  HRESULT hr = NoThrow([&] {
    Lock lk(m_lock);
    names.reserve(m_parameters.size());
    for (const auto& [name, rep] : m_parameters) names.emplace_back(korvane::com::Bstr(std::u16string_view(name)));
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  IEnumVARIANT* e = nullptr;
  hr = korvane::com::VariantEnumerator::Create(std::move(names), GetControllingUnknown(), &e);
  *pVal = e;
  return hr;
}

// Bound to DISPID_VALUE, the default member, so a script that indexes the set directly reads the
// same thing as Value.
HRESULT CNQParameterSet::get_Item(BSTR* pName, VARIANT* pVal) { return get_Value(pName, pVal); }

HRESULT CNQParameterSet::get_Count(LONG* pVal) { return GetSize(pVal); }

HRESULT CNQParameterSet::GetSize(LONG* pnSize) {
  if (!pnSize) return Fail(E_POINTER);
  Lock lk(m_lock);
  *pnSize = static_cast<LONG>(m_parameters.size());
  return S_OK;
}

HRESULT CNQParameterSet::Clear() {
  Lock lk(m_lock);
  // Checked under the same lock that covers the clearing, so the flag cannot change between the
  // two.
  if (m_readOnly) {
    NQ_TRACE_MSG("CNQParameterSet::Clear>  PSet is READ ONLY !!");
    return E_READ_ONLY;
  }
  m_parameters.clear();
  // Follows each change to which names the map holds, here and in Copy, DeleteParameter and
  // InsertParameter. A new method that adds or removes entries needs it too, or the list from
  // Names() would no longer match the map.
  Changed();
  return S_OK;
}

// Builds an independent set holding a copy of each ParameterRep. The read-only flag is not carried
// over. On failure *ppCopy stays null.
HRESULT CNQParameterSet::Copy(INQParameterSet** ppCopy) {
  if (!ppCopy) return Fail(E_POINTER);
  *ppCopy = nullptr;
  INQParameterSet* itf = nullptr;
  HRESULT hr = CreateInstance(&itf);
  if (FAILED(hr)) return hr;
  // The cast gives access to the new object's map and relies on CreateInstance making an object of
  // this very class.
  auto* copy = static_cast<CNQParameterSet*>(itf);
  hr = NoThrow([&] {
    // Filled separately and swapped in at the end, so a failure midway never touches the new
    // object's map.
    Map copied;
    Lock lk(m_lock);
    for (const auto& [name, rep] : m_parameters) {
      HRESULT copiedRep = copied.try_emplace(name).first->second.CopyFrom(rep);
      if (FAILED(copiedRep)) return copiedRep;
    }
    copy->m_parameters.swap(copied);
    copy->Changed();
    return S_OK;
  });
  if (FAILED(hr)) {
    // Drops the only reference to the unfinished copy, which the caller never gets to see.
    itf->Release();
    return hr;
  }
  *ppCopy = itf;
  return S_OK;
}

// Deleting an absent name is an error, not a silent success.
HRESULT CNQParameterSet::DeleteParameter(BSTR* pName) {
  HRESULT hr = ReadOnlyCheck();
  if (FAILED(hr)) return hr;
  if (!pName) return Fail(E_POINTER);
  Lock lk(m_lock);
  auto it = m_parameters.find(NameView(pName));
  if (it == m_parameters.end()) {
    NQ_TRACE_NAMED(E_PARAMETER_NOT_FOUND);
    RTLogPrintf("DeleteParameter() problem with %s.\n", NameAnsi(NameView(pName)).c_str());
    return E_PARAMETER_NOT_FOUND;
  }
  // Enumerators already handed out are not disturbed, since they walk their own snapshot of the
  // names.
  m_parameters.erase(it);
  Changed();
  return S_OK;
}

// Adds a new name only. An existing one gives E_PARAMETER_CONFLICT and keeps its value;
// InsertUpdateParameter is the call that overwrites.
HRESULT CNQParameterSet::InsertParameter(BSTR* pName, VARIANT* pVal) {
  HRESULT hr = ReadOnlyCheck();
  if (FAILED(hr)) return hr;
  if (!pName || !pVal) return Fail(E_POINTER);
  Lock lk(m_lock);
  const std::u16string_view name = NameView(pName);
  if (Find(name)) {
    RTLogPrintf("CNQParameterSet::InsertParameter() failed on parameter %s.\n", NameAnsi(name).c_str());
    return E_PARAMETER_CONFLICT;
  }
  // Prepared outside the map, so a value that Init() rejects leaves no half-made entry behind.
  ParameterRep rep;
  hr = rep.Init(pVal);
  if (FAILED(hr)) {
    NQ_TRACE_HR(hr);
    return hr;
  }
  hr = NoThrow([&] {
    // Find() has shown the name is absent and the lock is still held, so this creates a fresh
    // entry and swaps the prepared contents into it.
    m_parameters.try_emplace(std::u16string(name)).first->second.Swap(rep);
    return S_OK;
  });
  if (SUCCEEDED(hr)) Changed();
  return hr;
}

// Returns InsertParameter's result for a new name and S_PARAMETER_OVERWRITTEN, also a success
// code, when an existing value was replaced.
HRESULT CNQParameterSet::InsertUpdateParameter(BSTR* pName, VARIANT* pVal) {
  // Held across the presence check and the write, so no other thread can add or delete the name in
  // between. The nested calls lock again, which the recursive mutex permits.
  Lock lk(m_lock);
  VARIANT_BOOL present = VARIANT_FALSE;
  // This call also rejects a null pName, so there is no separate check here.
  HRESULT hr = get_IsPresent(pName, &present);
  if (FAILED(hr)) {
    NQ_TRACE_HR(hr);
    return hr;
  }
  if (!present) return InsertParameter(pName, pVal);
  hr = put_Value(pName, pVal);
  return SUCCEEDED(hr) ? S_PARAMETER_OVERWRITTEN : hr;
}

HRESULT CNQParameterSet::get_Value(BSTR* pName, VARIANT* pVal) {
  if (!pName || !pVal) return Fail(E_POINTER);
  Lock lk(m_lock);
  ParameterRep* rep = Find(NameView(pName));
  if (!rep) {
    RTLogPrintf("CNQParameterSet::get_Value() can't find %s.\n", NameAnsi(NameView(pName)).c_str());
    return E_PARAMETER_NOT_FOUND;
  }
  return GetParameterField(rep->value, pVal);
}

HRESULT CNQParameterSet::get_Default(BSTR* pName, VARIANT* pDefault) {
  if (!pName || !pDefault) return Fail(E_POINTER);
  Lock lk(m_lock);
  ParameterRep* rep = Find(NameView(pName));
  if (!rep) return Fail(E_PARAMETER_NOT_FOUND);
  return GetParameterField(rep->deflt, pDefault);
}

HRESULT CNQParameterSet::get_Info(BSTR* pName, VARIANT* pVal) {
  if (!pName || !pVal) return Fail(E_POINTER);
  Lock lk(m_lock);
  ParameterRep* rep = Find(NameView(pName));
  if (!rep) {
    RTLogPrintf("CNQParameterSet::get_Info() couldn't find parameter %s.\n", NameAnsi(NameView(pName)).c_str());
    return E_PARAMETER_NOT_FOUND;
  }
  return GetParameterField(rep->info, pVal);
}

// Shared failure report of the four put methods, called with the lock held. Each caller passes
// only the fields it tried to set and null for the others, which the dump then skips.
void CNQParameterSet::TraceFailedPut(const char* method, const char* repMethod, HRESULT hr, BSTR* pName,
                                     const VARIANT* newValue, const VARIANT* newDefault, const VARIANT* newMin,
                                     const VARIANT* newMax, const VARIANT* newStringList, const VARIANT* newValueList,
                                     const VARIANT* newInfo) {
  // Leaves before building strings when there is no log to write to.
  if (!RTLogGetModuleLog()) return;
  const std::string name = pName ? NameAnsi(NameView(pName)) : std::string();
  const std::string m = method;
  if (m != "put_Default") NQ_TRACE_HR(hr);
  if (m == "put_Value") RTLogPrintf("put_Value() problem with %s.\n", name.c_str());
  RTLogPrintf("CNQParameterSet::%s> ParameterRep::%s failed on param:  %s\n", method, repMethod, name.c_str());
  // These three codes already tell what was wrong with the argument. For other codes the new and
  // current fields are printed side by side. After E_PARAMETER_NOT_FOUND that dump cannot read a
  // current field, so the log ends with the line saying the dump failed.
  if (hr == E_POINTER)
    RTLogPrintf("Bad Input Argument: E_POINTER\n");
  else if (hr == E_INVALIDARG)
    RTLogPrintf("Bad Input Argument: E_INVALIDARG\n");
  else if (hr == E_VARIANT_TYPE_IS_VT_EMPTY)
    RTLogPrintf("Bad Input Argument: E_VARIANT_TYPE_IS_VT_EMPTY\n");
  else if (FAILED(DumpNewAndCurrentFieldValues(pName, newValue, newDefault, newMin, newMax, newStringList, newValueList,
                                               newInfo)))
    RTLogPrintf("CNQParameterSet::%s> DumpNewAndCurrentFieldValues failed\n", method);
}

// Replaces the value of an existing parameter and never creates one. A null newVal is not caught
// here but passed to PutValue as it is. There is no Changed() call because the cached list holds
// names, and those stay the same.
HRESULT CNQParameterSet::put_Value(BSTR* pName, VARIANT* newVal) {
  HRESULT hr = ReadOnlyCheck();
  if (FAILED(hr)) return hr;
  if (!pName) return Fail(E_POINTER);
  Lock lk(m_lock);
  ParameterRep* rep = Find(NameView(pName));
  hr = rep ? rep->PutValue(newVal) : E_PARAMETER_NOT_FOUND;
  if (FAILED(hr))
    TraceFailedPut("put_Value", "PutValue", hr, pName, newVal, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  return hr;
}

HRESULT CNQParameterSet::put_Default(BSTR* pName, VARIANT* newVal) {
  HRESULT hr = ReadOnlyCheck();
  if (FAILED(hr)) return hr;
  if (!pName) return Fail(E_POINTER);
  Lock lk(m_lock);
  ParameterRep* rep = Find(NameView(pName));
  hr = rep ? rep->PutDefault(newVal) : E_PARAMETER_NOT_FOUND;
  if (FAILED(hr))
    TraceFailedPut("put_Default", "PutDefault", hr, pName, nullptr, newVal, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  return hr;
}

HRESULT CNQParameterSet::put_Info(BSTR* pName, VARIANT* newVal) {
  HRESULT hr = ReadOnlyCheck();
  if (FAILED(hr)) return hr;
  if (!pName) return Fail(E_POINTER);
  Lock lk(m_lock);
  ParameterRep* rep = Find(NameView(pName));
  hr = rep ? rep->PutInfo(newVal) : E_PARAMETER_NOT_FOUND;
  if (FAILED(hr))
    TraceFailedPut("put_Info", "PutInfo", hr, pName, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, newVal);
  return hr;
}

HRESULT CNQParameterSet::get_Limits(BSTR* pName, VARIANT* pMin, VARIANT* pMax, VARIANT* pStringList,
                                    VARIANT* pValueList) {
  if (!pName) return Fail(E_POINTER);
  // At least one complete pair is required: min with max, or both lists. Asking for pMin alone
  // gives E_POINTER, while min and max with null lists is fine.
  if (!((pMin && pMax) || (pStringList && pValueList))) return Fail(E_POINTER);
  Lock lk(m_lock);
  ParameterRep* rep = Find(NameView(pName));
  if (!rep) return Fail(E_PARAMETER_NOT_FOUND);
  const std::pair<const VARIANT*, VARIANT*> fields[] = {
      {&rep->min, pMin}, {&rep->max, pMax}, {&rep->stringList, pStringList}, {&rep->valueList, pValueList}};
  // Counts what was asked for and what came back empty. S_PARAMETER_FIELD_EMPTY is returned only
  // when all four were asked for and all four are empty; asking for min and max alone gives S_OK
  // even if both are empty.
  int empty = 0, given = 0;
  for (const auto& [field, out] : fields) {
    if (!out) continue;
    ++given;
    HRESULT hr = GetParameterField(*field, out);
    // Fields read before the failure stay filled in the caller's variants.
    if (FAILED(hr)) return hr;
    if (hr == S_PARAMETER_FIELD_EMPTY) ++empty;
  }
  return given == 4 && empty == 4 ? S_PARAMETER_FIELD_EMPTY : S_OK;
}

// Null arguments are handed to PutLimits unchecked; unlike get_Limits, this method does not insist
// on a complete pair.
HRESULT CNQParameterSet::put_Limits(BSTR* pName, VARIANT* pMin, VARIANT* pMax, VARIANT* pStringList,
                                    VARIANT* pValueList) {
  HRESULT hr = ReadOnlyCheck();
  if (FAILED(hr)) return hr;
  if (!pName) return Fail(E_POINTER);
  Lock lk(m_lock);
  ParameterRep* rep = Find(NameView(pName));
  hr = rep ? rep->PutLimits(pMin, pMax, pStringList, pValueList) : E_PARAMETER_NOT_FOUND;
  if (FAILED(hr))
    TraceFailedPut("put_Limits", "PutLimits", hr, pName, nullptr, nullptr, pMin, pMax, pStringList, pValueList,
                   nullptr);
  return hr;
}

// Absence is an answer here, not an error: S_OK with VARIANT_FALSE. The add and insert-or-update
// operations rely on that.
HRESULT CNQParameterSet::get_IsPresent(BSTR* pName, VARIANT_BOOL* pVal) {
  if (!pName || !pVal) return Fail(E_POINTER);
  Lock lk(m_lock);
  *pVal = Find(NameView(pName)) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CNQParameterSet::RestoreDefault(BSTR* pName) {
  HRESULT hr = ReadOnlyCheck();
  if (FAILED(hr)) return hr;
  if (!pName) return Fail(E_POINTER);
  Lock lk(m_lock);
  ParameterRep* rep = Find(NameView(pName));
  if (!rep) return Fail(E_PARAMETER_NOT_FOUND);
  return rep->RestoreDefault();
}

// Stops at the first parameter that fails, and those restored before it stay restored. The result
// is the last parameter's own code, or S_OK for an empty set.
HRESULT CNQParameterSet::RestoreDefaults() {
  HRESULT hr = ReadOnlyCheck();
  if (FAILED(hr)) return hr;
  Lock lk(m_lock);
  hr = S_OK;
  for (auto& [name, rep] : m_parameters) {
    hr = rep.RestoreDefault();
    if (FAILED(hr)) {
      NQ_TRACE_HR(hr);
      return hr;
    }
  }
  return hr;
}

HRESULT CNQParameterSet::get_IsReadOnly(VARIANT_BOOL* pVal) {
  if (!pVal) return Fail(E_POINTER);
  Lock lk(m_lock);
  *pVal = m_readOnly ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Works one way: no method here clears the flag again.
HRESULT CNQParameterSet::SetReadOnly() {
  Lock lk(m_lock);
  m_readOnly = true;
  return S_OK;
}

// A null pointer gives E_POINTER and one that IsLive() turns down gives E_INVALIDARG; neither
// replaces the current log. No lock is taken because nothing in this object is touched.
HRESULT CNQParameterSet::SetRTLogPtr(RTLog* pRTLog) {
  if (!pRTLog) return Fail(E_POINTER);
  if (!RTLog::IsLive(pRTLog)) return E_INVALIDARG;
  RTLogSetModuleLog(pRTLog);
  // Has to follow RTLogSetModuleLog, so that this line already goes to the new log.
  RTLogPrintf("RTLog initialized for DLL NQParameterSet\n");
  return S_OK;
}

// Shared by get_Name and GetParmName. Copies the name out while the lock is held, so the result
// does not depend on the cached list afterwards.
HRESULT CNQParameterSet::NameAt(LONG index, std::u16string* name) {
  return NoThrow([&] {
    Lock lk(m_lock);
    const auto& names = Names();
    // Indexes start at zero: with three names 0 to 2 are valid, while 3 and -1 give E_FAIL.
    // Inserting or deleting can change which name an index stands for.
    if (index < 0 || static_cast<size_t>(index) >= names.size()) return E_FAIL;
    *name = names[static_cast<size_t>(index)];
    return S_OK;
  });
}

HRESULT CNQParameterSet::get_Name(LONG nParmIndex, VARIANT* pVal) {
  if (!pVal) return Fail(E_POINTER);
  std::u16string name;
  HRESULT hr = NameAt(nParmIndex, &name);
  if (FAILED(hr)) return Fail(hr);
  // Allocated before the caller's variant is cleared, so running out of memory leaves that variant
  // as it was.
  ScopedBstr copy(name);
  if (!copy.b) return E_OUTOFMEMORY;
  VariantClear(pVal);
  pVal->vt = VT_BSTR;
  pVal->bstrVal = copy.b;
  // The string now belongs to the caller; without this reset the ScopedBstr would still own it as
  // well.
  copy.b = nullptr;
  return S_OK;
}

// Same lookup as get_Name, but *bsName is a pure output: what it held before is overwritten, not
// freed.
HRESULT CNQParameterSet::GetParmName(LONG nParmIndex, BSTR* bsName) {
  if (!bsName) return Fail(E_POINTER);
  std::u16string name;
  HRESULT hr = NameAt(nParmIndex, &name);
  if (FAILED(hr)) return Fail(hr);
  ScopedBstr copy(name);
  if (!copy.b) return E_OUTOFMEMORY;
  *bsName = copy.b;
  copy.b = nullptr;
  return S_OK;
}

// For each non-null new field, logs the type and value of the current field next to the new one.
// The current side comes from the public getters, so an unknown name ends the dump with their
// failure code.
HRESULT CNQParameterSet::DumpNewAndCurrentFieldValues(BSTR* pName, const VARIANT* newValue, const VARIANT* newDefault,
                                                      const VARIANT* newMin, const VARIANT* newMax,
                                                      const VARIANT* newStringList, const VARIANT* newValueList,
                                                      const VARIANT* newInfo) {
  return NoThrow([&]() -> HRESULT {
    struct Field {
      const char* label;
      const VARIANT* newField;
      int which;  // 0 value, 1 default, 2 min, 3 max, 4 string list, 5 value list, 6 info
    };
    const Field fields[] = {{"Value", newValue, 0}, {"Default", newDefault, 1},        {"Min", newMin, 2},
                            {"Max", newMax, 3},     {"String List", newStringList, 4}, {"Value List", newValueList, 5},
                            {"Info", newInfo, 6}};
    for (const Field& f : fields) {
      if (!f.newField) continue;
      // get_Limits only accepts complete pairs, so the half that is not wanted is read into
      // `other` and dropped.
      ScopedVariant current, other;
      HRESULT hr;
      switch (f.which) {
        case 0:
          hr = get_Value(pName, &current.v);
          break;
        case 1:
          hr = get_Default(pName, &current.v);
          break;
        case 2:
          hr = get_Limits(pName, &current.v, &other.v, nullptr, nullptr);
          break;
        case 3:
          hr = get_Limits(pName, &other.v, &current.v, nullptr, nullptr);
          break;
        case 4:
          hr = get_Limits(pName, nullptr, nullptr, &current.v, &other.v);
          break;
        case 5:
          hr = get_Limits(pName, nullptr, nullptr, &other.v, &current.v);
          break;
        default:
          hr = get_Info(pName, &current.v);
          break;
      }
      if (FAILED(hr)) {
        NQ_TRACE_HR(hr);
        return hr;
      }
      RTLogPrintf("%s\n", StringPrintf("Current %s Type:  %s, New %s Type:  %s", f.label, TypeText(current.v).c_str(),
                                       f.label, TypeText(*f.newField).c_str())
                              .c_str());
      RTLogPrintf("%s\n", StringPrintf("Current %s Value:  %s, New %s Value:  %s", f.label,
                                       ValueText(current.v).c_str(), f.label, ValueText(*f.newField).c_str())
                              .c_str());
    }
    return S_OK;
  });
}

// ---- whole-set operations ----------------------------------------------------------------------------------------

HRESULT CNQParameterSet::CopyParameterTo(INQParameterSet* source, INQParameterSet* dest, BSTR* name, bool merge) {
  ScopedVariant value;
  HRESULT hr = source->get_Value(name, &value.v);
  if (FAILED(hr)) {
    NQ_TRACE_HR(hr);
    return hr;
  }
  HRESULT result;
  // The value goes first because it creates the entry, and put_Limits and put_Default fail on a
  // name that does not exist yet.
  if (merge) {
    hr = dest->InsertUpdateParameter(name, &value.v);
    // In merge mode a completed copy reports S_PARAMETER_OVERWRITTEN, also for a name that was new
    // to dest.
    result = S_PARAMETER_OVERWRITTEN;
  } else {
    result = hr = dest->InsertParameter(name, &value.v);
  }
  if (FAILED(hr)) {
    NQ_TRACE_HR(hr);
    return hr;
  }
  ScopedVariant min, max, strings, values;
  hr = source->get_Limits(name, &min.v, &max.v, &strings.v, &values.v);
  // When the source has no limits at all nothing is written, so in a merge dest keeps the limits
  // it had. The default below is handled the same way.
  if (SUCCEEDED(hr) && hr != S_PARAMETER_FIELD_EMPTY)
    hr = dest->put_Limits(name, &min.v, &max.v, &strings.v, &values.v);
  if (FAILED(hr)) {
    NQ_TRACE_HR(hr);
    return hr;
  }
  ScopedVariant deflt;
  hr = source->get_Default(name, &deflt.v);
  if (SUCCEEDED(hr) && hr != S_PARAMETER_FIELD_EMPTY) hr = dest->put_Default(name, &deflt.v);
  if (FAILED(hr)) {
    NQ_TRACE_HR(hr);
    return hr;
  }
  return result;
}

// S_OK means the source was empty and nothing was added; S_FALSE means its parameters were copied.
// AddParametersTo differs and returns S_OK after copying.
HRESULT CNQParameterSet::AddParameters(INQParameterSet* pSource) {
  HRESULT hr = ReadOnlyCheck();
  if (FAILED(hr)) return hr;
  if (!pSource) return Fail(E_POINTER);
  Lock lk(m_lock);
  LONG count = 0;
  hr = pSource->get_Count(&count);
  if (FAILED(hr)) {
    NQ_TRACE_HR(hr);
    return hr;
  }
  if (count < 1) return S_OK;
  hr = AddAllNew(pSource, this, "AddParameters");
  return FAILED(hr) ? hr : S_FALSE;
}

// Copies every parameter of `from` into `to` after checking that `to` holds none of them yet (the caller holds
// the lock); `what` names the operation in the trace lines.
HRESULT CNQParameterSet::AddAllNew(INQParameterSet* from, INQParameterSet* to, const char* what) {
  // Two passes keep a conflict from leaving a partial result. If `from` holds A and B and `to`
  // already holds B, the first pass ends at B and A has not been copied. Adding a non-empty set to
  // itself therefore fails on its first name.
  NameWalk walk;
  HRESULT hr = walk.Start(from);
  while (SUCCEEDED(hr) && (hr = walk.Next()) == S_OK) {
    VARIANT_BOOL present = VARIANT_FALSE;
    hr = to->get_IsPresent(walk.Name(), &present);
    if (SUCCEEDED(hr) && present) {
      NQ_TRACE_NAMED(E_PARAMETER_CONFLICT);
      RTLogPrintf("%s() conflict with %s.\n", what, walk.NameAnsiText().c_str());
      return E_PARAMETER_CONFLICT;
    }
  }
  // A walk that reached its end leaves S_FALSE here, which is not a failure.
  if (FAILED(hr)) {
    NQ_TRACE_HR(hr);
    return hr;
  }
  // Rewinds the same enumerator for the copying pass.
  if (walk.Reset() != S_OK) return Fail(E_FAIL);
  while ((hr = walk.Next()) == S_OK) {
    HRESULT copied = CopyParameterTo(from, to, walk.Name(), false);
    if (FAILED(copied)) {
      RTLogPrintf("%s() problem with %s.\n", what, walk.NameAnsiText().c_str());
      // Parameters copied earlier in this pass stay in `to`; nothing is rolled back.
      return copied;
    }
  }
  if (FAILED(hr)) {
    NQ_TRACE_HR(hr);
    return hr;
  }
  return S_OK;
}

// E_POINTER for no set, the failure of asking it, E_READ_ONLY for a read-only one; else S_OK.
HRESULT CNQParameterSet::CheckWritableTarget(INQParameterSet* pDest) {
  if (!pDest) return Fail(E_POINTER);
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  HRESULT hr = pDest->get_IsReadOnly(&readOnly);
  if (FAILED(hr)) {
    NQ_TRACE_HR(hr);
    return hr;
  }
  return readOnly ? Fail(E_READ_ONLY) : S_OK;
}

// Copies every parameter of `from` into `to`, overwriting (the caller holds the lock); the result is the last
// successful copy's code, or the failure that ended the walk.
HRESULT CNQParameterSet::MergeAll(INQParameterSet* from, INQParameterSet* to) {
  NameWalk walk;
  HRESULT hr = walk.Start(from);
  // Stays S_OK only when there was nothing to copy; otherwise it becomes the code CopyParameterTo
  // gives in merge mode.
  HRESULT result = S_OK;
  while (SUCCEEDED(hr) && (hr = walk.Next()) == S_OK) {
    // A failed copy ends the loop through the SUCCEEDED test, and the parameters merged before it
    // stay merged.
    hr = CopyParameterTo(from, to, walk.Name(), true);
    if (SUCCEEDED(hr)) result = hr;
  }
  if (FAILED(hr)) {
    NQ_TRACE_HR(hr);
    return hr;
  }
  return result;
}

// The target is checked before this set's lock is taken, and its read-only state is asked through
// the interface since it may be another kind of object.
HRESULT CNQParameterSet::AddParametersTo(INQParameterSet* pDest) {
  if (HRESULT hr = CheckWritableTarget(pDest); hr != S_OK) return hr;
  Lock lk(m_lock);
  if (m_parameters.empty()) return S_OK;
  return AddAllNew(this, pDest, "AddParametersTo");
}

HRESULT CNQParameterSet::MergeParameters(INQParameterSet* pSource) {
  {
    Lock lk(m_lock);
    if (m_readOnly) {
      RTLogPrintf("%s", "CNQParameterSet::MergeParameters>  PSet is READ ONLY !!");
      return Fail(E_READ_ONLY);
    }
  }
  if (!pSource) return Fail(E_POINTER);
  Lock lk(m_lock);
  return MergeAll(pSource, this);
}

HRESULT CNQParameterSet::MergeParametersTo(INQParameterSet* pDest) {
  if (HRESULT hr = CheckWritableTarget(pDest); hr != S_OK) return hr;
  Lock lk(m_lock);
  return MergeAll(this, pDest);
}

// Compares names and values; limits, defaults and info play no part. Names are unique within a
// set, so equal counts plus each of pSet's names having an equal value here means the sets match
// both ways. Three parameters against two give S_OK with VARIANT_FALSE.
HRESULT CNQParameterSet::SetIsEqual(INQParameterSet* pSet, VARIANT_BOOL* pvbResult) {
  // Done before the pointer check, so the flag reads false even when pSet is null.
  SetFlag(pvbResult, VARIANT_FALSE);
  if (!pSet || !pvbResult) return Fail(E_POINTER);
  Lock lk(m_lock);
  LONG other = 0;
  HRESULT hr = pSet->GetSize(&other);
  if (FAILED(hr)) return hr;
  if (static_cast<size_t>(other) != m_parameters.size()) return S_OK;
  return SubsetIsEqual(pSet, pvbResult);
}

namespace {

// Walks `names` and compares the value of each name in a and b; VARIANT_FALSE at the first difference.
HRESULT ValuesAgree(INQParameterSet* names, INQParameterSet* a, INQParameterSet* b, INQParameterSet* skipIfIn,
                    VARIANT_BOOL* result) {
  *result = VARIANT_TRUE;
  // The names to visit come from one set while the values come from a and b, which lets the three
  // comparison methods share this loop. With no names to visit the result stays VARIANT_TRUE.
  NameWalk walk;
  HRESULT hr = walk.Start(names);
  while (SUCCEEDED(hr) && (hr = walk.Next()) == S_OK) {
    if (skipIfIn) {
      ScopedVariant excluded;
      // Being present in skipIfIn is enough to leave a name out; its value there does not matter.
      if (SUCCEEDED(skipIfIn->get_Value(walk.Name(), &excluded.v))) continue;
    }
    ScopedVariant va, vb;
    // A name missing from either side counts as a difference, not as an error, so the call still
    // succeeds.
    if (FAILED(a->get_Value(walk.Name(), &va.v)) || FAILED(b->get_Value(walk.Name(), &vb.v)) ||
        !VariantsEqual(&va.v, &vb.v)) {
      *result = VARIANT_FALSE;
      return S_OK;
    }
  }
  if (FAILED(hr)) {
    *result = VARIANT_FALSE;
    NQ_TRACE_HR(hr);
    return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT CNQParameterSet::SubsetIsEqual(INQParameterSet* pSubset, VARIANT_BOOL* pvbResult) {
  SetFlag(pvbResult, VARIANT_FALSE);
  if (!pSubset || !pvbResult) return Fail(E_POINTER);
  Lock lk(m_lock);
  LONG other = 0;
  HRESULT hr = pSubset->GetSize(&other);
  if (FAILED(hr)) return hr;
  // A quick no: three names cannot all be found among two. An empty subset passes this test and
  // ends up equal.
  if (m_parameters.size() < static_cast<size_t>(other)) return S_OK;
  return ValuesAgree(pSubset, pSubset, this, nullptr, pvbResult);
}

// pIntersectingSet supplies only the names; the values compared are those of this set and
// pTestSet.
HRESULT CNQParameterSet::IntersectingSetIsEqual(INQParameterSet* pTestSet, INQParameterSet* pIntersectingSet,
                                                VARIANT_BOOL* pvbResult) {
  SetFlag(pvbResult, VARIANT_FALSE);
  if (!pTestSet || !pIntersectingSet || !pvbResult) return Fail(E_POINTER);
  Lock lk(m_lock);
  LONG test = 0, intersecting = 0;
  HRESULT hr = pTestSet->GetSize(&test);
  if (SUCCEEDED(hr)) hr = pIntersectingSet->GetSize(&intersecting);
  if (FAILED(hr)) return hr;
  // Each listed name must exist on both sides, so a list longer than either set cannot match.
  if (m_parameters.size() < static_cast<size_t>(intersecting) || test < intersecting) return S_OK;
  return ValuesAgree(pIntersectingSet, this, pTestSet, nullptr, pvbResult);
}

// Walks this set's names, so a name found only in pTestSet goes unnoticed. With {A, B} here, {A,
// C} in pTestSet and {B} excluded, the result depends on A alone.
HRESULT CNQParameterSet::ExclusionSetIsEqual(INQParameterSet* pTestSet, INQParameterSet* pExclusionSet,
                                             VARIANT_BOOL* pvbResult) {
  SetFlag(pvbResult, VARIANT_FALSE);
  if (!pTestSet || !pExclusionSet || !pvbResult) return Fail(E_POINTER);
  Lock lk(m_lock);
  return ValuesAgree(this, this, pTestSet, pExclusionSet, pvbResult);
}

// Adds up the name bytes of all parameters, the checksum entry's own name included; names "A" and
// "B" contribute 65 + 66 = 131. Values are not part of the sum, and the order of the walk does not
// affect it. Callers hold the lock, so no other thread can delete a name during the walk.
HRESULT CNQParameterSet::ChecksumOfNames(LONG* sum) {
  uint32_t total = 0;
  NameWalk walk;
  HRESULT hr = walk.Start(this);
  while (SUCCEEDED(hr) && (hr = walk.Next()) == S_OK) {
    ScopedVariant value;
    HRESULT got = get_Value(walk.Name(), &value.v);
    if (FAILED(got)) {
      NQ_TRACE_HR(got);
      return got;
    }
    total += static_cast<uint32_t>(NameByteSum(NameView(walk.Name())));
  }
  if (FAILED(hr)) {
    NQ_TRACE_HR(hr);
    return hr;
  }
  *sum = static_cast<LONG>(total);
  return S_OK;
}

HRESULT CNQParameterSet::SetChecksum() {
  Lock lk(m_lock);
  ScopedBstr name(kChecksumParameterName);
  ScopedVariant value;
  value.v.vt = VT_I4;
  value.v.lVal = 0;
  // The entry has to exist before summing, because CheckChecksum will count its name too.
  HRESULT hr = InsertParameter(&name.b, &value.v);
  // A failure is only traced. On a repeated call the entry is already there, so
  // E_PARAMETER_CONFLICT is normal and put_Value below replaces the old sum. On a read-only set
  // that put_Value fails and its code is returned.
  if (FAILED(hr)) NQ_TRACE_HR(hr);
  LONG sum = 0;
  hr = ChecksumOfNames(&sum);
  if (FAILED(hr)) return hr;
  value.v.lVal = sum;
  return put_Value(&name.b, &value.v);
}

// Recomputes the sum and compares it with the stored one. Adding a parameter "A" after SetChecksum
// raises the sum by 65 and gives E_FAIL, whereas a changed value does not show.
HRESULT CNQParameterSet::CheckChecksum() {
  Lock lk(m_lock);
  ScopedBstr name(kChecksumParameterName);
  ScopedVariant stored;
  HRESULT hr = get_Value(&name.b, &stored.v);
  if (FAILED(hr)) {
    NQ_TRACE_HR(hr);
    return hr;
  }
  ScopedVariant sum;
  // The same type that SetChecksum stores.
  sum.v.vt = VT_I4;
  hr = ChecksumOfNames(&sum.v.lVal);
  if (FAILED(hr)) return hr;
  return VariantsEqual(&sum.v, &stored.v) ? S_OK : Fail(E_FAIL);
}

// Checks a value against min and max, both inclusive: with limits 10 and 20, both 10 and 20 pass
// and 21 does not. An out-of-range value still returns S_OK, and the verdict is in *pvbResult,
// where a pass is stored as 1, so test it for nonzero.
HRESULT CNQParameterSet::ValidateParamValue(BSTR* pbsParamName, VARIANT* pvNewVal, VARIANT_BOOL* pvbResult,
                                            VARIANT* pvMin, VARIANT* pvMax, VARIANT* pvCurrentValue) {
  if (!pbsParamName || !pvNewVal || !pvbResult) return Fail(E_POINTER);
  ScopedVariant candidate;
  // Follows a by-reference variant, as scripts often pass, so that the comparisons see the value
  // itself.
  HRESULT hr = VariantCopyInd(&candidate.v, pvNewVal);
  if (FAILED(hr)) return hr;
  Lock lk(m_lock);
  ScopedVariant min, max, strings, values;
  // Because all four fields are requested, this may be S_PARAMETER_FIELD_EMPTY, which counts as
  // success and can become the method's result.
  const HRESULT limits = get_Limits(pbsParamName, &min.v, &max.v, &strings.v, &values.v);
  if (FAILED(limits)) return limits;
  // A missing bound (empty or null) limits nothing, so a parameter without a range takes any value of its type.
  const bool aboveMin = IsNoBound(min.v) || VarCmp(&candidate.v, &min.v, LOCALE_USER_DEFAULT, 0) == VARCMP_GT ||
                        VariantsEqual(&candidate.v, &min.v);
  const bool belowMax = IsNoBound(max.v) || VarCmp(&candidate.v, &max.v, LOCALE_USER_DEFAULT, 0) == VARCMP_LT ||
                        VariantsEqual(&candidate.v, &max.v);
  *pvbResult = aboveMin && belowMax ? 1 : VARIANT_FALSE;
  // The bounds are handed out for rejected values too, so a caller can show the permitted range.
  // The variants must be initialised, because they are cleared first.
  if (pvMin) {
    VariantClear(pvMin);
    VariantCopy(pvMin, &min.v);
  }
  if (pvMax) {
    VariantClear(pvMax);
    VariantCopy(pvMax, &max.v);
  }
  if (pvCurrentValue) return get_Value(pbsParamName, pvCurrentValue);
  return limits;
}

// Validates and then stores. A rejected value gives S_OK with a false flag, so callers need to
// look at both the return code and *pvbResult.
HRESULT CNQParameterSet::SafeSetParamValue(BSTR* pbsParamName, VARIANT* pvNewVal, VARIANT_BOOL* pvbResult,
                                           VARIANT* pvMin, VARIANT* pvMax, VARIANT* pvCurrentValue) {
  if (!pbsParamName || !pvNewVal || !pvbResult) return Fail(E_POINTER);
  // Keeping the lock over both steps stops another thread from changing the limits between the
  // check and the store.
  Lock lk(m_lock);
  *pvbResult = VARIANT_TRUE;
  // Runs before the store, so pvCurrentValue receives the value from before the change.
  HRESULT hr = ValidateParamValue(pbsParamName, pvNewVal, pvbResult, pvMin, pvMax, pvCurrentValue);
  if (FAILED(hr)) {
    *pvbResult = VARIANT_FALSE;
    return hr;
  }
  if (!*pvbResult) return S_OK;
  // From here on the flag speaks only for the range check; whether the store worked is in the
  // return code.
  return put_Value(pbsParamName, pvNewVal);
}

HRESULT CNQParameterSet::SafeCoerceParamValue(BSTR* pbsParamName, VARIANT* pvNewVal, VARIANT_BOOL* pvbResult,
                                              VARIANT* pvMin, VARIANT* pvMax, VARIANT* pvCurrentValue) {
  if (!pbsParamName || !pvNewVal || !pvbResult) return Fail(E_POINTER);
  Lock lk(m_lock);
  *pvbResult = VARIANT_TRUE;
  ScopedVariant current;
  // Read for its type, which decides what the new value is converted to.
  HRESULT hr = get_Value(pbsParamName, &current.v);
  if (FAILED(hr)) {
    *pvbResult = VARIANT_FALSE;
    return hr;
  }
  // The new value, converted to the parameter's type, is what is validated and stored.
  ScopedVariant converted;
  // A value that cannot be converted is a rejection, not an error. In that case pvMin, pvMax and
  // pvCurrentValue are not filled in.
  if (FAILED(ConvertInto(&converted.v, pvNewVal, current.v.vt))) {
    *pvbResult = VARIANT_FALSE;
    return S_OK;
  }
  hr = ValidateParamValue(pbsParamName, &converted.v, pvbResult, pvMin, pvMax, pvCurrentValue);
  if (FAILED(hr)) {
    *pvbResult = VARIANT_FALSE;
    return hr;
  }
  if (!*pvbResult) return S_OK;
  return put_Value(pbsParamName, &converted.v);
}

// Turns an array of a plain element type into an array of variants, the form script languages such
// as VBScript can index.
HRESULT CNQParameterSet::CreateScriptArray(VARIANT* pNonScriptArray, VARIANT* pScriptArray) {
  if (!pScriptArray || !pNonScriptArray) return Fail(E_POINTER);
  ScopedVariant converted;
  // Removing the VT_ARRAY flag leaves the element type: 0x2003 becomes 3, VT_I4. The result goes
  // to a local first, so a failed conversion leaves the caller's output untouched.
  HRESULT hr = ToVariantArray(pNonScriptArray, pNonScriptArray->vt & ~VT_ARRAY, &converted.v);
  if (FAILED(hr)) return hr;
  VariantClear(pScriptArray);
  return VariantCopyInd(pScriptArray, &converted.v);
}

// Works like get_Limits, except that the two lists come back as arrays of variants for script
// callers.
HRESULT CNQParameterSet::get_VariantLimits(BSTR* pName, VARIANT* pMin, VARIANT* pMax, VARIANT* pStringList,
                                           VARIANT* pValueList) {
  if (!pName) return Fail(E_POINTER);
  if (!((pMin && pMax) || (pStringList && pValueList))) return Fail(E_POINTER);
  Lock lk(m_lock);
  ScopedVariant strings, values;
  // A list the caller left out is also passed on as null, so the empty-field result is decided
  // exactly as in a direct get_Limits call.
  HRESULT hr = get_Limits(pName, pMin, pMax, pStringList ? &strings.v : nullptr, pValueList ? &values.v : nullptr);
  if (FAILED(hr)) return hr;
  for (auto [list, out] : {std::pair{&strings.v, pStringList}, std::pair{&values.v, pValueList}}) {
    if (!out) continue;
    HRESULT converted = ToVariantArray(list, list->vt & ~VT_ARRAY, out);
    if (FAILED(converted)) return converted;
  }
  // Returns the code from get_Limits, not that of the conversions, so S_PARAMETER_FIELD_EMPTY
  // still reaches the caller.
  return hr;
}

// Here the string is a label put in front of the trace lines; for FileExportParameters the same
// argument is the file's path.
HRESULT CNQParameterSet::DumpParameters(BSTR* pName) { return ParameterSetWriter(pName, Destination::TraceLog); }

HRESULT CNQParameterSet::FileExportParameters(BSTR* pFileName) {
  return ParameterSetWriter(pFileName, Destination::File);
}

HRESULT CNQParameterSet::FileImportParameters(BSTR*) { return Fail(E_NOTIMPL); }

namespace {

// One element of an array known to hold elements of `type`, as the dumps show it; false when it cannot be read.
bool ArrayElementText(SAFEARRAY* psa, VARTYPE type, LONG i, std::string* text) {
  VARTYPE readAs;
  switch (type) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_UI1:
      readAs = type;
      break;
    case VT_BOOL:
      // Read as a 16-bit number, so VARIANT_TRUE is shown as -1.
      readAs = VT_I2;
      break;
    case VT_UI4:
      // Both are 32-bit unsigned types, so the bytes mean the same.
      readAs = VT_UINT;
      break;
    // An element type that is not handled gives a placeholder text for each element and does not
    // stop the dump.
    default:
      *text = "Unsupported Array Type";
      return true;
  }
  const UINT dims = SafeArrayGetDim(psa);
  // Only the first dimension is walked; the others stay at their lower bound. For bounds 0 to 2 by
  // 1 to 4, three elements are shown, with the second index at 1. There is at least one slot, so
  // index[0] exists even if no dimensions are reported.
  std::vector<LONG> index(dims ? dims : 1, 0);
  for (UINT d = 1; d < dims; ++d) SafeArrayGetLBound(psa, d + 1, &index[d]);
  index[0] = i;
  ScopedVariant element;
  // Every type read here fits the value's 8 bytes, and the array's element size was checked against it.
  if (FAILED(SafeArrayGetElement(psa, index.data(), &element.v.llVal))) return false;
  // Set only after the raw bytes have arrived, so a failed read leaves an empty variant with
  // nothing to free.
  element.v.vt = readAs;
  ScopedVariant s;
  if (FAILED(VariantChangeType(&s.v, &element.v, 0, VT_BSTR))) return false;
  *text = NameAnsi(NameView(&s.v.bstrVal));
  return true;
}

// The file an export replaces. A symbolic link is followed to the file it names, so the link itself survives;
// an existing file that may not be written (or is no regular file) is refused, as opening it for writing would be.
HRESULT ExportTarget(const std::string& name, std::string* path) {
  if (name.empty()) return E_FAIL;
  std::filesystem::path p = name;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    // lstat looks at the link itself, where stat would already have followed it.
    if (::lstat(p.c_str(), &st) != 0) {
      // Nothing there yet is fine, as the export will create the file; this includes a link whose
      // target does not exist.
      if (errno != ENOENT) return E_FAIL;
      *path = p.string();
      return S_OK;
    }
    if (!S_ISLNK(st.st_mode)) {
      if (!S_ISREG(st.st_mode) || ::access(p.c_str(), W_OK) != 0) return E_FAIL;
      *path = p.string();
      return S_OK;
    }
    // Up to 40 links are followed, and a 41st is refused.
    if (hops == 40) return E_FAIL;  // a loop of links
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(p, ec);
    if (ec) return E_FAIL;
    // A relative target counts from the link's own directory: /a/b/link pointing to ../c.txt
    // becomes /a/b/../c.txt.
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
}

}  // namespace

// Writes the whole set as text, either to the trace log line by line or to a file in one go at the
// end. The lock is held throughout, so the listing shows one consistent state of the set.
HRESULT CNQParameterSet::ParameterSetWriter(BSTR* pLabel, Destination destination) {
  if (!pLabel) return Fail(E_POINTER);
  Lock lk(m_lock);
  const bool toFile = destination == Destination::File;
  return NoThrow([&] {
    NameWalk walk;
    HRESULT hr = walk.Start(this);
    if (FAILED(hr)) {
      NQ_TRACE_HR(hr);
      return hr;
    }
    const std::string label = NameAnsi(NameView(pLabel));
    std::string target;
    // Settled before any text is built, so a target that cannot be written is refused at once.
    if (toFile && FAILED(ExportTarget(label, &target))) return Fail(E_FAIL);
    std::string fileText;
    // For the log the line is passed as an argument, not as the format, so a percent sign in a
    // name or value is printed literally.
    auto emit = [&](const std::string& line) {
      if (toFile)
        fileText += line;
      else
        RTLogPrintf("%s", line.c_str());
    };
    // Log lines carry the label and file lines do not: a VT_I4 parameter Speed of 12 reads "Init:
    // (vt-3) Speed = 12" in a log dump labelled Init and "(vt-3) Speed = 12" in a file.
    const std::string prefix = toFile ? std::string() : label + ": ";
    while ((hr = walk.Next()) == S_OK) {
      ScopedVariant value;
      hr = get_Value(walk.Name(), &value.v);
      // A parameter that cannot be read or turned into text ends the whole listing. Lines already
      // sent to the log remain, while text collected for a file is discarded.
      if (FAILED(hr)) break;
      const std::string name = walk.NameAnsiText();
      if (!(value.v.vt & VT_ARRAY)) {
        ScopedVariant text;
        hr = VariantChangeType(&text.v, &value.v, 0, VT_BSTR);
        if (FAILED(hr)) break;
        emit(prefix +
             StringPrintf("(vt-%d) %s = %s\n", value.v.vt, name.c_str(), NameAnsi(NameView(&text.v.bstrVal)).c_str()));
        continue;
      }
      const VARTYPE elementType = value.v.vt & ~VT_ARRAY;
      LONG lower = 0, upper = -1;
      hr = SafeArrayGetLBound(value.v.parray, 1, &lower);
      if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(value.v.parray, 1, &upper);
      if (FAILED(hr)) break;
      emit(prefix + StringPrintf("(vt-%d) %s Array %d to %d\n", elementType, name.c_str(), lower, upper));
      // An array that does not hold what its type claims cannot be read element by element.
      if (!ArrayMatchesClaim(value.v)) hr = E_FAIL;
      // The counter is wider than LONG, so an upper bound of 2147483647 cannot overflow it and
      // loop forever. An empty array, with bounds 0 to -1, prints just its heading.
      for (long long i = lower; i <= upper && SUCCEEDED(hr); ++i) {
        std::string text;
        if (!ArrayElementText(value.v.parray, elementType, static_cast<LONG>(i), &text))
          hr = E_FAIL;
        else
          emit(StringPrintf("  [%d] = %s\n", static_cast<LONG>(i), text.c_str()));
      }
      if (FAILED(hr)) break;
    }
    if (FAILED(hr)) NQ_TRACE_HR(hr);
    // The export replaces the file only once it is complete, so a failed export leaves an earlier file intact.
    if (SUCCEEDED(hr) && toFile && !WriteFileAtomically(target, TextModeWrite(fileText)).Ok()) hr = Fail(E_FAIL);
    // A finished walk leaves S_FALSE in hr, which is turned into S_OK for the caller.
    return FAILED(hr) ? hr : S_OK;
  });
}
