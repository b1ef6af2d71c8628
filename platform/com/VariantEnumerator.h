// VariantEnumerator: an IEnumVARIANT over a snapshot of items, for _NewEnum of collections.
//   std::vector<Variant> items = ...;                 // e.g. Variant(static_cast<IDispatch*>(item))
//   return VariantEnumerator::Create(std::move(items), GetControllingUnknown(), ppEnum);
// The owner (optional) is kept alive while the enumerator lives. Clones share the items and start at the
// clone source's position. Next copies items into the caller's VARIANTs (which it initialises first) and returns
// S_FALSE when fewer than asked were left.
#pragma once

#include <memory>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

namespace korvane::com {

class VariantEnumerator : public ComObject<VariantEnumerator, IEnumVARIANT> {
 public:
  static HRESULT Create(std::vector<Variant> items, IUnknown* owner, IEnumVARIANT** out);

  VariantEnumerator(std::shared_ptr<const std::vector<Variant>> items, IUnknown* owner, size_t position)
      : items_(std::move(items)), owner_(owner), position_(position) {}

  HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) override;
  HRESULT Skip(ULONG celt) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumVARIANT** ppEnum) override;

 private:
  std::shared_ptr<const std::vector<Variant>> items_;
  ComPtr<IUnknown> owner_;
  size_t position_;
};

}  // namespace korvane::com
