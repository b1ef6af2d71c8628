// The calculators' texts in the program's string table.
#pragma once

namespace vxcalc {

// Registers every text of the calculators (CalculatorText's ids). False when an id already holds another text.
bool RegisterCalculatorStrings();

}  // namespace vxcalc
