/*
 * Runs a dialog's logic through an attached host, or headless on in-memory controls and a
 * visibility flag when there is none. DoModal and Create start it, OnInitDialog loads the members,
 * and notify routes control events to registered handlers or to the OK, Cancel and Help defaults.
 * OnOK saves through UpdateData and reaches EndDialog only if the exchange succeeds. The default
 * help target and the window behaviour are shared by all dialogs and do nothing until set.
 */
#include "platform/ui/core/Dialog.h"

#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/WindowBehaviour.h"

namespace korvane::ui {

namespace {
// A function-local static is built on first use, so a target can be set even during static
// initialisation.
std::function<void(UINT)>& DefaultHelpTarget() {
  static std::function<void(UINT)> target;
  return target;
}
}  // namespace

DialogBase::DialogBase(UINT templateId) : templateId_(templateId) {}

void DialogBase::SetDefaultHelp(std::function<void(UINT topic)> show) { DefaultHelpTarget() = std::move(show); }

void DialogBase::DefaultHelp() const {
  // The topic is an offset: template id 0x81 asks for topic 0x20081.
  if (const auto& show = DefaultHelpTarget()) show(kHelpTopicBase + templateId_);
}

DialogBase::~DialogBase() = default;

// Chosen anew on each call, so values written to the in-memory controls are not carried over when
// a host is attached later.
Controls& DialogBase::controls() { return host_ ? host_->controls() : memory_; }

int DialogBase::DoModal() {
  // Clearing the last run's result lets the same object be run again.
  ended_ = false;
  endCode_ = IDCANCEL;
  if (hiddenParent_) hiddenParent_->SetAside(true);
  int code;
  if (host_) {
    code = host_->runModal(*this);
  } else {
    headlessVisible_ = true;
    OnInitDialog();
    // OnInitDialog may already have ended the dialog; the script is then skipped and that end code
    // stands.
    if (script_ && !ended_) script_(*this);
    headlessVisible_ = false;
    code = ended_ ? endCode_ : IDCANCEL;
  }
  if (hiddenParent_) hiddenParent_->SetAside(false);
  return code;
}

bool DialogBase::Create(TargetHandle owner) {
  owner_ = owner;
  ended_ = false;
  if (host_) return host_->createModeless(*this);
  headlessVisible_ = true;
  OnInitDialog();
  return true;
}

void DialogBase::EndDialog(int code) {
  // The result is stored before the host is told, so ended() and endCode() are already right while
  // the host closes the window.
  ended_ = true;
  endCode_ = code;
  if (host_) host_->end(*this, code);
}

void DialogBase::DestroyWindow() {
  if (host_) host_->destroyWindow(*this);
  headlessVisible_ = false;
}

// Headless, a hidden dialog also counts as having no window, since one flag serves both.
bool DialogBase::hasWindow() const { return host_ ? host_->hasWindow() : headlessVisible_; }

BOOL DialogBase::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void DialogBase::OnOK() {
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void DialogBase::OnCancel() { EndDialog(IDCANCEL); }

BOOL DialogBase::UpdateData(BOOL saveAndValidate) {
  if (!controlsExist()) return TRUE;
  DataExchange dx(*this, saveAndValidate != FALSE);
  // The exception leaves DoDataExchange at the first failed check, so the exchanges after it do
  // not run.
  try {
    DoDataExchange(&dx);
  } catch (const DataExchangeFailure&) {
    return FALSE;
  }
  return TRUE;
}

LRESULT DialogBase::sendToOwner(UINT id, WPARAM wParam, LPARAM lParam) { return send(owner_, id, wParam, lParam); }
bool DialogBase::postToOwner(UINT id, WPARAM wParam, LPARAM lParam) { return post(owner_, id, wParam, lParam); }

void DialogBase::setTitle(std::string_view title) {
  if (host_) host_->setTitle(title);
}

void DialogBase::ShowWindow(bool visible) {
  if (host_)
    host_->setVisible(visible);
  else
    headlessVisible_ = visible;
}

void DialogBase::SetAside(bool aside) {
  if (host_)
    host_->setAside(aside);
  else
    headlessVisible_ = !aside;
}

bool DialogBase::IsWindowVisible() const { return host_ ? host_->isVisible() : headlessVisible_; }

void DialogBase::CenterWindow(bool onOwner) {
  if (host_) host_->centerWindow(onOwner);
}

ScreenPoint DialogBase::position() const { return host_ ? host_->position() : headlessPos_; }

bool DialogBase::RestorePosition(int x, int y) {
  const ScreenPoint screen = host_ ? host_->screenSize() : ScreenPoint{1920, 1080};
  // Both edges are excluded: on the headless 1920 by 1080 screen, (1919, 1079) is taken, while (0,
  // 50) and (1920, 50) are refused.
  if (x <= 0 || y <= 0 || x >= screen.x || y >= screen.y) return false;
  if (host_)
    host_->move(x, y);
  else
    headlessPos_ = {x, y};
  return true;
}

// The cast is needed because controls() hands out a mutable reference and so is not const; this
// only reads.
std::string DialogBase::GetDlgItemText(int id) const { return const_cast<DialogBase*>(this)->controls().text(id); }
void DialogBase::SetDlgItemText(int id, std::string_view text) { controls().setText(id, text); }
void DialogBase::EnableControl(int id, bool on) { controls().enable(id, on); }
void DialogBase::ShowControl(int id, bool on) { controls().show(id, on); }
void DialogBase::GotoDlgCtrl(int id) { controls().setFocus(id); }
int DialogBase::IsDlgButtonChecked(int id) const { return const_cast<DialogBase*>(this)->controls().check(id); }
void DialogBase::CheckDlgButton(int id, int check) { controls().setCheck(id, check); }

void DialogBase::CheckRadioButton(int first, int last, int id) {
  std::vector<int> group;
  // Gaps in the id range are skipped. With 10, 11 and 13 present and id 11, the checks become 0,
  // 1, 0; an id outside the group clears them all.
  for (int i = first; i <= last; ++i)
    if (controls().exists(i)) group.push_back(i);
  GroupRadios(controls(), group);
  for (int i : group) controls().setCheck(i, i == id ? 1 : 0);
}

int DialogBase::GetCheckedRadioButton(int first, int last) const {
  Controls& c = const_cast<DialogBase*>(this)->controls();
  for (int i = first; i <= last; ++i)
    if (c.exists(i) && c.check(i)) return i;
  return 0;
}

void DialogBase::onNotify(int id, Notify code, NotifyHandler handler) {
  // A second registration for the same id and code replaces the first.
  notifyHandlers_[NotifyKey{id, code}] = std::move(handler);
}

bool DialogBase::notify(const Notification& n) {
  auto it = notifyHandlers_.find(NotifyKey{n.id, n.code});
  // A registered handler comes before the defaults, so one for an IDOK click runs instead of OnOK
  // and must end the dialog itself.
  if (it != notifyHandlers_.end()) {
    NotifyHandler handler = it->second;  // the handler may replace itself
    handler(n);
    return true;
  }
  if (n.code != Notify::clicked) return false;
  switch (n.id) {
    case IDOK:
      OnOK();
      return true;
    case IDCANCEL:
      OnCancel();
      return true;
    case IDHELP:
      OnHelp();
      return true;
    default:
      return false;
  }
}

namespace {
WindowBehaviour& Behaviour() {
  static WindowBehaviour behaviour;
  return behaviour;
}
}  // namespace

// Replaces the whole set; entries left empty turn their helper below into a no-op.
void SetWindowBehaviour(const WindowBehaviour& behaviour) { Behaviour() = behaviour; }

void GroupRadios(Controls& controls, const std::vector<int>& ids) {
  if (Behaviour().groupRadios) Behaviour().groupRadios(controls, ids);
}

void SetDigitsOnly(Controls& controls, int id, bool on) {
  if (Behaviour().setDigitsOnly) Behaviour().setDigitsOnly(controls, id, on);
}

}  // namespace korvane::ui
