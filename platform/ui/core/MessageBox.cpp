/*
 * Turns a message box request into an answer by one of three routes. `ask` tries automation mode
 * first, then the installed presenter, and finally prints to stderr and answers by rule; `tell`
 * goes straight to a presenter when there is one. The flag, presenter and caption are
 * process-wide, and only the flag is atomic.
 */
#include "platform/ui/core/MessageBox.h"

#include "platform/ui/core/StringTable.h"

#include <atomic>
#include <cstdio>

namespace korvane::ui {

namespace {
std::atomic<bool> g_automation{false};
BoxPresenter* g_presenter = nullptr;
// Allocated once and never freed, so the caption stays usable while other statics are destroyed at
// exit.
std::string& caption() {
  static std::string* c = new std::string("Korvane");
  return *c;
}
}  // namespace

int AutomationAnswer(UINT type) {
  switch (type & 0x0F) {
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    default:  // OK, OK/Cancel and unknown sets
      return IDOK;
  }
}

// Compares the whole value, not just the button bits: MB_YESNO (0x04) becomes 0x34, while 0x104,
// which also names a default button, passes unchanged.
UINT EffectiveBoxType(UINT type) { return type <= MB_RETRYCANCEL ? type | MB_ICONEXCLAMATION : type; }

int ask(std::string_view text, UINT type, std::optional<int> automationAnswer) {
  return ask(text, caption(), type, automationAnswer);
}

int ask(std::string_view text, std::string_view boxCaption, UINT type, std::optional<int> automationAnswer) {
  if (g_automation) return automationAnswer ? *automationAnswer : AutomationAnswer(type);
  BoxRequest request{std::string(text), std::string(boxCaption), EffectiveBoxType(type)};
  if (g_presenter) return g_presenter->show(request);
  // A string_view need not end in a null, so the precision limits how much is read.
  std::fprintf(stderr, "%s: %.*s\n", request.caption.c_str(), static_cast<int>(text.size()), text.data());
  return automationAnswer ? *automationAnswer : AutomationAnswer(type);
}

int tell(std::string_view text, std::string_view boxCaption, UINT type) {
  if (!g_presenter) return ask(text, boxCaption, type);
  return g_presenter->show(BoxRequest{std::string(text), std::string(boxCaption), EffectiveBoxType(type)});
}

int askId(UINT stringId, UINT type, std::optional<int> automationAnswer) {
  return ask(LoadString(stringId), type, automationAnswer);
}

void SetAutomationMode(bool on) { g_automation = on; }
bool AutomationMode() { return g_automation; }

BoxPresenter* SetBoxPresenter(BoxPresenter* presenter) {
  BoxPresenter* previous = g_presenter;
  g_presenter = presenter;
  return previous;
}
BoxPresenter* CurrentBoxPresenter() { return g_presenter; }
void SetBoxCaption(std::string c) { caption() = std::move(c); }
const std::string& BoxCaption() { return caption(); }

}  // namespace korvane::ui
