/*
 * Runs a set of dialog pages, making each one on first display and moving between them only when
 * both sides agree. `SetActivePage` and the buttons first ask the active page to leave, which by
 * default saves its controls; OK and Apply then go through the created pages in order. With a host
 * attached, windows and the modal loop are its job; without one, `DoModal` shows the start page
 * and runs the script. The sheet keeps plain page pointers and never deletes them, so pages must
 * outlive its use of them.
 */
#include "platform/ui/core/PropertySheet.h"

#include "platform/ui/core/MessageBox.h"

namespace korvane::ui {

PropertyPage::PropertyPage(UINT templateId, std::string caption)
    : DialogBase(templateId), caption_(std::move(caption)) {}

BOOL PropertyPage::OnSetActive() {
  // The first activation follows `OnInitDialog`, so a reload is needed only from the second one
  // on.
  if (!firstSetActive_) return UpdateData(FALSE);
  firstSetActive_ = false;
  return TRUE;
}

BOOL PropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL PropertyPage::OnApply() {
  SetModified(false);
  return TRUE;
}

void PropertyPage::SetModified(bool changed) {
  modified_ = changed;
  if (sheet_) sheet_->pageModifiedChanged();
}

PropertySheet::PropertySheet(std::string caption, TargetHandle owner) : caption_(std::move(caption)), owner_(owner) {}

void PropertySheet::SetTitle(std::string caption) {
  caption_ = std::move(caption);
  if (host_) host_->setTitle(caption_);
}

void PropertySheet::AddPage(PropertyPage* page) {
  page->sheet_ = this;
  page->setOwner(owner_);
  pages_.push_back(page);
}

PropertyPage* PropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

bool PropertySheet::showPage(int index) {
  PropertyPage* page = GetPage(index);
  if (!page) return false;
  if (!page->created_) {
    if (host_) host_->createPageWindow(*this, *page);
    // Set after the window is made but before `OnInitDialog`, because `controlsExist` reports this
    // flag. It stays set if `OnSetActive` then refuses, so a later attempt does not build the page
    // again.
    page->created_ = true;
    page->OnInitDialog();
  }
  if (!page->OnSetActive()) return false;
  active_ = index;
  if (host_) host_->showPage(index);
  return true;
}

bool PropertySheet::SetActivePage(int index) {
  // Choosing the page already active succeeds without validating it.
  if (index == active_) return true;
  if (!GetPage(index)) return false;
  if (PropertyPage* current = GetActivePage(); current && !current->OnKillActive()) return false;
  const int previous = active_;
  if (showPage(index)) return true;
  active_ = previous;
  // Only the host is told to display the old page again; that page gets no second `OnSetActive`.
  // Before any page was shown, the index is -1 and there is nothing to restore.
  if (host_ && previous >= 0) host_->showPage(previous);
  return false;
}

bool PropertySheet::applyAll() {
  if (PropertyPage* current = GetActivePage(); current && !current->OnKillActive()) return false;
  for (int i = 0; i < GetPageCount(); ++i) {
    PropertyPage* page = pages_[static_cast<size_t>(i)];
    // A page never shown has only its loaded values, which stand as they are.
    if (!page->created_) continue;
    // A refusal stops the pass without undoing earlier pages. If page 1 of 0, 1 and 2 refuses,
    // page 0 stays applied, page 2 is not asked, and the sheet tries to switch to page 1.
    if (!page->OnApply()) {
      SetActivePage(i);
      return false;
    }
  }
  if (host_) host_->updateButtons();
  return true;
}

bool PropertySheet::PressOK() {
  if (!applyAll()) return false;
  // `OnOK` runs only after every created page has applied, so no page sees it when another one
  // refuses.
  for (PropertyPage* page : pages_)
    if (page->created_) page->OnOK();
  EndDialog(IDOK);
  return true;
}

bool PropertySheet::PressApply() { return applyAll(); }

void PropertySheet::PressCancel() {
  for (PropertyPage* page : pages_)
    if (page->created_) page->OnCancel();
  EndDialog(IDCANCEL);
}

void PropertySheet::EndDialog(int code) {
  ended_ = true;
  endCode_ = code;
  if (host_) host_->end(*this, code);
}

bool PropertySheet::applyEnabled() const {
  for (const PropertyPage* page : pages_)
    if (page->modified()) return true;
  return false;
}

void PropertySheet::pageModifiedChanged() {
  if (host_) host_->updateButtons();
}

int PropertySheet::DoModal() {
  ended_ = false;
  endCode_ = IDCANCEL;
  if (host_) return host_->runModal(*this);
  showPage(startPage());
  // Skipped when a page already ended the sheet while being shown.
  if (script_ && !ended_) script_(*this);
  return ended_ ? endCode_ : IDCANCEL;
}

bool PropertySheet::Create(TargetHandle owner) {
  owner_ = owner;
  // Pages took the sheet's earlier owner in `AddPage`, so the new one has to be passed on to them.
  for (PropertyPage* page : pages_) page->setOwner(owner);
  ended_ = false;
  if (host_) return host_->createModeless(*this);
  return showPage(startPage());
}

}  // namespace korvane::ui
