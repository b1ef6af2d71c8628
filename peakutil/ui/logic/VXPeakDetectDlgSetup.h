// The remembered placement and threshold-cursor state of the peak detection dialogs.
#pragma once

#include "peakutil/VXPersistUtils.h"
#include "platform/core/WinTypes.h"

#include <cstdint>

class AppProfile;

// A plain holder of values: the setters store what they are given without a range check, and a
// change reaches the profile only when SaveState is called.
class VXPeakDetectDlgSetup {
 public:
  struct Point {
    int32_t x;
    int32_t y;
  };

  VXPeakDetectDlgSetup() = default;
  VXPeakDetectDlgSetup(const VXPeakDetectDlgSetup&) = default;
  VXPeakDetectDlgSetup& operator=(const VXPeakDetectDlgSetup&) = default;
  virtual ~VXPeakDetectDlgSetup() = default;

  Point GetWndPos() const { return {m_x, m_y}; }
  void SetWndPos(const Point& p) { SetWndPos(p.x, p.y); }
  void SetWndPos(int32_t x, int32_t y) {
    m_x = x;
    m_y = y;
  }
  int16_t GetYCursorMode() const { return m_yCursorMode; }
  void SetYCursorMode(int16_t mode) { m_yCursorMode = mode; }
  BOOL GetCursorShow() const { return m_showCursor; }
  void SetCursorShow(BOOL show) { m_showCursor = show; }

  void SaveState(AppProfile* app, const char* section, int flags, VXStringList* list) const;
  void RestoreState(AppProfile* app, const char* section, unsigned long flags, const VXStringMap& map);

 private:
  // Both coordinates stay at -1 until SetWndPos or RestoreState supplies a position.
  int32_t m_x = -1;
  int32_t m_y = -1;
  // RestoreState narrows the stored number to 16 bits, so a new mode value has to fit int16_t.
  int16_t m_yCursorMode = 1;
  BOOL m_showCursor = 0;
};
