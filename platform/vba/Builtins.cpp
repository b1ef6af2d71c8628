// The built-in functions. Each takes its arguments as written and answers an error number; the non-$ string
// functions give Null for a Null argument, their $ forms raise 94.
#include "platform/vba/Builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/com/ComError.h"
#include "platform/com/TypeInfo.h"
#include "platform/com/WideText.h"
#include "platform/core/Text.h"
#include "platform/core/Time.h"
#include "platform/vba/Basic.h"
#include "platform/vba/Collection.h"
#include "platform/vba/VbaError.h"
#include "platform/vba/VbaText.h"

extern char** environ;

namespace korvane::vba {

namespace {

using com::Variant;

bool IsMissingValue(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

SAFEARRAY* ArrayOf(const VARIANT& v) {
  if (!(v.vt & VT_ARRAY)) return nullptr;
  return (v.vt & VT_BYREF) ? (v.pparray ? *v.pparray : nullptr) : v.parray;
}

struct Call {
  std::vector<Variant>& args;
  Variant& result;
  RunState& state;
  BuiltinHost& host;
  bool dollar;  // the $ form: String results, Null arguments raise 94

  bool Has(size_t i) const { return i < args.size() && !IsMissingValue(Plain(args[i])); }
  const VARIANT& At(size_t i) const { return Plain(args[i]); }
  bool IsNull(size_t i) const { return Has(i) && At(i).vt == VT_NULL; }
  int NullResult() {
    if (dollar) return kErrInvalidUseOfNull;
    result = Variant::Null();
    return 0;
  }

  int Text(size_t i, std::u16string& out) const {
    if (!Has(i)) return kErrArgNotOptional;
    int err = 0;
    out = VariantToText(At(i), err);
    return err;
  }
  int Long(size_t i, int32_t& out) const { return Has(i) ? ToLong(At(i), out) : kErrArgNotOptional; }
  int Long(size_t i, int32_t& out, int32_t deflt) const {
    if (!Has(i)) {
      out = deflt;
      return 0;
    }
    return ToLong(At(i), out);
  }
  int Double(size_t i, double& out) const { return Has(i) ? ToDouble(At(i), out) : kErrArgNotOptional; }
  int Date(size_t i, double& out) const { return Has(i) ? ToDate(At(i), out) : kErrArgNotOptional; }

  int SetText(std::u16string_view s) {
    if (s.size() > kMaxStringChars) return kErrOutOfMemory;
    result.Clear();
    result.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    if (!result.bstrVal) return kErrOutOfMemory;
    result.vt = VT_BSTR;
    return 0;
  }
  int SetInteger(int64_t v) {
    if (v < INT16_MIN || v > INT16_MAX) return kErrOverflow;
    result = Variant(static_cast<int16_t>(v));
    return 0;
  }
  int SetLong(int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX) return kErrOverflow;
    result = Variant(static_cast<int32_t>(v));
    return 0;
  }
  int SetDouble(double v) {
    if (!std::isfinite(v)) return kErrOverflow;
    result = Variant(v);
    return 0;
  }
  int SetDate(double serial) {
    if (!ValidDateSerial(serial)) return kErrInvalidCall;
    result = Variant(serial, VT_DATE);
    return 0;
  }
};

using Fn = int (*)(Call&);

// ---- text ----

// vbBinaryCompare (0), vbTextCompare (1), or the calling module's Option Compare (-1, or left out).
int CompareMode(const Call& c, size_t i, bool& text) {
  int32_t mode = -1;
  const int err = c.Long(i, mode, -1);
  if (err) return err;
  if (mode < -1 || mode > 2) return kErrInvalidCall;
  text = mode == -1 ? c.state.textCompare : mode == 1;
  return 0;
}

int Len(Call& c) {
  if (c.IsNull(0)) return c.NullResult();
  std::u16string s;
  if (int err = c.Text(0, s)) return err;
  return c.SetLong(static_cast<int64_t>(s.size()));
}

int LeftRight(Call& c, bool left) {
  if (c.IsNull(0)) return c.NullResult();
  std::u16string s;
  int32_t n = 0;
  if (int err = c.Text(0, s)) return err;
  if (int err = c.Long(1, n)) return err;
  if (n < 0) return kErrInvalidCall;
  const size_t k = std::min(s.size(), static_cast<size_t>(n));
  return c.SetText(left ? std::u16string_view(s).substr(0, k) : std::u16string_view(s).substr(s.size() - k));
}
int Left(Call& c) { return LeftRight(c, true); }
int Right(Call& c) { return LeftRight(c, false); }

int Mid(Call& c) {
  if (c.IsNull(0)) return c.NullResult();
  std::u16string s;
  int32_t start = 0, length = 0;
  if (int err = c.Text(0, s)) return err;
  if (int err = c.Long(1, start)) return err;
  if (int err = c.Long(2, length, INT32_MAX)) return err;
  if (start < 1 || length < 0) return kErrInvalidCall;
  if (static_cast<size_t>(start) > s.size()) return c.SetText(u"");
  return c.SetText(std::u16string_view(s).substr(static_cast<size_t>(start) - 1, static_cast<size_t>(length)));
}

int InStr(Call& c) {
  // InStr([start,] string1, string2[, compare]): a leading start only when three or more are given.
  const bool withStart = c.args.size() >= 3;
  const size_t a = withStart ? 1 : 0;
  int32_t start = 1;
  if (withStart && c.Has(0)) {
    if (c.IsNull(0)) return kErrInvalidUseOfNull;
    if (int err = c.Long(0, start)) return err;
  }
  if (start < 1) return kErrInvalidCall;
  bool text = false;
  if (int err = CompareMode(c, a + 2, text)) return err;
  if (c.IsNull(a) || c.IsNull(a + 1)) return c.NullResult();
  std::u16string s1, s2;
  if (int err = c.Text(a, s1)) return err;
  if (int err = c.Text(a + 1, s2)) return err;
  if (static_cast<size_t>(start) > s1.size()) return c.SetLong(0);
  if (s2.empty()) return c.SetLong(start);
  if (text) {
    s1 = FoldCase(std::move(s1), true);
    s2 = FoldCase(std::move(s2), true);
  }
  const size_t at = s1.find(s2, static_cast<size_t>(start) - 1);
  return c.SetLong(at == std::u16string::npos ? 0 : static_cast<int64_t>(at) + 1);
}

int InStrRev(Call& c) {
  if (c.IsNull(0) || c.IsNull(1)) return c.NullResult();
  std::u16string s1, s2;
  int32_t start = -1;
  bool text = false;
  if (int err = c.Text(0, s1)) return err;
  if (int err = c.Text(1, s2)) return err;
  if (int err = c.Long(2, start, -1)) return err;
  if (int err = CompareMode(c, 3, text)) return err;
  if (start == 0 || start < -1) return kErrInvalidCall;
  if (start == -1) start = static_cast<int32_t>(s1.size());
  if (static_cast<size_t>(start) > s1.size()) return c.SetLong(0);
  if (s2.empty()) return c.SetLong(start);
  if (text) {
    s1 = FoldCase(std::move(s1), true);
    s2 = FoldCase(std::move(s2), true);
  }
  if (s2.size() > static_cast<size_t>(start)) return c.SetLong(0);
  const size_t at = s1.rfind(s2, static_cast<size_t>(start) - s2.size());
  return c.SetLong(at == std::u16string::npos ? 0 : static_cast<int64_t>(at) + 1);
}

int Replace(Call& c) {
  if (c.IsNull(0)) return c.NullResult();
  if (c.IsNull(1) || c.IsNull(2)) return kErrInvalidUseOfNull;
  std::u16string s, find, with;
  int32_t start = 1, count = -1;
  bool text = false;
  if (int err = c.Text(0, s)) return err;
  if (int err = c.Text(1, find)) return err;
  if (int err = c.Text(2, with)) return err;
  if (int err = c.Long(3, start, 1)) return err;
  if (int err = c.Long(4, count, -1)) return err;
  if (int err = CompareMode(c, 5, text)) return err;
  if (start < 1 || count < -1) return kErrInvalidCall;
  // The result starts at `start`, as the language returns it.
  if (static_cast<size_t>(start) > s.size()) return c.SetText(u"");
  s.erase(0, static_cast<size_t>(start) - 1);
  if (find.empty() || count == 0) return c.SetText(s);
  const std::u16string hay = text ? FoldCase(s, true) : std::u16string();
  const std::u16string needle = text ? FoldCase(find, true) : find;
  const std::u16string& h = text ? hay : s;
  std::u16string out;
  size_t pos = 0;
  for (int32_t done = 0; count < 0 || done < count; ++done) {
    const size_t at = h.find(needle, pos);
    if (at == std::u16string::npos) break;
    out.append(s, pos, at - pos);
    out += with;
    pos = at + find.size();
    if (out.size() > kMaxStringChars) return kErrOutOfMemory;
  }
  out.append(s, pos, std::u16string::npos);
  return c.SetText(out);
}

int Case(Call& c, bool upper) {
  if (c.IsNull(0)) return c.NullResult();
  std::u16string s;
  if (int err = c.Text(0, s)) return err;
  return c.SetText(FoldCase(std::move(s), upper));
}
int UCase(Call& c) { return Case(c, true); }
int LCase(Call& c) { return Case(c, false); }

int TrimSides(Call& c, bool front, bool back) {
  if (c.IsNull(0)) return c.NullResult();
  std::u16string s;
  if (int err = c.Text(0, s)) return err;
  size_t b = 0, e = s.size();
  if (front)
    while (b < e && s[b] == u' ') ++b;
  if (back)
    while (e > b && s[e - 1] == u' ') --e;
  return c.SetText(std::u16string_view(s).substr(b, e - b));
}
int Trim(Call& c) { return TrimSides(c, true, true); }
int LTrim(Call& c) { return TrimSides(c, true, false); }
int RTrim(Call& c) { return TrimSides(c, false, true); }

int Repeated(Call& c, int32_t n, char16_t ch) {
  if (n < 0) return kErrInvalidCall;
  if (static_cast<size_t>(n) > kMaxStringChars) return kErrOutOfMemory;
  return c.SetText(std::u16string(static_cast<size_t>(n), ch));
}

int Space(Call& c) {
  if (c.IsNull(0)) return kErrInvalidUseOfNull;
  int32_t n = 0;
  if (int err = c.Long(0, n)) return err;
  return Repeated(c, n, u' ');
}

std::u16string CharOfCode(int32_t code) { return Cp1252ToUtf16(std::string(1, static_cast<char>(code))); }

int String(Call& c) {
  if (c.IsNull(0) || c.IsNull(1)) return c.NullResult();
  int32_t n = 0;
  if (int err = c.Long(0, n)) return err;
  char16_t ch = 0;
  const VARIANT& v = c.At(1);
  if (v.vt == VT_BSTR) {
    if (SysStringLen(v.bstrVal) == 0) return kErrInvalidCall;
    ch = v.bstrVal[0];
  } else {
    int32_t code = 0;
    if (int err = c.Long(1, code)) return err;
    ch = CharOfCode(((code % 256) + 256) % 256)[0];
  }
  return Repeated(c, n, ch);
}

int StrComp(Call& c) {
  if (c.IsNull(0) || c.IsNull(1)) return c.NullResult();
  std::u16string a, b;
  bool text = false;
  if (int err = c.Text(0, a)) return err;
  if (int err = c.Text(1, b)) return err;
  if (int err = CompareMode(c, 2, text)) return err;
  if (text) {
    a = FoldCase(std::move(a), true);
    b = FoldCase(std::move(b), true);
  }
  const int r = a.compare(b);
  return c.SetInteger(r < 0 ? -1 : (r > 0 ? 1 : 0));
}

int StrReverse(Call& c) {
  if (c.IsNull(0)) return kErrInvalidUseOfNull;
  std::u16string s;
  if (int err = c.Text(0, s)) return err;
  std::reverse(s.begin(), s.end());
  return c.SetText(s);
}

// StrConv: vbUpperCase (1), vbLowerCase (2) and vbProperCase (3, each word's first letter upper, the rest
// lower); the wide, narrow, kana and Unicode conversions have no meaning here (5).
int StrConv(Call& c) {
  if (c.IsNull(0)) return c.NullResult();
  std::u16string s;
  int32_t how = 0;
  if (int err = c.Text(0, s)) return err;
  if (int err = c.Long(1, how)) return err;
  if (how < 1 || how > 3) return kErrInvalidCall;
  if (how != 3) return c.SetText(FoldCase(std::move(s), how == 1));
  s = FoldCase(std::move(s), false);
  bool start = true;
  for (char16_t& ch : s) {
    if (start) ch = FoldCase(std::u16string(1, ch), true)[0];
    start = ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u'\v' || ch == u'\f' || ch == 0;
  }
  return c.SetText(s);
}

int AscOf(Call& c, bool wide) {
  if (c.IsNull(0)) return kErrInvalidUseOfNull;
  std::u16string s;
  if (int err = c.Text(0, s)) return err;
  if (s.empty()) return kErrInvalidCall;
  if (wide) return c.SetInteger(static_cast<int16_t>(s[0]));
  const std::string b = Utf16ToCp1252(s.substr(0, 1));
  return c.SetInteger(static_cast<unsigned char>(b.empty() ? '?' : b[0]));
}
int Asc(Call& c) { return AscOf(c, false); }
int AscW(Call& c) { return AscOf(c, true); }

int Chr(Call& c) {
  if (c.IsNull(0)) return kErrInvalidUseOfNull;
  int32_t n = 0;
  if (int err = c.Long(0, n)) return err;
  if (n < 0 || n > 255) return kErrInvalidCall;
  return c.SetText(CharOfCode(n));
}

int ChrW(Call& c) {
  if (c.IsNull(0)) return kErrInvalidUseOfNull;
  int32_t n = 0;
  if (int err = c.Long(0, n)) return err;
  if (n < -32768 || n > 65535) return kErrInvalidCall;
  return c.SetText(std::u16string(1, static_cast<char16_t>(n < 0 ? n + 65536 : n)));
}

// ---- arrays ----

int MakeTextArray(Call& c, const std::vector<std::u16string>& items) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(items.size()));
  if (!psa) return kErrOutOfMemory;
  BSTR* data = nullptr;
  SafeArrayAccessData(psa, reinterpret_cast<void**>(&data));
  for (size_t i = 0; i < items.size(); ++i) {
    data[i] = SysAllocStringLen(items[i].data(), static_cast<UINT>(items[i].size()));
    if (!data[i]) {
      SafeArrayUnaccessData(psa);
      SafeArrayDestroy(psa);
      return kErrOutOfMemory;
    }
  }
  SafeArrayUnaccessData(psa);
  c.result = Variant::FromArray(psa);
  return 0;
}

