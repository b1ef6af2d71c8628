/*
 * A plain value holder for one user label, with a check of which label texts can be stored.
 */
#include "peakutil/VXUserPeakLabelItem.h"

void VXUserPeakLabelItem::SetUserLabel(double x_, double tolerance_, const char* label_, int charge_) {
  x = x_;
  tolerance = tolerance_;
  label = label_ ? label_ : "";
  charge = charge_;
}

void VXUserPeakLabelItem::GetUserLabel(double& x_, double& tolerance_, std::string& label_, int& charge_) const {
  x_ = x;
  tolerance_ = tolerance;
  label_ = label;
  charge_ = charge;
}

BOOL VXUserPeakLabelItem::operator==(const VXUserPeakLabelItem& o) const {
  // The doubles are compared exactly, without applying the tolerance.
  return x == o.x && tolerance == o.tolerance && charge == o.charge && label == o.label;
}

bool VXUserPeakLabelItem::IsStorableLabel(const std::string& label) {
  // The explicit length 5 keeps the final zero character in the set; without it the literal would
  // end before that.
  return label.find_first_of(std::string("\t;\r\n\0", 5)) == std::string::npos;
}
