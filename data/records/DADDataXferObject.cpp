/*
 * Converts a chromatogram point and a spectrum to and from one flat VT_I4 array. An object built
 * from the two structures serves GetVariantArray, one built from a VARIANT serves GetChroData and
 * GetSpecData; a call on the wrong sort finds null members and returns FALSE. Element 0 holds the
 * point's first field, 1 to 25 its groups, 26 to 50 the spectrum's leading fields, 51 the value
 * count and 52 onward the values.
 */
#include "data/records/DADDataXferObject.h"

#include <cstring>

namespace {

// Four bytes of a structure field as the array element that carries them.
template <class T>
int32_t Bits(const T& v) {
  // memcpy moves the bits without converting the value, so floats come back unrounded: 1.0f
  // travels as 0x3F800000.
  static_assert(sizeof(T) == 4);
  int32_t out;
  std::memcpy(&out, &v, 4);
  return out;
}
template <class T>
void FromBits(T& v, int32_t bits) {
  static_assert(sizeof(T) == 4);
  std::memcpy(&v, &bits, 4);
}

// Group g starts at element 1 + 5 * g, so the last group fills 21 to 25 and the spectrum can begin
// at 26. The point's time and tac have no element here, and GetChroData leaves those two members
// as the caller set them.
void PutGroups(const _tagDADChromatogram& c, int32_t* a) {
  a[0] = Bits(c.first);
  for (int g = 0; g < 5; ++g) {
    int32_t* e = a + 1 + 5 * g;
    e[0] = Bits(c.groups[g].wavelength);
    e[1] = Bits(c.groups[g].bandwidth);
    e[2] = Bits(c.groups[g].refWavelength);
    e[3] = Bits(c.groups[g].refBandwidth);
    e[4] = Bits(c.groups[g].absorbance);
  }
}

}  // namespace

int DADDataXferObject::GetVariantArray(VARIANT* out) const {
  if (!chro_ || !spec_ || !out) return FALSE;
  const uint32_t n = spec_->count;
  // The count must be backed by values really held, and 52 + n must stay within the range of a
  // LONG array bound.
  if (n > spec_->values.size() || n > 0x7FFFFFFFu - kSpecValues) return FALSE;
  SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, 0, kSpecValues + n);
  if (!psa) return FALSE;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(psa, &data))) {
    // Nothing else owns the array yet, so it is destroyed here; out has not been touched.
    SafeArrayDestroy(psa);
    return FALSE;
  }
  auto* a = static_cast<int32_t*>(data);
  PutGroups(*chro_, a);
  for (int i = 0; i < 25; ++i) a[kSpecLeading + i] = Bits(spec_->leading[i]);
  a[kSpecCount] = Bits(n);
  if (n) std::memcpy(a + kSpecValues, spec_->values.data(), static_cast<size_t>(n) * 4);
  SafeArrayUnaccessData(psa);
  out->vt = VT_ARRAY | VT_I4;
  out->parray = psa;
  return TRUE;
}

SAFEARRAY* DADDataXferObject::sourceArray(LONG& elements) const {
  if (!source_) return nullptr;
  SAFEARRAY* psa = nullptr;
  if (source_->vt == (VT_ARRAY | VT_I4))
    psa = source_->parray;
  else if (source_->vt == (VT_ARRAY | VT_I4 | VT_BYREF) && source_->pparray)
    psa = *source_->pparray;
  if (!psa || SafeArrayGetDim(psa) != 1) return nullptr;
  VARTYPE vt = VT_EMPTY;
  LONG lower = 0, upper = -1;
  // Callers index the raw data by fixed position, which holds only for a lower bound of 0 and
  // 4-byte elements.
  if (FAILED(SafeArrayGetVartype(psa, &vt)) || vt != VT_I4 || FAILED(SafeArrayGetLBound(psa, 1, &lower)) ||
      FAILED(SafeArrayGetUBound(psa, 1, &upper)) || lower != 0)
    return nullptr;
  // An empty array has upper bound -1 and gives 0 elements, which both callers refuse as too
  // short.
  elements = upper + 1;
  return psa;
}

int DADDataXferObject::GetChroData(_tagDADChromatogram& out) const {
  LONG elements = 0;
  SAFEARRAY* psa = sourceArray(elements);
  if (!psa || elements < kSpecLeading) return FALSE;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(psa, &data))) return FALSE;
  const auto* a = static_cast<const int32_t*>(data);
  FromBits(out.first, a[0]);
  for (int g = 0; g < 5; ++g) {
    const int32_t* e = a + 1 + 5 * g;
    FromBits(out.groups[g].wavelength, e[0]);
    FromBits(out.groups[g].bandwidth, e[1]);
    FromBits(out.groups[g].refWavelength, e[2]);
    FromBits(out.groups[g].refBandwidth, e[3]);
    FromBits(out.groups[g].absorbance, e[4]);
  }
  SafeArrayUnaccessData(psa);
  return TRUE;
}

int DADDataXferObject::GetSpecData(_tagDADSpectrum& out) const {
  LONG elements = 0;
  SAFEARRAY* psa = sourceArray(elements);
  if (!psa || elements < kSpecValues) return FALSE;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(psa, &data))) return FALSE;
  const auto* a = static_cast<const int32_t*>(data);
  const uint32_t n = static_cast<uint32_t>(a[kSpecCount]);
  // The count must not reach past the elements that follow it.
  const bool fits = n <= static_cast<uint32_t>(elements - kSpecValues);
  if (fits) {
    for (int i = 0; i < 25; ++i) FromBits(out.leading[i], a[kSpecLeading + i]);
    out.count = n;
    out.values.assign(reinterpret_cast<const uint32_t*>(a + kSpecValues),
                      reinterpret_cast<const uint32_t*>(a + kSpecValues) + n);
  }
  SafeArrayUnaccessData(psa);
  return fits ? TRUE : FALSE;
}