// A copy of element `index` of a one-dimensional array.
int ElementAt(SAFEARRAY* psa, LONG index, Variant& out) {
  VARTYPE vt = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(psa, &vt))) return kErrTypeMismatch;
  void* p = nullptr;
  if (FAILED(SafeArrayPtrOfIndex(psa, &index, &p))) return kErrSubscript;
  out.Clear();
  switch (vt) {
    case VT_VARIANT:
      return FAILED(VariantCopyInd(&out, static_cast<const VARIANT*>(p))) ? kErrOutOfMemory : 0;
    case VT_BSTR: {
      const BSTR b = *static_cast<const BSTR*>(p);
      out.bstrVal = SysAllocStringLen(b ? b : u"", SysStringLen(b));
      out.vt = VT_BSTR;
      return 0;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      IUnknown* u = *static_cast<IUnknown* const*>(p);
      if (u) u->AddRef();
      out.vt = vt;
      out.punkVal = u;
      return 0;
    }
    default: {
      const UINT size = SafeArrayGetElemsize(psa);
      if (size > sizeof(out.llVal) || vt == VT_RECORD) return kErrTypeMismatch;
      std::memcpy(&out.llVal, p, size);
      out.vt = vt;
      return 0;
    }
  }
}

int OneDimension(const VARIANT& v, SAFEARRAY*& psa, LONG& lo, LONG& hi) {
  psa = ArrayOf(v);
  if (!psa) return kErrTypeMismatch;
  if (SafeArrayGetDim(psa) != 1) return kErrInvalidCall;
  SafeArrayGetLBound(psa, 1, &lo);
  SafeArrayGetUBound(psa, 1, &hi);
  return 0;
}

int Split(Call& c) {
  if (c.IsNull(0)) return kErrInvalidUseOfNull;
  std::u16string s, delim = u" ";
  int32_t limit = -1;
  bool text = false;
  if (int err = c.Text(0, s)) return err;
  if (c.Has(1))
    if (int err = c.Text(1, delim)) return err;
  if (int err = c.Long(2, limit, -1)) return err;
  if (int err = CompareMode(c, 3, text)) return err;
  if (limit < -1) return kErrInvalidCall;
  std::vector<std::u16string> items;
  if (!s.empty() && limit != 0) {
    if (delim.empty()) {
      items.push_back(s);
    } else {
      const std::u16string h = text ? FoldCase(s, true) : std::u16string();
      const std::u16string d = text ? FoldCase(delim, true) : delim;
      const std::u16string& hay = text ? h : s;
      size_t pos = 0;
      while (limit < 0 || static_cast<int32_t>(items.size()) < limit - 1) {
        const size_t at = hay.find(d, pos);
        if (at == std::u16string::npos) break;
        items.push_back(s.substr(pos, at - pos));
        pos = at + d.size();
      }
      items.push_back(s.substr(pos));
    }
  }
  return MakeTextArray(c, items);
}

int Join(Call& c) {
  SAFEARRAY* psa = nullptr;
  LONG lo = 0, hi = -1;
  if (!c.Has(0)) return kErrArgNotOptional;
  if (int err = OneDimension(c.At(0), psa, lo, hi)) return err;
  std::u16string delim = u" ";
  if (c.Has(1))
    if (int err = c.Text(1, delim)) return err;
  std::u16string out;
  Variant item;
  for (LONG i = lo; i <= hi; ++i) {
    if (int err = ElementAt(psa, i, item)) return err;
    int err = 0;
    if (i > lo) out += delim;
    out += VariantToText(item, err);
    if (err) return kErrTypeMismatch;
    if (out.size() > kMaxStringChars) return kErrOutOfMemory;
  }
  return c.SetText(out);
}

