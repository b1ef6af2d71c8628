// Conversions go through VariantChangeType, which already gives the language's texts and rounding; this file adds
// the language's error numbers, Val, Str and Format.
#include "platform/vba/VbaText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/com/WideText.h"
#include "platform/core/Text.h"
#include "platform/core/Time.h"

namespace korvane::vba {

namespace {

constexpr int kErrOverflow = 6;
constexpr int kErrTypeMismatch = 13;
constexpr int kErrObjectNotSet = 91;
constexpr int kErrArgNotOptional = 449;

// A by-value view of an argument: VT_BYREF|VT_VARIANT chains are followed in place, other references copied.
class ByValue {
 public:
  explicit ByValue(const VARIANT& v) : p_(&Plain(v)) {
    if (p_->vt & VT_BYREF) {
      VariantInit(&copy_);
      if (SUCCEEDED(VariantCopyInd(&copy_, p_)))
        p_ = &copy_;
      else
        p_ = &empty_;
    }
  }
  ~ByValue() {
    if (p_ == &copy_) VariantClear(&copy_);
  }
  ByValue(const ByValue&) = delete;
  ByValue& operator=(const ByValue&) = delete;
  const VARIANT& operator*() const { return *p_; }

 private:
  const VARIANT* p_;
  VARIANT copy_{};
  VARIANT empty_{};
};

int ErrorOf(HRESULT hr) { return hr == DISP_E_OVERFLOW ? kErrOverflow : kErrTypeMismatch; }

std::u16string BstrText(BSTR b) { return std::u16string(b ? b : u"", SysStringLen(b)); }

const int64_t kEpochShift = DaysFromCivil(1899, 12, 30);

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool StartsNoCase(std::u16string_view text, size_t at, std::u16string_view prefix) {
  return text.size() - at >= prefix.size() && EqualsNoCase(text.substr(at, prefix.size()), prefix);
}

std::u16string Ascii(std::string_view s) { return com::AsciiToWide(s); }

// ---- number forms ----

// Appends v's decimal digits, zero-padded to `width`.
void AppendNumber(std::u16string& out, int64_t v, int width) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v < 0 ? -v : v);
  if (v < 0) out.push_back(u'-');
  for (int n = static_cast<int>(res.ptr - buf); n < width; ++n) out.push_back(u'0');
  for (const char* p = buf; p < res.ptr; ++p) out.push_back(static_cast<char16_t>(*p));
}

constexpr int kMaxFraction = 300;

// The digits of |x| rounded half away from zero at `fraction` decimal places, from its 15 significant digits:
// whole digits without leading zeros (possibly none), then exactly `fraction` fraction digits.
struct Digits {
  char buf[720];
  const char* whole = buf;
  int wholeLength = 0;
  const char* frac = buf;
  int fracLength = 0;

  Digits(double x, int fraction) {
    x = std::fabs(x);
    char* s = buf + 1;  // room for a carry
    int n = 0, point = 1;
    static constexpr double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double scaled = fraction < 16 ? x * kScale[fraction] : 0;
    if (x == 0) {
      s[n++] = '0';
    } else if (fraction < 16 && scaled < 1e15 && scaled == std::floor(scaled) && scaled / kScale[fraction] == x) {
      // Exact at `fraction` places in fewer than 15 digits (whole numbers, halves, a report's usual values): the
      // 15-digit form is the scaled value's digits, which need no rounding.
      char t[24];
      const auto res = std::to_chars(t, t + sizeof t, static_cast<uint64_t>(scaled));
      const int length = static_cast<int>(res.ptr - t);
      for (int i = length; i <= fraction; ++i) s[n++] = '0';
      for (const char* p = t; p < res.ptr; ++p) s[n++] = *p;
      point = n - fraction;
    } else {
      char t[40];
      auto res = std::to_chars(t, t + sizeof t, x, std::chars_format::scientific, 14);
      const char* e = std::find(t, res.ptr, 'e');
      int exp = 0;
      std::from_chars(e + (e[1] == '+' ? 2 : 1), res.ptr, exp);
      point = exp + 1;
      if (point <= 0) {
        for (int i = 0; i < 1 - point; ++i) s[n++] = '0';
        point = 1;
      }
      for (const char* p = t; p < e; ++p)
        if (*p != '.') s[n++] = *p;
    }
    const int keep = point + fraction;
    while (n < keep) s[n++] = '0';
    if (n > keep) {
      const bool up = s[keep] >= '5';
      n = keep;
      if (up) {
        int i = keep;
        while (i > 0 && s[i - 1] == '9') s[--i] = '0';
        if (i == 0) {
          *--s = '1';
          ++point;
          ++n;
        } else {
          ++s[i - 1];
        }
      }
    }
    int lead = 0;
    while (lead < point && s[lead] == '0') ++lead;
    whole = s + lead;
    wholeLength = point - lead;
    frac = s + point;
    fracLength = n - point;
  }
  Digits(const Digits&) = delete;
};

struct Token {
  enum Kind { Literal, Digit, Point, Exponent } kind = Literal;
  std::u16string text;  // Literal (and '%'); Exponent: "E+" / "e-" ...
};

// One ';'-separated section of a number form, parsed.
struct NumberSection {
  std::vector<Token> tokens;
  bool grouping = false, exponent = false;
  int scale = 0, percents = 0;
  int intPlaces = 0, intZerosFrom = -1, fracPlaces = 0, fracMinimum = 0, expZeros = 0;
  bool empty = true;
};

