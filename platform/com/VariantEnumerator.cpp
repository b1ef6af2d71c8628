/*
 * Walks a shared, read-only vector with one cursor, position_, which Next and Skip move up to the
 * vector's size and Reset returns to zero. Clone hands on the same vector, so just the cursor is
 * separate.
 */
#include "platform/com/VariantEnumerator.h"

namespace korvane::com {

HRESULT VariantEnumerator::Create(std::vector<Variant> items, IUnknown* owner, IEnumVARIANT** out) {
  if (!out) return E_POINTER;
  auto shared = std::make_shared<const std::vector<Variant>>(std::move(items));
  return ComObject::CreateInstance(nullptr, IID_IEnumVARIANT, reinterpret_cast<void**>(out), shared, owner, size_t{0});
}

HRESULT VariantEnumerator::Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) {
  if (pCeltFetched) *pCeltFetched = 0;
  if (celt == 0) return S_OK;
  // The count may be null for a single item, because S_OK or S_FALSE already tells whether it was
  // fetched.
  if (!rgVar || (celt > 1 && !pCeltFetched)) return E_POINTER;
  ULONG fetched = 0;
  while (fetched < celt && position_ < items_->size()) {
    VariantInit(&rgVar[fetched]);
    const HRESULT hr = VariantCopy(&rgVar[fetched], &(*items_)[position_]);
    if (FAILED(hr)) {
      // The caller sees a count of zero on failure, so copies already made are released here.
      for (ULONG i = 0; i < fetched; ++i) VariantClear(&rgVar[i]);
      return hr;
    }
    ++fetched;
    ++position_;
  }
  if (pCeltFetched) *pCeltFetched = fetched;
  return fetched == celt ? S_OK : S_FALSE;
}

HRESULT VariantEnumerator::Skip(ULONG celt) {
  // With 5 items and position_ at 3, Skip(2) returns S_OK and Skip(3) S_FALSE; both end at 5.
  const size_t left = items_->size() - position_;
  if (celt > left) {
    position_ = items_->size();
    return S_FALSE;
  }
  position_ += celt;
  return S_OK;
}

HRESULT VariantEnumerator::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT VariantEnumerator::Clone(IEnumVARIANT** ppEnum) {
  if (!ppEnum) return E_POINTER;
  return ComObject::CreateInstance(nullptr, IID_IEnumVARIANT, reinterpret_cast<void**>(ppEnum), items_, owner_.Get(),
                                   position_);
}

}  // namespace korvane::com
