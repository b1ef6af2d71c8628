// NQSpecAccum: merges two acquired spectra into a new one whose shot count is the sum of theirs; intensities are
// the shot-weighted mean over the union of the two time ranges. Stateless; outside clients create it.
#pragma once

#include "NQSpl/INQRawData.h"
#include "platform/com/Dispatch.h"

inline constexpr CLSID CLSID_NQSpecAccum{0x8BBCA8B7, 0x2D27, 0x45ED, {0x8B, 0x02, 0xBB, 0xE1, 0x8F, 0xFB, 0x86, 0x08}};
inline constexpr IID IID_INQSpecAccum{0xBE8E424A, 0xE8C8, 0x4B7D, {0xB4, 0x2E, 0x8B, 0x0C, 0x26, 0x5D, 0x90, 0x55}};

// The stop code written when the two spectra's stop codes differ.
inline constexpr LONG kSpecAccumStopCodeMismatch = 0x2004809E;

struct INQSpecAccum : IDispatch {
  static constexpr IID iid = IID_INQSpecAccum;
  virtual HRESULT AccumulateSpectrum(INQSpectrum* pSpectrum1, INQSpectrum* pSpectrum2,
                                     INQSpectrum** ppResultSpectrum) = 0;
};

class CNQSpecAccum : public korvane::com::DispatchObject<CNQSpecAccum, INQSpecAccum> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT AccumulateSpectrum(INQSpectrum* pSpectrum1, INQSpectrum* pSpectrum2, INQSpectrum** ppResultSpectrum) override;
};

namespace nqspl {

// Whether two stop codes count as equal: same type; EMPTY and NULL equal; numbers by value; strings by bytes;
// interfaces by pointer; every other type never equal.
bool StopCodesEqual(const VARIANT& a, const VARIANT& b);

}  // namespace nqspl