NumberSection ParseNumberSection(std::u16string_view form) {
  NumberSection s;
  s.empty = form.empty();
  bool inFraction = false;
  size_t pendingCommas = 0;  // commas after the last integer placeholder, not yet known to be separators
  const auto literal = [&s](std::u16string_view text) {
    if (!s.tokens.empty() && s.tokens.back().kind == Token::Literal)
      s.tokens.back().text += text;
    else
      s.tokens.push_back(Token{Token::Literal, std::u16string(text)});
  };
  for (size_t i = 0; i < form.size(); ++i) {
    const char16_t c = form[i];
    if (c == u'0' || c == u'#') {
      if (s.exponent) {
        if (c == u'0') ++s.expZeros;
        continue;
      }
      if (pendingCommas && !inFraction) s.grouping = true;
      pendingCommas = 0;
      s.tokens.push_back(Token{Token::Digit, std::u16string(1, c)});
      if (inFraction) {
        ++s.fracPlaces;
        if (c == u'0') s.fracMinimum = s.fracPlaces;
      } else {
        if (c == u'0' && s.intZerosFrom < 0) s.intZerosFrom = s.intPlaces;
        ++s.intPlaces;
      }
    } else if (c == u',' && !inFraction && !s.exponent) {
      if (s.intPlaces > 0) ++pendingCommas;
    } else if (c == u'.' && !inFraction && !s.exponent) {
      s.scale += static_cast<int>(pendingCommas);
      pendingCommas = 0;
      inFraction = true;
      s.tokens.push_back(Token{Token::Point, u"."});
    } else if (c == u'%') {
      ++s.percents;
      literal(u"%");
    } else if ((c == u'E' || c == u'e') && i + 1 < form.size() && (form[i + 1] == u'+' || form[i + 1] == u'-') &&
               !s.exponent) {
      s.scale += static_cast<int>(pendingCommas);
      pendingCommas = 0;
      s.exponent = true;
      s.tokens.push_back(Token{Token::Exponent, std::u16string{c, form[i + 1]}});
      ++i;
    } else if (c == u'\\' && i + 1 < form.size()) {
      literal(form.substr(++i, 1));
    } else if (c == u'"') {
      const size_t end = form.find(u'"', i + 1);
      const size_t stop = end == std::u16string_view::npos ? form.size() : end;
      literal(form.substr(i + 1, stop - i - 1));
      i = stop;
    } else {
      literal(form.substr(i, 1));
    }
  }
  if (!inFraction) s.scale += static_cast<int>(pendingCommas);
  s.fracPlaces = std::min(s.fracPlaces, kMaxFraction);
  s.fracMinimum = std::min(s.fracMinimum, kMaxFraction);
  return s;
}

void FormatNumberSection(double x, const NumberSection& s, bool withSign, std::u16string& out) {
  const bool negative = x < 0;
  double v = std::fabs(x);
  for (int i = 0; i < s.percents; ++i) v *= 100;
  for (int i = 0; i < s.scale; ++i) v /= 1000;
  int exponent = 0;
  if (s.exponent && v != 0 && std::isfinite(v)) {
    exponent = static_cast<int>(std::floor(std::log10(v))) - s.intPlaces + 1;
    v /= std::pow(10.0, exponent);
    const Digits carry(v, s.fracPlaces);
    if (carry.wholeLength > s.intPlaces) {  // rounding carried into one more digit
      ++exponent;
      v /= 10;
    }
  }
  const Digits d(v, s.fracPlaces);
  const int minimumWhole = s.intZerosFrom < 0 ? 0 : s.intPlaces - s.intZerosFrom;
  const int wholeDigits = std::max(d.wholeLength, minimumWhole);
  const int pad = wholeDigits - d.wholeLength;  // leading zeros the placeholders ask for
  const auto wholeDigit = [&](int k) { return k < pad ? '0' : d.whole[k - pad]; };
  int fracShown = d.fracLength;
  while (fracShown > s.fracMinimum && d.frac[fracShown - 1] == '0') --fracShown;
  bool allZero = true;
  for (int k = 0; k < d.wholeLength && allZero; ++k) allZero = d.whole[k] == '0';
  for (int k = 0; k < d.fracLength && allZero; ++k) allZero = d.frac[k] == '0';

  if (negative && withSign && !allZero) out.push_back(u'-');
  int intSeen = 0, fracSeen = 0;
  bool afterPoint = false;
  for (const Token& t : s.tokens) {
    switch (t.kind) {
      case Token::Literal:
        out += t.text;
        break;
      case Token::Point:
        out.push_back(u'.');
        afterPoint = true;
        break;
      case Token::Digit:
        if (afterPoint || intSeen >= s.intPlaces) {
          if (fracSeen < fracShown) out.push_back(static_cast<char16_t>(d.frac[fracSeen]));
          ++fracSeen;
        } else if (s.grouping) {
          if (intSeen == 0)
            for (int k = 0; k < wholeDigits; ++k) {
              if (k > 0 && (wholeDigits - k) % 3 == 0) out.push_back(u',');
              out.push_back(static_cast<char16_t>(wholeDigit(k)));
            }
          ++intSeen;
        } else {
          // Digits are right-aligned on their placeholders; the first one takes any extra digits.
          const int fromRight = s.intPlaces - intSeen;
          if (intSeen == 0 && wholeDigits > s.intPlaces) {
            for (int k = 0; k <= wholeDigits - s.intPlaces; ++k) out.push_back(static_cast<char16_t>(wholeDigit(k)));
          } else if (fromRight <= wholeDigits) {
            out.push_back(static_cast<char16_t>(wholeDigit(wholeDigits - fromRight)));
          }
          ++intSeen;
        }
        break;
      case Token::Exponent:
        out.push_back(t.text[0]);
        if (exponent < 0)
          out.push_back(u'-');
        else if (t.text[1] == u'+')
          out.push_back(u'+');
        AppendNumber(out, std::abs(exponent), s.expZeros);
        break;
    }
  }
}

