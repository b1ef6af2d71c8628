// DispatchDriver: late-bound calls on an IDispatch, for clients that know members by name or DISPID only (the
// macro runtime, control wrappers). Arguments are given in their natural order.
//   DispatchDriver calc(disp);
//   Variant sum = calc.Call("Add", {Variant(2), Variant(3)});
//   calc.Put("Name", Variant("x"));
//   Variant item = calc.Get(DISPID_VALUE, {Variant(1)});
// Failures throw: DispatchException for DISP_E_EXCEPTION (the member's exception record: wCode or scode,
// description, source), ComError for any other failing HRESULT.
#pragma once

#include <string_view>
#include <vector>

#include "platform/com/Dispatch.h"

namespace korvane::com {

class DispatchDriver {
 public:
  DispatchDriver() = default;
  explicit DispatchDriver(IDispatch* dispatch) : dispatch_(dispatch) {}

  IDispatch* Get() const { return dispatch_.Get(); }
  // DISP_E_UNKNOWNNAME (as ComError) when the object has no such member.
  DISPID IdOf(std::string_view name) const;

  Variant Invoke(DISPID id, WORD flags, std::vector<Variant> args = {}, std::vector<DISPID> named = {}) const;
  Variant Call(std::string_view name, std::vector<Variant> args = {}) const;
  Variant Get(std::string_view name, std::vector<Variant> index = {}) const;
  Variant Get(DISPID id, std::vector<Variant> index = {}) const;
  // A property put (put-ref for object values).
  void Put(std::string_view name, const Variant& value, std::vector<Variant> index = {}) const;
  void Put(DISPID id, const Variant& value, std::vector<Variant> index = {}) const;

 private:
  ComPtr<IDispatch> dispatch_;
};

}  // namespace korvane::com
