// The signal-processing server's identities, result codes and the interfaces of its stateless classes, as its
// clients see them.
#pragma once

#include "platform/com/OleAuto.h"

// Identifies the type library as a whole; the class and interface ids that follow identify single
// items and cannot stand in for it.
inline constexpr GUID LIBID_NQSPLLib{0xFF12DA9E, 0x2BEC, 0x4D61, {0xA0, 0xE2, 0xEE, 0x0C, 0xFE, 0xE4, 0x02, 0x74}};
inline constexpr CLSID CLSID_NQFourierTransform{
    0x97F89051, 0xCE5A, 0x4FCC, {0xB7, 0x72, 0x60, 0xD7, 0xB4, 0x15, 0x86, 0xC5}};
inline constexpr IID IID_INQFourierTransform{
    0x24C720A1, 0x4F68, 0x4277, {0x9D, 0x5F, 0xDB, 0xBB, 0x7E, 0x67, 0x64, 0x34}};
inline constexpr CLSID CLSID_NQVectorMath{0x2217BE24, 0x844D, 0x4375, {0x87, 0xF0, 0x8A, 0x54, 0xE0, 0xE0, 0x46, 0xD4}};
inline constexpr IID IID_INQVectorMath{0xF194AC86, 0x904C, 0x4D95, {0x96, 0x5F, 0x95, 0x8A, 0x32, 0x9E, 0x18, 0x10}};
inline constexpr CLSID CLSID_NQSplineFit{0xC2F17D57, 0xB971, 0x4BFC, {0x88, 0x3B, 0x50, 0x70, 0x50, 0xB4, 0x44, 0x1F}};
inline constexpr IID IID_INQSplineFit{0x0F4768F6, 0x6ADB, 0x4598, {0x82, 0x6F, 0xCC, 0xC7, 0xC2, 0xD7, 0xDB, 0x78}};

// Codes with a text in the module's message table (customer bit set).
inline constexpr HRESULT SPL_E_INIT_FAILED = static_cast<HRESULT>(0xE0041A00u);
// The top hex digit E sets the failure bit and the customer bit; facility 4 is FACILITY_ITF, whose
// codes have meaning only for the interface that returns them. The low word 0x1A01 is the code
// itself.
inline constexpr HRESULT SPL_E_INCONSISTENT_ALG_CODE = static_cast<HRESULT>(0xE0041A01u);
inline constexpr HRESULT SPL_E_NO_PEAKS_IN_PEAKLIST = static_cast<HRESULT>(0xE0041A02u);
inline constexpr HRESULT SPL_E_PARAM_NOT_POSITIVE = static_cast<HRESULT>(0xE0041A03u);
inline constexpr HRESULT SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES = static_cast<HRESULT>(0xE0041A04u);
inline constexpr HRESULT SPL_E_ALL_MASSES_SAME_PEAK = static_cast<HRESULT>(0xE0041A05u);
inline constexpr HRESULT SPL_E_BAD_ICATPKTYPE_PARAM = static_cast<HRESULT>(0xE0041A06u);
inline constexpr HRESULT SPL_E_INVALIDARGTYPE = static_cast<HRESULT>(0xE0041A07u);
inline constexpr HRESULT SPL_E_NOT_IMPLEMENTED = static_cast<HRESULT>(0xE0041A08u);
inline constexpr HRESULT SPL_E_NO_PASSING_ODEALG_PEAKS = static_cast<HRESULT>(0xE0041A09u);
// The top digit is 2, so the failure bit is clear and FAILED is false for this value, unlike the
// entries above it.
inline constexpr HRESULT SPL_S_MESSAGE_TABLE_END = static_cast<HRESULT>(0x20041A0Au);  // empty text

