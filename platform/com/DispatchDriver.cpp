#include "platform/com/DispatchDriver.h"

#include "platform/com/WideText.h"

namespace korvane::com {

DISPID DispatchDriver::IdOf(std::string_view name) const {
  if (!dispatch_) throw ComError(E_POINTER);
  std::u16string wide = AnsiToWide(name);
  LPOLESTR names[] = {wide.data()};
  DISPID id = DISPID_UNKNOWN;
  ComCheck(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
  return id;
}

Variant DispatchDriver::Invoke(DISPID id, WORD flags, std::vector<Variant> args, std::vector<DISPID> named) const {
  if (!dispatch_) throw ComError(E_POINTER);
  if (named.size() > args.size()) throw ComError(E_INVALIDARG);
  // rgvarg: named arguments first, in the order of their DISPIDs, then the positional ones last-first.
  std::vector<VARIANT> rg;
  rg.reserve(args.size());
  const size_t positional = args.size() - named.size();
  for (size_t i = positional; i < args.size(); ++i) rg.push_back(args[i]);
  for (size_t i = positional; i-- > 0;) rg.push_back(args[i]);
  DISPPARAMS params{rg.empty() ? nullptr : rg.data(), named.empty() ? nullptr : named.data(),
                    static_cast<UINT>(rg.size()), static_cast<UINT>(named.size())};
  Variant result;
  EXCEPINFO excep{};
  UINT argErr = 0;
  const HRESULT hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &excep, &argErr);
  const Bstr source = Bstr::Attach(excep.bstrSource), description = Bstr::Attach(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  if (hr == DISP_E_EXCEPTION) {
    if (excep.pfnDeferredFillIn) excep.pfnDeferredFillIn(&excep);
    throw DispatchException(excep.wCode, description.ToAnsi(), source.ToAnsi(), excep.scode);
  }
  ComCheck(hr);
  return result;
}

Variant DispatchDriver::Call(std::string_view name, std::vector<Variant> args) const {
  return Invoke(IdOf(name), DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args));
}

Variant DispatchDriver::Get(std::string_view name, std::vector<Variant> index) const {
  return Get(IdOf(name), std::move(index));
}

Variant DispatchDriver::Get(DISPID id, std::vector<Variant> index) const {
  return Invoke(id, DISPATCH_PROPERTYGET, std::move(index));
}

void DispatchDriver::Put(std::string_view name, const Variant& value, std::vector<Variant> index) const {
  Put(IdOf(name), value, std::move(index));
}

void DispatchDriver::Put(DISPID id, const Variant& value, std::vector<Variant> index) const {
  const WORD flags =
      (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
  index.push_back(value);
  Invoke(id, flags, std::move(index), {DISPID_PROPERTYPUT});
}

}  // namespace korvane::com
