// What the elemental, isotope and charge-state tools share: their string-table texts, the runner that shows a
// modal sub-dialog, and the charge-state check of the target dialogs.
#pragma once

#include "platform/ui/core/Dialog.h"

#include <functional>
#include <string>

class ISuperatomSets;
class CZTElementIO;

namespace elemtools {

enum : UINT {
  IDS_NO_PEAKS = 9002,          // "No peaks found in selected range.\nTry adjusting peak detection parameters."
  IDS_NO_ELEMENT_TABLE = 9043,  // "Element database not available!"
  IDS_FORMULA_FAILED = 9049,    // "Failed to parse given formula!"
  IDS_MAX_RESULTS = 9051,       // "The value of 'Max Number of Results' must be larger than 0."
  IDS_NO_ACTIVE_TRACE = 9052,   // "Must have an active trace to perform calculation"
  IDS_BAD_ADDUCT = 9064,        // "Invalid Adduct formula"
};
std::string Text(UINT id);

inline constexpr const char* kLowerAboveUpper = "Lower limit cannot be greater than upper limit";

// Shows a modal sub-dialog and returns its end code. The default runs it through its own host (headless: its
// script); the window layer gives one that opens the dialog's window, tests one that scripts it.
using ModalRunner = std::function<int(korvane::ui::DialogBase&)>;
int RunModal(const ModalRunner& runner, korvane::ui::DialogBase& dialog);

// Inserts into a list kept sorted case-insensitively, as the sorted combos do; returns the index.
int InsertSorted(korvane::ui::Controls& controls, int id, const std::string& text);

// The element table when the sets and their table exist.
CZTElementIO* TableOf(ISuperatomSets* sets);

// True when `formula`, cut before its first " - " and trimmed, parses against the element table without super
// atoms (which are unloaded first). False without a table.
bool ParsesWithoutSuperatoms(ISuperatomSets* sets, const std::string& formula);

// A dialog with a charge-state edit checked to lie within 1 to 6, on every change and on OK. The first change
// (the dialog filling its controls) checks the value as given, without reading the edit.
class ChargeCheckedDialog : public korvane::ui::DialogBase {
 public:
  static constexpr const char* kChargeText = "The value of charge state should be in the range of 1 - 6 only.";
  static constexpr int IDC_SPIN = 1053;

  ChargeCheckedDialog(UINT templateId, int chargeId);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_charge = 1;

 protected:
  // False (and the box shown) when the charge lies outside 1 to 6.
  bool CheckCharge(bool readEdit);

 private:
  void OnChargeChanged();
  int chargeId_;
  bool firstChange_ = true;
};

}  // namespace elemtools
