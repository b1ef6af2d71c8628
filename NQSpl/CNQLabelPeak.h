// NQLabelPeak: matches peak masses, or differences of two peak masses, against labels of a mass and a tolerance
// each (open windows), and returns the matches as arrays of the peak-list library's label records. Stateless.
#pragma once

#include "NQSpl/INQPeakDetect.h"
#include "platform/com/Dispatch.h"

class CNQLabelPeak : public korvane::com::DispatchObject<CNQLabelPeak, INQLabelPeak> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT MatchAbsoluteMasses(VARIANT* peakMasses, VARIANT* labelMasses, VARIANT* labelMatchTols,
                              VARIANT* matches) override;
  HRESULT MatchRelativeMasses(VARIANT* peakMasses, VARIANT* labelMasses, VARIANT* labelMatchTols,
                              VARIANT* matches) override;

 private:
  HRESULT Match(VARIANT* peakMasses, VARIANT* labelMasses, VARIANT* labelMatchTols, VARIANT* matches, bool relative);
};
