#include "platform/vba/Collection.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/VariantEnumerator.h"
#include "platform/vba/VbaError.h"
#include "platform/vba/VbaText.h"

namespace korvane::vba {

namespace {

using com::Variant;

constexpr int kErrKeyInUse = 457;
constexpr DISPID kAdd = 1, kCount = 2, kRemove = 3;

// Items sit in a vector (position lookups are direct) and keys map to the items themselves, so a key lookup does
// not depend on where the item now stands.
struct Item {
  Variant value;
  std::u16string key;  // folded; empty when the item has none
};

HRESULT Fail(EXCEPINFO* excep, int number) {
  if (excep) {
    *excep = EXCEPINFO{};
    excep->wCode = static_cast<WORD>(number);
    const std::string text = number == kErrKeyInUse
                                 ? "This key is already associated with an element of this collection"
                                 : ErrorText(number);
    const std::u16string wide(text.begin(), text.end());  // ASCII
    excep->bstrDescription = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    excep->bstrSource = SysAllocString(u"Collection");
  }
  return DISP_E_EXCEPTION;
}

class VbaCollection : public com::ComObject<VbaCollection, IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    static const struct {
      const char16_t* name;
      DISPID id;
    } kMembers[] = {{u"ADD", kAdd},
                    {u"ITEM", DISPID_VALUE},
                    {u"COUNT", kCount},
                    {u"REMOVE", kRemove},
                    {u"_NEWENUM", DISPID_NEWENUM}};
    static const char16_t* const kParams[] = {u"ITEM", u"KEY", u"BEFORE", u"AFTER"};
    const std::u16string name = FoldCase(names[0], true);
    ids[0] = DISPID_UNKNOWN;
    for (const auto& m : kMembers)
      if (name == m.name) ids[0] = m.id;
    bool allKnown = ids[0] != DISPID_UNKNOWN;
    for (UINT i = 1; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      const std::u16string param = FoldCase(names[i] ? names[i] : u"", true);
      for (DISPID p = 0; p < 4; ++p)
        if (param == kParams[p] && (ids[0] == kAdd || (p == 0 && ids[0] != kCount))) ids[i] = p;
      allKnown = allKnown && ids[i] != DISPID_UNKNOWN;
    }
    return allKnown ? S_OK : DISP_E_UNKNOWNNAME;
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT*) override {
    static DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    // Arguments in the order written; named ones (Add only) by their parameter number.
    std::vector<const VARIANT*> args(4, nullptr);
    Variant values[4];  // arguments by reference, read as their values
    const auto take = [&](size_t slot, const VARIANT& given) {
      const VARIANT& p = Plain(given);
      if (!(p.vt & VT_BYREF) || (p.vt & VT_ARRAY)) {
        args[slot] = &p;
        return true;
      }
      args[slot] = &values[slot];
      return SUCCEEDED(VariantCopyInd(&values[slot], &p));
    };
    const UINT positional = params->cArgs - params->cNamedArgs;
    if (positional > 4) return DISP_E_BADPARAMCOUNT;
    for (UINT i = 0; i < positional; ++i)
      if (!take(i, params->rgvarg[params->cArgs - 1 - i])) return DISP_E_TYPEMISMATCH;
    for (UINT i = 0; i < params->cNamedArgs; ++i) {
      const DISPID p = params->rgdispidNamedArgs[i];
      if (p < 0 || p > 3 || args[static_cast<size_t>(p)]) return DISP_E_PARAMNOTFOUND;
      if (!take(static_cast<size_t>(p), params->rgvarg[i])) return DISP_E_TYPEMISMATCH;
    }
    const auto given = [&](size_t i) {
      return args[i] && !(args[i]->vt == VT_ERROR && args[i]->scode == DISP_E_PARAMNOTFOUND);
    };
    const UINT count = std::max<UINT>(positional, params->cNamedArgs ? 4 : 0);
    try {
      switch (id) {
        case DISPID_VALUE: {
          if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
          if (positional != 1 || params->cNamedArgs > 1)
            return given(0) ? DISP_E_BADPARAMCOUNT : Fail(excep, kErrArgNotOptional);
          size_t at = 0;
          if (int err = Locate(*args[0], at)) return Fail(excep, err);
          if (result) return VariantCopy(result, &items_[at]->value);
          return S_OK;
        }
        case kCount:
          if (count != 0) return DISP_E_BADPARAMCOUNT;
          if (result) {
            VariantClear(result);
            result->vt = VT_I4;
            result->lVal = static_cast<LONG>(items_.size());
          }
          return S_OK;
        case kAdd:
          if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
          if (!given(0)) return Fail(excep, kErrArgNotOptional);
          if (int err = Add(*args[0], given(1) ? args[1] : nullptr, given(2) ? args[2] : nullptr,
                            given(3) ? args[3] : nullptr))
            return Fail(excep, err);
          if (result) VariantClear(result);
          return S_OK;
        case kRemove: {
          if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
          if (!given(0)) return Fail(excep, kErrArgNotOptional);
          if (positional > 1) return DISP_E_BADPARAMCOUNT;
          size_t at = 0;
          if (int err = Locate(*args[0], at)) return Fail(excep, err);
          if (!items_[at]->key.empty()) keys_.erase(items_[at]->key);
          items_.erase(items_.begin() + static_cast<ptrdiff_t>(at));
          if (result) VariantClear(result);
          return S_OK;
        }
        case DISPID_NEWENUM: {
          std::vector<Variant> snapshot;
          snapshot.reserve(items_.size());
          for (const auto& item : items_) snapshot.push_back(item->value);
          IEnumVARIANT* e = nullptr;
          const HRESULT hr = com::VariantEnumerator::Create(std::move(snapshot), GetControllingUnknown(), &e);
          if (FAILED(hr)) return hr;
          if (!result) {
            e->Release();
            return S_OK;
          }
          VariantClear(result);
          result->vt = VT_UNKNOWN;
          result->punkVal = e;
          return S_OK;
        }
        default:
          return DISP_E_MEMBERNOTFOUND;
      }
    } catch (const std::bad_alloc&) {
      return Fail(excep, kErrOutOfMemory);
    } catch (const com::ComError&) {
      return Fail(excep, kErrOutOfMemory);
    }
  }

