// Shared constants and the two-valued result type of the base library.
#pragma once

#include "platform/core/WinTypes.h"

// TRUE 1, FALSE 0: the result of the interlock, service, registry and diagnostic classes. A type of its own
// (not a plain int) so that a dump writes it as "TRUE"/"FALSE" while an int is written as a number.
struct BOOLTYPE {
  int32_t value;
  constexpr BOOLTYPE(int32_t v = 0) : value(v) {}
  constexpr operator int32_t() const { return value; }
};

inline constexpr double MATH_PI = 3.141592654;  // ten significant digits on purpose: stored results used it
inline constexpr double NUMERIC_EPS = 1e-15;
inline constexpr double ZERO64 = 0.0;
inline constexpr const char* _TBS = "\\";
inline constexpr const char* _TCR = "\n";
inline constexpr const char* _TBLANK = "";
