// The X and Y axis dialogs of a graph: the displayed X range, and the Y scaling mode with its range and the
// minimum top of the Y axis.
#pragma once

#include "platform/ui/core/Dialog.h"

#include <array>
#include <string>

class VXXAxisSetupDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 28001, IDC_FROM = 1004, IDC_TO = 1005 };
  VXXAxisSetupDlg();
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  float m_rFrom = 0.0f;
  float m_rTo = 1000.0f;
};

// One Y scaling mode as the dialog edits it.
struct VXYScaleMode {
  double from = 0.0;
  double to = 100.0;
  double maximum = 100.0;
  int32_t fromLength = 2;  // most characters of the From edit
  int32_t toLength = 3;
  uint8_t wholeNumbers = 1;  // digits only, shown without decimals
  int32_t spinMaximum = 100;
  std::string unit = "%";
};

class VXYAxisSetupDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 28000,
    IDC_FROM_UNIT = 1005,
    IDC_TO_UNIT = 1006,
    IDC_FROM_SPIN = 1008,
    IDC_TO_SPIN = 1009,
    IDC_USE_LIMIT = 1010,
    IDC_LIMIT = 1011,
    IDC_MODE = 1120,
    IDC_FROM = 28048,
    IDC_TO = 28050
  };
  // Mode box items in index order; index 0 is the setup's scaling mode 1 and index 1 mode 0.
  static constexpr std::array<const char*, 4> kModeNames = {"Display Relative", "Base Peak Relative", "Absolute Value",
                                                            "Display Min/Max "};

  VXYAxisSetupDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  // Presets the mode, its range (clipped to the mode's maximum, non-positive to 0) and the limit; the data range
  // becomes the range of "Display Min/Max " and the top of "Absolute Value"'s.
  void SetModeAndRange(int mode, double from, double to, double dataMin, double dataMax, double limit, int useLimit);

  std::array<VXYScaleMode, 4> m_Modes;
  int32_t m_nMode = 0;
  int32_t m_bCheckOnSave = 1;
  double m_rLimit = 1.0;
  double m_rFrom = 0.0, m_rTo = 100.0;
  int32_t m_bUseLimit = 0;

 private:
  void OnModeChange();
  void OnFromSpin(const korvane::ui::Notification& n);
  void OnToSpin(const korvane::ui::Notification& n);
  // Digits-only edits drop what is not a digit.
  void FilterDigits(int id);
  std::string Format(double value) const;
  double ReadNumber(int id) const;
  int32_t m_nShownMode = -1;  // the mode whose range the edits show
};
