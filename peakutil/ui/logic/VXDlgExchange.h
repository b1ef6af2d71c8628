// The peak dialogs' own exchange checks and their string table.
#pragma once

#include "platform/ui/core/DataExchange.h"

// Only while saving: a value below `minimum` shows "Please enter a number larger or equal to %g." and fails.
void DDV_MinDouble(korvane::ui::DataExchange* dx, double value, double minimum);
// Only while saving: an even value or one outside minimum..maximum shows "Please enter an odd number between %d
// and %d." and fails. The Zero form also accepts 0.
void DDV_OddMinMaxInt(korvane::ui::DataExchange* dx, int value, int minimum, int maximum);
void DDV_ZeroOddMinMaxInt(korvane::ui::DataExchange* dx, int value, int minimum, int maximum);
// While saving an empty edit (its first 255 characters) leaves the value as it is; otherwise the plain exchange.
void DDX_TextSpace(korvane::ui::DataExchange* dx, int id, double& value);
void DDX_TextSpace(korvane::ui::DataExchange* dx, int id, int& value);

namespace vxdlg {

// Registers the dialogs' strings (and the label file messages) in the program's string table. False when an id
// already holds another text.
bool RegisterPeakDialogStrings();

}  // namespace vxdlg