std::vector<std::u16string_view> Sections(std::u16string_view form) {
  std::vector<std::u16string_view> out;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < form.size(); ++i) {
    if (form[i] == u'"')
      quoted = !quoted;
    else if (!quoted && form[i] == u'\\')
      ++i;
    else if (!quoted && form[i] == u';') {
      out.push_back(form.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(form.substr(std::min(start, form.size())));
  return out;
}

// ---- text forms ----

// A form for text: '@' (a character or a blank) and '&' (a character or nothing) placeholders, filled from the
// right unless '!' asks for the left; '<' and '>' force lower or upper case. A form of only '<', '>' and '!'
// changes the case alone.
bool IsTextForm(std::u16string_view form) {
  bool quoted = false, placeholders = false, onlyCase = true;
  for (size_t i = 0; i < form.size(); ++i) {
    const char16_t c = form[i];
    if (c == u'"') {
      quoted = !quoted;
      onlyCase = false;
      continue;
    }
    if (quoted) continue;
    if (c == u'\\') {
      ++i;
      onlyCase = false;
    } else if (c == u'@' || c == u'&') {
      placeholders = true;
    } else if (c != u'<' && c != u'>' && c != u'!') {
      onlyCase = false;
    }
  }
  return placeholders || onlyCase;
}

void FormatText(std::u16string text, std::u16string_view form, std::u16string& out) {
  bool leftFirst = false;
  int places = 0;
  for (char16_t c : form) {
    if (c == u'!') leftFirst = true;
    if (c == u'<') text = FoldCase(std::move(text), false);
    if (c == u'>') text = FoldCase(std::move(text), true);
    if (c == u'@' || c == u'&') ++places;
  }
  const int length = static_cast<int>(text.size());
  const int extra = std::max(0, length - places);
  int k = 0;  // placeholders seen
  for (size_t i = 0; i < form.size(); ++i) {
    const char16_t c = form[i];
    if (c == u'@' || c == u'&') {
      // The text's character for placeholder k, or -1 when it has none there.
      const int at = leftFirst ? k : length - places + k;
      if (!leftFirst && k == 0 && extra > 0) out.append(text, 0, static_cast<size_t>(extra));
      if (at >= 0 && at < length)
        out.push_back(text[static_cast<size_t>(at)]);
      else if (c == u'@')
        out.push_back(u' ');
      ++k;
      if (leftFirst && k == places && extra > 0) out.append(text, static_cast<size_t>(places), std::u16string::npos);
    } else if (c == u'"') {
      const size_t end = form.find(u'"', i + 1);
      const size_t stop = end == std::u16string_view::npos ? form.size() : end;
      out += form.substr(i + 1, stop - i - 1);
      i = stop;
    } else if (c == u'\\' && i + 1 < form.size()) {
      out.push_back(form[++i]);
    } else if (c != u'<' && c != u'>' && c != u'!') {
      out.push_back(c);
    }
  }
  if (places == 0) out += text;
}

// ---- date forms ----

bool IsDateForm(std::u16string_view form) {
  bool quoted = false, letters = false;
  for (size_t i = 0; i < form.size(); ++i) {
    const char16_t c = Lower(form[i]);
    if (form[i] == u'"') quoted = !quoted;
    if (quoted) continue;
    if (c == u'\\') {
      ++i;
      continue;
    }
    if (c == u'0' || c == u'#') return false;
    if (c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u'n' || c == u's' || c == u'w' || c == u'q' ||
        c == u'c' || c == u't')
      letters = true;
  }
  return letters;
}

struct DatePiece {
  char16_t letter = 0;  // d m n y h s w q c t; 'a' for an AM/PM marker; 0 for literal text
  int count = 0;
  std::u16string text;
};

struct DateForm {
  std::vector<DatePiece> pieces;
  bool twelveHour = false;
};

DateForm ParseDateForm(std::u16string_view form) {
  DateForm f;
  auto& pieces = f.pieces;
  const auto literal = [&pieces](std::u16string_view text) {
    if (!pieces.empty() && pieces.back().letter == 0)
      pieces.back().text += text;
    else
      pieces.push_back(DatePiece{0, 0, std::u16string(text)});
  };
  for (size_t i = 0; i < form.size();) {
    const char16_t c = Lower(form[i]);
    const size_t marker = StartsNoCase(form, i, u"am/pm")  ? 5
                          : StartsNoCase(form, i, u"ampm") ? 4
                          : StartsNoCase(form, i, u"a/p")  ? 3
                                                           : 0;
    if (marker) {
      pieces.push_back(DatePiece{u'a', 0, std::u16string(form.substr(i, marker))});
      f.twelveHour = true;
      i += marker;
    } else if (c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u'n' || c == u's' || c == u'w' || c == u'q' ||
               c == u'c' || c == u't') {
      size_t j = i;
      while (j < form.size() && Lower(form[j]) == c) ++j;
      pieces.push_back(DatePiece{c, static_cast<int>(j - i), {}});
      i = j;
    } else if (c == u'\\' && i + 1 < form.size()) {
      literal(form.substr(i + 1, 1));
      i += 2;
    } else if (c == u'"') {
      const size_t end = form.find(u'"', i + 1);
      const size_t stop = end == std::u16string_view::npos ? form.size() : end;
      literal(form.substr(i + 1, stop - i - 1));
      i = stop + 1;
    } else {
      literal(form.substr(i, 1));
      ++i;
    }
  }
  // m after an hour or before a second is the minute.
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (pieces[k].letter != u'm' || pieces[k].count > 2) continue;
    char16_t before = 0, after = 0;
    for (size_t b = k; b-- > 0;)
      if (pieces[b].letter && pieces[b].letter != u'a') {
        before = pieces[b].letter;
        break;
      }
    for (size_t a = k + 1; a < pieces.size(); ++a)
      if (pieces[a].letter && pieces[a].letter != u'a') {
        after = pieces[a].letter;
        break;
      }
    if (before == u'h' || after == u's') pieces[k].letter = u'n';
  }
  return f;
}

// A form parsed once for both readings; the last few forms used are kept, as a report loop uses the same ones.
struct ParsedForm {
  std::u16string text;
  bool isText = false;
  bool isDate = false;
  std::vector<NumberSection> sections;
  DateForm date;
};

// Shared, so a form being written keeps living while a nested form (ddddd, ttttt) pushes it out of the cache.
std::shared_ptr<const ParsedForm> Parsed(std::u16string_view form) {
  thread_local std::vector<std::shared_ptr<const ParsedForm>> cache;
  for (size_t i = 0; i < cache.size(); ++i)
    if (cache[i]->text == form) {
      // The last used first: a report's few forms stay at the front, forms used once fall off the end.
      std::rotate(cache.begin(), cache.begin() + static_cast<ptrdiff_t>(i),
                  cache.begin() + static_cast<ptrdiff_t>(i) + 1);
      return cache[0];
    }
  auto p = std::make_shared<ParsedForm>();
  p->text = std::u16string(form);
  p->isText = IsTextForm(form);
  p->isDate = !p->isText && IsDateForm(form);
  if (p->isText) {
  } else if (p->isDate) {
    p->date = ParseDateForm(form);
  } else {
    for (std::u16string_view s : Sections(form)) p->sections.push_back(ParseNumberSection(s));
  }
  if (cache.size() >= 32) cache.pop_back();
  cache.insert(cache.begin(), p);
  return p;
}

void FormatNumber(double x, const ParsedForm& form, std::u16string& out) {
  const auto& s = form.sections;
  if (x == 0 && s.size() >= 3 && !s[2].empty) return FormatNumberSection(0, s[2], false, out);
  if (x < 0 && s.size() >= 2 && !s[1].empty) return FormatNumberSection(x, s[1], false, out);
  FormatNumberSection(x, s[0], true, out);
}

int DayOfYear(const DateParts& p) {
  return static_cast<int>(DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) -
                          DaysFromCivil(p.year, 1, 1)) +
         1;
}

