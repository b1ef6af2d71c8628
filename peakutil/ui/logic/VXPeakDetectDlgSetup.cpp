/*
 * Stores four dialog values under text keys and reads them back through VXPersistUtils, one call
 * per field. Both methods must use the same key for a field, or a saved value is not found again.
 */
#include "peakutil/ui/logic/VXPeakDetectDlgSetup.h"

void VXPeakDetectDlgSetup::SaveState(AppProfile* app, const char* section, int flags, VXStringList* list) const {
  VXPersistUtils::WriteParamSetting(app, section, "PkDetectDlgX1", m_x, list, flags);
  VXPersistUtils::WriteParamSetting(app, section, "PkDetectDlgY1", m_y, list, flags);
  VXPersistUtils::WriteParamSetting(app, section, "PkDetectDlgYCursorMode", m_yCursorMode, list, flags);
  VXPersistUtils::WriteParamSetting(app, section, "PeakDetectShowCursor", m_showCursor, list, flags);
}

void VXPeakDetectDlgSetup::RestoreState(AppProfile* app, const char* section, unsigned long flags,
                                        const VXStringMap& map) {
  const auto f = static_cast<unsigned>(flags);
  // The -1, -1, 1 and 0 passed here equal the member initialisers in the class; keep them in step
  // so a restore without saved values matches a new object.
  m_x = static_cast<int32_t>(VXPersistUtils::GetParamSetting(app, section, "PkDetectDlgX1", -1, map, f));
  m_y = static_cast<int32_t>(VXPersistUtils::GetParamSetting(app, section, "PkDetectDlgY1", -1, map, f));
  m_yCursorMode =
      static_cast<int16_t>(VXPersistUtils::GetParamSetting(app, section, "PkDetectDlgYCursorMode", 1, map, f));
  m_showCursor = static_cast<BOOL>(VXPersistUtils::GetParamSetting(app, section, "PeakDetectShowCursor", 0, map, f));
}