int Filter(Call& c) {
  SAFEARRAY* psa = nullptr;
  LONG lo = 0, hi = -1;
  if (!c.Has(0)) return kErrArgNotOptional;
  if (int err = OneDimension(c.At(0), psa, lo, hi)) return err;
  if (c.IsNull(1)) return kErrInvalidUseOfNull;
  std::u16string match;
  bool include = true, text = false;
  if (int err = c.Text(1, match)) return err;
  if (c.Has(2))
    if (int err = ToBool(c.At(2), include)) return err;
  if (int err = CompareMode(c, 3, text)) return err;
  if (text) match = FoldCase(std::move(match), true);
  std::vector<std::u16string> kept;
  Variant item;
  for (LONG i = lo; i <= hi; ++i) {
    if (int err = ElementAt(psa, i, item)) return err;
    int err = 0;
    std::u16string s = VariantToText(item, err);
    if (err) return kErrTypeMismatch;
    const bool found = (text ? FoldCase(s, true) : s).find(match) != std::u16string::npos;
    if (found == include) kept.push_back(std::move(s));
  }
  return MakeTextArray(c, kept);
}

int Array(Call& c) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_VARIANT, c.state.optionBase, static_cast<ULONG>(c.args.size()));
  if (!psa) return kErrOutOfMemory;
  VARIANT* data = nullptr;
  SafeArrayAccessData(psa, reinterpret_cast<void**>(&data));
  for (size_t i = 0; i < c.args.size(); ++i) VariantCopyInd(&data[i], &c.args[i]);
  SafeArrayUnaccessData(psa);
  c.result = Variant::FromArray(psa);
  return 0;
}

int Bound(Call& c, bool lower) {
  if (!c.Has(0)) return kErrArgNotOptional;
  SAFEARRAY* psa = ArrayOf(c.At(0));
  if (!psa) return kErrTypeMismatch;
  int32_t dim = 1;
  if (int err = c.Long(1, dim, 1)) return err;
  if (dim < 1 || static_cast<UINT>(dim) > SafeArrayGetDim(psa)) return kErrSubscript;
  LONG bound = 0;
  if (FAILED(lower ? SafeArrayGetLBound(psa, static_cast<UINT>(dim), &bound)
                   : SafeArrayGetUBound(psa, static_cast<UINT>(dim), &bound)))
    return kErrSubscript;
  return c.SetLong(bound);
}
int LBound(Call& c) { return Bound(c, true); }
int UBound(Call& c) { return Bound(c, false); }

// ---- conversions ----

int Convert(Call& c, VARTYPE to) {
  if (!c.Has(0)) return kErrArgNotOptional;
  if (to == VT_VARIANT) return FAILED(VariantCopyInd(&c.result, &c.args[0])) ? kErrOutOfMemory : 0;
  return Coerce(c.At(0), to, c.result);
}
int CStr(Call& c) { return Convert(c, VT_BSTR); }
int CInt(Call& c) { return Convert(c, VT_I2); }
int CLng(Call& c) { return Convert(c, VT_I4); }
int CSng(Call& c) { return Convert(c, VT_R4); }
int CDbl(Call& c) { return Convert(c, VT_R8); }
int CCur(Call& c) { return Convert(c, VT_CY); }
int CBool(Call& c) { return Convert(c, VT_BOOL); }
int CByte(Call& c) { return Convert(c, VT_UI1); }
int CDate(Call& c) { return Convert(c, VT_DATE); }
int CVar(Call& c) { return Convert(c, VT_VARIANT); }

int Str(Call& c) {
  if (c.IsNull(0)) return c.NullResult();
  if (!c.Has(0)) return kErrArgNotOptional;
  std::u16string s;
  if (int err = StrOf(c.At(0), s)) return err;
  return c.SetText(s);
}

int Val(Call& c) {
  if (c.IsNull(0)) return kErrInvalidUseOfNull;
  std::u16string s;
  if (int err = c.Text(0, s)) return err;
  return c.SetDouble(ValOf(s));
}

int FirstDay(const Call& c, size_t i, int32_t& first);
int FirstWeek(const Call& c, size_t i, int32_t& rule);

// A Tristate argument: vbTrue (-1), vbFalse (0), or vbUseDefault (-2) and left out, `deflt`.
int Tristate(const Call& c, size_t i, bool deflt, bool& out) {
  int32_t v = -2;
  if (int err = c.Long(i, v, -2)) return err;
  if (v != -1 && v != 0 && v != -2) return kErrInvalidCall;
  out = v == -2 ? deflt : v == -1;
  return 0;
}

// FormatNumber, FormatPercent, FormatCurrency: the number with its decimals (-1, the default: 2), a leading 0
// before the point, negatives in parentheses (by default only Currency), and thousands grouped, in the forms
// Format uses for its named forms ("Standard", "Percent", "Currency").
int FormatFixed(Call& c, const char16_t* prefix, const char16_t* suffix, bool parens) {
  if (!c.Has(0)) return kErrArgNotOptional;
  if (c.IsNull(0)) return kErrTypeMismatch;
  double value = 0;
  int32_t digits = -1;
  bool leading = true, group = true;
  if (int err = c.Double(0, value)) return err;
  if (int err = c.Long(1, digits, -1)) return err;
  if (digits < -1 || digits > 99) return kErrInvalidCall;
  if (digits == -1) digits = 2;
  if (int err = Tristate(c, 2, true, leading)) return err;
  if (int err = Tristate(c, 3, parens, parens)) return err;
  if (int err = Tristate(c, 4, true, group)) return err;
  std::u16string form = prefix;
  form += group ? u"#,##" : u"#";
  form += leading ? u"0" : u"#";
  if (digits > 0) form += u"." + std::u16string(static_cast<size_t>(digits), u'0');
  form += suffix;
  if (parens) form += u";(" + form + u")";
  std::u16string out;
  if (int err = FormatValue(Variant(value), form, out)) return err;
  return c.SetText(out);
}
int FormatNumber(Call& c) { return FormatFixed(c, u"", u"", false); }
int FormatPercent(Call& c) { return FormatFixed(c, u"", u"%", false); }
int FormatCurrency(Call& c) { return FormatFixed(c, u"$", u"", true); }

// FormatDateTime: vbGeneralDate (0, the default), vbLongDate, vbShortDate, vbLongTime, vbShortTime.
int FormatDateTime(Call& c) {
  if (c.IsNull(0)) return kErrTypeMismatch;
  double serial = 0;
  int32_t named = 0;
  if (int err = c.Date(0, serial)) return err;
  if (int err = c.Long(1, named, 0)) return err;
  static const char16_t* const kForms[] = {u"General Date", u"Long Date", u"Short Date", u"Long Time", u"Short Time"};
  if (named < 0 || named > 4) return kErrInvalidCall;
  std::u16string out;
  if (int err = FormatValue(Variant(serial, VT_DATE), kForms[named], out)) return err;
  return c.SetText(out);
}

int Format(Call& c) {
  if (!c.Has(0)) return kErrArgNotOptional;
  // A report formats in a loop: the form is read where it lies when it is text, and the result is made in a
  // buffer that keeps its room.
  thread_local std::u16string out;
  std::u16string converted;
  std::u16string_view form;
  int32_t first = 1, rule = 1;
  if (c.Has(1)) {
    if (c.At(1).vt == VT_BSTR) {
      form = std::u16string_view(c.At(1).bstrVal ? c.At(1).bstrVal : u"", SysStringLen(c.At(1).bstrVal));
    } else {
      if (int err = c.Text(1, converted)) return err;
      form = converted;
    }
  }
  if (int err = FirstDay(c, 2, first)) return err;
  if (int err = FirstWeek(c, 3, rule)) return err;
  // Null has a form only in a number form's fourth section; else Format gives Null back.
  if (c.IsNull(0) && !HasNullSection(form)) return c.NullResult();
  if (int err = FormatValue(c.At(0), form, out, first, rule)) return err;
  return c.SetText(out);
}

int Radix(Call& c, int bits) {
  if (c.IsNull(0)) return c.NullResult();
  if (!c.Has(0)) return kErrArgNotOptional;
  const VARIANT& v = c.At(0);
  uint32_t n = 0;
  if (v.vt == VT_I2 || v.vt == VT_BOOL) {
    n = static_cast<uint16_t>(v.iVal);
  } else if (v.vt == VT_UI1) {
    n = v.bVal;
  } else {
    int32_t l = 0;
    if (int err = ToLong(v, l)) return err;
    n = static_cast<uint32_t>(l);
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, bits == 4 ? "%X" : "%o", n);
  return c.SetText(com::AsciiToWide(buf));
}
int Hex(Call& c) { return Radix(c, 4); }
int Oct(Call& c) { return Radix(c, 3); }

// ---- math ----

// Abs/Int/Fix keep whole-number and currency types; other values become Double.
int WholeKeeping(Call& c, int op) {  // 0 Abs, 1 Int, 2 Fix
  if (c.IsNull(0)) return c.NullResult();
  if (!c.Has(0)) return kErrArgNotOptional;
  const VARIANT& v = c.At(0);
  switch (v.vt) {
    case VT_EMPTY:
      return c.SetInteger(0);
    case VT_BOOL:
    case VT_I2:
      return c.SetInteger(op == 0 ? std::abs(static_cast<int64_t>(v.iVal)) : v.iVal);
    case VT_I4:
      return c.SetLong(op == 0 ? std::abs(static_cast<int64_t>(v.lVal)) : v.lVal);
    case VT_UI1:
      c.result = Variant(v.bVal);
      return 0;
    case VT_CY: {
      CY cy = v.cyVal;
      if (op == 0) {
        if (cy.int64 == INT64_MIN) return kErrOverflow;
        cy.int64 = std::llabs(cy.int64);
      } else {
        const int64_t whole = cy.int64 / 10000 * 10000;
        cy.int64 = op == 1 && cy.int64 < whole ? whole - 10000 : whole;
      }
      c.result = Variant(cy);
      return 0;
    }
    case VT_R4: {
      const float f = v.fltVal;
      c.result = Variant(op == 0 ? std::fabs(f) : (op == 1 ? std::floor(f) : std::trunc(f)));
      return 0;
    }
    default: {
      double d = 0;
      if (int err = ToDouble(v, d)) return err;
      const double r = op == 0 ? std::fabs(d) : (op == 1 ? std::floor(d) : std::trunc(d));
      if (v.vt == VT_DATE && op != 0) return c.SetDate(r);
      return c.SetDouble(r);
    }
  }
}
int Abs(Call& c) { return WholeKeeping(c, 0); }
int Int(Call& c) { return WholeKeeping(c, 1); }
int Fix(Call& c) { return WholeKeeping(c, 2); }

