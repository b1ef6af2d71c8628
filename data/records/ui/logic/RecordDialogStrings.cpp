/*
 * Holds the wording of messages for the record dialogs and registers it in the UI string table
 * under the same ids.
 */
#include "data/records/ui/logic/RecordDialogStrings.h"

#include "platform/ui/core/StringTable.h"

namespace vxrecdlg {

const char* RecordDialogText(int id) {
  switch (id) {
    case IDS_BIC_INCOMPLETE:
      return "The Instrument Setting file you are trying to import is either an older version\n or does not have all "
             "the Instrument Parameters needed to run an MS Method.\n\n Please load the selected Instrument Setting "
             "file into the Osprey Control Panel and save before importing.";
    case IDS_BIC_READ_ERROR:
      return "Error reading Instrument Setting file";
    default:
      return "";
  }
}

bool RegisterRecordDialogStrings() {
  bool ok = true;
  // Each registration runs before the earlier result is tested, so one failure does not stop the
  // next but still makes the result false.
  for (int id : {IDS_BIC_INCOMPLETE, IDS_BIC_READ_ERROR})
    ok = korvane::ui::RegisterString(static_cast<UINT>(id), RecordDialogText(id)) && ok;
  return ok;
}

}  // namespace vxrecdlg
