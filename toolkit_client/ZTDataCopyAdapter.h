// The COM object through which the toolkit asks the caller's function for a copy of a point's attached data.
#pragma once

#include "toolkit/ZTControls.h"
#include "toolkit/ZTEarlyBoundObject.h"
#include "toolkit_client/ZTDataWords.h"

class ZTDataCopyAdapter : public ZTEarlyBoundObject<ZTDataCopyAdapter, IZTDataCopyCallback> {
 public:
  using Interface = IZTDataCopyCallback;
  using Function = void* (*)(void* data);
  explicit ZTDataCopyAdapter(Function function) : m_function(function) {}

  HRESULT Call(LONG data, LONG* copy) override {
    if (!m_function) return S_OK;
    if (!copy) return E_POINTER;
    ZTDataWords& words = ZTDataWords::Instance();
    *copy = words.WordOf(m_function(words.DataOf(data)));
    return S_OK;
  }

 private:
  Function m_function;
};