int Sgn(Call& c) {
  if (c.IsNull(0)) return c.NullResult();
  double d = 0;
  if (int err = c.Double(0, d)) return err;
  return c.SetInteger(d > 0 ? 1 : (d < 0 ? -1 : 0));
}

int Round(Call& c) {
  if (c.IsNull(0)) return c.NullResult();
  if (!c.Has(0)) return kErrArgNotOptional;
  int32_t places = 0;
  if (int err = c.Long(1, places, 0)) return err;
  if (places < 0 || places > 22) return kErrInvalidCall;
  const VARIANT& v = c.At(0);
  if (v.vt == VT_I2 || v.vt == VT_I4 || v.vt == VT_UI1) return FAILED(VariantCopy(&c.result, &v)) ? kErrOutOfMemory : 0;
  if (v.vt == VT_CY && places >= 4) {
    c.result = Variant(v.cyVal);
    return 0;
  }
  double d = 0;
  if (int err = ToDouble(v, d)) return err;
  const double scale = std::pow(10.0, places);
  const double scaled = d * scale;
  // Halves go to the even neighbour, as the language rounds.
  double r = std::isfinite(scaled) && std::fabs(scaled) < 9e15 ? std::nearbyint(scaled) / scale : d;
  if (r == 0) r = 0;  // no -0
  if (v.vt == VT_CY) {
    com::Variant dv(r);
    return Coerce(dv, VT_CY, c.result);
  }
  if (v.vt == VT_R4) {
    c.result = Variant(static_cast<float>(r));
    return 0;
  }
  return c.SetDouble(r);
}

int Math(Call& c, int op) {
  if (c.IsNull(0)) return c.NullResult();
  double d = 0;
  if (int err = c.Double(0, d)) return err;
  double r = 0;
  switch (op) {
    case 0:
      if (d < 0) return kErrInvalidCall;
      r = std::sqrt(d);
      break;
    case 1:
      r = std::exp(d);
      break;
    case 2:
      if (d <= 0) return kErrInvalidCall;
      r = std::log(d);
      break;
    case 3:
      r = std::sin(d);
      break;
    case 4:
      r = std::cos(d);
      break;
    case 5:
      r = std::tan(d);
      break;
    default:
      r = std::atan(d);
      break;
  }
  return c.SetDouble(r);
}
int Sqr(Call& c) { return Math(c, 0); }
int Exp(Call& c) { return Math(c, 1); }
int Log(Call& c) { return Math(c, 2); }
int Sin(Call& c) { return Math(c, 3); }
int Cos(Call& c) { return Math(c, 4); }
int Tan(Call& c) { return Math(c, 5); }
int Atn(Call& c) { return Math(c, 6); }

// The language's 24-bit generator: x = (x * 1140671485 + 12820163) mod 2^24.
void NextRandom(RunState& s) {
  s.rndState = static_cast<uint32_t>((uint64_t{s.rndState} * 1140671485u + 12820163u) & 0xFFFFFF);
}

int Rnd(Call& c) {
  double n = 1;
  if (c.Has(0))
    if (int err = c.Double(0, n)) return err;
  if (n < 0) {
    // A negative argument seeds from its single-precision bits: the same number, the same value.
    const float f = static_cast<float>(n);
    uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    c.state.rndState = (b + (b >> 24)) & 0xFFFFFF;
    NextRandom(c.state);
  } else if (n > 0) {
    NextRandom(c.state);
  }
  c.result = Variant(static_cast<float>(c.state.rndState) / 16777216.0f);
  return 0;
}

double SecondsSinceMidnight() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0;
}

int Randomize(Call& c) {
  double n = SecondsSinceMidnight();
  if (c.Has(0))
    if (int err = c.Double(0, n)) return err;
  uint64_t bits = 0;
  std::memcpy(&bits, &n, sizeof bits);
  const uint32_t hi = static_cast<uint32_t>(bits >> 32);
  const uint32_t mixed = ((hi & 0xFFFF) ^ (hi >> 16)) << 8;
  c.state.rndState = (c.state.rndState & 0xFF) | (mixed & 0xFFFF00);
  c.result.Clear();
  return 0;
}

// ---- tests of values ----

int SetBool(Call& c, bool b) {
  c.result = Variant(b);
  return 0;
}

int IsNumeric(Call& c) {
  if (!c.Has(0)) return SetBool(c, false);
  const VARIANT& v = c.At(0);
  switch (v.vt) {
    case VT_EMPTY:
    case VT_BOOL:
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL:
    case VT_I1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
      return SetBool(c, true);
    case VT_BSTR: {
      double d = 0;
      return SetBool(c, ParseNumberText(std::u16string_view(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)), d));
    }
    default:
      return SetBool(c, false);
  }
}
int IsEmpty(Call& c) { return SetBool(c, c.Has(0) && c.At(0).vt == VT_EMPTY); }
int IsNull(Call& c) { return SetBool(c, c.IsNull(0)); }
int IsArray(Call& c) { return SetBool(c, c.Has(0) && (c.At(0).vt & VT_ARRAY)); }
int IsObject(Call& c) { return SetBool(c, c.Has(0) && (c.At(0).vt == VT_DISPATCH || c.At(0).vt == VT_UNKNOWN)); }
int IsMissing(Call& c) { return SetBool(c, c.args.empty() || IsMissingValue(c.At(0))); }
int IsDate(Call& c) {
  if (!c.Has(0)) return SetBool(c, false);
  const VARIANT& v = c.At(0);
  if (v.vt == VT_DATE) return SetBool(c, true);
  if (v.vt != VT_BSTR) return SetBool(c, false);
  double serial = 0;
  return SetBool(c, ParseDateText(std::u16string_view(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)), serial));
}

const char* TypeNameOf(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
      return "Empty";
    case VT_NULL:
      return "Null";
    case VT_I2:
      return "Integer";
    case VT_I4:
      return "Long";
    case VT_R4:
      return "Single";
    case VT_R8:
      return "Double";
    case VT_CY:
      return "Currency";
    case VT_DATE:
      return "Date";
    case VT_BSTR:
      return "String";
    case VT_DISPATCH:
      return "Object";
    case VT_ERROR:
      return "Error";
    case VT_BOOL:
      return "Boolean";
    case VT_VARIANT:
      return "Variant";
    case VT_UNKNOWN:
      return "Unknown";
    case VT_DECIMAL:
      return "Decimal";
    case VT_UI1:
      return "Byte";
    case VT_I8:
      return "LongLong";
    default:
      return "Unknown";
  }
}

int TypeName(Call& c) {
  if (!c.Has(0)) return c.args.empty() ? kErrArgNotOptional : c.SetText(u"Error");
  const VARIANT& v = c.At(0);
  if (v.vt & VT_ARRAY) return c.SetText(com::AsciiToWide(std::string(TypeNameOf(v.vt & VT_TYPEMASK)) + "()"));
  if (v.vt == VT_DISPATCH) {
    if (!v.pdispVal) return c.SetText(u"Nothing");
    if (IsCollection(v.pdispVal)) return c.SetText(u"Collection");
    // The object's own class name, when its type description gives one.
    ITypeInfo* info = nullptr;
    if (SUCCEEDED(v.pdispVal->GetTypeInfo(0, 0, &info)) && info) {
      BSTR name = nullptr;
      const HRESULT hr = info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
      info->Release();
      if (SUCCEEDED(hr) && SysStringLen(name) > 0) {
        const int err = c.SetText(std::u16string_view(name, SysStringLen(name)));
        SysFreeString(name);
        return err;
      }
      SysFreeString(name);
    }
    return c.SetText(u"Object");
  }
  return c.SetText(com::AsciiToWide(TypeNameOf(v.vt)));
}

int IsError(Call& c) { return SetBool(c, c.args.empty() || c.At(0).vt == VT_ERROR); }

int CVErr(Call& c) {
  int32_t n = 0;
  if (int err = c.Long(0, n)) return err;
  if (n < 0 || n > 65535) return kErrInvalidCall;
  c.result.Clear();
  c.result.vt = VT_ERROR;
  c.result.scode = n;
  return 0;
}

// Error(n): the text of a run-time error number, as Err.Description gives it; "" for 0.
int Error(Call& c) {
  int32_t n = 0;
  if (int err = c.Long(0, n)) return err;
  if (n < 0 || n > 65535) return kErrInvalidCall;
  return c.SetText(n == 0 ? std::u16string() : Cp1252ToUtf16(ErrorText(n)));
}

