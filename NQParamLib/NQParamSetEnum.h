// The names of a parameter set as IEnumVARIANT items (VT_BSTR copies). The enumerator walks a snapshot taken
// when it was created, so other threads may change the set meanwhile; it holds a reference on the set.
#pragma once

#include "platform/com/ComObject.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class NQParamSetEnum : public korvane::com::ComObject<NQParamSetEnum, IEnumVARIANT> {
 public:
  using Names = std::shared_ptr<const std::vector<std::u16string>>;
  NQParamSetEnum(IUnknown* owner, Names names, size_t position = 0);
  ~NQParamSetEnum() override;

  HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) override;
  HRESULT Skip(ULONG celt) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumVARIANT** ppEnum) override;

 private:
  IUnknown* m_owner;
  Names m_names;
  size_t m_position;
};
