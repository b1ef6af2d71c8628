// Invoke with arguments in their natural order (tests only).
#pragma once

#include <vector>

#include "platform/com/Variant.h"

struct InvokeResult {
  HRESULT hr;
  korvane::com::Variant value;
  EXCEPINFO excep{};
  UINT argErr = UINT(-1);
  ~InvokeResult() {
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
  }
};

// named: DISPIDs of the last named.size() arguments given (in args' order).
inline void CallInto(InvokeResult& r, IDispatch* d, DISPID id, WORD flags, std::vector<korvane::com::Variant> args,
                     std::vector<DISPID> named = {}) {
  // rgvarg: named arguments first (in the order of rgdispidNamedArgs), then positional ones last-first.
  std::vector<VARIANT> rg;
  std::vector<DISPID> ids;
  const size_t positional = args.size() - named.size();
  for (size_t i = 0; i < named.size(); ++i) {
    rg.push_back(args[positional + i]);
    ids.push_back(named[i]);
  }
  for (size_t i = positional; i-- > 0;) rg.push_back(args[i]);
  DISPPARAMS params{rg.empty() ? nullptr : rg.data(), ids.empty() ? nullptr : ids.data(), static_cast<UINT>(rg.size()),
                    static_cast<UINT>(ids.size())};
  r.hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, r.value.Out(), &r.excep, &r.argErr);
}