 private:
  // The position of an item named by 1-based index or by key: 9 outside the positions, 5 for no such key.
  int Locate(const VARIANT& which, size_t& at) const {
    if (which.vt == VT_BSTR) {
      const auto it =
          keys_.find(FoldCase(std::u16string(which.bstrVal ? which.bstrVal : u"", SysStringLen(which.bstrVal)), true));
      if (it == keys_.end()) return kErrInvalidCall;
      for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == it->second) {
          at = i;
          return 0;
        }
      return kErrInvalidCall;
    }
    int32_t index = 0;
    if (int err = ToLong(which, index)) return err;
    if (index < 1 || static_cast<size_t>(index) > items_.size()) return kErrSubscript;
    at = static_cast<size_t>(index) - 1;
    return 0;
  }

  int Add(const VARIANT& value, const VARIANT* key, const VARIANT* before, const VARIANT* after) {
    if (before && after) return kErrInvalidCall;
    auto item = std::make_unique<Item>();
    if (key) {
      if (key->vt != VT_BSTR) return kErrTypeMismatch;  // keys are texts; a number would read as a position
      item->key = FoldCase(std::u16string(key->bstrVal ? key->bstrVal : u"", SysStringLen(key->bstrVal)), true);
      if (keys_.count(item->key)) return kErrKeyInUse;
    }
    if (FAILED(VariantCopyInd(&item->value, &value))) return kErrOutOfMemory;
    size_t at = items_.size();
    if (before || after) {
      if (int err = Locate(before ? *before : *after, at)) return err;
      if (after) ++at;
    }
    if (!item->key.empty()) keys_.emplace(item->key, item.get());
    items_.insert(items_.begin() + static_cast<ptrdiff_t>(at), std::move(item));
    return 0;
  }

  std::vector<std::unique_ptr<Item>> items_;
  std::unordered_map<std::u16string, const Item*> keys_;
};

}  // namespace

HRESULT CreateCollection(IDispatch** out) { return VbaCollection::CreateInstance(out); }

bool IsCollection(IDispatch* object) { return dynamic_cast<VbaCollection*>(object) != nullptr; }

}  // namespace korvane::vba
