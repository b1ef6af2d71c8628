#include "platform/ui/core/DataExchange.h"

#include "platform/core/Crt.h"
#include "platform/ui/core/Dialog.h"
#include "platform/ui/core/MessageBox.h"

namespace korvane::ui {

DataExchange::DataExchange(DialogBase& dialog, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), dialog_(dialog) {}

Controls& DataExchange::controls() { return dialog_.controls(); }

void DataExchange::Fail() {
  if (last_ != 0) controls().setFocus(last_);
  throw DataExchangeFailure{};
}

void DataExchange::FailWith(std::string_view text) {
  ask(text, MB_OK | MB_ICONEXCLAMATION);
  Fail();
}

void DDX_Text(DataExchange* dx, int id, std::string& value) {
  dx->PrepareEditCtrl(id);
  if (dx->saving())
    value = dx->controls().text(id);
  else
    dx->controls().setText(id, value);
}

namespace {
// Loads the value as text in `format`; saves the text read by `parse` (non-numbers give 0).
template <class T, class Load, class Parse>
void ExchangeNumber(DataExchange* dx, int id, T& value, const char* format, Load load, Parse parse) {
  dx->PrepareEditCtrl(id);
  if (dx->saving())
    value = static_cast<T>(parse(dx->controls().text(id).c_str()));
  else
    dx->controls().setText(id, StringPrintf(format, load(value)));
}
auto Same = [](auto v) { return v; };
}  // namespace

void DDX_Text(DataExchange* dx, int id, int& value) { ExchangeNumber(dx, id, value, "%d", Same, CrtAtoi); }
void DDX_Text(DataExchange* dx, int id, UINT& value) { ExchangeNumber(dx, id, value, "%u", Same, CrtAtoi); }
void DDX_Text(DataExchange* dx, int id, double& value) { ExchangeNumber(dx, id, value, "%.15g", Same, CrtAtof); }
void DDX_Text(DataExchange* dx, int id, float& value) {
  ExchangeNumber(
      dx, id, value, "%.6g", [](float v) { return static_cast<double>(v); }, CrtAtof);
}

void DDX_Check(DataExchange* dx, int id, int& value) {
  dx->PrepareCtrl(id);
  if (dx->saving())
    value = dx->controls().check(id);
  else
    dx->controls().setCheck(id, value);
}

void DDX_Radio(DataExchange* dx, std::initializer_list<int> ids, int& value) {
  if (ids.size() == 0) return;
  dx->PrepareCtrl(*ids.begin());
  int index = 0;
  if (dx->saving()) {
    value = -1;
    for (int id : ids) {
      if (dx->controls().check(id)) {
        value = index;
        break;
      }
      ++index;
    }
  } else {
    for (int id : ids) dx->controls().setCheck(id, index++ == value ? 1 : 0);
  }
}

void DDX_CBIndex(DataExchange* dx, int id, int& index) {
  dx->PrepareCtrl(id);
  if (dx->saving())
    index = dx->controls().curSel(id);
  else
    dx->controls().setCurSel(id, index);
}

void DDX_LBIndex(DataExchange* dx, int id, int& index) { DDX_CBIndex(dx, id, index); }

void DDX_CBString(DataExchange* dx, int id, std::string& value) {
  dx->PrepareCtrl(id);
  Controls& c = dx->controls();
  if (dx->saving()) {
    const int sel = c.curSel(id);
    value = sel >= 0 ? c.itemText(id, sel) : c.text(id);
    return;
  }
  for (int i = 0; i < c.itemCount(id); ++i) {
    if (c.itemText(id, i) == value) {
      c.setCurSel(id, i);
      return;
    }
  }
  c.setCurSel(id, -1);
  c.setText(id, value);
}

void DDX_Slider(DataExchange* dx, int id, int& pos) {
  dx->PrepareCtrl(id);
  if (dx->saving())
    pos = dx->controls().pos(id);
  else
    dx->controls().setPos(id, pos);
}

void DDV_MinMaxInt(DataExchange* dx, int value, int minimum, int maximum) {
  if (dx->saving() && (value < minimum || value > maximum))
    dx->FailWith(StringPrintf("Please enter an integer between %d and %d.", minimum, maximum));
}

void DDV_MinMaxUInt(DataExchange* dx, UINT value, UINT minimum, UINT maximum) {
  if (dx->saving() && (value < minimum || value > maximum))
    dx->FailWith(StringPrintf("Please enter an integer between %u and %u.", minimum, maximum));
}

void DDV_MinMaxDouble(DataExchange* dx, double value, double minimum, double maximum) {
  if (dx->saving() && !(value >= minimum && value <= maximum))
    dx->FailWith(StringPrintf("Please enter a number between %g and %g.", minimum, maximum));
}

void DDV_MinMaxFloat(DataExchange* dx, float value, float minimum, float maximum) {
  DDV_MinMaxDouble(dx, value, minimum, maximum);
}

void DDV_MaxChars(DataExchange* dx, const std::string& value, int maxChars) {
  if (dx->saving() && static_cast<int>(value.size()) > maxChars)
    dx->FailWith(StringPrintf("Please enter no more than %d characters.", maxChars));
  if (!dx->saving()) dx->controls().limitText(dx->lastControl(), maxChars);
}

}  // namespace korvane::ui
