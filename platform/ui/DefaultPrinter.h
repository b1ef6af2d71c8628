// The application's printer without a dialog, for direct printing.
#pragma once

#include <string>

class QPrinter;

namespace korvane::ui {

// The application's printer (its page setup kept) on the system's default device, named `docName`; no dialog.
QPrinter* DefaultPrinter(const std::string& docName);

}  // namespace korvane::ui