std::u16string GeneralDate(double serial) {
  int err = 0;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DATE;
  v.date = serial;
  return VariantToText(v, err);
}

struct Week {
  int firstDay = 1, rule = 1;
};

void FormatDate(double serial, const DateForm& form, const Week& week, std::u16string& out);

void FormatDate(double serial, std::u16string_view form, std::u16string& out) {
  const auto parsed = Parsed(form);
  FormatDate(serial, parsed->date, Week{}, out);
}

bool NamedDate(std::u16string_view name, double serial, std::u16string& out) {
  static const struct {
    const char16_t* name;
    const char16_t* form;
  } kNamed[] = {{u"Long Date", u"dddd, mmmm d, yyyy"}, {u"Medium Date", u"dd-mmm-yy"},   {u"Short Date", u"m/d/yyyy"},
                {u"Long Time", u"h:nn:ss AM/PM"},      {u"Medium Time", u"hh:nn AM/PM"}, {u"Short Time", u"hh:nn"}};
  if (EqualsNoCase(name, u"General Date")) {
    out = GeneralDate(serial);
    return true;
  }
  for (const auto& n : kNamed)
    if (EqualsNoCase(name, n.name)) {
      FormatDate(serial, n.form, out);
      return true;
    }
  return false;
}

void FormatDate(double serial, const DateForm& form, const Week& week, std::u16string& out) {
  DateParts p;
  SplitDate(serial, p);
  const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
  for (const DatePiece& piece : form.pieces) {
    const int n = piece.count;
    switch (piece.letter) {
      case 0:
        out += piece.text;
        break;
      case u'a': {
        const bool pm = p.hour >= 12;
        const std::u16string& t = piece.text;
        if (t.size() == 4)
          out += pm ? u"PM" : u"AM";  // AMPM
        else if (t.size() == 3)
          out.push_back(pm ? t[2] : t[0]);
        else
          out += pm ? t.substr(3, 2) : t.substr(0, 2);
        break;
      }
      case u'd':
        if (n <= 2)
          AppendNumber(out, p.day, n);
        else if (n == 3)
          out += WeekdayNameOf(p.weekday, true);
        else if (n == 4)
          out += WeekdayNameOf(p.weekday, false);
        else
          FormatDate(std::trunc(serial), n == 5 ? u"m/d/yyyy" : u"dddd, mmmm d, yyyy", out);
        break;
      case u'm':
        if (n <= 2)
          AppendNumber(out, p.month, n);
        else
          out += MonthNameOf(p.month, n == 3);
        break;
      case u'n':
        AppendNumber(out, p.minute, std::min(n, 2));
        break;
      case u'y':
        if (n == 1)
          AppendNumber(out, DayOfYear(p), 1);
        else if (n <= 3)
          AppendNumber(out, p.year % 100, 2);
        else
          AppendNumber(out, p.year, 4);
        break;
      case u'h':
        AppendNumber(out, form.twelveHour ? hour12 : p.hour, std::min(n, 2));
        break;
      case u's':
        AppendNumber(out, p.second, std::min(n, 2));
        break;
      case u'w':
        if (n == 1)
          AppendNumber(out, (p.weekday - week.firstDay + 7) % 7 + 1, 1);
        else
          AppendNumber(
              out, WeekOfYear(static_cast<int64_t>(SerialOfDay(p.year, p.month, p.day)), week.firstDay, week.rule), 1);
        break;
      case u'q':
        AppendNumber(out, (p.month - 1) / 3 + 1, 1);
        break;
      case u'c':
        out += GeneralDate(serial);
        break;
      case u't':
        if (n >= 5)
          FormatDate(serial - std::trunc(serial), u"h:nn:ss AM/PM", out);
        else
          out.append(static_cast<size_t>(n), u't');
        break;
    }
  }
}

