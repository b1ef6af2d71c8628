// One user label: a name attached to an x position, with a tolerance and an optional charge.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>
#include <string>

class VXUserPeakLabelItem {
 public:
  VXUserPeakLabelItem() = default;
  VXUserPeakLabelItem(const VXUserPeakLabelItem&) = default;
  VXUserPeakLabelItem& operator=(const VXUserPeakLabelItem&) = default;
  virtual ~VXUserPeakLabelItem() = default;

  void SetUserLabel(double x, double tolerance, const char* label, int charge);
  void GetUserLabel(double& x, double& tolerance, std::string& label, int& charge) const;
  BOOL operator==(const VXUserPeakLabelItem& other) const;

  // Label files and label texts separate fields with tabs, lines with line ends and, in the text form, ';':
  // a label holding one of those (or a NUL) cannot be stored and read back.
  static bool IsStorableLabel(const std::string& label);

  double x = 0.0;
  double tolerance = 1.0;
  int32_t charge = 0;
  std::string label;
};
