/*
 * Moves values between a dialog's controls and program variables, in the direction saving() gives.
 * The DDX functions prepare a control and then read or write it; the DDV functions check a value
 * already saved, so they follow the DDX call of their control. Plain number exchange turns bad
 * text into 0, while the checked forms parse strictly and refuse it. A refusal goes through
 * FailWith, which shows a message, sets the focus and throws, so the exchanges after it do not
 * run.
 */
#include "platform/ui/core/DataExchange.h"

#include "platform/core/Crt.h"
#include "platform/ui/core/Dialog.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/WindowBehaviour.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <locale.h>

namespace korvane::ui {

DataExchange::DataExchange(DialogBase& dialog, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), dialog_(dialog) {}

Controls& DataExchange::controls() { return dialog_.controls(); }

void DataExchange::Fail() {
  // The focus moves before the throw, as nothing after it runs; 0 means there is no control to
  // return to.
  if (last_ != 0) controls().setFocus(last_);
  throw DataExchangeFailure{};
}

// Never returns normally, because Fail throws. Callers rely on this and use their parsed result
// right after it without another test.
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
  // `load` turns the value into the type the printf format expects, and `parse` reads the text
  // back before the cast to T.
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
// Six digits suit a float: 0.1f shows as 0.1, where "%.15g" would show 0.100000001490116.
void DDX_Text(DataExchange* dx, int id, float& value) {
  ExchangeNumber(
      dx, id, value, "%.6g", [](float v) { return static_cast<double>(v); }, CrtAtof);
}

namespace {
// Only space and tab count; a line break in the text makes the checked parsers refuse it.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The text between leading and trailing blanks.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [sign] digits [. digits] [e [sign] digits], at least one mantissa digit: the only forms the checked exchange
// passes to strtod, so "inf", "nan" and hexadecimal never reach it.
bool IsDecimalNumber(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // Counts digits on both sides of the point, so "5." and ".5" pass but "." does not.
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++expDigits;
    // An exponent mark needs digits after it: "1e" and "1e+" are refused.
    if (expDigits == 0) return false;
  }
  // The whole text must be used up: "12abc" stops at index 2 of 5 and is refused.
  return i == t.size();
}

// One finite number, or nothing.
std::optional<double> ParseFinite(const std::string& text) {
  const std::string t(Trimmed(text));
  if (!IsDecimalNumber(t)) return std::nullopt;
  double v = 0.0;
  ParseCNumber(t, v);  // underflow gives 0 or a subnormal: accepted
  // Catches overflow: "1e999" fits the grammar but lies beyond the range of double.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// One whole decimal number within [minimum, maximum], or nothing.
std::optional<int64_t> ParseWhole(const std::string& text, int64_t minimum, int64_t maximum) {
  std::string_view t = Trimmed(text);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  // Only one sign is taken off, so "+-5" and a lone "-" stop here.
  if (t.empty() || !IsDigit(t.front())) return std::nullopt;
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude);
  // Text left over refuses "12.5", which stops at the point. The cap of 2^32 covers the int and
  // UINT ranges and lets the magnitude fit int64_t before it is negated.
  if (ec != std::errc() || end != t.data() + t.size() || magnitude > (uint64_t{1} << 32)) return std::nullopt;
  const int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  // The range is tested with the sign applied: for a UINT "-1" is refused but "-0" gives 0, and
  // for an int "-2147483648" is accepted.
  if (v < minimum || v > maximum) return std::nullopt;
  return v;
}

// Loading uses the plain exchange. Saving takes the limits of T as the range and leaves `value`
// unchanged on failure, because FailWith throws before the assignment.
template <class T>
void ExchangeWhole(DataExchange* dx, int id, T& value) {
  if (!dx->saving()) return DDX_Text(dx, id, value);
  dx->PrepareEditCtrl(id);
  const auto v = ParseWhole(dx->controls().text(id), std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  if (!v) dx->FailWith(kEnterIntegerText);
  value = static_cast<T>(*v);
}
}  // namespace

void DDX_TextChecked(DataExchange* dx, int id, int& value) { ExchangeWhole(dx, id, value); }
void DDX_TextChecked(DataExchange* dx, int id, UINT& value) { ExchangeWhole(dx, id, value); }

void DDX_TextChecked(DataExchange* dx, int id, double& value) {
  if (!dx->saving()) return DDX_Text(dx, id, value);
  dx->PrepareEditCtrl(id);
  const auto v = ParseFinite(dx->controls().text(id));
  if (!v) dx->FailWith(kEnterNumberText);
  value = *v;
}

void DDX_TextChecked(DataExchange* dx, int id, float& value) {
  if (!dx->saving()) return DDX_Text(dx, id, value);
  dx->PrepareEditCtrl(id);
  const auto v = ParseFinite(dx->controls().text(id));
  // A finite double can still be too large for a float: 1e39 exceeds FLT_MAX, and converting it
  // would be undefined.
  if (!v || std::fabs(*v) > FLT_MAX) dx->FailWith(kEnterNumberText);
  value = static_cast<float>(*v);
}

void DDX_Check(DataExchange* dx, int id, int& value) {
  dx->PrepareCtrl(id);
  if (dx->saving())
    value = dx->controls().check(id);
  else
    dx->controls().setCheck(id, value);
}

void DDX_Radio(DataExchange* dx, std::initializer_list<int> ids, int& value) {
  // Has to come before *ids.begin(), which an empty list does not allow.
  if (ids.size() == 0) return;
  dx->PrepareCtrl(*ids.begin());
  GroupRadios(dx->controls(), std::vector<int>(ids));
  int index = 0;
  if (dx->saving()) {
    // The value is a position in `ids`, not an id: with the second of three buttons checked it
    // becomes 1, and with none checked it stays -1.
    value = -1;
    for (int id : ids) {
      if (dx->controls().check(id)) {
        value = index;
        break;
      }
      ++index;
    }
  } else {
    // A value matching no position, such as -1, unchecks the whole group.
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
    // A selected item wins over the control's text, which is read only when nothing is selected.
    value = sel >= 0 ? c.itemText(id, sel) : c.text(id);
    return;
  }
  for (int i = 0; i < c.itemCount(id); ++i) {
    if (c.itemText(id, i) == value) {
      c.setCurSel(id, i);
      return;
    }
  }
  // Without this, an old selection would remain and the next save would return its item instead of
  // this text.
  c.setCurSel(id, -1);
  c.setText(id, value);
}

// Set the slider's range first: MemoryControls, for one, clamps the position to it.
void DDX_Slider(DataExchange* dx, int id, int& pos) {
  dx->PrepareCtrl(id);
  if (dx->saving())
    pos = dx->controls().pos(id);
  else
    dx->controls().setPos(id, pos);
}

// Both bounds are allowed values. The check runs only when saving, and a failure does not undo the
// value already stored.
void DDV_MinMaxInt(DataExchange* dx, int value, int minimum, int maximum) {
  if (dx->saving() && (value < minimum || value > maximum))
    dx->FailWith(StringPrintf("Please enter an integer between %d and %d.", minimum, maximum));
}

void DDV_MinMaxUInt(DataExchange* dx, UINT value, UINT minimum, UINT maximum) {
  if (dx->saving() && (value < minimum || value > maximum))
    dx->FailWith(StringPrintf("Please enter an integer between %u and %u.", minimum, maximum));
}

void DDV_MinMaxDouble(DataExchange* dx, double value, double minimum, double maximum) {
  // Written as a negation so that NaN, for which both comparisons are false, is refused.
  if (dx->saving() && !(value >= minimum && value <= maximum))
    dx->FailWith(StringPrintf("Please enter a number between %g and %g.", minimum, maximum));
}

void DDV_MinMaxFloat(DataExchange* dx, float value, float minimum, float maximum) {
  // Widening float to double is exact, so a value equal to a bound still passes.
  DDV_MinMaxDouble(dx, value, minimum, maximum);
}

void DDV_MaxChars(DataExchange* dx, const std::string& value, int maxChars) {
  // Counts bytes, which equal characters in the cp1252 texts of the controls.
  if (dx->saving() && static_cast<int>(value.size()) > maxChars)
    dx->FailWith(StringPrintf("Please enter no more than %d characters.", maxChars));
  // Applies to the control prepared last, so this call must directly follow that control's DDX
  // call.
  if (!dx->saving()) dx->controls().limitText(dx->lastControl(), maxChars);
}

}  // namespace korvane::ui