char16_t FoldChar(char16_t c, bool upper) {
  if (c < 0x80) {
    if (upper && c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (!upper && c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    return c;
  }
  const std::string b = Utf16ToCp1252(std::u16string_view(&c, 1));
  if (b.size() != 1 || b[0] == '?') return c;
  const std::u16string back = Cp1252ToUtf16(std::string(1, upper ? Cp1252ToUpper(b[0]) : Cp1252ToLower(b[0])));
  return back.size() == 1 ? back[0] : c;
}

}  // namespace

const VARIANT& Plain(const VARIANT& v) {
  const VARIANT* p = &v;
  for (int hops = 0; p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal && hops < 8; ++hops) p = p->pvarVal;
  return *p;
}

std::u16string VariantToText(const VARIANT& raw, int& err) {
  err = 0;
  ByValue by(raw);
  const VARIANT& v = *by;
  switch (v.vt) {
    case VT_EMPTY:
      return {};
    case VT_BSTR:
      return BstrText(v.bstrVal);
    case VT_NULL:
      err = kErrInvalidUseOfNull;
      return {};
    case VT_BOOL:
      return v.boolVal ? u"True" : u"False";
    case VT_ERROR:
      if (v.scode == DISP_E_PARAMNOTFOUND) {
        err = kErrArgNotOptional;
        return {};
      }
      return u"Error " + Ascii(std::to_string(v.scode));
    case VT_DISPATCH:
      if (!v.pdispVal) {
        err = kErrObjectNotSet;
        return {};
      }
      break;
    case VT_UNKNOWN:
      err = kErrTypeMismatch;
      return {};
    default:
      if (v.vt & VT_ARRAY) {
        err = kErrTypeMismatch;
        return {};
      }
  }
  VARIANT s;
  VariantInit(&s);
  const HRESULT hr = VariantChangeType(&s, &v, 0, VT_BSTR);
  if (FAILED(hr)) {
    err = v.vt == VT_DATE ? kErrOverflow : kErrTypeMismatch;
    return {};
  }
  std::u16string text = BstrText(s.bstrVal);
  VariantClear(&s);
  return text;
}

int Coerce(const VARIANT& raw, VARTYPE to, com::Variant& out) {
  ByValue by(raw);
  const VARIANT& v = *by;
  if (to == VT_VARIANT) return FAILED(VariantCopy(&out, &v)) ? 7 : 0;
  if (v.vt == VT_NULL) return kErrInvalidUseOfNull;
  if (v.vt == VT_DISPATCH && !v.pdispVal) return kErrObjectNotSet;
  if (to == VT_BSTR) {
    int err = 0;
    const std::u16string text = VariantToText(v, err);
    if (err) return err;
    out.Clear();
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return out.bstrVal ? 0 : 7;
  }
  if ((v.vt & VT_ARRAY) || v.vt == VT_ERROR || v.vt == VT_UNKNOWN) return kErrTypeMismatch;
  if (to == VT_DATE && v.vt == VT_BSTR) {
    // A date text first; a number text is the serial itself.
    double d = 0;
    if (ParseDateText(BstrText(v.bstrVal), d)) {
      out.Clear();
      out.vt = VT_DATE;
      out.date = d;
      return 0;
    }
    double n = 0;
    if (!ParseNumberText(BstrText(v.bstrVal), n)) return kErrTypeMismatch;
    if (!ValidDateSerial(n)) return kErrOverflow;
    out.Clear();
    out.vt = VT_DATE;
    out.date = n;
    return 0;
  }
  VARIANT r;
  VariantInit(&r);
  const HRESULT hr = VariantChangeType(&r, &v, 0, to);
  if (FAILED(hr)) return ErrorOf(hr);
  out.Attach(&r);
  return 0;
}

namespace {

// "15 Dec 2026", "December 15, 2026", "Tuesday, 15-Dec-26", "Dec 2026", each with an optional time.
bool ParseNamedMonthDate(std::u16string_view text, double& serial) {
  // The time, when there is one, starts at the digits before the first ':'.
  size_t timeAt = text.find(u':');
  std::u16string_view time;
  if (timeAt != std::u16string_view::npos) {
    while (timeAt > 0 && text[timeAt - 1] >= u'0' && text[timeAt - 1] <= u'9') --timeAt;
    time = text.substr(timeAt);
    text = text.substr(0, timeAt);
  }
  int month = 0;
  std::vector<std::u16string_view> numbers;
  for (size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    size_t j = i;
    if (c >= u'0' && c <= u'9') {
      while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') ++j;
      numbers.push_back(text.substr(i, j - i));
    } else if (Lower(c) >= u'a' && Lower(c) <= u'z') {
      while (j < text.size() && Lower(text[j]) >= u'a' && Lower(text[j]) <= u'z') ++j;
      const std::u16string_view word = text.substr(i, j - i);
      bool known = false;
      for (int m = 1; m <= 12 && !known; ++m) {
        const std::u16string name = MonthNameOf(m, false);
        if (word.size() >= 3 && word.size() <= name.size() && StartsNoCase(name, 0, word) &&
            (word.size() == 3 || word.size() == name.size() || EqualsNoCase(word, u"Sept"))) {
          if (month) return false;
          month = m;
          known = true;
        }
      }
      for (int w = 1; w <= 7 && !known; ++w) {
        const std::u16string name = WeekdayNameOf(w, false);
        known = EqualsNoCase(word, name) || EqualsNoCase(word, name.substr(0, 3));
      }
      if (!known) return false;
    } else if (c == u' ' || c == u',' || c == u'-' || c == u'/' || c == u'.' || c == u'\t') {
      j = i + 1;
    } else {
      return false;
    }
    i = j;
  }
  if (!month || numbers.empty() || numbers.size() > 2) return false;
  const auto value = [](std::u16string_view digits) {
    int v = 0;
    for (char16_t d : digits.substr(0, 6)) v = v * 10 + (d - u'0');
    return v;
  };
  int day = 1, year = 0;
  if (numbers.size() == 2) {
    const bool yearFirst = numbers[0].size() >= 3;
    day = value(numbers[yearFirst ? 1 : 0]);
    year = value(numbers[yearFirst ? 0 : 1]);
    if (numbers[yearFirst ? 0 : 1].size() <= 2) year += year < 30 ? 2000 : 1900;
  } else if (numbers[0].size() >= 3 || value(numbers[0]) > 31) {
    year = value(numbers[0]);
  } else {
    SYSTEMTIME now;
    GetLocalTime(&now);
    day = value(numbers[0]);
    year = now.wYear;
  }
  if (year < 100 || year > 9999 || day < 1 || day > SerialOfDay(year, month + 1, 1) - SerialOfDay(year, month, 1))
    return false;
  double seconds = 0;
  if (!time.empty()) {
    double t = 0;
    if (!ParseDateText(time, t) || t < 0 || t >= 1) return false;
    seconds = std::round(t * 86400);
  }
  serial = JoinDate(SerialOfDay(year, month, day), seconds);
  return true;
}

}  // namespace

bool ParseDateText(std::u16string_view text, double& serial) {
  std::u16string s(text);
  VARIANT in, out;
  VariantInit(&out);
  in.vt = VT_BSTR;
  in.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
  if (!in.bstrVal) return false;
  const HRESULT hr = VariantChangeType(&out, &in, 0, VT_DATE);
  SysFreeString(in.bstrVal);
  if (SUCCEEDED(hr)) {
    serial = out.date;
    return true;
  }
  return ParseNamedMonthDate(text, serial);
}

bool ParseNumberText(std::u16string_view text, double& value) {
  std::u16string s;
  s.reserve(text.size());
  for (char16_t c : text) {
    if (c == 0 || c >= 0x80) return false;
    s.push_back(c);
  }
  double d = 0;
  if (FAILED(VarR8FromStr(s.c_str(), LOCALE_USER_DEFAULT, 0, &d)) || !std::isfinite(d)) return false;
  value = d;
  return true;
}

double ValOf(std::u16string_view text) {
  std::string s;  // the text without the blanks Val skips
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') continue;
    if (c >= 0x80) break;
    s.push_back(static_cast<char>(c));
  }
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
    uint64_t v = 0;
    size_t digits = 0;
    for (size_t i = 2; i < s.size(); ++i) {
      const char c = s[i];
      int d = c >= '0' && c <= '9' ? c - '0'
                                   : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99));
      if (d >= base || v > 0xFFFFFFFFu) break;
      v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
      ++digits;
    }
    if (v <= 0xFFFF && digits <= (base == 16 ? 4u : 6u)) return static_cast<int16_t>(v);
    if (v <= 0xFFFFFFFFu) return static_cast<int32_t>(v);
    return static_cast<double>(v);
  }
  size_t p = 0;
  std::string num;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
    if (s[p] == '-') num.push_back('-');
    ++p;
  }
  bool any = false, point = false;
  for (; p < s.size(); ++p) {
    if (s[p] >= '0' && s[p] <= '9') {
      num.push_back(s[p]);
      any = true;
    } else if (s[p] == '.' && !point) {
      num.push_back('.');
      point = true;
    } else {
      break;
    }
  }
  if (!any) return 0;
  if (p < s.size() && (s[p] == 'e' || s[p] == 'E' || s[p] == 'd' || s[p] == 'D')) {
    size_t q = p + 1;
    std::string e = "e";
    if (q < s.size() && (s[q] == '+' || s[q] == '-')) e.push_back(s[q++]);
    const size_t start = q;
    while (q < s.size() && s[q] >= '0' && s[q] <= '9') e.push_back(s[q++]);
    if (q > start) num += e;
  }
  double d = 0;
  const char* b = num.data();
  if (*b == '-') ++b;
  std::from_chars(b, num.data() + num.size(), d);
  if (std::isinf(d) || std::isnan(d)) d = 0;
  return num[0] == '-' ? -d : d;
}

