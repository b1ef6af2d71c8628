// Packs a diode-array chromatogram point and spectrum into one VARIANT holding a one-dimensional VT_I4 array
// (lower bound 0), and unpacks such a VARIANT into the two structures again.
#pragma once

#include "data/records/DADChromatogram.h"
#include "data/records/DADSpectrum.h"
#include "platform/com/OleAuto.h"

class DADDataXferObject {
 public:
  // Element positions in the array.
  static constexpr LONG kSpecLeading = 26;
  static constexpr LONG kSpecCount = 51;
  static constexpr LONG kSpecValues = 52;

  explicit DADDataXferObject(const VARIANT* source) : source_(source) {}
  DADDataXferObject(const _tagDADChromatogram* chro, const _tagDADSpectrum* spec) : chro_(chro), spec_(spec) {}
  DADDataXferObject& operator=(const DADDataXferObject&) = default;
  ~DADDataXferObject() = default;

  // The caller owns the new array; `out` is set without being cleared first.
  int GetVariantArray(VARIANT* out) const;
  int GetChroData(_tagDADChromatogram& out) const;
  int GetSpecData(_tagDADSpectrum& out) const;

 private:
  DADDataXferObject(const DADDataXferObject&) = default;
  // The source's array when it is one-dimensional VT_I4, directly or by reference; null otherwise.
  SAFEARRAY* sourceArray(LONG& elements) const;

  const VARIANT* source_ = nullptr;
  const _tagDADChromatogram* chro_ = nullptr;
  const _tagDADSpectrum* spec_ = nullptr;
};
