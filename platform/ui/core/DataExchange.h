// Dialog data exchange: moving members to controls (load) and back with checks (save). A failed check shows its
// text, focuses the control last prepared and fails the exchange. Numbers are C-locale; DDX_Text reads a non-number
// as 0, DDX_TextChecked refuses it.
#pragma once

#include "platform/core/WinTypes.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace korvane::ui {

class Controls;
class DialogBase;

// Thrown by Fail and caught by UpdateData.
struct DataExchangeFailure {};

class DataExchange {
 public:
  DataExchange(DialogBase& dialog, bool saveAndValidate);
  // TRUE while saving (controls -> members); the framework's name for it.
  const bool m_bSaveAndValidate;
  bool saving() const { return m_bSaveAndValidate; }
  DialogBase& dialog() { return dialog_; }
  Controls& controls();

  // The control the next check refers to.
  void PrepareCtrl(int id) { last_ = id; }
  void PrepareEditCtrl(int id) { last_ = id; }
  int lastControl() const { return last_; }
  // Focuses the last prepared control and fails the exchange.
  [[noreturn]] void Fail();
  // Shows `text` in an OK box with the exclamation icon, then fails.
  [[noreturn]] void FailWith(std::string_view text);

 private:
  DialogBase& dialog_;
  int last_ = 0;
};

// Text exchange. Numbers load as "%d", "%u" or "%.15g" ("%.6g" for float) and save by the runtime's atoi/atof rules.
void DDX_Text(DataExchange* dx, int id, std::string& value);
void DDX_Text(DataExchange* dx, int id, int& value);
void DDX_Text(DataExchange* dx, int id, UINT& value);
void DDX_Text(DataExchange* dx, int id, double& value);
void DDX_Text(DataExchange* dx, int id, float& value);
// Refusing number exchange: loads as DDX_Text does; saving accepts only one finite C-locale number, blanks around it
// allowed ("Please enter a number."), and for integer fields only a whole decimal number within the type ("Please
// enter an integer."). NaN, infinities, hexadecimal and overflow are refused; a refused value is left unchanged.
void DDX_TextChecked(DataExchange* dx, int id, int& value);
void DDX_TextChecked(DataExchange* dx, int id, UINT& value);
void DDX_TextChecked(DataExchange* dx, int id, double& value);
void DDX_TextChecked(DataExchange* dx, int id, float& value);
void DDX_Check(DataExchange* dx, int id, int& value);
// Radio group: value is the index of the checked id in `ids`, -1 for none.
void DDX_Radio(DataExchange* dx, std::initializer_list<int> ids, int& value);
// Combo or list selection index (-1: none).
void DDX_CBIndex(DataExchange* dx, int id, int& index);
void DDX_LBIndex(DataExchange* dx, int id, int& index);
// Combo text: load selects the first item with the text (or sets the edit text); save reads the text.
void DDX_CBString(DataExchange* dx, int id, std::string& value);
// Slider or spin position.
void DDX_Slider(DataExchange* dx, int id, int& pos);

// Messages of the refusing number exchange.
inline constexpr const char* kEnterNumberText = "Please enter a number.";
inline constexpr const char* kEnterIntegerText = "Please enter an integer.";

// Range checks; only while saving. Messages: "Please enter an integer between %d and %d.", "Please enter a number
// between %s and %s." (values as %g), "Please enter no more than %d characters.".
void DDV_MinMaxInt(DataExchange* dx, int value, int minimum, int maximum);
void DDV_MinMaxUInt(DataExchange* dx, UINT value, UINT minimum, UINT maximum);
void DDV_MinMaxDouble(DataExchange* dx, double value, double minimum, double maximum);
void DDV_MinMaxFloat(DataExchange* dx, float value, float minimum, float maximum);
void DDV_MaxChars(DataExchange* dx, const std::string& value, int maxChars);

}  // namespace korvane::ui
