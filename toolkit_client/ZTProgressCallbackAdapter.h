// The COM object through which the toolkit's composition search reaches a caller's progress function.
#pragma once

#include "toolkit/ZTEarlyBoundObject.h"
#include "toolkit/ZTControls.h"
#include "toolkit_client/CZTElementalComposition.h"

// Holds the caller's function and its user pointer, which is passed back untouched and never freed
// here.
class ZTProgressCallbackAdapter : public ZTEarlyBoundObject<ZTProgressCallbackAdapter, IZTProgressCallback> {
 public:
  ZTProgressCallbackAdapter(CZTElementalComposition::ProgressFunction function, void* user)
      : m_function(function), m_user(user) {}

  HRESULT Call(LONG tries, LONG totalResults, VARIANT_BOOL* goOn) override {
    // Without a function goOn keeps the value the toolkit gave it.
    if (m_function) {
      bool answer = m_function(m_user, tries, totalResults);
      // The bool becomes a VARIANT_BOOL, whose true is -1 and not 1.
      if (goOn) *goOn = answer ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return S_OK;
  }

 private:
  CZTElementalComposition::ProgressFunction m_function;
  void* m_user;
};
