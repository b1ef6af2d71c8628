// Argument helpers the molecule classes share.
#pragma once

#include "platform/com/ComPtr.h"
#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/server/ZTObject.h"

class CConnectionTable;

namespace zt {

template <class T, class V>
HRESULT GetValue(T* pVal, V value) {
  if (!pVal) return E_POINTER;
  *pVal = static_cast<T>(value);
  return S_OK;
}

// The table behind a connection-table argument: E_POINTER when missing, E_INVALIDARG when not one of ours.
HRESULT TableArgument(IZTConnectionTable* arg, CConnectionTable** table);

}  // namespace zt
