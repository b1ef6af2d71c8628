// The COM object through which the toolkit hands a spectrum's dropped attached data back to the caller's function.
#pragma once

#include "toolkit/ZTControls.h"
#include "toolkit/ZTEarlyBoundObject.h"
#include "toolkit_client/ZTDataWords.h"

class ZTDataDestroyAdapter : public ZTEarlyBoundObject<ZTDataDestroyAdapter, IZTDataDestroyCallback> {
 public:
  using Interface = IZTDataDestroyCallback;
  using Function = void (*)(void* data);
  explicit ZTDataDestroyAdapter(Function function) : m_function(function) {}

  HRESULT Call(LONG data) override {
    // The point's word is gone with its data.
    void* p = ZTDataWords::Instance().Release(data);
    if (m_function) m_function(p);
    return S_OK;
  }

 private:
  Function m_function;
};
