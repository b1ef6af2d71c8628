// What the peak calculator dialogs share: modal without an owner; with one, OK and Cancel post the dialog's
// message (wParam 1 or 2) and the owner reads the fields and destroys the dialog.
#pragma once

#include "platform/ui/core/Dialog.h"

#include <string>

class VXCalcDlgBase : public korvane::ui::DialogBase {
 public:
  UINT OwnerMessage() const { return m_message; }
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  VXCalcDlgBase(UINT templateId, UINT message) : DialogBase(templateId), m_message(message) {}
  // Whether OK may post; the default validates the fields.
  virtual bool ReadyToPost() { return UpdateData(TRUE) != FALSE; }
  void SetValue(int id, double value, long precision);

 private:
  UINT m_message;
};
