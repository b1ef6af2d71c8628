// Shared pieces of the processing dialogs: their string-table texts and a few control moves several dialogs make.
#pragma once

#include "platform/ui/core/Dialog.h"

#include <string>

namespace korvane::processing {

// String ids the processing dialogs show.
enum : UINT {
  IDS_SMOOTH_WIDTH = 9018,       // "Smoothing width must be an odd value between 3 and %d."
  IDS_CORRELATION = 9030,        // "Correlation factor must be a value between 0 and 1."
  IDS_STDEV = 9033,              // "Std. deviation must be larger or equal to 0."
  IDS_NO_ACTIVE_TRACE = 9052,    // "Must have an active trace to perform calculation"
  IDS_MAX_TRACES = 9063,         // "Max number of traces is 8, can't create another trace."
  IDS_SPL_SHEET_CAPTION = 9066,  // "SPL Peak Detect Setup"
  IDS_TIP_NEW = 9067,
  IDS_TIP_DELETE = 9068,
  IDS_TIP_DEFAULT = 9069,
};

// Registers the texts above once; every dialog that loads one calls it first.
void RegisterProcessingDialogStrings();
std::string ProcessingString(UINT id);

// Focuses `id` as a user's click would: the focus moves, the text is selected and the dialog hears of it.
void FocusControl(korvane::ui::DialogBase& dialog, int id);

// A spin arrow over an integer edit: the edit's number moves by one towards `delta`, within [low, high], and the
// spin follows.
void StepIntEdit(korvane::ui::DialogBase& dialog, int editId, int spinId, int delta, int low, int high);

// The range of the smoothing and noise-filter widths (odd values only).
inline constexpr int kMinSmoothWidth = 3;
inline constexpr int kMaxSmoothWidth = 2001;

}  // namespace korvane::processing
