// The Qt windows of "Convert to .DAT Format" and "Property", and the runners the program calls.
#pragma once

#include "data/records/ui/logic/VXStorageDlgs.h"
#include "platform/ui/DialogWindow.h"

#include <optional>
#include <string>

class VXStoragePropWnd : public korvane::ui::DialogWindow {
 public:
  VXStoragePropWnd(VXStoragePropDlg& dialog, QWidget* parent = nullptr);
};

class VXStorageCvtWnd : public korvane::ui::DialogWindow {
 public:
  // Also shows the dialog's Property dialog in a window of its own.
  VXStorageCvtWnd(VXStorageCvtDlg& dialog, QWidget* parent = nullptr);
};

// Runs the convert dialog in its window; returns the end code (IDOK: convert).
int RunStorageCvtDlg(VXStorageCvtDlg& dialog, QWidget* parent = nullptr);

// Asks whether `fileName` is to be converted (the question `prompt`), lets the user fill in the new file's summary
// texts (preset to `texts`) and asks before an existing ".dat" target is overwritten. The texts when the user
// confirmed, else nothing.
std::optional<StorageSummaryTexts> RunStorageConvertDialog(const std::string& prompt, const std::string& fileName,
                                                           QWidget* parent = nullptr,
                                                           const StorageSummaryTexts& texts = {});
