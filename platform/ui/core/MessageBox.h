// Message boxes: every box of the program goes through `ask`. The Qt application shows them; automation mode shows
// nothing and answers by the button set; tests script them (platform/ui/testing/ScriptedBoxes.h).
#pragma once

#include "platform/core/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane::ui {

// Button sets (type & 0x0F).
inline constexpr UINT MB_OK = 0x00;
inline constexpr UINT MB_OKCANCEL = 0x01;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x02;
inline constexpr UINT MB_YESNOCANCEL = 0x03;
inline constexpr UINT MB_YESNO = 0x04;
inline constexpr UINT MB_RETRYCANCEL = 0x05;
// Icons (type & 0xF0).
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// Default button (type & 0xF00).
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// What a box shows: the text (cp1252), the caption and the full type after the icon rule.
struct BoxRequest {
  std::string text;
  std::string caption;
  UINT type = MB_OK;
};

// Shows a box and returns the answer; the Qt layer and ScriptedBoxes implement it.
class BoxPresenter {
 public:
  virtual ~BoxPresenter() = default;
  virtual int show(const BoxRequest& request) = 0;
};

// Shows a box with the caption "Korvane". A type that names only buttons (0-5) gets the exclamation icon. In automation
// mode nothing is shown and the answer is `automationAnswer` when the call site gives one, otherwise the button
// set's rule. Without a presenter the text goes to stderr and the automation rule answers.
int ask(std::string_view text, UINT type = MB_OK, std::optional<int> automationAnswer = std::nullopt);
// The same with a caption of the box's own in place of the global one.
int ask(std::string_view text, std::string_view caption, UINT type, std::optional<int> automationAnswer = std::nullopt);
// A box shown even in automation mode, for what a running macro must not pass over unseen (its own MsgBox, a print
// that cannot happen). Without a presenter it is `ask`.
int tell(std::string_view text, std::string_view caption, UINT type);
// The same with the text of a string-table id.
int askId(UINT stringId, UINT type = MB_OK, std::optional<int> automationAnswer = std::nullopt);

// The answer automation mode gives for a type: OK, OK/Cancel and unknown sets 1; Abort/Retry/Ignore 3;
// Yes/No/Cancel and Yes/No 6; Retry/Cancel 4.
int AutomationAnswer(UINT type);
// The type a box is shown with: only buttons named -> exclamation icon added.
UINT EffectiveBoxType(UINT type);

// Set while an automation call runs.
void SetAutomationMode(bool on);
bool AutomationMode();

// The presenter in use (null: none). Returns the previous one, so scopes can restore it.
BoxPresenter* SetBoxPresenter(BoxPresenter* presenter);
BoxPresenter* CurrentBoxPresenter();
void SetBoxCaption(std::string caption);
const std::string& BoxCaption();

}  // namespace korvane::ui