int ToDouble(const VARIANT& raw, double& out) {
  ByValue by(raw);
  const VARIANT& v = *by;
  switch (v.vt) {
    case VT_EMPTY:
      out = 0;
      return 0;
    case VT_NULL:
      return kErrInvalidUseOfNull;
    case VT_R8:
      out = v.dblVal;
      return 0;
    case VT_I4:
      out = v.lVal;
      return 0;
    case VT_I2:
      out = v.iVal;
      return 0;
    case VT_BOOL:
      out = v.boolVal ? -1 : 0;
      return 0;
    case VT_BSTR:
      return ParseNumberText(BstrText(v.bstrVal), out) ? 0 : kErrTypeMismatch;
    default:
      break;
  }
  com::Variant r;
  const int err = Coerce(v, VT_R8, r);
  if (!err) out = r.dblVal;
  return err;
}

int ToLong(const VARIANT& v, int32_t& out) {
  const VARIANT& p = Plain(v);
  if (p.vt == VT_I4) {
    out = p.lVal;
    return 0;
  }
  com::Variant r;
  const int err = Coerce(v, VT_I4, r);
  if (!err) out = r.lVal;
  return err;
}

int ToBool(const VARIANT& v, bool& out) {
  com::Variant r;
  const int err = Coerce(v, VT_BOOL, r);
  if (!err) out = r.boolVal != 0;
  return err;
}

