// The windows of the user label dialogs.
#pragma once

#include "peakutil/ui/logic/VXUserLabelListDlg.h"
#include "platform/ui/DialogWindow.h"

#include <QPointer>

class VXUserLabelEntryWnd : public korvane::ui::DialogWindow {
 public:
  VXUserLabelEntryWnd(VXUserLabelEntryDlg& dialog, QWidget* parent);
};

// Destroy it before its dialog: it gives the dialog's entry dialogs their windows. The list hides while an entry is
// open, so the entry window belongs to the window the list serves (the list's parent), above which it stays while
// a peak is picked on the graph; the list window still deletes it.
class VXUserLabelListWnd : public korvane::ui::DialogWindow {
 public:
  VXUserLabelListWnd(VXUserLabelListDlg& dialog, QWidget* parent = nullptr);
  ~VXUserLabelListWnd() override;
  VXUserLabelEntryWnd* EntryWindow() const { return m_entry.data(); }

 private:
  void DeleteEntryWindow();
  // Guarded: the entry's Qt parent may delete it first when the served window goes.
  QPointer<VXUserLabelEntryWnd> m_entry;
};