// RGB: red + green * 256 + blue * 65536, each part at most 255.
int Rgb(Call& c) {
  int64_t color = 0;
  for (size_t i = 0; i < 3; ++i) {
    int32_t part = 0;
    if (int err = c.Long(i, part)) return err;
    if (part < 0) return kErrInvalidCall;
    color += static_cast<int64_t>(std::min(part, 255)) << (8 * i);
  }
  return c.SetLong(color);
}

// QBColor: the RGB value of one of the 16 colours of old Basic.
int QBColor(Call& c) {
  static const int32_t kColors[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  int32_t n = 0;
  if (int err = c.Long(0, n)) return err;
  if (n < 0 || n > 15) return kErrInvalidCall;
  return c.SetLong(kColors[n]);
}

int Beep(Call&) { return 0; }  // no sound here

int VarType(Call& c) {
  if (!c.Has(0)) return c.args.empty() ? kErrArgNotOptional : c.SetInteger(VT_ERROR);
  const VARIANT& v = c.At(0);
  if (v.vt & VT_ARRAY) return c.SetInteger(VT_ARRAY | (v.vt & VT_TYPEMASK));
  return c.SetInteger(v.vt & VT_TYPEMASK);
}

// ---- choices ----

int IIf(Call& c) {
  if (!c.Has(0)) return kErrArgNotOptional;
  if (c.At(0).vt != VT_NULL) {
    bool b = false;
    if (int err = ToBool(c.At(0), b)) return err;
    return FAILED(VariantCopyInd(&c.result, &c.args[b ? 1 : 2])) ? kErrOutOfMemory : 0;
  }
  return FAILED(VariantCopyInd(&c.result, &c.args[2])) ? kErrOutOfMemory : 0;
}

int Choose(Call& c) {
  if (c.IsNull(0)) return c.NullResult();
  int32_t index = 0;
  if (int err = c.Long(0, index)) return err;
  if (index < 1 || static_cast<size_t>(index) >= c.args.size()) {
    c.result = Variant::Null();
    return 0;
  }
  return FAILED(VariantCopyInd(&c.result, &c.args[static_cast<size_t>(index)])) ? kErrOutOfMemory : 0;
}

int Switch(Call& c) {
  if (c.args.size() % 2 != 0) return kErrInvalidCall;
  for (size_t i = 0; i < c.args.size(); i += 2) {
    if (c.At(i).vt == VT_NULL) continue;
    bool b = false;
    if (int err = ToBool(c.At(i), b)) return err;
    if (b) return FAILED(VariantCopyInd(&c.result, &c.args[i + 1])) ? kErrOutOfMemory : 0;
  }
  c.result = Variant::Null();
  return 0;
}

// ---- dates ----

double NowSerial() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  t.wMilliseconds = 0;
  DATE d = 0;
  SystemTimeToVariantTime(&t, &d);
  return d;
}

int Now(Call& c) { return c.SetDate(NowSerial()); }
int Today(Call& c) {
  const double d = std::trunc(NowSerial());
  if (c.dollar) {
    DateParts p;
    SplitDate(d, p);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", p.month, p.day, p.year);
    return c.SetText(com::AsciiToWide(buf));
  }
  return c.SetDate(d);
}
int TimeOfDay(Call& c) {
  const double now = NowSerial();
  if (c.dollar) {
    DateParts p;
    SplitDate(now, p);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    return c.SetText(com::AsciiToWide(buf));
  }
  return c.SetDate(now - std::trunc(now));
}
int Timer(Call& c) {
  c.result = Variant(static_cast<float>(SecondsSinceMidnight()));
  return 0;
}

int PartsOf(Call& c, size_t i, DateParts& p) {
  double serial = 0;
  if (int err = c.Date(i, serial)) return err;
  return SplitDate(serial, p) ? 0 : kErrOverflow;
}

int Field(Call& c, int which) {
  if (c.IsNull(0)) return c.NullResult();
  DateParts p;
  if (int err = PartsOf(c, 0, p)) return err;
  const int values[] = {p.year, p.month, p.day, p.hour, p.minute, p.second};
  return c.SetInteger(values[which]);
}
int Year(Call& c) { return Field(c, 0); }
int Month(Call& c) { return Field(c, 1); }
int Day(Call& c) { return Field(c, 2); }
int Hour(Call& c) { return Field(c, 3); }
int Minute(Call& c) { return Field(c, 4); }
int Second(Call& c) { return Field(c, 5); }

int FirstDay(const Call& c, size_t i, int32_t& first) {
  if (int err = c.Long(i, first, 1)) return err;
  if (first < 0 || first > 7) return kErrInvalidCall;
  if (first == 0) first = 1;  // the system's first day: Sunday
  return 0;
}

// vbFirstJan1 (1), vbFirstFourDays (2), vbFirstFullWeek (3); the system's (0) is the first.
int FirstWeek(const Call& c, size_t i, int32_t& rule) {
  if (int err = c.Long(i, rule, 1)) return err;
  if (rule < 0 || rule > 3) return kErrInvalidCall;
  if (rule == 0) rule = 1;
  return 0;
}

int Weekday(Call& c) {
  if (c.IsNull(0)) return c.NullResult();
  DateParts p;
  int32_t first = 1;
  if (int err = PartsOf(c, 0, p)) return err;
  if (int err = FirstDay(c, 1, first)) return err;
  return c.SetInteger((p.weekday - first + 7) % 7 + 1);
}

int DateSerial(Call& c) {
  int32_t y = 0, m = 0, d = 0;
  if (int err = c.Long(0, y)) return err;
  if (int err = c.Long(1, m)) return err;
  if (int err = c.Long(2, d)) return err;
  if (y >= 0 && y < 100) y += y < 30 ? 2000 : 1900;
  if (y < -10000 || y > 20000) return kErrInvalidCall;
  return c.SetDate(SerialOfDay(y, m, d));
}

int TimeSerial(Call& c) {
  int32_t h = 0, m = 0, s = 0;
  if (int err = c.Long(0, h)) return err;
  if (int err = c.Long(1, m)) return err;
  if (int err = c.Long(2, s)) return err;
  return c.SetDate(JoinDate(0, h * 3600.0 + m * 60.0 + s));
}

int DateValue(Call& c) {
  if (c.IsNull(0)) return c.NullResult();
  DateParts p;
  if (int err = PartsOf(c, 0, p)) return err;
  return c.SetDate(SerialOfDay(p.year, p.month, p.day));
}