int ToDate(const VARIANT& v, double& serial) {
  com::Variant r;
  const int err = Coerce(v, VT_DATE, r);
  if (!err) serial = r.date;
  return err;
}

bool ValidDateSerial(double serial) { return std::isfinite(serial) && serial >= -657434.0 && serial < 2958466.0; }

bool SplitDate(double serial, DateParts& parts) {
  if (!ValidDateSerial(serial)) return false;
  double whole = std::trunc(serial);
  int64_t secs = std::llround(std::fabs(serial - whole) * 86400.0);
  if (secs >= 86400) {
    secs -= 86400;
    whole += 1;
  }
  const int64_t days = static_cast<int64_t>(whole) + kEpochShift;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  parts.year = static_cast<int>(y);
  parts.month = static_cast<int>(m);
  parts.day = static_cast<int>(d);
  parts.hour = static_cast<int>(secs / 3600);
  parts.minute = static_cast<int>(secs / 60 % 60);
  parts.second = static_cast<int>(secs % 60);
  parts.weekday = static_cast<int>(((days + 4) % 7 + 7) % 7) + 1;  // 1970-01-01 was a Thursday
  return true;
}

double SerialOfDay(int64_t year, int64_t month, int64_t day) {
  const int64_t m0 = month - 1;
  const int64_t yearShift = m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12);
  const int64_t y = year + yearShift;
  const int64_t m = m0 - yearShift * 12 + 1;
  return static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m), 1) + (day - 1) - kEpochShift);
}

double JoinDate(double daySerial, double seconds) {
  // On a continuous scale first; dates before 1899-12-30 keep their time as a positive fraction of a negative day.
  const double linear = daySerial + seconds / 86400.0;
  const double whole = std::floor(linear);
  const double frac = linear - whole;
  return whole >= 0 ? whole + frac : whole - frac;
}

int WeekdayOf(int64_t day) { return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1; }  // day 0 was a Saturday

namespace {

// The first day of week 1 of a year.
int64_t FirstWeekStart(int64_t year, int firstDay, int rule) {
  const int64_t jan1 = static_cast<int64_t>(SerialOfDay(year, 1, 1));
  const int before = (WeekdayOf(jan1) - firstDay + 7) % 7;  // days of that week still in the year before
  return jan1 - before + ((rule == 2 && before >= 4) || (rule == 3 && before > 0) ? 7 : 0);
}

}  // namespace

int WeekOfYear(int64_t day, int firstDay, int rule) {
  DateParts p;
  if (!SplitDate(static_cast<double>(day), p)) return 0;
  int64_t start = FirstWeekStart(p.year, firstDay, rule);
  if (day < start)
    start = FirstWeekStart(p.year - 1, firstDay, rule);  // the last week of the year before
  else if (rule == 2 && day >= FirstWeekStart(p.year + 1, firstDay, rule))
    return 1;
  return static_cast<int>((day - start) / 7 + 1);
}

std::u16string MonthNameOf(int month, bool abbreviate) {
  static const char* const kNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  if (month < 1 || month > 12) return {};
  const std::string name = kNames[month - 1];
  return Ascii(abbreviate ? name.substr(0, 3) : name);
}

std::u16string WeekdayNameOf(int weekday, bool abbreviate) {
  static const char* const kNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  if (weekday < 1 || weekday > 7) return {};
  const std::string name = kNames[weekday - 1];
  return Ascii(abbreviate ? name.substr(0, 3) : name);
}

