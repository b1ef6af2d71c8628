/*
 * Supplies the message texts, sorted insertion, formula check and charge check that several tool
 * dialogs build on. The formula check goes from the super-atom sets to their element table, then
 * cuts and trims the text before parsing it. The charge check is a base dialog: opening, typing
 * and OK all end in CheckCharge, which compares m_charge with 1 to 6.
 */
#include "app/processing/logic/ElemToolsCommon.h"

#include "app/processing/logic/ElementListFile.h"
#include "app/processing/logic/ProcessingDialogText.h"
#include "app/processing/settings/ISuperatomSets.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"
#include "toolkit_client/CZTFormulaData.h"
#include "toolkit_client/CZTFormulaParser.h"

#include <strings.h>

using namespace korvane::ui;

namespace elemtools {

std::string Text(UINT id) {
  // A function-local static, so the texts are registered once, on the first call and before any
  // lookup.
  static const bool registered = RegisterStrings({
      {IDS_NO_PEAKS, "No peaks found in selected range.\nTry adjusting peak detection parameters."},
      {IDS_NO_ELEMENT_TABLE, "Element database not available!"},
      {IDS_FORMULA_FAILED, "Failed to parse given formula!"},
      {IDS_MAX_RESULTS, "The value of 'Max Number of Results' must be larger than 0."},
      {IDS_NO_ACTIVE_TRACE, "Must have an active trace to perform calculation"},
      {IDS_BAD_ADDUCT, "Invalid Adduct formula"},
  });
  (void)registered;
  return LoadString(id);
}

int RunModal(const ModalRunner& runner, DialogBase& dialog) { return runner ? runner(dialog) : dialog.DoModal(); }

// The scan passes equal entries too, so a new text lands after those that differ only in case.
int InsertSorted(Controls& c, int id, const std::string& text) {
  int at = 0;
  while (at < c.itemCount(id) && strcasecmp(c.itemText(id, at).c_str(), text.c_str()) <= 0) ++at;
  return c.insertItem(id, at, text);
}

CZTElementIO* TableOf(ISuperatomSets* sets) { return sets ? sets->ElementTable() : nullptr; }

bool ParsesWithoutSuperatoms(ISuperatomSets* sets, const std::string& formula) {
  CZTElementIO* table = TableOf(sets);
  // A table implies that sets is not null, so this test also guards the call below.
  if (!table) return false;
  sets->LoadSuperatomSet(0);
  std::string part = elementlist::CheckedPart(formula);
  const size_t first = part.find_first_not_of(" \t\r\n");
  const size_t last = part.find_last_not_of(" \t\r\n");
  // An all-blank part has to be caught here, because substr at npos would throw. "C6H12O6 -
  // Carbohydrate" reaches the parser as "C6H12O6".
  part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
  CZTFormulaData data;
  return CZTFormulaParser::Parse(*table, part.c_str(), 0, 0, data);
}

ChargeCheckedDialog::ChargeCheckedDialog(UINT templateId, int chargeId) : DialogBase(templateId), chargeId_(chargeId) {
  onNotify(chargeId, Notify::changed, [this](const Notification&) { OnChargeChanged(); });
  onNotify(IDC_SPIN, Notify::deltaPos, [this](const Notification& n) {
    n.handled = true;
    korvane::processing::StepIntEdit(*this, chargeId_, IDC_SPIN, n.delta, 1, 6);
  });
}

BOOL ChargeCheckedDialog::OnInitDialog() {
  UpdateData(FALSE);
  // The filling above is the edit's first change.
  OnChargeChanged();
  controls().setRange(IDC_SPIN, 1, 6);
  return TRUE;
}

bool ChargeCheckedDialog::CheckCharge(bool readEdit) {
  // When the exchange fails, the range box is not shown on top. The range test sees what was typed
  // only if the derived dialog's DoDataExchange moves the charge edit into m_charge.
  if (readEdit && !UpdateData(TRUE)) return false;
  if (m_charge >= 1 && m_charge <= 6) return true;
  ask(kChargeText, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// The result is dropped on purpose: a change only warns, and OnOK is what keeps the dialog open on
// a bad charge.
void ChargeCheckedDialog::OnChargeChanged() {
  const bool readEdit = !firstChange_;
  firstChange_ = false;
  CheckCharge(readEdit);
}

void ChargeCheckedDialog::OnOK() {
  if (CheckCharge(true)) EndDialog(IDOK);
}

}  // namespace elemtools
