// ZTElementalComposition: runs the composition search on a ZTElementIO with a ZTElementalParameters and keeps the
// results collection and counters of the last run.
#pragma once

#include "toolkit/ZTControls.h"
#include "toolkit/server/ZTObject.h"

class ZTElementalComposition : public zt::ZTObject<ZTElementalComposition, IZTElementalComposition> {
 public:
  ~ZTElementalComposition() override;

  HRESULT Compute(IDispatch* piEleIO, IDispatch* piParams) override;
  HRESULT get_ResultCount(LONG* pVal) override;
  HRESULT get_TotalResults(LONG* pVal) override;
  HRESULT get_TotalTries(LONG* pVal) override;
  HRESULT get_Results(VARIANT* pVal) override;
  HRESULT put_ProgressCallback(IDispatch* newVal) override;

 private:
  static bool Progress(void* self, int32_t tries, int32_t totalResults);

  korvane::com::ComPtr<IZTElementalResults> m_results;
  IDispatch* m_callback = nullptr;  // the reference handed over with put_ProgressCallback
  korvane::com::ComPtr<IZTProgressCallback> m_progress;
  LONG m_saved = 0, m_total = 0, m_tries = 0;
};