bool HasNullSection(std::u16string_view form) { return Sections(form).size() >= 4; }

int FormatValue(const VARIANT& raw, std::u16string_view form, std::u16string& out, int firstDay, int firstWeek) {
  ByValue by(raw);
  const VARIANT& v = *by;
  out.clear();
  if (v.vt == VT_NULL || v.vt == VT_EMPTY) {
    const std::vector<std::u16string_view> s = Sections(form);
    if (v.vt == VT_NULL && s.size() >= 4) FormatNumberSection(0, ParseNumberSection(s[3]), false, out);
    return 0;
  }
  if ((v.vt & VT_ARRAY) || v.vt == VT_UNKNOWN) return kErrTypeMismatch;
  int err = 0;
  if (form.empty()) {
    out = VariantToText(v, err);
    return err;
  }
  // What the value is as a number and as a date, when it is one.
  double number = 0, serial = 0;
  bool isNumber = false, isDate = false;
  if (v.vt == VT_BSTR) {
    isNumber = ParseNumberText(BstrText(v.bstrVal), number);
    if (!isNumber && ParseDateText(BstrText(v.bstrVal), serial)) {
      isDate = true;
      number = serial;
    }
  } else if (v.vt == VT_DATE) {
    isDate = isNumber = true;
    serial = number = v.date;
  } else {
    err = ToDouble(v, number);
    if (err) return err;
    isNumber = true;
    serial = number;
  }

  if (!std::isfinite(number)) return kErrOverflow;
  // The named forms are words; a form of placeholders is none of them.
  const bool word = form.size() >= 5 && ((form[0] >= u'A' && form[0] <= u'Z') || (form[0] >= u'a' && form[0] <= u'z'));
  if (word && (isNumber || isDate)) {
    if (NamedDate(form, serial, out)) return ValidDateSerial(serial) ? 0 : kErrOverflow;
  }
  if (word && isNumber) {
    static const struct {
      const char16_t* name;
      const char16_t* form;
    } kNamed[] = {{u"Currency", u"$#,##0.00;($#,##0.00)"},
                  {u"Fixed", u"0.00"},
                  {u"Standard", u"#,##0.00"},
                  {u"Percent", u"0.00%"},
                  {u"Scientific", u"0.00E+00"}};
    for (const auto& n : kNamed)
      if (EqualsNoCase(form, n.name)) {
        FormatNumber(number, *Parsed(n.form), out);
        return 0;
      }
    if (EqualsNoCase(form, u"General Number")) {
      com::Variant d(number);
      out = VariantToText(d, err);
      return err;
    }
    static const char16_t* const kTwoWay[][3] = {
        {u"Yes/No", u"Yes", u"No"}, {u"True/False", u"True", u"False"}, {u"On/Off", u"On", u"Off"}};
    for (const auto& n : kTwoWay)
      if (EqualsNoCase(form, n[0])) {
        out = number != 0 ? n[1] : n[2];
        return 0;
      }
  }
  const auto holder = Parsed(form);
  const ParsedForm& parsed = *holder;
  if (parsed.isText) {
    const std::u16string text = VariantToText(v, err);
    if (err) return err;
    FormatText(text, form, out);
    return 0;
  }
  if (parsed.isDate) {
    if (!isDate && !isNumber) {
      out = VariantToText(v, err);
      return err;
    }
    if (!ValidDateSerial(serial)) return kErrOverflow;
    FormatDate(serial, parsed.date, Week{firstDay, firstWeek}, out);
    return 0;
  }
  if (!isNumber) {  // text that is no number comes back as it is
    out = VariantToText(v, err);
    return err;
  }
  FormatNumber(number, parsed, out);
  return 0;
}

std::u16string FoldCase(std::u16string s, bool upper) {
  for (char16_t& c : s) c = FoldChar(c, upper);
  return s;
}

int StrOf(const VARIANT& raw, std::u16string& out) {
  ByValue by(raw);
  const VARIANT& v = *by;
  int err = 0;
  if (v.vt == VT_EMPTY) {
    out = u" 0";
    return 0;
  }
  if (v.vt == VT_BSTR) {
    double d = 0;
    if (!ParseNumberText(BstrText(v.bstrVal), d)) return kErrTypeMismatch;
    com::Variant n(d);
    return StrOf(n, out);
  }
  out = VariantToText(v, err);
  if (err) return err;
  if (v.vt == VT_BOOL || v.vt == VT_DATE || v.vt == VT_DISPATCH) return 0;
  // Numbers: a blank for the sign of positive ones, and no zero before the point.
  std::u16string body = out;
  const bool negative = !body.empty() && body[0] == u'-';
  if (negative) body.erase(0, 1);
  if (body.size() > 1 && body[0] == u'0' && body[1] == u'.') body.erase(0, 1);
  out = (negative ? u"-" : u" ") + body;
  return 0;
}

int PrintItemText(const VARIANT& raw, std::u16string& out) {
  ByValue by(raw);
  const VARIANT& v = *by;
  switch (v.vt) {
    case VT_NULL:
      out = u"Null";
      return 0;
    case VT_EMPTY:
    case VT_BSTR:
    case VT_BOOL:
    case VT_DATE:
    case VT_ERROR:
    case VT_DISPATCH: {
      int err = 0;
      out = VariantToText(v, err);
      return err;
    }
    default:
      if (int err = StrOf(v, out)) return err;
      out.push_back(u' ');
      return 0;
  }
}

}  // namespace korvane::vba
