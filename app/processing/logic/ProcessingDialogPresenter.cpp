/*
 * Puts OK and the forwarded buttons and commands through one gate: ExchangeAndValidate moves the
 * controls into members, then runs the subclass's Validate, and a code is posted only when both
 * succeed. Cancel skips that gate.
 */
#include "app/processing/logic/ProcessingDialogPresenter.h"

#include "platform/ui/core/DataExchange.h"

using namespace korvane::ui;

ProcessingDialogPresenter::ProcessingDialogPresenter(UINT templateId, UINT messageId, int cancelCode)
    : DialogBase(templateId), messageId_(messageId), cancelCode_(cancelCode) {}

bool ProcessingDialogPresenter::ExchangeAndValidate() {
  // Zero stands after a full pass; a refused exchange takes the focused control as the field,
  // while a refused check sets it in FailCheck.
  failedField_ = 0;
  if (!UpdateData(TRUE)) {
    failedField_ = controls().focusId();
    return false;
  }
  return Validate();
}

void ProcessingDialogPresenter::OnOK() {
  if (!ExchangeAndValidate()) return;
  if (owner())
    postToOwner(messageId_, kOkCode, 0);
  else
    EndDialog(IDOK);
}

void ProcessingDialogPresenter::OnCancel() {
  if (owner())
    postToOwner(messageId_, static_cast<WPARAM>(cancelCode_), 0);
  else
    EndDialog(IDCANCEL);
}

bool ProcessingDialogPresenter::PostCode(int code) {
  if (!ExchangeAndValidate() || !owner()) return false;
  return postToOwner(messageId_, static_cast<WPARAM>(code), 0);
}

void ProcessingDialogPresenter::ForwardButton(int id) {
  onNotify(id, Notify::clicked, [this, id](const Notification&) { PostCode(id); });
}

void ProcessingDialogPresenter::ForwardCommand(UINT id) {
  onCommand(id, [this, id] { PostCode(static_cast<int>(id)); });
}

bool ProcessingDialogPresenter::FailCheck(int fieldId, std::string_view text, UINT type) {
  // Asked before the focus moves, so the field keeps it.
  ask(text, type);
  failedField_ = fieldId;
  // The window's focus change selects an edit's whole text.
  GotoDlgCtrl(fieldId);
  return false;
}
