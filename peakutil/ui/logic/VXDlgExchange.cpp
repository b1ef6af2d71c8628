/*
 * Adds number checks and empty-tolerant edit transfer to the dialog data exchange, and registers
 * the peak dialogs' texts. The checks act only while saving, on the value the preceding transfer
 * has read, so each must directly follow the transfer of its own field.
 */
#include "peakutil/ui/logic/VXDlgExchange.h"

#include "peakutil/VXUserPkLabels.h"
#include "peakutil/ui/logic/VXDlgText.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/StringTable.h"

using korvane::ui::DataExchange;

namespace {
// Used both by the check and by string 24726, which keeps the two texts the same.
const char* const kMinDoubleText = "Please enter a number larger or equal to %g.";
const char* const kOddText = "Please enter an odd number between %d and %d.";

// With limits 3 and 51, the values 3 and 51 pass while 4 and 53 fail. Zero passes only when
// zeroAllowed is set, even though it is even and below the minimum.
void CheckOdd(DataExchange* dx, int value, int minimum, int maximum, bool zeroAllowed) {
  if (!dx->saving() || (zeroAllowed && value == 0)) return;
  if (value < minimum || value > maximum || value % 2 == 0) dx->FailWith(StringPrintf(kOddText, minimum, maximum));
}

// Blanks count as text, so a field holding only spaces goes on to the normal number conversion.
bool EmptyWhileSaving(DataExchange* dx, int id) {
  if (!dx->saving()) return false;
  return dx->controls().text(id).substr(0, 255).empty();
}
}  // namespace

void DDV_MinDouble(DataExchange* dx, double value, double minimum) {
  // The minimum itself is accepted: with a minimum of 0, 0 passes and -0.1 fails.
  if (dx->saving() && value < minimum) dx->FailWith(StringPrintf(kMinDoubleText, minimum));
}

void DDV_OddMinMaxInt(DataExchange* dx, int value, int minimum, int maximum) {
  CheckOdd(dx, value, minimum, maximum, false);
}

void DDV_ZeroOddMinMaxInt(DataExchange* dx, int value, int minimum, int maximum) {
  CheckOdd(dx, value, minimum, maximum, true);
}

// An edit left empty keeps the old value instead of failing as a number.
void DDX_TextSpace(DataExchange* dx, int id, double& value) {
  if (EmptyWhileSaving(dx, id)) {
    // The checks take no control id, so the edit is still announced here for one that follows.
    dx->PrepareEditCtrl(id);
    return;
  }
  korvane::ui::DDX_Text(dx, id, value);
}

// Same rule for whole numbers: an empty edit leaves the value as it was.
void DDX_TextSpace(DataExchange* dx, int id, int& value) {
  if (EmptyWhileSaving(dx, id)) {
    dx->PrepareEditCtrl(id);
    return;
  }
  korvane::ui::DDX_Text(dx, id, value);
}

namespace vxdlg {

// Returns false if any registration fails. The placeholders in a text must match the arguments of
// its user in type and order; 24710, for instance, takes two doubles.
bool RegisterPeakDialogStrings() {
  bool ok = korvane::ui::RegisterStrings({
      {24703, "Peak Detection Setup"},
      {24704, "A new %s bound of %.1f overlaps the %s bound of Range %d.\n\nDo you want to combine Ranges %d -> %d?"},
      {24708, "Upper Bound"},
      {24709, "Range %d"},
      {24710, "%lf to %lf is not a valid range."},
      {24712, "Chromatogram Peak Detection Setup"},
      {24713, kOddText},
      {24716, "Spectrum User Label File (*.lbs)|*.lbs||"},
      {24717, "Chromatogram User Label File (*.lbc)|*.lbc||"},
      {24718, "lbs"},
      {24719, "lbc"},
      {24720, "Filter width must be an odd value between %d and %d"},
      {24721, "Absolute threshold must be greater than or equal to 0."},
      {24722, "Filter Increment must be greater than 0 and less than Filter Width."},
      {24723, "The Noise Threshold must be greater than or equal to 0."},
      {24724, "Minimum Peak Area must be greater than or equal to 0."},
      {24726, kMinDoubleText},
      {24727, "New"},
      {24728, "Delete"},
      {24729, "Full Range"},
      {24730,
       "The list of labels you are about to import differs from the existing label list by its use of charge state, "
       "or labels type (one is mass difference list, while the other is mass-based list), or both. The current list "
       "must be cleared before the new list can be imported. Continue importing new labels list, and purge the "
       "existing list?"},
      {24731, "Would you like to save the current label list to a file?"},
      {24733, " - All Traces"},
      {24734, " - Trace #%d"},
      {24735, "Range(s)"},
      {24736, "Lower Bound"},
      {24737, " %s must be greater than zero."},
      {24738, "A label must be specified."},
      {24739, "Do you want to clear the existing labels in the list?"},
      {24741, "This peak label already exists for another m/z.\nDo you wish add another?"},
  });
  // These texts stay with VXUserPkLabels, so each is kept in one place. The call stands before "&&
  // ok", so one failure doesn't keep the remaining ids from being registered.
  for (int id :
       {VXUserPkLabels::IDS_LABEL_HEADER, VXUserPkLabels::IDS_LABEL_READ_ERROR, VXUserPkLabels::IDS_LABEL_WRITE_ERROR,
        VXUserPkLabels::IDS_LABEL_OPEN_ERROR, VXUserPkLabels::IDS_LABEL_NOT_STORABLE})
    ok = korvane::ui::RegisterString(static_cast<UINT>(id), VXUserPkLabels::MessageText(id)) && ok;
  return ok;
}

}  // namespace vxdlg