// TimeValue: the time of day of a date or time, without its day.
int TimeValue(Call& c) {
  if (c.IsNull(0)) return c.NullResult();
  double serial = 0;
  if (int err = c.Date(0, serial)) return err;
  return c.SetDate(std::fabs(serial - std::trunc(serial)));
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int DaysInMonth(int64_t y, int64_t m) { return static_cast<int>(SerialOfDay(y, m + 1, 1) - SerialOfDay(y, m, 1)); }

int Interval(const Call& c, std::u16string& name) {
  if (int err = c.Text(0, name)) return err;
  for (char16_t& ch : name)
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
  static const char16_t* const kKnown[] = {u"yyyy", u"q", u"m", u"y", u"d", u"w", u"ww", u"h", u"n", u"s"};
  for (const char16_t* k : kKnown)
    if (name == k) return 0;
  return kErrInvalidCall;
}

int DateAdd(Call& c) {
  std::u16string what;
  double count = 0;
  if (int err = Interval(c, what)) return err;
  if (c.IsNull(1) || c.IsNull(2)) return kErrInvalidUseOfNull;
  if (int err = c.Double(1, count)) return err;
  DateParts p;
  if (int err = PartsOf(c, 2, p)) return err;
  const double n = std::trunc(count);  // whole intervals only
  if (std::fabs(n) > 1e8) return kErrInvalidCall;
  const int64_t k = static_cast<int64_t>(n);
  double day = SerialOfDay(p.year, p.month, p.day);
  int64_t seconds = p.hour * 3600 + p.minute * 60 + p.second;
  if (what == u"yyyy" || what == u"q" || what == u"m") {
    const int64_t months = k * (what == u"yyyy" ? 12 : (what == u"q" ? 3 : 1));
    const int64_t ym = int64_t{p.year} * 12 + (p.month - 1) + months;
    const int64_t y = FloorDiv(ym, 12), m = ym - y * 12 + 1;
    if (y < 100 || y > 9999) return kErrInvalidCall;
    day = SerialOfDay(y, m, std::min<int64_t>(p.day, DaysInMonth(y, m)));
  } else if (what == u"y" || what == u"d" || what == u"w") {
    day += static_cast<double>(k);
  } else if (what == u"ww") {
    day += static_cast<double>(k * 7);
  } else {
    const int64_t unit = what == u"h" ? 3600 : (what == u"n" ? 60 : 1);
    const int64_t total = static_cast<int64_t>(day) * 86400 + seconds + k * unit;
    const int64_t d = FloorDiv(total, 86400);
    day = static_cast<double>(d);
    seconds = total - d * 86400;
  }
  return c.SetDate(JoinDate(day, static_cast<double>(seconds)));
}

// A date's day number and second of the day on one continuous scale.
struct Moment {
  DateParts p;
  int64_t day = 0;
  int64_t seconds = 0;
  int64_t Total() const { return day * 86400 + seconds; }
};

int MomentOf(Call& c, size_t i, Moment& m) {
  if (int err = PartsOf(c, i, m.p)) return err;
  m.day = static_cast<int64_t>(SerialOfDay(m.p.year, m.p.month, m.p.day));
  m.seconds = m.p.hour * 3600 + m.p.minute * 60 + m.p.second;
  return 0;
}

int DateDiff(Call& c) {
  std::u16string what;
  if (int err = Interval(c, what)) return err;
  if (c.IsNull(1) || c.IsNull(2)) return c.NullResult();
  Moment a, b;
  int32_t first = 1;
  if (int err = MomentOf(c, 1, a)) return err;
  if (int err = MomentOf(c, 2, b)) return err;
  if (int err = FirstDay(c, 3, first)) return err;
  int64_t r = 0;
  if (what == u"yyyy") {
    r = b.p.year - a.p.year;
  } else if (what == u"q") {
    r = (int64_t{b.p.year} * 4 + (b.p.month - 1) / 3) - (int64_t{a.p.year} * 4 + (a.p.month - 1) / 3);
  } else if (what == u"m") {
    r = (int64_t{b.p.year} * 12 + b.p.month) - (int64_t{a.p.year} * 12 + a.p.month);
  } else if (what == u"y" || what == u"d") {
    r = b.day - a.day;
  } else if (what == u"w") {
    r = (b.day - a.day) / 7;
  } else if (what == u"ww") {
    // Week starts (the chosen first day) crossed.
    const auto start = [first](int64_t day) { return day - (WeekdayOf(day) - first + 7) % 7; };
    r = (start(b.day) - start(a.day)) / 7;
  } else {
    const int64_t unit = what == u"h" ? 3600 : (what == u"n" ? 60 : 1);
    r = FloorDiv(b.Total(), unit) - FloorDiv(a.Total(), unit);
  }
  return c.SetLong(r);
}

int DatePart(Call& c) {
  std::u16string what;
  if (int err = Interval(c, what)) return err;
  if (c.IsNull(1)) return c.NullResult();
  Moment m;
  int32_t first = 1, rule = 1;
  if (int err = MomentOf(c, 1, m)) return err;
  if (int err = FirstDay(c, 2, first)) return err;
  if (int err = FirstWeek(c, 3, rule)) return err;
  const DateParts& p = m.p;
  const int64_t dayOfYear = m.day - static_cast<int64_t>(SerialOfDay(p.year, 1, 1)) + 1;
  const struct {
    const char16_t* interval;
    int64_t value;
  } parts[] = {{u"yyyy", p.year},
               {u"q", (p.month - 1) / 3 + 1},
               {u"m", p.month},
               {u"y", dayOfYear},
               {u"d", p.day},
               {u"w", (p.weekday - first + 7) % 7 + 1},
               {u"ww", WeekOfYear(m.day, first, rule)},
               {u"h", p.hour},
               {u"n", p.minute},
               {u"s", p.second}};
  int64_t r = 0;
  for (const auto& part : parts)
    if (what == part.interval) r = part.value;
  return c.SetInteger(r);
}

int MonthName(Call& c) {
  int32_t m = 0;
  bool abbreviate = false;
  if (int err = c.Long(0, m)) return err;
  if (c.Has(1))
    if (int err = ToBool(c.At(1), abbreviate)) return err;
  if (m < 1 || m > 12) return kErrInvalidCall;
  return c.SetText(MonthNameOf(m, abbreviate));
}

int WeekdayName(Call& c) {
  int32_t w = 0, first = 1;
  bool abbreviate = false;
  if (int err = c.Long(0, w)) return err;
  if (c.Has(1))
    if (int err = ToBool(c.At(1), abbreviate)) return err;
  if (int err = FirstDay(c, 2, first)) return err;
  if (w < 1 || w > 7) return kErrInvalidCall;
  return c.SetText(WeekdayNameOf((w - 1 + first - 1) % 7 + 1, abbreviate));
}

// ---- the program and the user ----

int MsgBox(Call& c) {
  std::u16string prompt, title;
  int32_t buttons = 0;
  if (int err = c.Text(0, prompt)) return err;
  if (int err = c.Long(1, buttons, 0)) return err;
  if (c.Has(2))
    if (int err = c.Text(2, title)) return err;
  return c.SetLong(c.host.MsgBox(prompt, buttons, title));
}

int InputBox(Call& c) {
  std::u16string prompt, title, deflt, answer;
  if (int err = c.Text(0, prompt)) return err;
  if (c.Has(1))
    if (int err = c.Text(1, title)) return err;
  if (c.Has(2))
    if (int err = c.Text(2, deflt)) return err;
  if (!c.host.InputBox(prompt, title, deflt, answer)) answer.clear();
  return c.SetText(answer);
}

int DoEvents(Call& c) {
  c.host.DoEvents();
  return c.SetInteger(0);
}

int Environ(Call& c) {
  if (c.IsNull(0)) return kErrInvalidUseOfNull;
  if (!c.Has(0)) return kErrArgNotOptional;
  const VARIANT& v = c.At(0);
  if (v.vt != VT_BSTR) {
    // By number: the n-th NAME=value entry, "" past the end.
    int32_t n = 0;
    if (int err = ToLong(v, n)) return err;
    if (n < 1 || n > 255) return kErrInvalidCall;
    for (int32_t i = 1; environ && environ[i - 1]; ++i)
      if (i == n) return c.SetText(Utf8ToUtf16(environ[i - 1]));
    return c.SetText(u"");
  }
  std::u16string name;
  if (int err = c.Text(0, name)) return err;
  if (name.empty()) return kErrInvalidCall;
  const char* value = std::getenv(Utf16ToUtf8(name).c_str());
  return c.SetText(value ? Utf8ToUtf16(value) : std::u16string());
}

int ObjectResult(Call& c, IDispatch* object, int err) {
  if (!object) return err ? err : 429;
  c.result.Clear();
  c.result.vt = VT_DISPATCH;
  c.result.pdispVal = object;  // takes over the host's reference
  return 0;
}

int CreateObject(Call& c) {
  std::u16string progId;
  if (int err = c.Text(0, progId)) return err;
  int err = 0;
  IDispatch* object = c.host.CreateRegisteredObject(progId, err);
  return ObjectResult(c, object, err);
}

int GetObject(Call& c) {
  std::u16string progId;
  if (!c.Has(1)) return 432;  // only classes, no files, name objects
  if (int err = c.Text(1, progId)) return err;
  int err = 0;
  IDispatch* object = c.host.CreateRegisteredObject(progId, err);
  return ObjectResult(c, object, err);
}

// ---- files ----

int FileNumber(const Call& c, size_t i, int32_t& n) {
  if (int err = c.Long(i, n)) return err;
  return n < 1 || n > FileTable::kMaxNumber ? kErrBadFileNumber : 0;
}

int Eof(Call& c) {
  int32_t n = 0;
  bool eof = false;
  if (int err = FileNumber(c, 0, n)) return err;
  if (int err = c.state.files.Eof(n, eof)) return err;
  return SetBool(c, eof);
}

int Lof(Call& c) {
  int32_t n = 0;
  int64_t length = 0;
  if (int err = FileNumber(c, 0, n)) return err;
  if (int err = c.state.files.Lof(n, length)) return err;
  return c.SetLong(length);
}

int FreeFile(Call& c) {
  int32_t range = 0;
  int number = 0;
  if (int err = c.Long(0, range, 0)) return err;
  if (int err = c.state.files.FreeFile(number, range)) return err;
  return c.SetInteger(number);
}

int Dir(Call& c) {
  RunState& s = c.state;
  if (c.Has(0)) {
    std::u16string pattern;
    int32_t attributes = 0;
    if (c.IsNull(0)) return kErrInvalidUseOfNull;
    if (int err = c.Text(0, pattern)) return err;
    if (int err = c.Long(1, attributes, 0)) return err;
    s.dirMatches.clear();
    s.dirNext = 0;
    s.dirActive = false;
    if (int err = ListMatches(pattern, attributes, s.dirMatches)) return err;
    s.dirActive = true;
  } else if (!s.dirActive) {
    return kErrInvalidCall;  // Dir without a pattern before any, or after the last match was reported
  }
  if (s.dirNext >= s.dirMatches.size()) {
    s.dirActive = false;
    s.dirMatches.clear();
    return c.SetText(u"");
  }
  return c.SetText(s.dirMatches[s.dirNext++]);
}

// What a query of the file or folder named by the first argument answers.
template <class T>
int OfPath(Call& c, int (*query)(const std::u16string&, T&), T& out) {
  std::u16string path;
  if (int err = c.Text(0, path)) return err;
  return query(path, out);
}

int FileLen(Call& c) {
  int64_t length = 0;
  if (int err = OfPath(c, FileLength, length)) return err;
  return c.SetLong(length);
}

int FileDateTime(Call& c) {
  int64_t nanoseconds = 0;
  if (int err = OfPath(c, FileModified, nanoseconds)) return err;
  FILETIME utc = UnixNanosecondsToFileTime(nanoseconds - nanoseconds % 1000000000), local;
  SYSTEMTIME t;
  DATE d = 0;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t) || !SystemTimeToVariantTime(&t, &d))
    return kErrInvalidCall;
  return c.SetDate(d);
}

int GetAttr(Call& c) {
  int attributes = 0;
  if (int err = OfPath(c, FileAttributes, attributes)) return err;
  return c.SetInteger(attributes);
}

// Input(n, #f): n characters of the file.
int InputChars(Call& c) {
  int32_t count = 0, n = 0;
  std::u16string text;
  if (int err = c.Long(0, count)) return err;
  if (int err = FileNumber(c, 1, n)) return err;
  if (int err = c.state.files.InputChars(n, count, text)) return err;
  return c.SetText(text);
}

