// Whether the program's help can be shown. While it cannot, dialog windows show their Help button disabled.
#pragma once

#include <functional>

namespace korvane::ui {

// Unset (the default): help counts as available.
void SetHelpAvailable(std::function<bool()> available);
bool HelpAvailable();

}  // namespace korvane::ui
