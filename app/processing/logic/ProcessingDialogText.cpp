/*
 * Registers the dialogs' texts and moves focus or steps a number on their behalf. ProcessingString
 * registers before it loads, so its callers need no set-up call.
 */
#include "app/processing/logic/ProcessingDialogText.h"

#include "platform/core/Crt.h"
#include "platform/ui/core/StringTable.h"

#include <algorithm>
#include <cstdint>

namespace korvane::processing {

void RegisterProcessingDialogStrings() {
  // The static's initializer runs on the first call alone, so repeated calls register nothing
  // twice.
  static const bool registered = korvane::ui::RegisterStrings({
      {IDS_SMOOTH_WIDTH, "Smoothing width must be an odd value between 3 and %d."},
      {IDS_CORRELATION, "Correlation factor must be a value between 0 and 1."},
      {IDS_STDEV, "Std. deviation must be larger or equal to 0."},
      {IDS_NO_ACTIVE_TRACE, "Must have an active trace to perform calculation"},
      {IDS_MAX_TRACES, "Max number of traces is 8, can't create another trace."},
      {IDS_SPL_SHEET_CAPTION, "SPL Peak Detect Setup"},
      {IDS_TIP_NEW, "New"},
      {IDS_TIP_DELETE, "Delete"},
      {IDS_TIP_DEFAULT, "Default"},
  });
  (void)registered;
}

std::string ProcessingString(UINT id) {
  RegisterProcessingDialogStrings();
  return korvane::ui::LoadString(id);
}

void FocusControl(korvane::ui::DialogBase& dialog, int id) {
  dialog.GotoDlgCtrl(id);
  // A window reports the move itself.
  if (!dialog.host()) dialog.notify(id, korvane::ui::Notify::setFocus);
}

void StepIntEdit(korvane::ui::DialogBase& dialog, int editId, int spinId, int delta, int low, int high) {
  // Widened to 64 bits so a step past the largest int cannot overflow before the clamp. A delta of
  // 0 counts as up: with range 1 to 99, 50 gives 51 and 99 stays 99.
  const int64_t next = static_cast<int64_t>(CrtAtoi(dialog.GetDlgItemText(editId).c_str())) + (delta < 0 ? -1 : 1);
  const int value = static_cast<int>(std::clamp<int64_t>(next, low, high));
  dialog.SetDlgItemText(editId, StringPrintf("%d", value));
  dialog.controls().setPos(spinId, value);
}

}  // namespace korvane::processing