int CurDir(Call& c) {
  std::u16string path;
  if (int err = CurrentFolder(path)) return err;
  return c.SetText(path);
}

int OnePath(Call& c, int (*op)(const std::u16string&)) {
  std::u16string path;
  if (c.IsNull(0)) return kErrInvalidUseOfNull;
  if (int err = c.Text(0, path)) return err;
  if (path.empty()) return kErrInvalidCall;
  if (int err = op(path)) return err;
  c.result.Clear();
  return 0;
}
int MkDir(Call& c) { return OnePath(c, MakeFolder); }
int RmDir(Call& c) { return OnePath(c, RemoveFolder); }
int ChDir(Call& c) { return OnePath(c, ChangeFolder); }

int Kill(Call& c) {
  std::u16string pattern;
  if (c.IsNull(0)) return kErrInvalidUseOfNull;
  if (int err = c.Text(0, pattern)) return err;
  if (int err = KillFiles(pattern, c.state.files)) return err;
  c.result.Clear();
  return 0;
}

int TwoPaths(Call& c, int (*op)(const std::u16string&, const std::u16string&, const FileTable&)) {
  std::u16string from, to;
  if (c.IsNull(0) || c.IsNull(1)) return kErrInvalidUseOfNull;
  if (int err = c.Text(0, from)) return err;
  if (int err = c.Text(1, to)) return err;
  if (from.empty() || to.empty()) return kErrInvalidCall;
  if (int err = op(from, to, c.state.files)) return err;
  c.result.Clear();
  return 0;
}
int Name(Call& c) { return TwoPaths(c, RenameFile); }
int FileCopy(Call& c) { return TwoPaths(c, CopyOneFile); }

struct Entry {
  int minArgs, maxArgs;
  Fn fn;
  bool dollar;  // this name is the $ form
  std::vector<BuiltinParam> params;
};

// "prompt [buttons]": the names in order, a left-out one in brackets, a second documented name after '|'.
std::vector<BuiltinParam> ParseParams(std::string_view text) {
  std::vector<BuiltinParam> params;
  while (!text.empty()) {
    const size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    BuiltinParam p;
    p.optional = word.front() == '[';
    if (p.optional) word = word.substr(1, word.size() - 2);
    for (size_t bar; (bar = word.find('|')) != std::string_view::npos; word.remove_prefix(bar + 1))
      p.names.push_back(word.substr(0, bar));
    p.names.push_back(word);
    params.push_back(std::move(p));
  }
  return params;
}

struct Functions {
  std::vector<Entry> entries;
  std::unordered_map<std::string_view, int> index;
};

