// The windows of the user label dialogs.
#pragma once

#include "peakutil/ui/logic/VXUserLabelListDlg.h"
#include "platform/ui/DialogWindow.h"

#include <memory>

class VXUserLabelEntryWnd : public korvane::ui::DialogWindow {
 public:
  VXUserLabelEntryWnd(VXUserLabelEntryDlg& dialog, QWidget* parent);
};

// Destroy it before its dialog: it gives the dialog's entry dialogs their windows.
class VXUserLabelListWnd : public korvane::ui::DialogWindow {
 public:
  VXUserLabelListWnd(VXUserLabelListDlg& dialog, QWidget* parent = nullptr);
  ~VXUserLabelListWnd() override;
  VXUserLabelEntryWnd* EntryWindow() const { return m_entry.get(); }

 private:
  std::unique_ptr<VXUserLabelEntryWnd> m_entry;
};
