// VariantChangeType(Ex), VarCmp and the text forms of numbers and dates, as OLE Automation converts them.
// Every numeric source is taken to an exact intermediate (integer, double or scaled decimal) and from there to
// the target type, so each pair of types follows the same rounding and overflow rules.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/core/Time.h"
#include "platform/com/OleAuto.h"
#include "platform/com/VarTypeInfo.h"
#include "platform/com/WideText.h"

namespace {

using i128 = __int128;

struct Num {
  enum Kind { kInt, kReal, kDec } kind = kInt;
  i128 i = 0;     // kInt: the value; kDec: the signed mantissa
  int scale = 0;  // kDec: decimal places
  double d = 0;   // kReal
};

const i128 kDecMax = (static_cast<i128>(1) << 96) - 1;
constexpr int kDecMaxScale = 28;

// A DECIMAL with more decimal places than its mantissa can carry is malformed.
bool ValidDec(const DECIMAL& dec) { return dec.scale <= kDecMaxScale; }

i128 Pow10(int n) {
  i128 r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

// m / 10^scale rounded to an integer, halves to even.
i128 RoundDecToInt(i128 m, int scale) {
  if (scale <= 0) return m * Pow10(-scale);
  const i128 p = Pow10(scale);
  i128 q = m / p;
  const i128 r = m % p;
  const i128 twice = (r < 0 ? -r : r) * 2;
  if (twice > p || (twice == p && q % 2 != 0)) q += m < 0 ? -1 : 1;
  return q;
}

double RoundHalfEven(double d) {
  const double f = std::floor(d);
  const double diff = d - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

double DecToDouble(i128 m, int scale) {
  return static_cast<double>(static_cast<long double>(m) / std::pow(10.0L, scale));
}

double NumToDouble(const Num& n) {
  switch (n.kind) {
    case Num::kInt:
      return static_cast<double>(n.i);
    case Num::kDec:
      return DecToDouble(n.i, n.scale);
    default:
      return n.d;
  }
}

HRESULT NumToInteger(const Num& n, i128 lo, i128 hi, i128* out) {
  i128 v = 0;
  if (n.kind == Num::kInt) {
    v = n.i;
  } else if (n.kind == Num::kDec) {
    v = RoundDecToInt(n.i, n.scale);
  } else {
    if (!std::isfinite(n.d)) return DISP_E_OVERFLOW;
    const double r = RoundHalfEven(n.d);
    if (std::fabs(r) > 1e30) return DISP_E_OVERFLOW;
    v = static_cast<i128>(r);
  }
  if (v < lo || v > hi) return DISP_E_OVERFLOW;
  *out = v;
  return S_OK;
}

// Removes trailing zero decimal places.
void Normalise(i128* m, int* scale) {
  while (*scale > 0 && *m % 10 == 0) {
    *m /= 10;
    --*scale;
  }
}

HRESULT DoubleToDec(double d, i128* m, int* scale) {
  if (!std::isfinite(d) || std::fabs(d) >= 7.9228162514264337593543950336e28) return DISP_E_OVERFLOW;
  // Fifteen significant digits, as the platform keeps when it turns a double into a decimal.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 14);
  *res.ptr = 0;
  i128 digits = 0;
  bool negative = false;
  const char* p = buf;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits = digits * 10 + (*p - '0');
  const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
  int sc = 14 - exp;
  if (sc < 0) {
    digits *= Pow10(-sc);
    sc = 0;
  } else if (sc > 28) {
    digits = RoundDecToInt(digits, sc - 28);
    sc = 28;
  }
  if (digits > kDecMax) return DISP_E_OVERFLOW;
  if (negative) digits = -digits;
  Normalise(&digits, &sc);
  *m = digits;
  *scale = sc;
  return S_OK;
}

HRESULT NumToDec(const Num& n, DECIMAL* out) {
  i128 m = 0;
  int scale = 0;
  if (n.kind == Num::kInt) {
    m = n.i;
  } else if (n.kind == Num::kDec) {
    m = n.i;
    scale = n.scale;
    if (scale > 28) {
      m = RoundDecToInt(m, scale - 28);
      scale = 28;
    }
  } else {
    const HRESULT hr = DoubleToDec(n.d, &m, &scale);
    if (FAILED(hr)) return hr;
  }
  const i128 mag = m < 0 ? -m : m;
  if (mag > kDecMax) return DISP_E_OVERFLOW;
  std::memset(out, 0, sizeof *out);
  out->scale = static_cast<BYTE>(scale);
  out->sign = m < 0 ? DECIMAL_NEG : 0;
  out->Lo64 = static_cast<ULONGLONG>(mag);
  out->Hi32 = static_cast<ULONG>(mag >> 64);
  return S_OK;
}

Num DecToNum(const DECIMAL& dec) {
  Num n;
  n.kind = Num::kDec;
  n.i = (static_cast<i128>(dec.Hi32) << 64) | dec.Lo64;
  if (dec.sign & DECIMAL_NEG) n.i = -n.i;
  n.scale = dec.scale;
  return n;
}

HRESULT NumToCy(const Num& n, CY* out) {
  const i128 lo = std::numeric_limits<int64_t>::min();
  const i128 hi = std::numeric_limits<int64_t>::max();
  i128 v = 0;
  if (n.kind == Num::kInt) {
    v = n.i * 10000;
  } else if (n.kind == Num::kDec) {
    v = RoundDecToInt(n.i, n.scale - 4);
  } else {
    if (!std::isfinite(n.d)) return DISP_E_OVERFLOW;
    const double r = RoundHalfEven(n.d * 10000.0);
    if (std::fabs(r) >= 9.3e18) return DISP_E_OVERFLOW;
    v = static_cast<i128>(r);
  }
  if (v < lo || v > hi) return DISP_E_OVERFLOW;
  out->int64 = static_cast<int64_t>(v);
  return S_OK;
}

std::string I128ToText(i128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  std::string s;
  while (v != 0) {
    const int digit = static_cast<int>(v % 10);
    s.push_back(static_cast<char>('0' + (digit < 0 ? -digit : digit)));
    v /= 10;
  }
  if (negative) s.push_back('-');
  std::reverse(s.begin(), s.end());
  return s;
}

std::string DecText(i128 m, int scale) {
  Normalise(&m, &scale);
  const bool negative = m < 0;
  std::string digits = I128ToText(negative ? -m : m);
  if (scale > 0) {
    if (static_cast<int>(digits.size()) <= scale) digits.insert(0, static_cast<size_t>(scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(scale), 1, '.');
  }
  return negative ? "-" + digits : digits;
}

// %.<precision>G with a two-digit exponent; never "-0".
std::string RealText(double d, int precision) {
  if (d == 0) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, precision);
  std::string s(buf, res.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

std::string Trim(std::string s) {
  const auto notSpace = [](unsigned char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

bool EqualsNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string BstrToAscii(BSTR b) {
  std::string s;
  const UINT n = SysStringLen(b);
  s.reserve(n);
  for (UINT i = 0; i < n; ++i) s.push_back(b[i] < 0x80 ? static_cast<char>(b[i]) : '\x7F');
  return s;
}

// C-locale number text: optional sign, digits with optional thousands commas, optional fraction and exponent;
// "&H" hexadecimal and "&O" octal integers.
HRESULT ParseNumber(const std::string& raw, Num* out) {
  const std::string s = Trim(raw);
  if (s.empty()) return DISP_E_TYPEMISMATCH;
  if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
    uint64_t v = 0;
    auto res = std::from_chars(s.data() + 2, s.data() + s.size(), v, base);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return DISP_E_TYPEMISMATCH;
    out->kind = Num::kInt;
    // Short hexadecimal constants are signed 16- or 32-bit values, as in Basic.
    if (v <= 0xFFFF && s.size() - 2 <= 4)
      out->i = static_cast<int16_t>(v);
    else if (v <= 0xFFFFFFFFu)
      out->i = static_cast<int32_t>(v);
    else
      out->i = static_cast<i128>(v);
    return S_OK;
  }
  size_t p = 0;
  bool negative = false;
  if (s[p] == '+' || s[p] == '-') negative = s[p++] == '-';
  std::string digits;  // significant digits without separators
  int fraction = 0;
  bool any = false, point = false;
  for (; p < s.size(); ++p) {
    const char c = s[p];
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
      any = true;
      if (point) ++fraction;
    } else if (c == ',' && !point && any) {
      continue;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any) return DISP_E_TYPEMISMATCH;
  bool exponent = false;
  int expValue = 0;
  if (p < s.size() && (s[p] == 'e' || s[p] == 'E' || s[p] == 'd' || s[p] == 'D')) {
    ++p;
    bool expNegative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) expNegative = s[p++] == '-';
    const size_t start = p;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
      if (expValue < 100000) expValue = expValue * 10 + (s[p] - '0');
      ++p;
    }
    if (p == start) return DISP_E_TYPEMISMATCH;
    exponent = true;
    if (expNegative) expValue = -expValue;
  }
  if (p != s.size()) return DISP_E_TYPEMISMATCH;
  const size_t firstNonZero = digits.find_first_not_of('0');
  const std::string significant = firstNonZero == std::string::npos ? "0" : digits.substr(firstNonZero);
  if (!exponent && significant.size() <= 28 && fraction <= 28) {
    i128 m = 0;
    for (char c : significant) m = m * 10 + (c - '0');
    out->kind = fraction ? Num::kDec : Num::kInt;
    out->i = negative ? -m : m;
    out->scale = fraction;
    return S_OK;
  }
  std::string text = digits;
  text.insert(text.size() - static_cast<size_t>(fraction), ".");
  text += "e" + std::to_string(expValue);
  double d = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), d);
  if (res.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  if (res.ec != std::errc()) return DISP_E_TYPEMISMATCH;
  out->kind = Num::kReal;
  out->d = negative ? -d : d;
  return S_OK;
}

// ---- dates: days since 1899-12-30, the fraction being the time of day ----

const int64_t kEpochShift = DaysFromCivil(1899, 12, 30);  // serial 0 in days since 1970-01-01
constexpr double kDateMin = -657434.0;                    // 0100-01-01

bool ValidDate(double d) { return std::isfinite(d) && d >= kDateMin && d < 2958466.0; }

std::string DateText(double date) {
  double whole = std::trunc(date);
  int64_t secs = std::llround(std::fabs(date - whole) * 86400.0);
  if (secs >= 86400) {
    secs -= 86400;
    whole += 1;
  }
  const int64_t serial = static_cast<int64_t>(whole);
  std::string out;
  char buf[64];
  if (serial != 0 || secs == 0) {
    int64_t y;
    unsigned m, d;
    CivilFromDays(serial + kEpochShift, &y, &m, &d);
    std::snprintf(buf, sizeof buf, "%u/%u/%lld", m, d, static_cast<long long>(y));
    out = buf;
  }
  if (secs != 0 || serial == 0) {
    if (serial == 0 && secs == 0) return "12:00:00 AM";
    const int h = static_cast<int>(secs / 3600), mi = static_cast<int>(secs / 60 % 60), s = static_cast<int>(secs % 60);
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h % 12 == 0 ? 12 : h % 12, mi, s, h < 12 ? "AM" : "PM");
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

bool ReadInt(const std::string& s, size_t* p, int maxDigits, int* value) {
  const size_t start = *p;
  int v = 0;
  while (*p < s.size() && s[*p] >= '0' && s[*p] <= '9' && static_cast<int>(*p - start) < maxDigits)
    v = v * 10 + (s[(*p)++] - '0');
  *value = v;
  return *p > start;
}

void SkipSpaces(const std::string& s, size_t* p) {
  while (*p < s.size() && s[*p] == ' ') ++(*p);
}

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

// "M/D/YYYY", "YYYY-MM-DD" or "YYYY/MM/DD", each optionally followed by a time; or a time alone
// ("H:MM[:SS] [AM|PM]").
HRESULT ParseDate(const std::string& raw, double* out) {
  const std::string s = Trim(raw);
  size_t p = 0;
  int a = 0, b = 0, c = 0;
  bool haveDate = false;
  int year = 1899, month = 12, day = 30;
  const size_t save = p;
  if (ReadInt(s, &p, 4, &a) && p < s.size() && (s[p] == '/' || s[p] == '-')) {
    const char sep = s[p++];
    const size_t yearDigits = p - save - 1;
    if (!ReadInt(s, &p, 2, &b) || p >= s.size() || s[p] != sep) return DISP_E_TYPEMISMATCH;
    ++p;
    const size_t cStart = p;
    if (!ReadInt(s, &p, 4, &c)) return DISP_E_TYPEMISMATCH;
    if (yearDigits == 4) {
      year = a, month = b, day = c;
    } else {
      if (sep != '/') return DISP_E_TYPEMISMATCH;
      month = a, day = b, year = c;
      if (p - cStart <= 2) year += year < 30 ? 2000 : 1900;
    }
    if (month < 1 || month > 12 || year < 100 || year > 9999 || day < 1 || day > DaysInMonth(year, month))
      return DISP_E_TYPEMISMATCH;
    haveDate = true;
    SkipSpaces(s, &p);
    if (p < s.size() && (s[p] == 'T' || s[p] == 't')) ++p;
  } else {
    p = save;
  }
  int hour = 0, minute = 0, second = 0;
  if (p < s.size()) {
    if (!ReadInt(s, &p, 2, &hour) || p >= s.size() || s[p] != ':') return DISP_E_TYPEMISMATCH;
    ++p;
    if (!ReadInt(s, &p, 2, &minute)) return DISP_E_TYPEMISMATCH;
    if (p < s.size() && s[p] == ':') {
      ++p;
      if (!ReadInt(s, &p, 2, &second)) return DISP_E_TYPEMISMATCH;
    }
    SkipSpaces(s, &p);
    if (p < s.size()) {
      const std::string suffix = s.substr(p);
      const bool am = EqualsNoCase(suffix, "AM"), pm = EqualsNoCase(suffix, "PM");
      if (!am && !pm) return DISP_E_TYPEMISMATCH;
      if (hour < 1 || hour > 12) return DISP_E_TYPEMISMATCH;
      hour = (hour % 12) + (pm ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59) return DISP_E_TYPEMISMATCH;
  } else if (!haveDate) {
    return DISP_E_TYPEMISMATCH;
  }
  const double serial =
      static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochShift);
  const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  *out = serial < 0 ? serial - time : serial + time;
  return S_OK;
}

// ---- the coercion itself ----

bool IsIntegerType(VARTYPE vt, i128* lo, i128* hi) {
  switch (vt) {
    case VT_I1:
      *lo = INT8_MIN;
      *hi = INT8_MAX;
      return true;
    case VT_UI1:
      *lo = 0;
      *hi = UINT8_MAX;
      return true;
    case VT_I2:
      *lo = INT16_MIN;
      *hi = INT16_MAX;
      return true;
    case VT_UI2:
      *lo = 0;
      *hi = UINT16_MAX;
      return true;
    case VT_I4:
    case VT_INT:
      *lo = INT32_MIN;
      *hi = INT32_MAX;
      return true;
    case VT_UI4:
    case VT_UINT:
      *lo = 0;
      *hi = UINT32_MAX;
      return true;
    case VT_I8:
      *lo = INT64_MIN;
      *hi = INT64_MAX;
      return true;
    case VT_UI8:
      *lo = 0;
      *hi = UINT64_MAX;
      return true;
    default:
      return false;
  }
}

void StoreInteger(VARIANT* out, VARTYPE vt, i128 v) {
  out->llVal = 0;
  switch (vt) {
    case VT_I1:
      out->cVal = static_cast<CHAR>(v);
      break;
    case VT_UI1:
      out->bVal = static_cast<BYTE>(v);
      break;
    case VT_I2:
      out->iVal = static_cast<SHORT>(v);
      break;
    case VT_UI2:
      out->uiVal = static_cast<USHORT>(v);
      break;
    case VT_I4:
    case VT_INT:
      out->lVal = static_cast<LONG>(v);
      break;
    case VT_UI4:
    case VT_UINT:
      out->ulVal = static_cast<ULONG>(v);
      break;
    case VT_I8:
      out->llVal = static_cast<LONGLONG>(v);
      break;
    default:
      out->ullVal = static_cast<ULONGLONG>(v);
      break;
  }
  out->vt = vt;
}

// The numeric value of a by-value source, or DISP_E_TYPEMISMATCH.
HRESULT SourceToNum(const VARIANT& v, Num* n) {
  n->kind = Num::kInt;
  switch (v.vt) {
    case VT_EMPTY:
      n->i = 0;
      return S_OK;
    case VT_I1:
      n->i = v.cVal;
      return S_OK;
    case VT_UI1:
      n->i = v.bVal;
      return S_OK;
    case VT_I2:
      n->i = v.iVal;
      return S_OK;
    case VT_UI2:
      n->i = v.uiVal;
      return S_OK;
    case VT_I4:
      n->i = v.lVal;
      return S_OK;
    case VT_INT:
      n->i = v.intVal;
      return S_OK;
    case VT_UI4:
      n->i = v.ulVal;
      return S_OK;
    case VT_UINT:
      n->i = v.uintVal;
      return S_OK;
    case VT_I8:
      n->i = v.llVal;
      return S_OK;
    case VT_UI8:
      n->i = v.ullVal;
      return S_OK;
    case VT_BOOL:
      n->i = v.boolVal;
      return S_OK;
    case VT_R4:
      n->kind = Num::kReal;
      n->d = v.fltVal;
      return S_OK;
    case VT_R8:
      n->kind = Num::kReal;
      n->d = v.dblVal;
      return S_OK;
    case VT_DATE:
      n->kind = Num::kReal;
      n->d = v.date;
      return S_OK;
    case VT_CY:
      n->kind = Num::kDec;
      n->i = v.cyVal.int64;
      n->scale = 4;
      return S_OK;
    case VT_DECIMAL:
      if (!ValidDec(v.decVal)) return E_INVALIDARG;
      *n = DecToNum(v.decVal);
      return S_OK;
    case VT_BSTR:
      return ParseNumber(BstrToAscii(v.bstrVal), n);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

HRESULT MakeBstr(const std::string& ascii, VARIANT* out) {
  const std::u16string w = korvane::com::AsciiToWide(ascii);
  out->bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  if (!out->bstrVal) return E_OUTOFMEMORY;
  out->vt = VT_BSTR;
  return S_OK;
}

HRESULT ToText(const VARIANT& v, USHORT flags, VARIANT* out) {
  switch (v.vt) {
    case VT_EMPTY:
      return MakeBstr("", out);
    case VT_BOOL:
      return MakeBstr(v.boolVal ? "True" : "False", out);
    case VT_R4:
      return MakeBstr(RealText(v.fltVal, 7), out);
    case VT_R8:
      return MakeBstr(RealText(v.dblVal, 15), out);
    case VT_DATE:
      if (!ValidDate(v.date)) return E_INVALIDARG;
      return MakeBstr(DateText(v.date), out);
    case VT_CY:
      return MakeBstr(DecText(v.cyVal.int64, 4), out);
    case VT_DECIMAL: {
      if (!ValidDec(v.decVal)) return E_INVALIDARG;
      const Num n = DecToNum(v.decVal);
      return MakeBstr(DecText(n.i, n.scale), out);
    }
    default: {
      Num n;
      const HRESULT hr = SourceToNum(v, &n);
      if (FAILED(hr) || n.kind != Num::kInt) return DISP_E_TYPEMISMATCH;
      return MakeBstr(I128ToText(n.i), out);
    }
  }
}

HRESULT Coerce(const VARIANT& src, VARTYPE vt, USHORT flags, VARIANT* out, int depth);

HRESULT FromDispatchValue(const VARIANT& src, VARTYPE vt, USHORT flags, VARIANT* out, int depth) {
  if (!src.pdispVal || (flags & VARIANT_NOVALUEPROP) || depth > 4) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = src.pdispVal->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value,
                                    nullptr, nullptr);
  if (SUCCEEDED(hr)) {
    VARIANT plain;
    VariantInit(&plain);
    hr = VariantCopyInd(&plain, &value);
    if (SUCCEEDED(hr)) hr = Coerce(plain, vt, flags, out, depth + 1);
    VariantClear(&plain);
  } else {
    hr = DISP_E_TYPEMISMATCH;
  }
  VariantClear(&value);
  return hr;
}

// src is by value (no VT_BYREF); out is empty and is written only on success.
HRESULT Coerce(const VARIANT& src, VARTYPE vt, USHORT flags, VARIANT* out, int depth) {
  if (vt == VT_EMPTY) return S_OK;
  if (src.vt == vt) return VariantCopy(out, &src);
  if (vt == VT_NULL) {
    if (src.vt == VT_EMPTY) {
      out->vt = VT_NULL;
      return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
  }
  if ((vt & VT_ARRAY) || (src.vt & VT_ARRAY) || (vt & VT_BYREF)) return DISP_E_TYPEMISMATCH;
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    if (src.vt != VT_DISPATCH && src.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    if (!src.punkVal) {
      out->vt = vt;
      out->punkVal = nullptr;
      return S_OK;
    }
    void* p = nullptr;
    const HRESULT hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
    if (FAILED(hr)) return vt == VT_DISPATCH ? DISP_E_TYPEMISMATCH : hr;
    out->vt = vt;
    out->punkVal = static_cast<IUnknown*>(p);
    return S_OK;
  }
  if (src.vt == VT_DISPATCH) return FromDispatchValue(src, vt, flags, out, depth);
  if (src.vt == VT_NULL || src.vt == VT_ERROR || src.vt == VT_UNKNOWN || src.vt == VT_RECORD || vt == VT_ERROR ||
      vt == VT_RECORD)
    return DISP_E_TYPEMISMATCH;

  if (vt == VT_BSTR) return ToText(src, flags, out);

  if (src.vt == VT_BSTR && vt == VT_DATE) {
    double d = 0;
    const HRESULT hr = ParseDate(BstrToAscii(src.bstrVal), &d);
    if (FAILED(hr)) return hr;
    out->vt = VT_DATE;
    out->date = d;
    return S_OK;
  }
  if (src.vt == VT_BSTR && vt == VT_BOOL) {
    const std::string text = Trim(BstrToAscii(src.bstrVal));
    if (EqualsNoCase(text, "True") || EqualsNoCase(text, "False")) {
      out->vt = VT_BOOL;
      out->boolVal = EqualsNoCase(text, "True") ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
  }

  Num n;
  HRESULT hr = SourceToNum(src, &n);
  if (FAILED(hr)) return hr;

  i128 lo, hi;
  if (IsIntegerType(vt, &lo, &hi)) {
    i128 v = 0;
    if (src.vt == VT_BOOL && lo == 0) {
      v = static_cast<i128>(static_cast<uint64_t>(static_cast<int64_t>(src.boolVal))) & hi;  // True is all ones
    } else {
      hr = NumToInteger(n, lo, hi, &v);
      if (FAILED(hr)) return hr;
    }
    StoreInteger(out, vt, v);
    return S_OK;
  }
  switch (vt) {
    case VT_BOOL: {
      bool nonZero = n.kind == Num::kReal ? n.d != 0 : n.i != 0;
      out->vt = VT_BOOL;
      out->boolVal = nonZero ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    case VT_R8:
      out->vt = VT_R8;
      out->dblVal = NumToDouble(n);
      return S_OK;
    case VT_R4: {
      const double d = NumToDouble(n);
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      out->vt = VT_R4;
      out->fltVal = static_cast<float>(d);
      return S_OK;
    }
    case VT_DATE: {
      const double d = NumToDouble(n);
      if (!ValidDate(d)) return DISP_E_OVERFLOW;
      out->vt = VT_DATE;
      out->date = d;
      return S_OK;
    }
    case VT_CY:
      hr = NumToCy(n, &out->cyVal);
      if (SUCCEEDED(hr)) out->vt = VT_CY;
      return hr;
    case VT_DECIMAL: {
      DECIMAL dec;
      hr = NumToDec(n, &dec);
      if (FAILED(hr)) return hr;
      out->decVal = dec;
      out->vt = VT_DECIMAL;
      return S_OK;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
}

bool IsNumericLike(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_DECIMAL:
    case VT_BOOL:
      return true;
    default:
      return false;
  }
}

int CompareNums(const Num& a, const Num& b) {
  if (a.kind == Num::kReal || b.kind == Num::kReal) {
    const double x = NumToDouble(a), y = NumToDouble(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Integer parts first, then the fractions at a common scale: a mantissa scaled up whole could overflow, a
  // fraction (below 10^28 in magnitude) cannot.
  const int sa = a.kind == Num::kDec ? a.scale : 0, sb = b.kind == Num::kDec ? b.scale : 0;
  const i128 pa = Pow10(sa), pb = Pow10(sb);
  const i128 qa = a.i / pa, qb = b.i / pb;
  if (qa != qb) return qa < qb ? -1 : 1;
  const int s = std::max(sa, sb);
  const i128 x = (a.i % pa) * Pow10(s - sa), y = (b.i % pb) * Pow10(s - sb);
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags, VARTYPE vt) {
  if (!pvargDest || !pvarSrc) return E_POINTER;
  if (!korvane::com::IsValidVariantType(pvarSrc->vt)) return DISP_E_BADVARTYPE;
  if (vt != VT_EMPTY && !korvane::com::IsValidVariantType(vt)) return DISP_E_BADVARTYPE;
  VARIANT source;
  VariantInit(&source);
  HRESULT hr = VariantCopyInd(&source, pvarSrc);
  if (FAILED(hr)) return hr;
  VARIANT result;
  VariantInit(&result);
  hr = Coerce(source, vt, wFlags, &result, 0);
  VariantClear(&source);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  return korvane::com::ReplaceVariant(pvargDest, &result);
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
  return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}

HRESULT VarCmp(VARIANT* pvarLeft, VARIANT* pvarRight, LCID lcid, ULONG dwFlags) {
  if (!pvarLeft || !pvarRight) return E_POINTER;
  VARIANT left, right;
  VariantInit(&left);
  VariantInit(&right);
  HRESULT hr = VariantCopyInd(&left, pvarLeft);
  if (SUCCEEDED(hr)) hr = VariantCopyInd(&right, pvarRight);
  HRESULT result = DISP_E_TYPEMISMATCH;
  if (FAILED(hr)) {
    result = hr;
  } else if (left.vt == VT_NULL || right.vt == VT_NULL) {
    result = VARCMP_NULL;
  } else if ((left.vt == VT_BSTR || left.vt == VT_EMPTY) && (right.vt == VT_BSTR || right.vt == VT_EMPTY) &&
             !(left.vt == VT_EMPTY && right.vt == VT_EMPTY)) {
    std::u16string a(left.vt == VT_BSTR && left.bstrVal ? left.bstrVal : u"", SysStringLen(left.bstrVal));
    std::u16string b(right.vt == VT_BSTR && right.bstrVal ? right.bstrVal : u"", SysStringLen(right.bstrVal));
    if (dwFlags & NORM_IGNORECASE) {
      const auto lower = [](char16_t c) -> char16_t { return (c >= u'A' && c <= u'Z') ? c + 32 : c; };
      std::transform(a.begin(), a.end(), a.begin(), lower);
      std::transform(b.begin(), b.end(), b.begin(), lower);
    }
    const int c = a.compare(b);
    result = c < 0 ? VARCMP_LT : (c > 0 ? VARCMP_GT : VARCMP_EQ);
  } else if (IsNumericLike(left.vt) && IsNumericLike(right.vt)) {
    Num a, b;
    result = SourceToNum(left, &a);
    if (SUCCEEDED(result)) result = SourceToNum(right, &b);
    if (SUCCEEDED(result)) {
      const int c = CompareNums(a, b);
      result = c < 0 ? VARCMP_LT : (c > 0 ? VARCMP_GT : VARCMP_EQ);
    }
  } else if (IsNumericLike(left.vt) && right.vt == VT_BSTR) {
    result = VARCMP_LT;  // a number sorts before any text
  } else if (left.vt == VT_BSTR && IsNumericLike(right.vt)) {
    result = VARCMP_GT;
  }
  VariantClear(&left);
  VariantClear(&right);
  return result;
}

HRESULT VarR8FromStr(LPCOLESTR strIn, LCID, ULONG, DOUBLE* pdblOut) {
  if (!strIn || !pdblOut) return E_INVALIDARG;
  std::string s;
  for (size_t i = 0; strIn[i]; ++i) s.push_back(strIn[i] < 0x80 ? static_cast<char>(strIn[i]) : '\x7F');
  Num n;
  const HRESULT hr = ParseNumber(s, &n);
  if (FAILED(hr)) return hr;
  *pdblOut = NumToDouble(n);
  return S_OK;
}

HRESULT VarBstrFromR8(DOUBLE dblIn, LCID, ULONG, BSTR* pbstrOut) {
  if (!pbstrOut) return E_INVALIDARG;
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = MakeBstr(RealText(dblIn, 15), &v);
  *pbstrOut = v.bstrVal;
  return hr;
}

HRESULT VarDateFromStr(LPCOLESTR strIn, LCID, ULONG, DATE* pdateOut) {
  if (!strIn || !pdateOut) return E_INVALIDARG;
  std::string s;
  for (size_t i = 0; strIn[i]; ++i) s.push_back(strIn[i] < 0x80 ? static_cast<char>(strIn[i]) : '\x7F');
  return ParseDate(s, pdateOut);
}

HRESULT VarBstrFromDate(DATE dateIn, LCID, ULONG, BSTR* pbstrOut) {
  if (!pbstrOut) return E_INVALIDARG;
  if (!ValidDate(dateIn)) return E_INVALIDARG;
  VARIANT v;
  VariantInit(&v);
  const HRESULT hr = MakeBstr(DateText(dateIn), &v);
  *pbstrOut = v.bstrVal;
  return hr;
}

HRESULT VarDecFromR8(DOUBLE dblIn, DECIMAL* pdecOut) {
  if (!pdecOut) return E_INVALIDARG;
  Num n;
  n.kind = Num::kReal;
  n.d = dblIn;
  return NumToDec(n, pdecOut);
}

HRESULT VarR8FromDec(const DECIMAL* pdecIn, DOUBLE* pdblOut) {
  if (!pdecIn || !pdblOut || !ValidDec(*pdecIn)) return E_INVALIDARG;
  *pdblOut = NumToDouble(DecToNum(*pdecIn));
  return S_OK;
}

HRESULT VarDecFromI8(LONGLONG i64In, DECIMAL* pdecOut) {
  if (!pdecOut) return E_INVALIDARG;
  Num n;
  n.i = i64In;
  return NumToDec(n, pdecOut);
}

HRESULT VarDecCmp(const DECIMAL* pdecLeft, const DECIMAL* pdecRight) {
  if (!pdecLeft || !pdecRight || !ValidDec(*pdecLeft) || !ValidDec(*pdecRight)) return E_INVALIDARG;
  const int c = CompareNums(DecToNum(*pdecLeft), DecToNum(*pdecRight));
  return c < 0 ? VARCMP_LT : (c > 0 ? VARCMP_GT : VARCMP_EQ);
}