const Functions& Table() {
  static const Functions table = [] {
    Functions t;
    struct Def {
      const char* name;
      int minArgs, maxArgs;
      Fn fn;
      const char* dollarName;  // its $ form, if any
      const char* params;      // as documented; none for those taking any number of arguments
    };
    static const Def defs[] = {
        {"len", 1, 1, Len, nullptr, "string|varname"},
        {"left", 2, 2, Left, "left$", "string length"},
        {"right", 2, 2, Right, "right$", "string length"},
        {"mid", 2, 3, Mid, "mid$", "string start [length]"},
        {"instr", 2, 4, InStr, nullptr, "[start] string1 string2 [compare]"},
        {"instrrev", 2, 4, InStrRev, nullptr, "stringcheck stringmatch [start] [compare]"},
        {"replace", 3, 6, Replace, nullptr, "expression find replace [start] [count] [compare]"},
        {"ucase", 1, 1, UCase, "ucase$", "string"},
        {"lcase", 1, 1, LCase, "lcase$", "string"},
        {"trim", 1, 1, Trim, "trim$", "string"},
        {"ltrim", 1, 1, LTrim, "ltrim$", "string"},
        {"rtrim", 1, 1, RTrim, "rtrim$", "string"},
        {"space", 1, 1, Space, "space$", "number"},
        {"string", 2, 2, String, "string$", "number character"},
        {"strcomp", 2, 3, StrComp, nullptr, "string1 string2 [compare]"},
        {"strreverse", 1, 1, StrReverse, nullptr, "expression"},
        {"strconv", 2, 3, StrConv, nullptr, "string conversion [lcid]"},
        {"asc", 1, 1, Asc, nullptr, "string"},
        {"ascw", 1, 1, AscW, nullptr, "string"},
        {"chr", 1, 1, Chr, "chr$", "charcode"},
        {"chrw", 1, 1, ChrW, "chrw$", "charcode"},
        {"split", 1, 4, Split, nullptr, "expression [delimiter] [limit] [compare]"},
        {"join", 1, 2, Join, nullptr, "sourcearray [delimiter]"},
        {"filter", 2, 4, Filter, nullptr, "sourcearray match [include] [compare]"},
        {"format", 1, 4, Format, "format$", "expression [format] [firstdayofweek] [firstweekofyear]"},
        {"formatnumber", 1, 5, FormatNumber, nullptr,
         "expression [numdigitsafterdecimal] [includeleadingdigit] [useparensfornegativenumbers] [groupdigits]"},
        {"formatpercent", 1, 5, FormatPercent, nullptr,
         "expression [numdigitsafterdecimal] [includeleadingdigit] [useparensfornegativenumbers] [groupdigits]"},
        {"formatcurrency", 1, 5, FormatCurrency, nullptr,
         "expression [numdigitsafterdecimal] [includeleadingdigit] [useparensfornegativenumbers] [groupdigits]"},
        {"formatdatetime", 1, 2, FormatDateTime, nullptr, "date [namedformat]"},
        {"str", 1, 1, Str, "str$", "number"},
        {"val", 1, 1, Val, nullptr, "string"},
        {"cstr", 1, 1, CStr, nullptr, "expression"},
        {"cint", 1, 1, CInt, nullptr, "expression"},
        {"clng", 1, 1, CLng, nullptr, "expression"},
        {"csng", 1, 1, CSng, nullptr, "expression"},
        {"cdbl", 1, 1, CDbl, nullptr, "expression"},
        {"ccur", 1, 1, CCur, nullptr, "expression"},
        {"cbool", 1, 1, CBool, nullptr, "expression"},
        {"cbyte", 1, 1, CByte, nullptr, "expression"},
        {"cdate", 1, 1, CDate, nullptr, "expression"},
        {"cvar", 1, 1, CVar, nullptr, "expression"},
        {"hex", 1, 1, Hex, "hex$", "number"},
        {"oct", 1, 1, Oct, "oct$", "number"},
        {"abs", 1, 1, Abs, nullptr, "number"},
        {"sgn", 1, 1, Sgn, nullptr, "number"},
        {"int", 1, 1, Int, nullptr, "number"},
        {"fix", 1, 1, Fix, nullptr, "number"},
        {"round", 1, 2, Round, nullptr, "expression [numdecimalplaces]"},
        {"sqr", 1, 1, Sqr, nullptr, "number"},
        {"exp", 1, 1, Exp, nullptr, "number"},
        {"log", 1, 1, Log, nullptr, "number"},
        {"sin", 1, 1, Sin, nullptr, "number"},
        {"cos", 1, 1, Cos, nullptr, "number"},
        {"tan", 1, 1, Tan, nullptr, "number"},
        {"atn", 1, 1, Atn, nullptr, "number"},
        {"rnd", 0, 1, Rnd, nullptr, "[number]"},
        {"randomize", 0, 1, Randomize, nullptr, "[number]"},
        {"isnumeric", 1, 1, IsNumeric, nullptr, "expression"},
        {"isempty", 1, 1, IsEmpty, nullptr, "expression"},
        {"isnull", 1, 1, IsNull, nullptr, "expression"},
        {"isarray", 1, 1, IsArray, nullptr, "varname"},
        {"isobject", 1, 1, IsObject, nullptr, "identifier"},
        {"isdate", 1, 1, IsDate, nullptr, "expression"},
        {"ismissing", 1, 1, IsMissing, nullptr, "argname"},
        {"typename", 1, 1, TypeName, nullptr, "varname"},
        {"vartype", 1, 1, VarType, nullptr, "varname"},
        {"iserror", 1, 1, IsError, nullptr, "expression"},
        {"cverr", 1, 1, CVErr, nullptr, "errornumber"},
        {"error", 1, 1, Error, "error$", "errornumber"},
        {"rgb", 3, 3, Rgb, nullptr, "red green blue"},
        {"qbcolor", 1, 1, QBColor, nullptr, "color"},
        {"beep", 0, 0, Beep, nullptr, ""},
        {"array", 0, kAnyArgCount, Array, nullptr, ""},
        {"lbound", 1, 2, LBound, nullptr, "arrayname [dimension]"},
        {"ubound", 1, 2, UBound, nullptr, "arrayname [dimension]"},
        {"iif", 3, 3, IIf, nullptr, "expr truepart falsepart"},
        {"choose", 2, kAnyArgCount, Choose, nullptr, ""},
        {"switch", 2, kAnyArgCount, Switch, nullptr, ""},
        {"now", 0, 0, Now, nullptr, ""},
        {"date", 0, 0, Today, "date$", ""},
        {"time", 0, 0, TimeOfDay, "time$", ""},
        {"timer", 0, 0, Timer, nullptr, ""},
        {"year", 1, 1, Year, nullptr, "date"},
        {"month", 1, 1, Month, nullptr, "date"},
        {"day", 1, 1, Day, nullptr, "date"},
        {"hour", 1, 1, Hour, nullptr, "time"},
        {"minute", 1, 1, Minute, nullptr, "time"},
        {"second", 1, 1, Second, nullptr, "time"},
        {"weekday", 1, 2, Weekday, nullptr, "date [firstdayofweek]"},
        {"dateserial", 3, 3, DateSerial, nullptr, "year month day"},
        {"timeserial", 3, 3, TimeSerial, nullptr, "hour minute second"},
        {"datevalue", 1, 1, DateValue, nullptr, "date"},
        {"timevalue", 1, 1, TimeValue, nullptr, "time"},
        {"dateadd", 3, 3, DateAdd, nullptr, "interval number date"},
        {"datediff", 3, 5, DateDiff, nullptr, "interval date1 date2 [firstdayofweek] [firstweekofyear]"},
        {"datepart", 2, 4, DatePart, nullptr, "interval date [firstdayofweek] [firstweekofyear]"},
        {"monthname", 1, 2, MonthName, nullptr, "month [abbreviate]"},
        {"weekdayname", 1, 3, WeekdayName, nullptr, "weekday [abbreviate] [firstdayofweek]"},
        {"msgbox", 1, 5, MsgBox, nullptr, "prompt [buttons] [title] [helpfile] [context]"},
        {"inputbox", 1, 7, InputBox, nullptr, "prompt [title] [default] [xpos] [ypos] [helpfile] [context]"},
        {"doevents", 0, 0, DoEvents, nullptr, ""},
        {"environ", 1, 1, Environ, "environ$", "envstring|number"},
        {"createobject", 1, 2, CreateObject, nullptr, "class [servername]"},
        {"getobject", 0, 2, GetObject, nullptr, "[pathname] [class]"},
        {"eof", 1, 1, Eof, nullptr, "filenumber"},
        {"lof", 1, 1, Lof, nullptr, "filenumber"},
        {"freefile", 0, 1, FreeFile, nullptr, "[rangenumber]"},
        {"dir", 0, 2, Dir, "dir$", "[pathname] [attributes]"},
        {"filelen", 1, 1, FileLen, nullptr, "pathname"},
        {"filedatetime", 1, 1, FileDateTime, nullptr, "pathname"},
        {"getattr", 1, 1, GetAttr, nullptr, "pathname"},
        {"input", 2, 2, InputChars, "input$", "number filenumber"},
        {"curdir", 0, 1, CurDir, "curdir$", "[drive]"},
        {"mkdir", 1, 1, MkDir, nullptr, "path"},
        {"rmdir", 1, 1, RmDir, nullptr, "path"},
        {"chdir", 1, 1, ChDir, nullptr, "path"},
        {"kill", 1, 1, Kill, nullptr, "pathname"},
        {"name", 2, 2, Name, nullptr, "oldpathname newpathname"},
        {"filecopy", 2, 2, FileCopy, nullptr, "source destination"},
    };
    for (const Def& d : defs) {
      t.index.emplace(d.name, static_cast<int>(t.entries.size()));
      t.entries.push_back(Entry{d.minArgs, d.maxArgs, d.fn, false, ParseParams(d.params)});
      if (d.dollarName) {
        t.index.emplace(d.dollarName, static_cast<int>(t.entries.size()));
        t.entries.push_back(Entry{d.minArgs, d.maxArgs, d.fn, true, t.entries.back().params});
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

int BuiltinIndex(std::string_view lowerName) {
  const auto& t = Table();
  const auto it = t.index.find(lowerName);
  return it == t.index.end() ? -1 : it->second;
}

bool BuiltinArity(std::string_view lowerName, int& minArgs, int& maxArgs) {
  const int i = BuiltinIndex(lowerName);
  if (i < 0) return false;
  minArgs = Table().entries[static_cast<size_t>(i)].minArgs;
  maxArgs = Table().entries[static_cast<size_t>(i)].maxArgs;
  return true;
}

const std::vector<BuiltinParam>* BuiltinParams(std::string_view lowerName) {
  const int i = BuiltinIndex(lowerName);
  return i < 0 ? nullptr : &Table().entries[static_cast<size_t>(i)].params;
}

int CallBuiltin(int index, std::vector<com::Variant>& args, com::Variant& result, RunState& state, BuiltinHost& host) {
  const auto& t = Table();
  if (index < 0 || static_cast<size_t>(index) >= t.entries.size()) return kErrInvalidCall;
  const Entry& e = t.entries[static_cast<size_t>(index)];
  if (static_cast<int>(args.size()) > e.maxArgs) return kErrWrongArgCount;
  // A required argument left out; one passed on as missing (an omitted Optional) fails where it is used, so
  // IsMissing and TypeName still see it.
  if (static_cast<int>(args.size()) < e.minArgs) return kErrArgNotOptional;
  Call call{args, result, state, host, e.dollar};
  try {
    // Typed variables passed by reference are read as their values; arrays stay where they are.
    for (Variant& a : args) {
      const VARIANT& p = Plain(a);
      if ((p.vt & VT_BYREF) && !(p.vt & VT_ARRAY)) {
        Variant value;
        if (FAILED(VariantCopyInd(&value, &p))) return kErrTypeMismatch;
        a = std::move(value);
      }
    }
    return e.fn(call);
  } catch (const std::bad_alloc&) {
    return kErrOutOfMemory;
  } catch (const com::ComError&) {
    return kErrOutOfMemory;
  }
}

int CallBuiltin(std::string_view lowerName, std::vector<com::Variant>& args, com::Variant& result, RunState& state,
                BuiltinHost& host) {
  return CallBuiltin(BuiltinIndex(lowerName), args, result, state, host);
}

bool VbConstant(std::string_view lowerName, com::Variant& value) {
  static const std::unordered_map<std::string_view, const char16_t*> texts = {
      {"vbcrlf", u"\r\n"}, {"vbnewline", u"\r\n"}, {"vbcr", u"\r"},          {"vblf", u"\n"},       {"vbtab", u"\t"},
      {"vbback", u"\b"},   {"vbformfeed", u"\f"},  {"vbverticaltab", u"\v"}, {"vbnullstring", u""},
  };
  static const std::unordered_map<std::string_view, int32_t> numbers = {
      {"vbokonly", 0},
      {"vbokcancel", 1},
      {"vbabortretryignore", 2},
      {"vbyesnocancel", 3},
      {"vbyesno", 4},
      {"vbretrycancel", 5},
      {"vbcritical", 16},
      {"vbquestion", 32},
      {"vbexclamation", 48},
      {"vbinformation", 64},
      {"vbdefaultbutton1", 0},
      {"vbdefaultbutton2", 256},
      {"vbdefaultbutton3", 512},
      {"vbdefaultbutton4", 768},
      {"vbapplicationmodal", 0},
      {"vbsystemmodal", 4096},
      {"vbmsgboxsetforeground", 65536},
      {"vbmsgboxright", 524288},
      {"vbok", 1},
      {"vbcancel", 2},
      {"vbabort", 3},
      {"vbretry", 4},
      {"vbignore", 5},
      {"vbyes", 6},
      {"vbno", 7},
      {"vbbinarycompare", 0},
      {"vbtextcompare", 1},
      {"vbusesystemdayofweek", 0},
      {"vbsunday", 1},
      {"vbmonday", 2},
      {"vbtuesday", 3},
      {"vbwednesday", 4},
      {"vbthursday", 5},
      {"vbfriday", 6},
      {"vbsaturday", 7},
      {"vbusesystem", 0},
      {"vbfirstjan1", 1},
      {"vbfirstfourdays", 2},
      {"vbfirstfullweek", 3},
      {"vbempty", 0},
      {"vbnull", 1},
      {"vbinteger", 2},
      {"vblong", 3},
      {"vbsingle", 4},
      {"vbdouble", 5},
      {"vbcurrency", 6},
      {"vbdate", 7},
      {"vbstring", 8},
      {"vbobject", 9},
      {"vberror", 10},
      {"vbboolean", 11},
      {"vbvariant", 12},
      {"vbdataobject", 13},
      {"vbdecimal", 14},
      {"vbbyte", 17},
      {"vbarray", 8192},
      {"vbtrue", -1},
      {"vbfalse", 0},
      {"vbusedefault", -2},
      {"vbgeneraldate", 0},
      {"vblongdate", 1},
      {"vbshortdate", 2},
      {"vblongtime", 3},
      {"vbshorttime", 4},
      {"vbuppercase", 1},
      {"vblowercase", 2},
      {"vbpropercase", 3},
      {"vbwide", 4},
      {"vbnarrow", 8},
      {"vbkatakana", 16},
      {"vbhiragana", 32},
      {"vbunicode", 64},
      {"vbfromunicode", 128},
      {"vbobjecterror", static_cast<int32_t>(0x80040000)},
      {"vbnormal", 0},
      {"vbreadonly", 1},
      {"vbhidden", 2},
      {"vbsystem", 4},
      {"vbvolume", 8},
      {"vbdirectory", 16},
      {"vbarchive", 32},
      {"vbalias", 64},
  };
  if (lowerName == "vbnullchar") {
    value.Clear();
    value.bstrVal = SysAllocStringLen(u"\0", 1);
    value.vt = VT_BSTR;
    return true;
  }
  if (const auto it = texts.find(lowerName); it != texts.end()) {
    value = Variant(it->second);
    return true;
  }
  if (const auto it = numbers.find(lowerName); it != numbers.end()) {
    value = Variant(it->second);
    return true;
  }
  return false;
}

}  // namespace korvane::vba
