/*
 * Feeds each calculator text id to the string table, registering the rest even after one is
 * refused.
 */
#include "data/calculators/ui/logic/CalculatorStrings.h"

#include "data/calculators/CalculatorTexts.h"
#include "platform/ui/core/StringTable.h"

namespace vxcalc {

bool RegisterCalculatorStrings() {
  bool ok = true;
  for (int id : CalculatorTextIds()) ok = korvane::ui::RegisterString(static_cast<UINT>(id), CalculatorText(id)) && ok;
  return ok;
}

}  // namespace vxcalc
