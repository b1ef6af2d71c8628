// Types the document shares with its views, the result-trace commands and the trace text format.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>
#include <string>

// The hint word of UpdateAllViews: the view bit, flags and the trace index in the low byte.
enum ViewUpdateHint : uint32_t {
  HINT_SPECTRUM = 0x10000000,
  HINT_CHROMATOGRAM = 0x20000000,
  HINT_SHOW_GRAPH = 0x00100000,
  HINT_IMPORTED = 0x00200000,
  HINT_ALL_TRACES = 8,
};

// The kind bits every trace carries: 9 mass spectrum, 10 mass chromatogram, 5 diode-array spectrum, 6 absorbance
// chromatogram.
enum TraceType : uint32_t {
  TRACE_SPECTRUM = 1,
  TRACE_CHROMATOGRAM = 2,
  TRACE_ABSORBANCE = 4,
  TRACE_MASS = 8,
};

// What the extension of an opened file says about result files.
struct ResultFileKind {
  BOOL bOtherResultChro = FALSE;
  BOOL bResultChro = FALSE;
  BOOL bOtherResultSpec = FALSE;
  BOOL bResultSpec = FALSE;

  // From the extension with its leading dot, compared without regard to case (the back-end is chosen the same
  // way, so "run.RSD" is a result file too).
  static ResultFileKind FromExtension(const std::string& extension);
  bool IsResultFile() const { return bOtherResultChro || bResultChro || bOtherResultSpec || bResultSpec; }

  // "Result Chro", "Result TAC", "Result Dad Spec" or "Result Mass Spec".
  static std::string GetResultTypeName(uint32_t traceType);
  // 5 or 9 for a spectrum, 6 or 10 for a chromatogram, from the words of its title.
  static uint32_t GetTraceTypeFromTitle(BOOL chromatogram, const std::string& title);
};
