// The string-table texts of the data library's dialogs.
#pragma once

namespace vxrecdlg {

inline constexpr int IDS_BIC_INCOMPLETE = 26016;
inline constexpr int IDS_BIC_READ_ERROR = 26095;

// The text of one of the ids above.
const char* RecordDialogText(int id);
// Registers every text of the data library's dialogs in the program's string table. False when an id already holds
// another text.
bool RegisterRecordDialogStrings();

}  // namespace vxrecdlg
