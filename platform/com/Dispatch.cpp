/*
 * Turns IDispatch calls into calls on C++ members through a table of entries. The entry modifiers
 * adjust a member's description while the table is being built, then Index maps ids and folded
 * names to the entries. A caller resolves a name with GetIDsOfNames and passes the id to Invoke,
 * which picks the entry by id and call kind, puts the arguments in parameter order and runs the
 * entry's stored call. Failures and the exceptions caught there are reported through EXCEPINFO.
 */
#include "platform/com/Dispatch.h"

#include <algorithm>
#include <cstring>

#include "platform/com/ComError.h"
#include "platform/com/WideText.h"

namespace korvane::com {
namespace {

// Case folding for member names: ASCII and Latin-1 letters.
std::u16string Fold(std::u16string_view name) {
  std::u16string out(name);
  // Both ranges lie 32 below their lower-case forms, so 0xC9 becomes 0xE9. 0xD7 is the
  // multiplication sign, which has no case.
  for (char16_t& c : out)
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = static_cast<char16_t>(c + 32);
  return out;
}

}  // namespace

DispatchEntry&& DispatchEntry::Retval() && {
  // The flag makes a second call harmless, as property gets with parameters already had this
  // applied by the builder. For get_Item(index, pVal), paramCount goes from 2 to 1, so callers
  // pass only the index and pVal is supplied by retvalCall.
  if (!retval && paramCount > 0) {
    retval = true;
    --paramCount;
    requiredCount = std::min(requiredCount, paramCount);
    call = retvalCall;
  }
  return std::move(*this);
}

DispatchEntry&& DispatchEntry::Optional(UINT firstOptional) && {
  requiredCount = std::min(firstOptional, paramCount);
  return std::move(*this);
}

DispatchEntry&& DispatchEntry::Params(std::initializer_list<const char*> names) && {
  paramNames.clear();
  for (const char* n : names) paramNames.push_back(AsciiToWide(n));
  return std::move(*this);
}

DispatchEntry&& DispatchEntry::Returns(VARTYPE vt) && {
  resultType = vt;
  return std::move(*this);
}

DispatchEntry&& DispatchEntry::Booleans(std::initializer_list<UINT> positions) && {
  // Only SHORT parameters are relabelled, and a by-reference one keeps its VT_BYREF flag. This
  // changes the description, not the stored call.
  for (UINT i : positions)
    if (i < paramTypes.size() && (paramTypes[i] & ~VT_BYREF) == VT_I2)
      paramTypes[i] = static_cast<VARTYPE>(VT_BOOL | (paramTypes[i] & VT_BYREF));
  return std::move(*this);
}

DispatchEntry&& DispatchEntry::Hidden() && {
  hidden = true;
  return std::move(*this);
}

DispatchTable::DispatchTable(std::initializer_list<DispatchEntry> entries) : entries_(entries) { Index(); }

DispatchTable::DispatchTable(std::vector<DispatchEntry> entries) : entries_(std::move(entries)) { Index(); }

void DispatchTable::Index() {
  for (size_t i = 0; i < entries_.size(); ++i) {
    // A property's get and put share one id, so each id maps to a list. Indexes rather than
    // pointers stay valid when the table is copied.
    byId_[entries_[i].id].push_back(i);
    // emplace keeps the first id if a folded name occurs again.
    byName_.emplace(Fold(entries_[i].name), entries_[i].id);
  }
}

const DispatchEntry* DispatchTable::Find(DISPID id, WORD kind) const {
  auto it = byId_.find(id);
  if (it == byId_.end()) return nullptr;
  for (size_t i : it->second)
    if (entries_[i].kind == kind) return &entries_[i];
  return nullptr;
}

HRESULT DispatchTable::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const {
  if (!names || !ids) return E_POINTER;
  if (count == 0) return S_OK;
  HRESULT hr = S_OK;
  auto it = names[0] ? byName_.find(Fold(std::u16string_view(names[0], WideLength(names[0])))) : byName_.end();
  // Parameter names have no meaning without a known member, so every id is set to unknown.
  if (it == byName_.end()) {
    std::fill(ids, ids + count, DISPID_UNKNOWN);
    return DISP_E_UNKNOWNNAME;
  }
  ids[0] = it->second;
  // Further names are parameter names of that member, answered with their positions.
  for (UINT n = 1; n < count; ++n) {
    ids[n] = DISPID_UNKNOWN;
    const std::u16string wanted = names[n] ? Fold(std::u16string_view(names[n], WideLength(names[n]))) : u"";
    // Index fills both maps from the same entries, so at() finds any id that came from byName_.
    for (size_t i : byId_.at(ids[0])) {
      const auto& params = entries_[i].paramNames;
      for (size_t p = 0; p < params.size(); ++p)
        if (Fold(params[p]) == wanted) ids[n] = static_cast<DISPID>(p);
    }
    if (ids[n] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

void FillExcepInfo(EXCEPINFO* excepInfo, HRESULT hr) {
  if (!excepInfo) return;
  *excepInfo = EXCEPINFO{};
  excepInfo->scode = hr;
  ComPtr<IErrorInfo> info;
  // GetErrorInfo also clears the thread's error object, so a later failure won't report this one
  // again.
  if (GetErrorInfo(0, &info) == S_OK && info) {
    info->GetSource(&excepInfo->bstrSource);
    info->GetDescription(&excepInfo->bstrDescription);
    info->GetHelpFile(&excepInfo->bstrHelpFile);
    info->GetHelpContext(&excepInfo->dwHelpContext);
  }
  if (!excepInfo->bstrDescription) excepInfo->bstrDescription = Bstr(MessageText(hr)).Detach();
}

namespace {

void FillFromException(EXCEPINFO* excepInfo, const DispatchException& e) {
  if (!excepInfo) return;
  *excepInfo = EXCEPINFO{};
  excepInfo->wCode = e.Code();
  // wCode and scode are alternatives: a nonzero code leaves scode at 0.
  excepInfo->scode = e.Code() ? 0 : e.Scode();
  excepInfo->bstrDescription = Bstr(e.Description()).Detach();
  if (!e.Source().empty()) excepInfo->bstrSource = Bstr(e.Source()).Detach();
}

}  // namespace

HRESULT DispatchTable::Invoke(void* object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* excepInfo, UINT* argErr) const {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  if (params->cNamedArgs > params->cArgs || (params->cArgs && !params->rgvarg) ||
      (params->cNamedArgs && !params->rgdispidNamedArgs))
    return E_INVALIDARG;

  const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  const DispatchEntry* entry = nullptr;
  if (put) {
    const WORD first = (flags & DISPATCH_PROPERTYPUTREF) ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
    entry = Find(id, first);
    // Either kind of put falls back to the other, so a property declared with just one accepts
    // both.
    if (!entry) entry = Find(id, first == DISPATCH_PROPERTYPUT ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT);
  } else {
    if (flags & DISPATCH_METHOD) entry = Find(id, DISPATCH_METHOD);
    // A method call may also reach a property get, since some callers can't tell the two apart.
    if (!entry && (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) entry = Find(id, DISPATCH_PROPERTYGET);
  }
  if (!entry) return DISP_E_MEMBERNOTFOUND;

  // Place every argument at its parameter position; rgvarg holds named arguments first, then the positional ones
  // last-first.
  const UINT nParams = entry->paramCount;
  const UINT named = params->cNamedArgs;
  const UINT positional = params->cArgs - named;
  std::vector<VARIANT*> args(nParams, nullptr);
  std::vector<UINT> source(nParams, 0);  // rgvarg index of each parameter, for argErr
  UINT putValueIndex = nParams;          // the value of a property put is its last parameter
  if (put) {
    if (nParams == 0) return DISP_E_BADPARAMCOUNT;
    putValueIndex = nParams - 1;
  }
  bool haveValue = false;
  for (UINT i = 0; i < named; ++i) {
    const DISPID pos = params->rgdispidNamedArgs[i];
    UINT slot;
    // For item(i) = v, rgvarg is {v, i} with one named argument. v goes to slot 1 here, and the
    // positional loop below puts i, at index 1, into slot 0.
    if (put && pos == DISPID_PROPERTYPUT) {
      slot = putValueIndex;
      haveValue = true;
    } else if (pos >= 0 && static_cast<UINT>(pos) < (put ? putValueIndex : nParams)) {
      slot = static_cast<UINT>(pos);
    } else {
      if (argErr) *argErr = i;
      return DISP_E_PARAMNOTFOUND;
    }
    // The slot was already filled by an earlier name, so the parameter was given twice.
    if (args[slot]) {
      if (argErr) *argErr = i;
      return DISP_E_PARAMNOTFOUND;
    }
    args[slot] = &params->rgvarg[i];
    source[slot] = i;
  }
  UINT positionalForParams = positional;
  if (put && !haveValue) {
    // Lenient: a put without the DISPID_PROPERTYPUT name takes its last positional argument as the value.
    if (positional == 0) return DISP_E_PARAMNOTOPTIONAL;
    args[putValueIndex] = &params->rgvarg[named];
    source[putValueIndex] = named;
    --positionalForParams;
  }
  // In a put the last slot is reserved for the value, so positional arguments can't spill into it.
  const UINT room = put ? putValueIndex : nParams;
  if (positionalForParams > room) return DISP_E_BADPARAMCOUNT;
  for (UINT k = 0; k < positionalForParams; ++k) {
    const UINT index = params->cArgs - 1 - k;
    if (args[k]) {
      if (argErr) *argErr = index;
      return DISP_E_PARAMNOTFOUND;
    }
    args[k] = &params->rgvarg[index];
    source[k] = index;
  }
  Variant missing = Variant::Missing();  // only read: each member parameter loads its own copy
  for (UINT k = 0; k < nParams; ++k) {
    if (args[k]) continue;
    // With three parameters and Optional(1), one argument is enough: slots 1 and 2 point to the
    // missing marker.
    if (k < entry->requiredCount) return named ? DISP_E_PARAMNOTOPTIONAL : DISP_E_BADPARAMCOUNT;
    args[k] = &missing;
  }

  Variant value;
  UINT bad = UINT(-1);
  HRESULT hr;
  try {
    hr = entry->call(object, args.data(), &value, &bad);
  } catch (const DispatchException& e) {
    FillFromException(excepInfo, e);
    return DISP_E_EXCEPTION;
  } catch (const ComError& e) {
    // Put back so that FillExcepInfo, which reads the thread's slot, finds this exception's
    // details.
    if (e.ErrorInfo()) SetErrorInfo(0, e.ErrorInfo());  // the slot takes its own reference
    FillExcepInfo(excepInfo, e.Error());
    return DISP_E_EXCEPTION;
  } catch (const std::bad_alloc&) {
    FillExcepInfo(excepInfo, E_OUTOFMEMORY);
    return DISP_E_EXCEPTION;
  }
  // bad is set only when preparing an argument failed, before the member ran. That is a caller
  // error, so the plain code is returned without an exception record.
  if (bad != UINT(-1)) {
    // An argument could not be converted to its parameter's type.
    if (argErr && bad < nParams) *argErr = source[bad];
    return hr;
  }
  if (FAILED(hr)) {
    FillExcepInfo(excepInfo, hr);
    return DISP_E_EXCEPTION;
  }
  if (result) {
    if (entry->resultType == VT_BOOL && value.vt == VT_I2) {
      value.vt = VT_BOOL;  // a VARIANT_BOOL result: the member's own number, not made True or False
    } else if (entry->resultType != VT_EMPTY && value.vt != entry->resultType) {
      // Unlike the relabelling above, this changes the value: a LONG 1 declared as VT_BOOL becomes
      // True, which is -1.
      const HRESULT converted = VariantChangeType(&value, &value, 0, entry->resultType);
      if (FAILED(converted)) return converted;
    }
    std::memcpy(result, static_cast<VARIANT*>(&value), sizeof(VARIANT));  // result is expected empty
    // The bytes now belong to result, so value must be emptied or its destructor would free the
    // same string or object.
    VariantInit(&value);
  }
  return hr;
}

}  // namespace korvane::com
