// What every modeless processing dialog shares: it reports to its owner view by posting one message with an action
// code, after its data exchange and its own checks succeeded; a failed check names the field, which gets the focus
// with its text selected, and nothing is posted. The dialog never destroys itself: the owner does, after the post.
// Without an owner it runs as a plain modal dialog ending with IDOK or IDCANCEL.
#pragma once

#include "platform/ui/core/Dialog.h"
#include "platform/ui/core/MessageBox.h"

#include <string_view>

class ProcessingDialogPresenter : public korvane::ui::DialogBase {
 public:
  static constexpr int kOkCode = 1;
  static constexpr int kCancelCode = 2;
  // Sent by the numeric edits to their dialog on a digit or Delete key release.
  static constexpr UINT WM_NUMERIC_EDIT_KEY = 0x441;
  static constexpr WPARAM kNumericEditKeyUp = 0x101;

  // `messageId`: the message posted to the owner; `cancelCode`: the code Cancel, Esc and the close box post.
  ProcessingDialogPresenter(UINT templateId, UINT messageId, int cancelCode = kCancelCode);

  UINT messageId() const { return messageId_; }
  int cancelCode() const { return cancelCode_; }
  // The trace the owner captured when it opened the dialog; -1 while unset.
  int traceIndex() const { return traceIndex_; }
  void setTraceIndex(int index) { traceIndex_ = index; }
  // The field the last failed check named (0: none since the last successful exchange).
  int failedField() const { return failedField_; }

  // Exchange and checks, then code 1 to the owner (IDOK ends an ownerless run).
  void OnOK() override;
  // The cancel code to the owner without an exchange (IDCANCEL ends an ownerless run).
  void OnCancel() override;
  // Exchange and checks, then `code` to the owner; the dialog stays open. False when a check failed (or there is
  // no owner): nothing was posted.
  bool PostCode(int code);

 protected:
  // Buttons and commands that report their own id as the code after a successful exchange.
  void ForwardButton(int id);
  void ForwardCommand(UINT id);
  // The dialog's own checks after the exchange, in its order; a failure calls FailCheck and returns false.
  virtual bool Validate() { return true; }
  // Shows `text` (type as given), focuses the field and selects its text; always false.
  bool FailCheck(int fieldId, std::string_view text, UINT type = korvane::ui::MB_OK);

 private:
  bool ExchangeAndValidate();

  UINT messageId_;
  int cancelCode_;
  int traceIndex_ = -1;
  int failedField_ = 0;
};
