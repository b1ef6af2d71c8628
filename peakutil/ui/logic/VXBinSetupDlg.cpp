/*
 * Exchanges m_binRange with its edit, without a range check.
 */
#include "peakutil/ui/logic/VXBinSetupDlg.h"

#include "platform/ui/core/DataExchange.h"

void VXBinSetupDlg::DoDataExchange(korvane::ui::DataExchange* dx) { korvane::ui::DDX_Text(dx, IDC_RANGE, m_binRange); }