// Codes without a text (no customer bit).
inline constexpr HRESULT SPL_E_PROCMGR_SMOOTH_FAILED = static_cast<HRESULT>(0x80041A00u);
// Shares its low word 0x1A01 with SPL_E_INCONSISTENT_ALG_CODE and differs only in the high bits.
// Compare whole HRESULTs; HRESULT_CODE would make the two look alike.
inline constexpr HRESULT SPL_E_PROCMGR_BASELINE_FAILED = static_cast<HRESULT>(0x80041A01u);
inline constexpr HRESULT SPL_E_PROCMGR_DETECT_FAILED = static_cast<HRESULT>(0x80041A02u);
inline constexpr HRESULT SPL_E_PROCMGR_CHARACTERIZE_FAILED = static_cast<HRESULT>(0x80041A03u);
// This and the next code are successes: SUCCEEDED is true for them, so a caller has to compare
// against the value to notice that calibration was not applied or failed.
inline constexpr HRESULT SPL_S_PROCMGR_EXTCAL_NOT_APPLIED = static_cast<HRESULT>(0x00041A04u);
inline constexpr HRESULT SPL_S_PROCMGR_AUTOCAL_FAILED = static_cast<HRESULT>(0x00041A05u);
// Its low word equals that of SPL_S_MESSAGE_TABLE_END, but the failure bit is set here.
inline constexpr HRESULT SPL_E_PRECPICK_NO_PEAKS = static_cast<HRESULT>(0x80041A0Au);
inline constexpr HRESULT SPL_E_SELLORY_FIT_TOLERANCE = static_cast<HRESULT>(0x80041A10u);
inline constexpr HRESULT SPL_E_SELLORY_TOO_FEW_POINTS = static_cast<HRESULT>(0x80041A11u);

enum SPLFourierTransformEnum : LONG { splForwardTransform = 0, splInverseTransform = 1 };

struct INQFourierTransform : IDispatch {
  static constexpr IID iid = IID_INQFourierTransform;
  // No result argument exists, so the transformed values can come back only through real and
  // imaginary; a caller that still needs the input should keep a copy. The direction is a plain
  // LONG, so the compiler does not confine it to the two enum values.
  virtual HRESULT DiscreteTransform(VARIANT* real, VARIANT* imaginary, LONG direction) = 0;
  // Unlike the transform above, this has a separate result argument beside its two inputs.
  virtual HRESULT ConvolveFFT(VARIANT* firstVector, VARIANT* secondVector, VARIANT* result) = 0;
};

// Complex data travels as two parallel arrays, so an element is the pair at one index and both
// arrays should have the same length.
struct INQVectorMath : IDispatch {
  static constexpr IID iid = IID_INQVectorMath;
  virtual HRESULT InverseThreshold(VARIANT* pArray, double threshold) = 0;
  virtual HRESULT InverseThresholdComplex(VARIANT* real, VARIANT* imaginary, double threshold) = 0;
  virtual HRESULT Multiply2Complex(VARIANT* realSrc, VARIANT* imaginarySrc, VARIANT* realDest,
                                   VARIANT* imaginaryDest) = 0;
  // Inputs come first and outputs second, and the inverse method below swaps the pairs. All four
  // are VARIANT pointers, so a wrong order compiles.
  virtual HRESULT CartesianToPolar(VARIANT* real, VARIANT* imaginary, VARIANT* magnitude, VARIANT* phase) = 0;
  virtual HRESULT PolarToCartesian(VARIANT* magnitude, VARIANT* phase, VARIANT* real, VARIANT* imaginary) = 0;
};

// Both methods take the same arguments in the same order: the known points, the new positions,
// then the output. A caller can switch between spline and straight-line interpolation by changing
// the name alone.
struct INQSplineFit : IDispatch {
  static constexpr IID iid = IID_INQSplineFit;
  virtual HRESULT Interpolate(VARIANT* oldX, VARIANT* oldY, VARIANT* newX, VARIANT* fittedY) = 0;
  virtual HRESULT LinearInterpolate(VARIANT* oldX, VARIANT* oldY, VARIANT* newX, VARIANT* fittedY) = 0;
};
