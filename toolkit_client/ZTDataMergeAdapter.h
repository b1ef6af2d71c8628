// The COM object through which the toolkit asks the caller's function for the data standing for two merged points.
#pragma once

#include "toolkit/ZTControls.h"
#include "toolkit/ZTEarlyBoundObject.h"
#include "toolkit_client/ZTDataWords.h"

class ZTDataMergeAdapter : public ZTEarlyBoundObject<ZTDataMergeAdapter, IZTDataMergeCallback> {
 public:
  using Interface = IZTDataMergeCallback;
  using Function = void* (*)(void* data1, void* data2);
  explicit ZTDataMergeAdapter(Function function) : m_function(function) {}

  HRESULT Call(LONG data1, LONG data2, LONG* merged) override {
    if (!m_function) return S_OK;
    if (!merged) return E_POINTER;
    ZTDataWords& words = ZTDataWords::Instance();
    *merged = words.WordOf(m_function(words.DataOf(data1), words.DataOf(data2)));
    // One merged word replaces the two the points carried.
    words.Release(data1);
    words.Release(data2);
    return S_OK;
  }

 private:
  Function m_function;
};
