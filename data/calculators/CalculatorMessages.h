// The calculators' private messages to the spectrum view that opened them. lParam is 0 in all five; a label list
// the view is handed stays owned by the calculator.
#pragma once

#include "platform/core/WinTypes.h"

inline constexpr UINT WM_PROTEINFRAGM_CLOSED = 0x8A8;        // posted, wParam 0
inline constexpr UINT WM_PROTEINFRAGM_LABELPEAKS = 0x8A9;    // posted, wParam the append-to-old-labels flag
inline constexpr UINT WM_PROTEINFRAGM_GETPEAKTABLE = 0x8AA;  // sent, wParam 0; the view hands over its peak table
inline constexpr UINT WM_IONFRAGM_CLOSED = 0x8AB;            // posted, wParam 0
inline constexpr UINT WM_IONFRAGM_LABELPEAKS = 0x8AC;        // posted, wParam the append flag
