// Lexer, parser and checker of the macro language. Each line is one statement; blocks are tracked on an explicit
// stack and become jumps, so deep nesting costs no recursion.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/com/ComError.h"
#include "platform/core/Crt.h"
#include "platform/core/Text.h"
#include "platform/core/Time.h"
#include "platform/vba/Basic.h"
#include "platform/vba/Builtins.h"

namespace korvane::vba {
namespace {

// Expression trees deeper than this (long operator chains) are refused, so evaluating and freeing them stays
// within a small stack.
constexpr int kMaxExprHeight = 1000;

enum class Tok : uint8_t { Name, Number, String, Symbol, End };

// What a name outside the procedure means; asked of the scope once per name and compile.
struct Resolved {
  enum Kind { Procedure, PublicVar, PublicConst, Constant, Global, None } kind = None;
  com::Variant value;
  std::string module;          // PublicVar: the declaring module
  const Expr* expr = nullptr;  // PublicConst: its expression (in another module's code)
};

// Everything a compile learns about one name (in lower case), found once per token.
struct NameInfo {
  int local = -1;               // the variable's slot in procedure `localProc` (1-based)
  size_t localProc = 0;         // 0: no variable
  int staticVar = -1;           // a Static variable of procedure `localProc`: its module slot
  Expr* localConst = nullptr;   // a Const of procedure `localProc`
  int moduleVar = -1;           // a module-level variable
  Expr* moduleConst = nullptr;  // a module-level Const
  bool procedure = false;       // a procedure of the module
  std::optional<std::optional<std::string>> module, procedureModule;
  std::optional<Resolved> resolved;
  std::string spelling;  // the first spelling interned, and its member name
  const MemberName* interned = nullptr;
};

struct Token {
  Tok kind = Tok::End;
  std::string text;  // the name, symbol or literal as written
  std::string key;   // names: lower case
  int column = 0;
  bool spaceBefore = false;
  bool keyword = false;      // names: one of the language's words
  NameInfo* info = nullptr;  // names
  com::Variant value;        // literals
};

// The library's functions and vb constants.
bool LibraryArity(const std::string& key, int* lo, int* hi) {
  int a = 0, b = 0;
  if (!BuiltinArity(key, a, b)) return false;
  if (lo) *lo = a;
  if (hi) *hi = b;
  return true;
}
bool LibraryConstant(const std::string& key, com::Variant& value) { return VbConstant(key, value); }

struct CompileFailure {
  CompileError error;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// Length of the valid UTF-8 sequence at s[i], 0 when it is not one.
size_t Utf8Length(std::string_view s, size_t i) {
  char32_t cp;
  return DecodeUtf8(s, i, &cp);
}

com::Variant StringValue(std::string_view utf8) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  com::Variant v;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!v.bstrVal) throw com::ComError(E_OUTOFMEMORY);
  return v;
}

[[noreturn]] void Fail(std::string text, int line, int column) {
  throw CompileFailure{CompileError{std::move(text), line, column}};
}

const std::unordered_set<std::string>& Keywords();
bool IsKeyword(const std::string& key) {
  constexpr size_t kLongest = 10;  // "paramarray", "implements", "raiseevent", "withevents"
  return key.size() <= kLongest && Keywords().count(key);
}

// The end ('#') of a date literal starting at line[i] ('#'), npos when it is none (a file number, a suffix).
size_t DateLiteralEnd(std::string_view line, size_t i) {
  bool digit = false, mark = false;
  for (size_t j = i + 1; j < line.size(); ++j) {
    const char c = line[j];
    if (c == '#') return digit && mark ? j : std::string_view::npos;
    if (IsDigit(c)) {
      digit = true;
    } else if (c == '/' || c == '-' || c == ':') {
      mark = true;
    } else if (!(c == ' ' || c == '.' || c == ',' || c == 'A' || c == 'a' || c == 'P' || c == 'p' || c == 'M' ||
                 c == 'm')) {
      return std::string_view::npos;
    }
  }
  return std::string_view::npos;
}

// #2026-12-15#, #12/15/2026#, either with a time, or a time alone: days since 1899-12-30 and the day's fraction.
bool ParseDateLiteral(std::string_view text, double& out) {
  std::vector<int> nums;
  std::vector<char> seps;
  bool pm = false, am = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsDigit(c)) {
      int v = 0;
      size_t k = 0;
      while (i < text.size() && IsDigit(text[i]) && k < 6) v = v * 10 + (text[i++] - '0'), ++k;
      nums.push_back(v);
      continue;
    }
    if (c == 'a' || c == 'A' || c == 'p' || c == 'P') {
      (c == 'a' || c == 'A' ? am : pm) = true;
      ++i;
      if (i < text.size() && (text[i] == 'm' || text[i] == 'M')) ++i;
      continue;
    }
    if (c == '/' || c == '-' || c == ':' || c == ' ' || c == ',') seps.push_back(c);
    ++i;
  }
  int y = 1899, mo = 12, d = 30, h = 0, mi = 0, sec = 0;
  size_t at = 0;
  const bool hasDate = std::count(text.begin(), text.end(), '/') + std::count(text.begin(), text.end(), '-') > 0;
  if (hasDate) {
    if (nums.size() < 3) return false;
    if (text.find('-') != std::string_view::npos && nums[0] > 31) {
      y = nums[0], mo = nums[1], d = nums[2];
    } else {
      mo = nums[0], d = nums[1], y = nums[2];
      if (y < 100) y += y < 30 ? 2000 : 1900;
    }
    at = 3;
  }
  if (at < nums.size()) {
    h = nums[at];
    if (at + 1 < nums.size()) mi = nums[at + 1];
    if (at + 2 < nums.size()) sec = nums[at + 2];
    if (at + 3 < nums.size()) return false;
    if (pm && h < 12) h += 12;
    if (am && h == 12) h = 0;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || y < 100 || y > 9999 || h > 23 || mi > 59 || sec > 59) return false;
  static const unsigned kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (static_cast<unsigned>(d) > kMonthDays[mo - 1]) return false;
  if (mo == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return false;
  const double day = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) -
                                         DaysFromCivil(1899, 12, 30));
  out = day + (h * 3600 + mi * 60 + sec) / 86400.0;
  (void)seps;
  return true;
}

// Splits one line into tokens; comments end it. The tokens of the last line are reused, so their strings keep
// their storage; returns the count, the last an End token.
size_t Lex(std::string_view line, int lineNo, std::vector<Token>& out) {
  size_t count = 0;
  const auto add = [&]() -> Token& {
    if (count == out.size()) out.emplace_back();
    Token& t = out[count++];
    t.kind = Tok::End;
    t.keyword = false;
    return t;
  };
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    const char c = line[i];
    const int col = static_cast<int>(i) + 1;
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (c == '\0') Fail("Invalid character", lineNo, col);
    if (c == '\'') break;
    Token& t = add();
    t.column = col;
    t.spaceBefore = i > 0 && (line[i - 1] == ' ' || line[i - 1] == '\t');
    if (IsLetter(c)) {
      size_t j = i + 1;
      while (j < n && (IsLetter(line[j]) || IsDigit(line[j]) || line[j] == '_')) ++j;
      if (j - i > kMaxNameLength) Fail("Identifier too long", lineNo, col);
      t.kind = Tok::Name;
      t.text.assign(line.substr(i, j - i));
      if (j < n && line[j] == '$') {
        t.text.push_back('$');
        ++j;
      }
      t.key.assign(t.text);
      for (char& ch : t.key)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
      if (count == 1 && t.key == "rem") {
        --count;
        break;
      }
      t.keyword = IsKeyword(t.key);
      i = j;
    } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(line[i + 1]))) {
      size_t j = i;
      bool whole = true;
      while (j < n && IsDigit(line[j])) ++j;
      if (j < n && line[j] == '.') {
        whole = false;
        ++j;
        while (j < n && IsDigit(line[j])) ++j;
      }
      if (j < n && (line[j] == 'e' || line[j] == 'E')) {
        size_t k = j + 1;
        if (k < n && (line[k] == '+' || line[k] == '-')) ++k;
        if (k < n && IsDigit(line[k])) {
          whole = false;
          j = k;
          while (j < n && IsDigit(line[j])) ++j;
        }
      }
      double value = 0;
      CNumberRules rules;
      rules.skipSpace = false;
      rules.plusSign = false;
      rules.infNan = false;
      ParseCNumber(line.substr(i, j - i), value, rules);
      t.kind = Tok::Number;
      t.text.assign(line.substr(i, j - i));
      char suffix = j < n ? line[j] : 0;
      if (suffix == '%' || suffix == '&' || suffix == '!' || suffix == '#') {
        ++j;
        if (suffix == '%' || suffix == '&') {
          const double limit = suffix == '%' ? 32767 : 2147483647;
          if (!whole || value > limit) Fail("Overflow", lineNo, col);
          t.value = com::Variant(suffix == '%' ? com::Variant(static_cast<int16_t>(value))
                                               : com::Variant(static_cast<int32_t>(value)));
        } else if (suffix == '!') {
          t.value = com::Variant(static_cast<float>(value));
        } else {
          t.value = com::Variant(value);
        }
      } else if (whole && value <= 32767.0) {
        t.value = com::Variant(static_cast<int16_t>(value));  // a small whole number is an Integer
      } else if (whole && value <= 2147483647.0) {
        t.value = com::Variant(static_cast<int32_t>(value));
      } else {
        if (!std::isfinite(value)) Fail("Overflow", lineNo, col);
        t.value = com::Variant(value);
      }
      if (j < n && (IsLetter(line[j]) || IsDigit(line[j]) || line[j] == '_'))
        Fail("Expected: end of statement", lineNo, static_cast<int>(j) + 1);
      i = j;
    } else if (c == '"') {
      std::string text;
      size_t j = i + 1;
      for (;;) {
        if (j >= n) Fail("Expected: \"", lineNo, col);
        if (line[j] == '"') {
          if (j + 1 < n && line[j + 1] == '"') {
            text.push_back('"');
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        if (line[j] == '\0') Fail("Invalid character", lineNo, static_cast<int>(j) + 1);
        const size_t len = Utf8Length(line, j);
        if (len == 0) Fail("Invalid character", lineNo, static_cast<int>(j) + 1);
        text.append(line.substr(j, len));
        j += len;
      }
      t.kind = Tok::String;
      t.text = text;
      t.value = StringValue(text);
      i = j;
    } else if (c == '&' && i + 2 < n &&
               (line[i + 1] == 'H' || line[i + 1] == 'h' || line[i + 1] == 'O' || line[i + 1] == 'o') &&
               std::isxdigit(static_cast<unsigned char>(line[i + 2]))) {
      // &H and &O literals: Integer when they fit 16 bits, else Long; the bits give the sign.
      const bool hex = line[i + 1] == 'H' || line[i + 1] == 'h';
      size_t j = i + 2;
      uint64_t value = 0;
      while (j < n &&
             (hex ? std::isxdigit(static_cast<unsigned char>(line[j])) != 0 : (line[j] >= '0' && line[j] <= '7'))) {
        const char d = line[j];
        value = value * (hex ? 16 : 8) + static_cast<uint64_t>(IsDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
        if (value > 0xFFFFFFFFull) Fail("Overflow", lineNo, col);
        ++j;
      }
      bool asLong = value > 0xFFFF;
      if (j < n && line[j] == '&') {
        asLong = true;
        ++j;
      } else if (j < n && line[j] == '%') {
        if (asLong) Fail("Overflow", lineNo, col);
        ++j;
      }
      t.kind = Tok::Number;
      t.text.assign(line.substr(i, j - i));
      t.value = asLong ? com::Variant(static_cast<int32_t>(static_cast<uint32_t>(value)))
                       : com::Variant(static_cast<int16_t>(static_cast<uint16_t>(value)));
      if (j < n && (IsLetter(line[j]) || IsDigit(line[j]) || line[j] == '_'))
        Fail("Expected: end of statement", lineNo, static_cast<int>(j) + 1);
      i = j;
    } else if (c == '#' && DateLiteralEnd(line, i) != std::string_view::npos) {
      const size_t j = DateLiteralEnd(line, i);
      double date = 0;
      if (!ParseDateLiteral(line.substr(i + 1, j - i - 1), date)) Fail("Invalid date", lineNo, col);
      t.kind = Tok::Number;
      t.text.assign(line.substr(i, j + 1 - i));
      t.value = com::Variant(date, VT_DATE);
      i = j + 1;
    } else {
      // Two-character symbols first.
      const char next = i + 1 < n ? line[i + 1] : 0;
      const char* found = nullptr;
      if ((c == ':' && next == '=') || (c == '<' && (next == '>' || next == '=')) || (c == '>' && next == '=')) {
        static const char* const kPairs[] = {":=", "<>", "<=", ">="};
        for (const char* p : kPairs)
          if (p[0] == c && p[1] == next) found = p;
      } else {
        static constexpr char kSingles[] = "(),.=<>+-*/\\&:;#^";
        static constexpr char kSingleTexts[] =
            "(\0)\0,\0.\0=\0<\0>\0+\0-\0*\0/\0\\\0&\0:\0;\0#\0^";  // each with its end
        if (const char* at = std::strchr(kSingles, c)) found = kSingleTexts + 2 * (at - kSingles);
      }
      if (!found) Fail("Invalid character", lineNo, col);
      t.kind = Tok::Symbol;
      t.text = found;
      i += t.text.size();
    }
  }
  Token& end = add();
  end.column = static_cast<int>(n) + 1;
  end.spaceBefore = false;
  return count;
}

const std::unordered_set<std::string>& Keywords() {
  static const std::unordered_set<std::string> k{
      "and",     "or",         "not",    "mod",        "is",         "to",     "step",       "then",     "else",
      "elseif",  "end",        "if",     "for",        "next",       "each",   "in",         "do",       "loop",
      "while",   "until",      "exit",   "call",       "set",        "with",   "dim",        "as",       "sub",
      "private", "public",     "true",   "false",      "nothing",    "rem",    "option",     "function", "const",
      "redim",   "wend",       "select", "case",       "goto",       "gosub",  "on",         "type",     "property",
      "let",     "static",     "resume", "stop",       "like",       "new",    "byval",      "byref",    "optional",
      "xor",     "eqv",        "imp",    "empty",      "null",       "typeof", "paramarray", "preserve", "erase",
      "declare", "implements", "event",  "raiseevent", "withevents", "global"};
  return k;
}

// Statements of full VBA that macros here cannot use.
const std::unordered_map<std::string, const char*>& LeftOut() {
  static const std::unordered_map<std::string, const char*> k{{"gosub", "GoSub is not supported"},
                                                              {"property", "Property procedures are not supported"},
                                                              {"stop", "Stop is not supported"},
                                                              {"declare", "Declare statements are not supported"},
                                                              {"implements", "Implements is not supported"},
                                                              {"event", "Events are not supported"},
                                                              {"raiseevent", "Events are not supported"},
                                                              {"withevents", "Events are not supported"}};
  return k;
}

// Functions and statements of full VBA that are left out on purpose, by lower-case name: running other programs,
// driving other windows, the registry, the byte forms, the financial functions, Decimal, file attributes and record
// positions. Their own spelling.
const char* LeftOutFunction(const std::string& key) {
  static const std::unordered_map<std::string, const char*> k{{"shell", "Shell"},
                                                              {"sendkeys", "SendKeys"},
                                                              {"appactivate", "AppActivate"},
                                                              {"pmt", "Pmt"},
                                                              {"pv", "PV"},
                                                              {"fv", "FV"},
                                                              {"nper", "NPer"},
                                                              {"rate", "Rate"},
                                                              {"ipmt", "IPmt"},
                                                              {"ppmt", "PPmt"},
                                                              {"npv", "NPV"},
                                                              {"irr", "IRR"},
                                                              {"mirr", "MIRR"},
                                                              {"ddb", "DDB"},
                                                              {"sln", "SLN"},
                                                              {"syd", "SYD"},
                                                              {"ascb", "AscB"},
                                                              {"chrb", "ChrB"},
                                                              {"chrb$", "ChrB$"},
                                                              {"midb", "MidB"},
                                                              {"midb$", "MidB$"},
                                                              {"leftb", "LeftB"},
                                                              {"leftb$", "LeftB$"},
                                                              {"rightb", "RightB"},
                                                              {"rightb$", "RightB$"},
                                                              {"lenb", "LenB"},
                                                              {"instrb", "InStrB"},
                                                              {"cdec", "CDec"},
                                                              {"getsetting", "GetSetting"},
                                                              {"savesetting", "SaveSetting"},
                                                              {"deletesetting", "DeleteSetting"},
                                                              {"getallsettings", "GetAllSettings"},
                                                              {"setattr", "SetAttr"},
                                                              {"loc", "Loc"}};
  const auto it = k.find(key);
  return it == k.end() ? nullptr : it->second;
}

enum class BlockKind { If, For, Each, Do, With, While, Select };

struct Block {
  Block(BlockKind k, int l) : kind(k), line(l) {}
  BlockKind kind;
  int line = 0;
  int start = -1;    // For: the test op; Each: the next op; Do/While: the loop top
  int pending = -1;  // If/Select: the branch to the next arm
  std::vector<int> exits;
  int slot = -1;           // For/Each: the control variable; With: the object; Select: the value tested
  std::string counter;     // For/Each: the control variable's name
  Expr* target = nullptr;  // For: a counter outside the procedure's own variables
  bool anyCase = false, sawElse = false;
};

// A jump to a label, patched at the procedure's end.
struct PendingJump {
  int op;
  std::string key;
  int line, column;
};

// A call of a procedure of this module, checked against its parameters at the module's end.
struct PendingCall {
  Expr* call;
  size_t procedure;  // the calling procedure
  int line, column;
};

// A logical line's pieces joined by line continuations: where each starts in the logical line.
struct Segment {
  size_t start;
  int line;
};

class Compiler {
 public:
  Compiler(std::string_view moduleName, const NameScope& scope) : module_(moduleName), scope_(scope) {}

  std::shared_ptr<CompiledModule> Compile(std::string_view text) {
    auto result = std::make_shared<CompiledModule>();
    result_ = result.get();
    try {
      size_t pos = 0;
      int physical = 0;
      std::string joined;
      while (pos <= text.size()) {
        segments_.clear();
        joined.clear();
        const int first = physical + 1;
        bool more = true;
        for (;;) {
          size_t end = text.find('\n', pos);
          if (end == std::string_view::npos) end = text.size();
          std::string_view line = text.substr(pos, end - pos);
          if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
          ++physical;
          more = end < text.size();
          pos = end + 1;
          segments_.push_back(Segment{joined.size(), physical});
          size_t last = line.find_last_not_of(" \t");
          // " _" at the end continues the line on the next one.
          if (last != std::string_view::npos && line[last] == '_' &&
              (last == 0 || line[last - 1] == ' ' || line[last - 1] == '\t') && more) {
            joined.append(line.substr(0, last));
            continue;
          }
          joined.append(line);
          break;
        }
        line_ = first;
        CompileLine(joined);
        if (!more) break;
      }
      if (inProcedure_) Fail(Proc().isFunction ? "Expected: End Function" : "Expected: End Sub", line_, 1);
      if (enum_) Fail("Expected: End Enum", enumLine_, 1);
      if (type_ >= 0) Fail("Expected: End Type", typeLine_, 1);
      CheckCalls();
      result->procedures = std::move(procedures_);
      result->moduleVars = std::move(moduleVars_);
      result->optionBase = optionBase_;
    } catch (const CompileFailure& f) {
      result->error = f.error;
      // A continued line: the piece the column falls in.
      if (segments_.size() > 1 && f.error.line == line_) {
        for (size_t k = segments_.size(); k-- > 0;)
          if (static_cast<size_t>(f.error.column) > segments_[k].start) {
            result->error->line = segments_[k].line;
            result->error->column = f.error.column - static_cast<int>(segments_[k].start);
            break;
          }
      }
      result->procedures.clear();
      result->publicConsts.clear();
    } catch (const std::bad_alloc&) {
      result->procedures.clear();
      result->publicConsts.clear();
      result->moduleVars.clear();
      result->error = CompileError{"Out of memory", line_, 1};
    }
    return result;
  }

 private:
  // ---- tokens ----
  // Inlined: the parser asks these a dozen times per token, mostly on mismatches (sizes first).
  [[gnu::always_inline]] const Token& Peek(size_t ahead = 0) const { return toks_[std::min(pos_ + ahead, count_ - 1)]; }
  [[gnu::always_inline]] bool AtKey(std::string_view key, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Tok::Name && t.key.size() == key.size() && t.key[0] == key[0] && t.key == key;
  }
  [[gnu::always_inline]] bool AtSymbol(std::string_view s, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Tok::Symbol && t.text.size() == s.size() && t.text[0] == s[0] &&
           (s.size() == 1 || t.text[1] == s[1]);
  }
  bool AtEnd() const { return Peek().kind == Tok::End || AtSymbol(":") || (lineIf_ > 0 && AtKey("else")); }
  const Token& Next() { return toks_[pos_ < count_ - 1 ? pos_++ : pos_]; }
  [[noreturn]] void FailHere(std::string text) const { Fail(std::move(text), line_, Peek().column); }
  void Expect(std::string_view symbol) {
    if (!AtSymbol(symbol)) FailHere("Expected: " + std::string(symbol));
    ++pos_;
  }
  void ExpectKey(std::string_view key, std::string_view shown) {
    if (!AtKey(key)) FailHere("Expected: " + std::string(shown));
    ++pos_;
  }
  void ExpectEnd() {
    if (!AtEnd()) FailHere("Expected: end of statement");
  }
  const Token& ExpectName() {
    const Token& t = Peek();
    if (t.kind != Tok::Name || t.keyword) FailHere("Expected: identifier");
    return Next();
  }

  // ---- procedures and vars ----
  // Code is only emitted inside a procedure; module-level expressions must fold to constants.
  Procedure& Proc() {
    if (!inProcedure_ || procedures_.empty()) FailHere("Constant expression required");
    return procedures_.back();
  }
  int NewHidden() {
    Proc().vars.push_back(Slot{});
    return static_cast<int>(Proc().vars.size()) - 1;
  }
  int Emit(OpKind kind, int column) {
    Op& op = Proc().ops.emplace_back();
    op.kind = kind;
    op.line = line_;
    op.column = column;
    return static_cast<int>(Proc().ops.size()) - 1;
  }
  int Here() const { return static_cast<int>(procedures_.back().ops.size()); }
  void Patch(int op, int target) { Proc().ops[op].jump = target; }
  bool InProc() const { return inProcedure_; }
  int LocalSlot(const Token& name) const {
    return inProcedure_ && name.info->localProc == procedures_.size() ? name.info->local : -1;
  }
  Expr* LocalNode(int slot, int column) {
    Expr* e = Node(ExprKind::Local, column);
    e->slot = slot;
    return e;
  }
  // The variable a name means here: the procedure's own, its Static ones, the module's; null when none.
  Expr* VarRef(const Token& t) {
    const NameInfo& i = *t.info;
    if (inProcedure_ && i.localProc == procedures_.size()) {
      if (i.local >= 0) return LocalNode(i.local, t.column);
      if (i.staticVar >= 0) {
        Expr* e = Node(ExprKind::ModuleVar, t.column);
        e->slot = i.staticVar;
        return e;
      }
      if (i.localConst) return nullptr;
    }
    if (i.moduleVar >= 0) {
      Expr* e = Node(ExprKind::ModuleVar, t.column);
      e->slot = i.moduleVar;
      return e;
    }
    if (!i.moduleConst && Resolve(t).kind == Resolved::PublicVar) return PublicRef(t);
    return nullptr;
  }
  Expr* ConstRef(const Token& t) {
    const NameInfo& i = *t.info;
    if (inProcedure_ && i.localProc == procedures_.size() && i.localConst) return i.localConst;
    if (inProcedure_ && i.localProc == procedures_.size() && (i.local >= 0 || i.staticVar >= 0)) return nullptr;
    return i.moduleConst;
  }
  // Another module's variable is checked as a Variant here; the run knows its type.
  const Slot& SlotOf(const Expr& e) const {
    static const Slot kOther;
    if (e.kind == ExprKind::PublicVar) return kOther;
    return e.kind == ExprKind::Local ? procedures_.back().vars[e.slot] : moduleVars_[e.slot];
  }
  // An undeclared name: a Variant of the procedure, unless Option Explicit.
  Expr* Implicit(const Token& t) {
    if (explicit_) Fail("Variable not defined", line_, t.column);
    if (!inProcedure_ || procedures_.empty()) Fail("Constant expression required", line_, t.column);
    Slot s;
    s.name = t.text;
    s.line = line_;
    Proc().vars.push_back(std::move(s));
    t.info->local = static_cast<int>(Proc().vars.size()) - 1;
    t.info->localProc = procedures_.size();
    t.info->staticVar = -1;
    t.info->localConst = nullptr;
    return LocalNode(t.info->local, t.column);
  }
  bool IsCurrentFunction(const Token& t) const {
    return inProcedure_ && procedures_.back().isFunction && t.kind == Tok::Name &&
           EqualsNoCase(t.text, procedures_.back().name);
  }
  // Whether a name means nothing yet here (for implicit variables).
  bool Unknown(const Token& t) {
    if (t.kind != Tok::Name || t.keyword) return false;
    if (IsVar(t) || ConstRef(t) || IsBuiltin(t.key) || IsLibrary(t.key) || t.key == "err" || t.key == "debug")
      return false;
    return Resolve(t).kind == Resolved::None;
  }
  bool IsVar(const Token& t) const {
    const NameInfo& i = *t.info;
    if (inProcedure_ && i.localProc == procedures_.size() && (i.local >= 0 || i.staticVar >= 0)) return true;
    if (inProcedure_ && i.localProc == procedures_.size() && i.localConst) return false;
    return i.moduleVar >= 0;
  }

  void CompileLine(std::string_view line) {
    count_ = Lex(line, line_, toks_);
    for (size_t i = 0; i < count_; ++i)
      if (toks_[i].kind == Tok::Name) toks_[i].info = &names_[toks_[i].key];
    pos_ = 0;
    lineIf_ = 0;
    if (Peek().kind == Tok::End) return;
    if (inProcedure_) {
      // A line label or number.
      const Token& t = Peek();
      if (t.kind == Tok::Number && (t.value.vt == VT_I4 || t.value.vt == VT_I2) &&
          t.text.find_first_not_of("0123456789") == std::string::npos) {
        DefineLabel(t.text, t.column);
        ++pos_;
        if (AtSymbol(":")) ++pos_;
      } else if (t.kind == Tok::Name && !t.keyword && AtSymbol(":", 1)) {
        DefineLabel(t.key, t.column);
        pos_ += 2;
      }
    }
    for (;;) {
      while (AtSymbol(":")) ++pos_;
      if (Peek().kind == Tok::End) return;
      if (!inProcedure_)
        ModuleLevel();
      else
        Statement();
      if (Peek().kind == Tok::End) return;
      if (!AtSymbol(":")) FailHere("Expected: end of statement");
    }
  }

  void DefineLabel(const std::string& key, int column) {
    if (!labels_.emplace(key, Here()).second) Fail("Duplicate label", line_, column);
  }
  void JumpToLabel(int op) {
    const Token& t = Peek();
    if (!(t.kind == Tok::Number || (t.kind == Tok::Name && !t.keyword))) FailHere("Expected: label");
    jumps_.push_back(PendingJump{op, t.kind == Tok::Name ? t.key : t.text, line_, t.column});
    ++pos_;
  }

  void ModuleLevel() {
    const Token& first = Peek();
    if (enum_) {
      EnumMember();
      return;
    }
    if (type_ >= 0) {
      TypeMember();
      return;
    }
    if (AtKey("option")) {
      ++pos_;
      if (AtKey("explicit")) {
        explicit_ = true;
      } else if (AtKey("base")) {
        ++pos_;
        const Token& b = Peek();
        if (b.kind != Tok::Number || (b.text != "0" && b.text != "1")) FailHere("Expected: 0 or 1");
        optionBase_ = b.text == "1" ? 1 : 0;
      } else if (AtKey("compare")) {
        ++pos_;
        if (!AtKey("text") && !AtKey("binary") && !AtKey("database")) FailHere("Expected: Binary or Text");
        textCompare_ = AtKey("text");
      } else if (!AtKey("private")) {
        FailHere("Expected: Base or Compare or Explicit or Private");
      }
      ++pos_;
      if (AtKey("module")) ++pos_;
      ExpectEnd();
      return;
    }
    if (first.kind == Tok::Name && first.key == "attribute") {  // an exported module's header
      pos_ = count_ - 1;
      return;
    }
    if (first.kind == Tok::Name && first.key == "version" && Peek(1).kind == Tok::Number)
      FailHere("Class modules and forms are not supported");
    if (first.kind == Tok::Name && first.key == "begin") FailHere("Forms are not supported");
    bool isPrivate = false, scoped = false;
    if (AtKey("private") || AtKey("public") || AtKey("global") || (first.kind == Tok::Name && first.key == "friend")) {
      isPrivate = AtKey("private");
      scoped = true;
      ++pos_;
    }
    if (AtKey("enum") && Peek(1).kind == Tok::Name) {
      EnumHeader(!isPrivate);
      return;
    }
    if (AtKey("type")) {
      ++pos_;
      const Token& name = ExpectName();
      if (TypeIndex(name.key) >= 0 || enums_.count(name.key))
        Fail("Ambiguous name detected: " + name.text, line_, name.column);
      ExpectEnd();
      UserType& t = result_->types.emplace_back();
      t.name = name.text;
      type_ = static_cast<int>(result_->types.size()) - 1;
      typeLine_ = line_;
      return;
    }
    if (AtKey("static")) ++pos_;
    if (Peek().kind == Tok::Name && LeftOut().count(Peek().key)) FailHere(LeftOut().at(Peek().key));
    if (AtKey("sub") || AtKey("function")) {
      Header(isPrivate);
      return;
    }
    if (AtKey("const")) {
      ++pos_;
      Const(false, scoped && !isPrivate);
      return;
    }
    if (AtKey("dim") || scoped) {
      if (AtKey("dim")) ++pos_;
      for (;;) {
        Slot slot;
        const Token& name = Declarator(slot);
        slot.isPublic = scoped && !isPrivate;
        if (name.info->moduleVar >= 0 || name.info->moduleConst)
          Fail("Duplicate declaration in current scope", line_, name.column);
        moduleVars_.push_back(std::move(slot));
        name.info->moduleVar = static_cast<int>(moduleVars_.size()) - 1;
        if (!AtSymbol(",")) break;
        ++pos_;
      }
      ExpectEnd();
      return;
    }
    FailHere("Invalid outside procedure");
  }

  // A member of the user type being declared: name[(bounds)] As Type; End Type closes it.
  void TypeMember() {
    if (AtKey("end") && AtKey("type", 1)) {
      pos_ += 2;
      ExpectEnd();
      if (result_->types[type_].members.empty()) Fail("User-defined type without members", typeLine_, 1);
      type_ = -1;
      return;
    }
    Slot slot;
    const Token& name = Declarator(slot);
    ExpectEnd();
    std::vector<Slot>& members = result_->types[type_].members;
    for (const Slot& m : members)
      if (EqualsNoCase(m.name, slot.name)) Fail("Duplicate declaration in current scope", line_, name.column);
    if (slot.udt == type_) Fail("Circular reference", line_, name.column);
    members.push_back(std::move(slot));
  }
  int TypeIndex(const std::string& key) const {
    for (size_t i = 0; i < result_->types.size(); ++i)
      if (EqualsNoCase(result_->types[i].name, key)) return static_cast<int>(i);
    return -1;
  }
  // The user type an expression's value has when that is known here; -1 for any other value.
  int RecordType(const Expr& e) const {
    switch (e.kind) {
      case ExprKind::Local:
      case ExprKind::ModuleVar: {
        const Slot& s = SlotOf(e);
        return s.array ? -1 : s.udt;
      }
      case ExprKind::Field: {
        const Slot& m = result_->types[e.udt].members[e.slot];
        return m.array ? -1 : m.udt;
      }
      case ExprKind::Index:
        if (e.object->kind == ExprKind::Local || e.object->kind == ExprKind::ModuleVar) {
          const Slot& s = SlotOf(*e.object);
          return s.array ? s.udt : -1;
        }
        if (e.object->kind == ExprKind::Field) {
          const Slot& m = result_->types[e.object->udt].members[e.object->slot];
          return m.array ? m.udt : -1;
        }
        return -1;
      default:
        return -1;
    }
  }

  // [Public|Private] Enum Name: its members are Long constants, each one more than the one before unless given.
  void EnumHeader(bool isPublic) {
    ++pos_;
    const Token& name = ExpectName();
    if (enums_.count(name.key)) Fail("Ambiguous name detected: " + name.text, line_, name.column);
    ExpectEnd();
    enum_ = &enums_[name.key];
    enumPublic_ = isPublic;
    enumLine_ = line_;
    enumNext_ = 0;
  }
  void EnumMember() {
    if (AtKey("end") && AtKey("enum", 1)) {
      pos_ += 2;
      ExpectEnd();
      enum_ = nullptr;
      return;
    }
    const Token& name = ExpectName();
    if (name.info->moduleVar >= 0 || name.info->moduleConst || enum_->count(name.key))
      Fail("Duplicate declaration in current scope", line_, name.column);
    int64_t value = enumNext_;
    if (AtSymbol("=")) {
      ++pos_;
      const Expr* given = Expression();
      if (!FoldWhole(*given, value)) Fail("Constant expression required", line_, given->column);
    }
    ExpectEnd();
    if (value > INT32_MAX) Fail("Overflow", line_, name.column);
    enumNext_ = value + 1;
    Expr* literal = Node(ExprKind::Literal, name.column);
    literal->value = Literal(com::Variant(static_cast<int32_t>(value)));
    Expr* e = Node(ExprKind::Paren, name.column);
    e->object = literal;
    e->height = 2;
    name.info->moduleConst = e;
    enum_->emplace(name.key, e);
    if (enumPublic_) result_->publicConsts.emplace_back(name.key, e);
  }
  // A constant whole-number expression's value (an Enum member's); false when it is none or leaves the Longs.
  bool FoldWhole(const Expr& e, int64_t& out) const {
    int64_t a = 0, b = 0;
    switch (e.kind) {
      case ExprKind::Literal: {
        const VARIANT& v = *e.value;
        if (v.vt == VT_I2 || v.vt == VT_BOOL)
          out = v.iVal;
        else if (v.vt == VT_I4)
          out = v.lVal;
        else if (v.vt == VT_UI1)
          out = v.bVal;
        else if (v.vt == VT_R8 && std::floor(v.dblVal) == v.dblVal && std::fabs(v.dblVal) < 4294967296.0)
          out = static_cast<int64_t>(v.dblVal);
        else
          return false;
        break;
      }
      case ExprKind::Paren:
        return FoldWhole(*e.object, out);
      case ExprKind::Unary:
        if (!FoldWhole(*e.object, a)) return false;
        out = e.op == Operator::Neg ? -a : ~a;
        break;
      case ExprKind::Binary:
        if (!FoldWhole(*e.object, a) || !FoldWhole(*e.right, b)) return false;
        switch (e.op) {
          case Operator::Add:
            out = a + b;
            break;
          case Operator::Sub:
            out = a - b;
            break;
          case Operator::Mul:
            out = a * b;
            break;
          case Operator::IntDiv:
          case Operator::Mod:
            if (b == 0) return false;
            out = e.op == Operator::IntDiv ? a / b : a % b;
            break;
          case Operator::And:
            out = a & b;
            break;
          case Operator::Or:
            out = a | b;
            break;
          case Operator::Xor:
            out = a ^ b;
            break;
          default:
            return false;
        }
        break;
      default:
        return false;
    }
    return out >= INT32_MIN && out <= INT32_MAX;
  }

  // [Public|Private] Sub|Function Name[(parameters)] [As Type]
  void Header(bool isPrivate) {
    const bool isFunction = AtKey("function");
    ++pos_;
    const Token& name = ExpectName();
    if (name.info->procedure || name.info->moduleVar >= 0 || name.info->moduleConst)
      Fail("Ambiguous name detected: " + name.text, line_, name.column);
    name.info->procedure = true;
    Procedure p;
    p.name = name.text;
    p.isPrivate = isPrivate;
    p.isFunction = isFunction;
    p.line = line_;
    procedures_.push_back(std::move(p));
    inProcedure_ = true;
    blocks_.clear();
    labels_.clear();
    jumps_.clear();
    if (AtSymbol("(")) {
      ++pos_;
      bool optionalSeen = false;
      while (!AtSymbol(")")) {
        Param param;
        if (AtKey("optional")) {
          ++pos_;
          param.optional = optionalSeen = true;
        }
        if (AtKey("byval") || AtKey("byref")) {
          param.byVal = AtKey("byval");
          ++pos_;
        }
        if (AtKey("paramarray")) {
          if (param.optional) FailHere("Expected: identifier");
          ++pos_;
          param.paramArray = true;
        }
        if (!param.optional && !param.paramArray && optionalSeen) FailHere("Expected: Optional");
        Slot slot;
        const Token& pname = Declarator(slot, true);
        if (LocalSlot(pname) >= 0) Fail("Duplicate declaration in current scope", line_, pname.column);
        if (param.paramArray && (slot.type != VT_VARIANT || !slot.array))
          Fail("ParamArray must be declared as an array of Variant", line_, pname.column);
        if (param.paramArray) slot.array = false;  // the slot holds a Variant with the array
        if (AtSymbol("=")) {
          if (!param.optional) FailHere("Expected: )");
          ++pos_;
          param.deflt = Expression();
          CheckConstant(param.deflt);
        }
        param.key = pname.key;
        Proc().vars.push_back(std::move(slot));
        param.slot = static_cast<int>(Proc().vars.size()) - 1;
        pname.info->local = param.slot;
        pname.info->localProc = procedures_.size();
        pname.info->staticVar = -1;
        pname.info->localConst = nullptr;
        const bool last = param.paramArray;
        Proc().params.push_back(std::move(param));
        if (AtSymbol(",")) {
          if (last) FailHere("Expected: )");
          ++pos_;
          continue;
        }
        if (!AtSymbol(")")) FailHere("Expected: )");
      }
      ++pos_;
    }
    VARTYPE type = VT_VARIANT;
    int udt = -1;
    if (AtKey("as")) {
      if (!isFunction) FailHere("Expected: end of statement");
      ++pos_;
      std::string cls;
      type = TypeName(cls);
      udt = typeUdt_;
      if (AtSymbol("(")) {
        ++pos_;
        Expect(")");
        type = VT_VARIANT;
        udt = -1;
      }
    }
    ExpectEnd();
    if (isFunction) {
      Slot result;
      result.type = type;
      result.udt = udt;
      result.line = line_;
      Proc().vars.push_back(std::move(result));
      Proc().result = static_cast<int>(Proc().vars.size()) - 1;
    }
  }

  VARTYPE TypeName(std::string& className) {
    const Token& type = Peek();
    static const std::unordered_map<std::string, VARTYPE> kTypes{
        {"byte", VT_UI1},     {"integer", VT_I2},      {"long", VT_I4},         {"single", VT_R4},
        {"double", VT_R8},    {"currency", VT_CY},     {"date", VT_DATE},       {"string", VT_BSTR},
        {"boolean", VT_BOOL}, {"variant", VT_VARIANT}, {"object", VT_DISPATCH}, {"collection", VT_DISPATCH}};
    const auto it = type.kind == Tok::Name ? kTypes.find(type.key) : kTypes.end();
    typeUdt_ = -1;
    if (it == kTypes.end() && type.kind == Tok::Name && enums_.count(type.key)) {
      className = type.key;
      ++pos_;
      return VT_I4;
    }
    if (it == kTypes.end() && type.kind == Tok::Name && (typeUdt_ = TypeIndex(type.key)) >= 0) {
      className = type.key;
      ++pos_;
      return VT_VARIANT;
    }
    VARTYPE library = VT_EMPTY;
    if (it == kTypes.end() && type.kind == Tok::Name && scope_.LibraryType(type.text, library)) {
      className = type.key;
      ++pos_;
      return library;
    }
    if (it == kTypes.end()) FailHere("User-defined type not defined");
    className = type.key;
    ++pos_;
    if (it->second == VT_BSTR && AtSymbol("*")) FailHere("Fixed-length strings are not supported");
    return it->second;
  }

  // name[(bounds)] [As [New] Type]; a parameter takes only `()`.
  const Token& Declarator(Slot& slot, bool parameter = false) {
    const Token& name = ExpectName();
    slot.name = name.text;
    slot.type = VT_VARIANT;
    slot.line = line_;
    if (AtSymbol("(")) {
      ++pos_;
      slot.array = true;
      if (!AtSymbol(")")) {
        if (parameter) FailHere("Expected: )");
        slot.bounds = Bounds();
      }
      Expect(")");
    }
    if (AtKey("as")) {
      ++pos_;
      if (AtKey("new")) {
        if (parameter || slot.array) FailHere("Invalid use of New keyword");
        ++pos_;
        slot.isNew = true;
      }
      slot.type = TypeName(slot.className);
      slot.udt = typeUdt_;
      if (slot.isNew && slot.className != "collection") Fail("Invalid use of New keyword", line_, Peek().column);
    }
    return name;
  }

  // Dimensions: `upper` or `lower To upper`, comma-separated, at most 60.
  std::vector<std::pair<Expr*, Expr*>> Bounds(bool constant = true) {
    std::vector<std::pair<Expr*, Expr*>> out;
    for (;;) {
      Expr* lo = nullptr;
      Expr* hi = Expression();
      if (AtKey("to")) {
        ++pos_;
        lo = hi;
        hi = Expression();
      }
      if (constant) {
        if (lo) CheckConstant(lo);
        CheckConstant(hi);
      }
      out.emplace_back(lo, hi);
      if (out.size() > 60) FailHere("Too many dimensions");
      if (!AtSymbol(",")) return out;
      ++pos_;
    }
  }

  void CheckConstant(const Expr* e) {
    std::vector<const Expr*> todo{e};
    while (!todo.empty()) {
      const Expr* x = todo.back();
      todo.pop_back();
      switch (x->kind) {
        case ExprKind::Literal:
          break;
        case ExprKind::Unary:
        case ExprKind::Paren:
          todo.push_back(x->object);
          break;
        case ExprKind::Binary:
          todo.push_back(x->object);
          todo.push_back(x->right);
          break;
        default:
          Fail("Constant expression required", line_, x->column);
      }
    }
  }

  // Const name [As Type] = value, ...: each use of the name is its value.
  void Const(bool local, bool isPublic = false) {
    for (;;) {
      const Token& name = ExpectName();
      if (local ? (LocalSlot(name) >= 0 || (name.info->localProc == procedures_.size() && name.info->localConst))
                : (name.info->moduleVar >= 0 || name.info->moduleConst != nullptr))
        Fail("Duplicate declaration in current scope", line_, name.column);
      if (AtKey("as")) {
        ++pos_;
        std::string cls;
        TypeName(cls);
        if (typeUdt_ >= 0) Fail("Expected: type name", line_, name.column);
      }
      Expect("=");
      Expr* value = Expression();
      CheckConstant(value);
      Expr* e = Node(ExprKind::Paren, value->column);
      e->object = value;
      e->height = value->height + 1;
      if (local) {
        name.info->localConst = e;
        name.info->localProc = procedures_.size();
        name.info->local = -1;
        name.info->staticVar = -1;
      } else {
        name.info->moduleConst = e;
        if (isPublic) result_->publicConsts.emplace_back(name.key, e);
      }
      if (!AtSymbol(",")) break;
      ++pos_;
    }
    ExpectEnd();
  }
  // ---- statements ----
  void Statement() {
    const Token& first = Peek();
    const int col = first.column;
    if (!blocks_.empty() && blocks_.back().kind == BlockKind::Select && !blocks_.back().anyCase && !AtKey("case") &&
        !AtKey("end"))
      FailHere("Statements and labels invalid between Select Case and first Case");
    if (first.kind != Tok::Name) {
      if (AtSymbol(".")) {
        AssignOrCall(col);
        return;
      }
      FailHere("Syntax error");
    }
    const std::string& key = first.key;
    if (!first.keyword) {  // the common case: a member call or an assignment
      AssignOrCall(col);
      return;
    }
    if (LeftOut().count(key)) FailHere(LeftOut().at(key));
    const bool single = lineIf_ > 0;
    auto noBlock = [&] {
      if (single) FailHere("Block statements are not allowed in a one-line If");
    };
    if (key == "dim") {
      ++pos_;
      Dim(false);
    } else if (key == "static") {
      ++pos_;
      Dim(true);
    } else if (key == "const") {
      ++pos_;
      Const(true);
    } else if (key == "redim") {
      ++pos_;
      ReDim(col);
    } else if (key == "erase") {
      ++pos_;
      Erase(col);
    } else if (key == "if") {
      ++pos_;
      If(col);
    } else if (key == "elseif" || key == "else") {
      noBlock();
      ++pos_;
      ElseArm(key == "elseif", col);
    } else if (key == "end") {
      ++pos_;
      End(col);
    } else if (key == "for") {
      noBlock();
      ++pos_;
      For(col);
    } else if (key == "next") {
      noBlock();
      ++pos_;
      NextStatement(col);
    } else if (key == "do") {
      noBlock();
      ++pos_;
      Do(col);
    } else if (key == "loop") {
      noBlock();
      ++pos_;
      Loop(col);
    } else if (key == "while") {
      noBlock();
      ++pos_;
      While(col);
    } else if (key == "wend") {
      noBlock();
      ++pos_;
      Wend(col);
    } else if (key == "select") {
      noBlock();
      ++pos_;
      Select(col);
    } else if (key == "case") {
      noBlock();
      ++pos_;
      Case(col);
    } else if (key == "goto") {
      ++pos_;
      JumpToLabel(Emit(OpKind::Jump, col));
      ExpectEnd();
    } else if (key == "on") {
      ++pos_;
      OnError(col);
    } else if (key == "resume") {
      ++pos_;
      Resume(col);
    } else if (key == "exit") {
      ++pos_;
      Exit(col);
    } else if (key == "call") {
      ++pos_;
      CallStatement(col);
    } else if (key == "set") {
      ++pos_;
      SetStatement(col);
    } else if (key == "let") {
      ++pos_;
      AssignOrCall(Peek().column);
    } else if (key == "with") {
      noBlock();
      ++pos_;
      With(col);
    } else if (key == "sub" || key == "function" || key == "private" || key == "public") {
      FailHere(Proc().isFunction ? "Expected: End Function" : "Expected: End Sub");
    } else if (key == "option" || key == "type") {
      FailHere("Invalid inside procedure");
    } else {
      AssignOrCall(col);
    }
  }

  void Dim(bool isStatic) {
    for (;;) {
      Slot slot;
      const Token& name = Declarator(slot);
      const int existing = LocalSlot(name);
      if (isStatic) {
        if (existing >= 0 ||
            (name.info->localProc == procedures_.size() && (name.info->staticVar >= 0 || name.info->localConst)))
          Fail("Duplicate declaration in current scope", line_, name.column);
        moduleVars_.push_back(std::move(slot));
        name.info->staticVar = static_cast<int>(moduleVars_.size()) - 1;
        name.info->localProc = procedures_.size();
        name.info->local = -1;
        name.info->localConst = nullptr;
      } else if (existing >= 0) {
        // Recorded blocks repeat their declarations: the same type and shape again makes the variable afresh.
        const Slot& old = Proc().vars[existing];
        if (old.type != slot.type || old.array != slot.array || old.bounds.empty() != slot.bounds.empty())
          Fail("Duplicate declaration in current scope", line_, name.column);
        const int op = Emit(OpKind::Declare, name.column);
        Proc().ops[op].slot = existing;
        Proc().ops[op].bounds = slot.bounds;
      } else {
        if (name.info->localProc == procedures_.size() && (name.info->staticVar >= 0 || name.info->localConst))
          Fail("Duplicate declaration in current scope", line_, name.column);
        Proc().vars.push_back(std::move(slot));
        name.info->local = static_cast<int>(Proc().vars.size()) - 1;
        name.info->localProc = procedures_.size();
        name.info->staticVar = -1;
        name.info->localConst = nullptr;
      }
      if (AtSymbol(",")) {
        ++pos_;
        continue;
      }
      ExpectEnd();
      return;
    }
  }

  // ReDim [Preserve] name(bounds) [As Type], ...
  void ReDim(int col) {
    bool preserve = false;
    if (AtKey("preserve")) {
      preserve = true;
      ++pos_;
    }
    for (;;) {
      const Token& name = ExpectName();
      Expr* target = VarRef(name);
      if (!target) {
        if (ConstRef(name) || Resolve(name).kind != Resolved::None) Fail("Expected: variable", line_, name.column);
        target = Implicit(name);
        Slot& s = Proc().vars[target->slot];
        s.array = true;
      }
      const Slot& before = SlotOf(*target);
      if (before.array && !before.bounds.empty()) Fail("Array already dimensioned", line_, name.column);
      if (!before.array && before.type != VT_VARIANT) Fail("Expected: array", line_, name.column);
      Expect("(");
      auto bounds = Bounds(false);
      Expect(")");
      const Slot& s = SlotOf(*target);  // the bounds may have declared variables, moving the slots
      VARTYPE vt = s.array ? s.type : static_cast<VARTYPE>(VT_VARIANT);
      if (AtKey("as")) {
        ++pos_;
        std::string cls;
        const VARTYPE declared = TypeName(cls);
        if (s.array && (declared != s.type || typeUdt_ != s.udt))
          Fail("Can't change data types of array elements", line_, name.column);
        if (!s.array && typeUdt_ >= 0) Fail("Expected: array", line_, name.column);
        vt = declared;
      }
      if (s.array && s.type == VT_VARIANT && target->kind == ExprKind::Local && Proc().vars[target->slot].line == line_)
        Proc().vars[target->slot].type = vt;  // an implicit ReDim declares the array's type
      const int op = Emit(OpKind::ReDim, col);
      Proc().ops[op].target = target;
      Proc().ops[op].bounds = std::move(bounds);
      Proc().ops[op].when = preserve;
      Proc().ops[op].vt = s.array ? SlotOf(*target).type : vt;
      if (!AtSymbol(",")) break;
      ++pos_;
    }
    ExpectEnd();
  }

  void Erase(int col) {
    for (;;) {
      const Token& name = ExpectName();
      Expr* target = VarRef(name);
      if (!target) Fail(explicit_ ? "Variable not defined" : "Expected: array", line_, name.column);
      const Slot& s = SlotOf(*target);
      if (!s.array && s.type != VT_VARIANT) Fail("Expected: array", line_, name.column);
      const int op = Emit(OpKind::Erase, col);
      Proc().ops[op].target = target;
      if (!AtSymbol(",")) break;
      ++pos_;
    }
    ExpectEnd();
  }

  // The statements of a one-line If's arm, `:`-separated.
  void LineArm() {
    if (Peek().kind == Tok::Number) {  // Then 100: GoTo that line
      JumpToLabel(Emit(OpKind::Jump, Peek().column));
      return;
    }
    for (;;) {
      Statement();
      if (!AtSymbol(":")) return;
      while (AtSymbol(":")) ++pos_;
      if (Peek().kind == Tok::End || AtKey("else")) return;
    }
  }

  void If(int col) {
    auto cond = Expression();
    ExpectKey("then", "Then");
    if (Peek().kind == Tok::End || (AtSymbol(":") && Peek(1).kind == Tok::End)) {
      if (lineIf_ > 0) FailHere("Block statements are not allowed in a one-line If");
      if (blocks_.size() >= static_cast<size_t>(kMaxNesting)) Fail("Too many nested blocks", line_, col);
      const int branch = Emit(OpKind::Branch, col);
      Proc().ops[branch].value = std::move(cond);
      Block b{BlockKind::If, line_};
      b.pending = branch;
      blocks_.push_back(std::move(b));
      return;
    }
    // One-line If: statements, optionally Else and more.
    if (lineIf_ >= kMaxNesting) Fail("Too many nested blocks", line_, col);
    const int branch = Emit(OpKind::Branch, col);
    Proc().ops[branch].value = std::move(cond);
    ++lineIf_;
    LineArm();
    if (AtKey("else")) {
      const int skip = Emit(OpKind::Jump, Peek().column);
      Patch(branch, Here());
      ++pos_;
      LineArm();
      Patch(skip, Here());
    } else {
      Patch(branch, Here());
    }
    --lineIf_;
    if (lineIf_ == 0 && Peek().kind != Tok::End) FailHere("Expected: end of statement");
  }

  Block& Innermost(BlockKind kind, const char* message, int col) {
    if (blocks_.empty() || blocks_.back().kind != kind) Fail(message, line_, col);
    return blocks_.back();
  }

  void ElseArm(bool isElseIf, int col) {
    Block& b = Innermost(BlockKind::If, isElseIf ? "ElseIf without If" : "Else without If", col);
    if (b.pending < 0) Fail(isElseIf ? "ElseIf without If" : "Else without If", line_, col);
    const int skip = Emit(OpKind::Jump, col);
    b.exits.push_back(skip);
    Patch(b.pending, Here());
    b.pending = -1;
    if (isElseIf) {
      auto cond = Expression();
      ExpectKey("then", "Then");
      ExpectEnd();
      const int branch = Emit(OpKind::Branch, col);
      Proc().ops[branch].value = std::move(cond);
      b.pending = branch;
    } else {
      ExpectEnd();
    }
  }

  static const char* Unclosed(BlockKind kind) {
    switch (kind) {
      case BlockKind::If:
        return "Block If without End If";
      case BlockKind::Do:
        return "Do without Loop";
      case BlockKind::With:
        return "Expected: End With";
      case BlockKind::While:
        return "While without Wend";
      case BlockKind::Select:
        return "Select Case without End Select";
      default:
        return "For without Next";
    }
  }

  void End(int col) {
    if (AtEnd()) {
      Emit(OpKind::Stop, col);
      return;
    }
    if (lineIf_ > 0) FailHere("Block statements are not allowed in a one-line If");
    if (AtKey("if")) {
      ++pos_;
      ExpectEnd();
      Block& b = Innermost(BlockKind::If, "End If without block If", col);
      if (b.pending >= 0) Patch(b.pending, Here());
      for (int e : b.exits) Patch(e, Here());
      blocks_.pop_back();
    } else if (AtKey("with")) {
      ++pos_;
      ExpectEnd();
      Block& b = Innermost(BlockKind::With, "End With without With", col);
      const int clear = Emit(OpKind::Clear, col);
      Proc().ops[clear].slot = b.slot;
      blocks_.pop_back();
    } else if (AtKey("select")) {
      ++pos_;
      ExpectEnd();
      Block& b = Innermost(BlockKind::Select, "End Select without Select Case", col);
      if (b.pending >= 0) Patch(b.pending, Here());
      for (int e : b.exits) Patch(e, Here());
      blocks_.pop_back();
    } else if (AtKey("sub") || AtKey("function")) {
      const bool isFunction = AtKey("function");
      if (isFunction != Proc().isFunction) FailHere(Proc().isFunction ? "Expected: End Function" : "Expected: End Sub");
      ++pos_;
      ExpectEnd();
      if (!blocks_.empty()) Fail(Unclosed(blocks_.back().kind), blocks_.back().line, 1);
      Emit(OpKind::Return, col);
      for (const PendingJump& j : jumps_) {
        const auto it = labels_.find(j.key);
        if (it == labels_.end()) Fail("Label not defined", j.line, j.column);
        Patch(j.op, it->second);
      }
      inProcedure_ = false;
    } else {
      FailHere("Expected: If or Select or Sub or Function or With or end of statement");
    }
  }

  // The loop's counter slot; a module-level, Static or other module's Public counter is reached through a hidden
  // slot that the loop binds to it (`bound`).
  int ControlVariable(bool forEach, Expr*& bound, std::string& key) {
    const Token& name = ExpectName();
    key = name.key;
    bound = nullptr;
    int slot = LocalSlot(name);
    if (slot < 0) {
      if (ConstRef(name)) Fail("Variable required - can't assign to this expression", line_, name.column);
      if (Expr* v = VarRef(name)) {
        const Slot& target = SlotOf(*v);
        slot = NewHidden();
        Proc().vars[slot].type = target.type;
        Proc().vars[slot].array = target.array;
        bound = v;
      } else {
        slot = Implicit(name)->slot;
      }
    }
    const Slot& s = Proc().vars[slot];
    if (s.array) Fail("Invalid use of an array as a loop variable", line_, name.column);
    if (forEach ? (s.type != VT_VARIANT && s.type != VT_DISPATCH)
                : (s.type == VT_BSTR || s.type == VT_DISPATCH || s.type == VT_BOOL))
      Fail(forEach ? "For Each control variable must be Variant or Object" : "Type mismatch", line_, name.column);
    return slot;
  }
  void For(int col) {
    if (blocks_.size() >= static_cast<size_t>(kMaxNesting)) Fail("Too many nested blocks", line_, col);
    if (AtKey("each")) {
      ++pos_;
      Expr* bound = nullptr;
      std::string key;
      const int var = ControlVariable(true, bound, key);
      ExpectKey("in", "In");
      auto source = Expression();
      ExpectEnd();
      const int init = Emit(OpKind::EachInit, col);
      Op& op = Proc().ops[init];
      op.slot = var;
      op.target = bound;
      op.value = std::move(source);
      op.slot2 = NewHidden();
      op.slot3 = NewHidden();
      const int next = Emit(OpKind::EachNext, col);
      Proc().ops[next].slot = var;
      Proc().ops[next].target = bound;
      Proc().ops[next].slot2 = Proc().ops[init].slot2;
      Proc().ops[next].slot3 = Proc().ops[init].slot3;
      Block b{BlockKind::Each, line_};
      b.start = next;
      b.slot = var;
      b.counter = key;
      blocks_.push_back(std::move(b));
      return;
    }
    Expr* bound = nullptr;
    std::string key;
    const int var = ControlVariable(false, bound, key);
    Expect("=");
    auto from = Expression();
    ExpectKey("to", "To");
    auto to = Expression();
    Expr* step = nullptr;
    if (AtKey("step")) {
      ++pos_;
      step = Expression();
    }
    ExpectEnd();
    const int init = Emit(OpKind::ForInit, col);
    const int limitSlot = NewHidden(), stepSlot = NewHidden();
    {
      Op& op = Proc().ops[init];
      op.slot = var;
      op.target = bound;
      op.slot2 = limitSlot;
      op.slot3 = stepSlot;
      op.value = std::move(from);
      op.limit = std::move(to);
      op.step = std::move(step);
    }
    const int test = Emit(OpKind::ForTest, col);
    Proc().ops[test].slot = var;
    Proc().ops[test].slot2 = limitSlot;
    Proc().ops[test].slot3 = stepSlot;
    Block b{BlockKind::For, line_};
    b.start = test;
    b.slot = var;
    b.counter = key;
    b.target = bound;
    blocks_.push_back(std::move(b));
  }

  void CloseFor(Block b, int col) {
    if (b.kind == BlockKind::For) {
      const Op& test = Proc().ops[b.start];
      const int var = test.slot, limit = test.slot2, step = test.slot3;  // Emit may move the ops
      const int stepOp = Emit(OpKind::ForStep, col);
      Proc().ops[stepOp].slot = var;
      Proc().ops[stepOp].target = b.target;
      Proc().ops[stepOp].slot2 = limit;
      Proc().ops[stepOp].slot3 = step;
      Proc().ops[stepOp].jump = b.start;
      Patch(b.start, Here());
      for (int e : b.exits) Patch(e, Here());
    } else {
      const int back = Emit(OpKind::Jump, col);
      Patch(back, b.start);
      const int clear = Emit(OpKind::Clear, col);
      Proc().ops[clear].slot = Proc().ops[b.start].slot2;
      Patch(b.start, clear);
      for (int e : b.exits) Patch(e, clear);
    }
  }

  void NextStatement(int col) {
    // `Next j, i` closes two loops.
    for (;;) {
      if (blocks_.empty() || (blocks_.back().kind != BlockKind::For && blocks_.back().kind != BlockKind::Each))
        Fail("Next without For", line_, col);
      Block b = std::move(blocks_.back());
      bool more = false;
      if (!AtEnd()) {
        const Token& name = ExpectName();
        if (name.key != b.counter) Fail("Invalid Next control variable reference", line_, name.column);
        more = AtSymbol(",");
        if (more)
          ++pos_;
        else
          ExpectEnd();
      }
      blocks_.pop_back();
      CloseFor(std::move(b), col);
      if (!more) return;
    }
  }

  // `Do While c` / `Loop Until c` and the like: the condition and the value it jumps on.
  Expr* LoopCondition(bool& isWhile) {
    if (AtKey("while") || AtKey("until")) {
      isWhile = AtKey("while");
      ++pos_;
      return Expression();
    }
    return nullptr;
  }

  void Do(int col) {
    if (blocks_.size() >= static_cast<size_t>(kMaxNesting)) Fail("Too many nested blocks", line_, col);
    Block b{BlockKind::Do, line_};
    b.start = Here();
    bool isWhile = false;
    auto cond = LoopCondition(isWhile);
    ExpectEnd();
    if (cond) {
      const int branch = Emit(OpKind::Branch, col);
      Proc().ops[branch].value = std::move(cond);
      Proc().ops[branch].when = !isWhile;  // leave when While fails or Until holds
      b.exits.push_back(branch);
    }
    blocks_.push_back(std::move(b));
  }

  void Loop(int col) {
    Block& b = Innermost(BlockKind::Do, "Loop without Do", col);
    bool isWhile = false;
    auto cond = LoopCondition(isWhile);
    ExpectEnd();
    const int start = b.start;
    std::vector<int> exits = std::move(b.exits);
    blocks_.pop_back();
    if (cond) {
      const int branch = Emit(OpKind::Branch, col);
      Proc().ops[branch].value = std::move(cond);
      Proc().ops[branch].when = isWhile;  // go round while While holds or Until fails
      Patch(branch, start);
    } else {
      Patch(Emit(OpKind::Jump, col), start);
    }
    for (int e : exits) Patch(e, Here());
  }

  void While(int col) {
    if (blocks_.size() >= static_cast<size_t>(kMaxNesting)) Fail("Too many nested blocks", line_, col);
    Block b{BlockKind::While, line_};
    b.start = Here();
    auto cond = Expression();
    ExpectEnd();
    const int branch = Emit(OpKind::Branch, col);
    Proc().ops[branch].value = cond;
    Proc().ops[branch].when = false;
    b.exits.push_back(branch);
    blocks_.push_back(std::move(b));
  }

  void Wend(int col) {
    Block& b = Innermost(BlockKind::While, "Wend without While", col);
    ExpectEnd();
    const int start = b.start;
    std::vector<int> exits = std::move(b.exits);
    blocks_.pop_back();
    Patch(Emit(OpKind::Jump, col), start);
    for (int e : exits) Patch(e, Here());
  }

  void Select(int col) {
    if (blocks_.size() >= static_cast<size_t>(kMaxNesting)) Fail("Too many nested blocks", line_, col);
    ExpectKey("case", "Case");
    Expr* value = Expression();
    ExpectEnd();
    const int slot = NewHidden();
    const int op = Emit(OpKind::Let, col);
    Proc().ops[op].target = LocalNode(slot, col);
    Proc().ops[op].value = value;
    Block b{BlockKind::Select, line_};
    b.slot = slot;
    blocks_.push_back(std::move(b));
  }

  // Case a, b To c, Is > d / Case Else: each arm a branch past it when no item matches.
  void Case(int col) {
    Block& b = Innermost(BlockKind::Select, "Case without Select Case", col);
    if (b.sawElse) Fail("Case without Select Case", line_, col);
    if (b.anyCase) b.exits.push_back(Emit(OpKind::Jump, col));
    if (b.pending >= 0) Patch(b.pending, Here());
    b.pending = -1;
    b.anyCase = true;
    if (AtKey("else")) {
      ++pos_;
      b.sawElse = true;
      return;  // the statement list continues after `:`
    }
    const int slot = b.slot;
    Expr* cond = nullptr;
    for (;;) {
      Expr* item;
      const int c = Peek().column;
      Expr* sel = LocalNode(slot, c);
      if (AtKey("is")) {
        ++pos_;
        Operator op;
        if (!ComparisonOperator(op) || op == Operator::Is || op == Operator::Like)
          FailHere("Expected: comparison operator");
        ++pos_;
        item = Binary(op, sel, ConcatExpr(), c);
      } else {
        Expr* lo = Expression();
        if (AtKey("to")) {
          ++pos_;
          Expr* hi = Expression();
          item = Binary(Operator::And, Binary(Operator::Ge, sel, lo, c), Binary(Operator::Le, sel, hi, c), c);
        } else {
          item = Binary(Operator::Eq, sel, lo, c);
        }
      }
      cond = cond ? Binary(Operator::Or, cond, item, c) : item;
      if (!AtSymbol(",")) break;
      ++pos_;
    }
    const int branch = Emit(OpKind::Branch, col);
    Proc().ops[branch].value = cond;
    Proc().ops[branch].when = false;
    blocks_.back().pending = branch;
  }

  // On Error GoTo label | 0 | -1, On Error Resume Next.
  void OnError(int col) {
    if (!(Peek().kind == Tok::Name && Peek().key == "error"))
      FailHere("On ... GoTo and On ... GoSub are not supported");
    ++pos_;
    const int op = Emit(OpKind::OnError, col);
    if (AtKey("resume")) {
      ++pos_;
      ExpectKey("next", "Next");
      Proc().ops[op].when = true;
    } else {
      ExpectKey("goto", "GoTo or Resume");
      if (Peek().kind == Tok::Number && Peek().text == "0") {
        ++pos_;
      } else if (AtSymbol("-") && Peek(1).kind == Tok::Number && Peek(1).text == "1") {
        pos_ += 2;
        Proc().ops[op].slot = -2;
      } else {
        JumpToLabel(op);
      }
    }
    ExpectEnd();
  }

  void Resume(int col) {
    const int op = Emit(OpKind::Resume, col);
    Proc().ops[op].slot = 0;
    if (AtKey("next")) {
      ++pos_;
      Proc().ops[op].slot = 1;
    } else if (Peek().kind == Tok::Number && Peek().text == "0") {
      ++pos_;
    } else if (!AtEnd()) {
      Proc().ops[op].slot = 2;
      JumpToLabel(op);
    }
    ExpectEnd();
  }

  void Exit(int col) {
    if (AtKey("sub") || AtKey("function")) {
      const bool isFunction = AtKey("function");
      if (isFunction != Proc().isFunction)
        FailHere(isFunction ? "Exit Function not allowed in Sub or Property"
                            : "Exit Sub not allowed in Function or Property");
      ++pos_;
      ExpectEnd();
      Proc().ops[Emit(OpKind::Return, col)].when = true;
      return;
    }
    const bool isFor = AtKey("for");
    if (!isFor && !AtKey("do")) FailHere("Expected: Do or For or Sub or Function");
    ++pos_;
    ExpectEnd();
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
      if (isFor ? (it->kind == BlockKind::For || it->kind == BlockKind::Each) : it->kind == BlockKind::Do) {
        it->exits.push_back(Emit(OpKind::Jump, col));
        return;
      }
    }
    Fail(isFor ? "Exit For not within For...Next" : "Exit Do not within Do...Loop", line_, col);
  }

  void With(int col) {
    if (blocks_.size() >= static_cast<size_t>(kMaxNesting)) Fail("Too many nested blocks", line_, col);
    auto object = Expression();
    ExpectEnd();
    const int op = Emit(OpKind::WithSet, col);
    const int slot = NewHidden();
    Proc().ops[op].slot = slot;
    Proc().ops[op].value = std::move(object);
    Block b{BlockKind::With, line_};
    b.slot = slot;
    blocks_.push_back(std::move(b));
  }

  // A call of a project procedure: `Name`, `Module.Name`, null when the tokens name something else.
  Expr* ProcedureCallee(size_t& used) {
    const Token& first = Peek();
    if (first.kind != Tok::Name || first.keyword || IsVar(first) || ConstRef(first)) return nullptr;
    std::string module, name;
    used = 1;
    if (AtSymbol(".", 1) && Peek(2).kind == Tok::Name) {
      const auto& m = CachedModule(first);
      if (m && scope_.HasProcedure(*m, Peek(2).text, module_)) {
        module = *m;
        name = Peek(2).text;
        used = 3;
      }
    }
    if (module.empty()) {
      if (IsBuiltin(first.key) || first.key == "err") return nullptr;
      const auto& m = CachedProcedureModule(first);
      if (!m) return nullptr;
      module = *m;
      name = first.text;
    }
    Expr* e = Node(ExprKind::CallProc, first.column);
    e->text = module;
    e->procedure = name;
    e->sameModule = EqualsNoCase(module, module_);
    return e;
  }

  void NoteCall(Expr* e, int column) {
    if (e->sameModule) calls_.push_back(PendingCall{e, procedures_.size(), line_, column});
  }

  // A procedure call statement; false when the statement is something else.
  bool ProcedureCall(int col, bool viaCall) {
    size_t used = 0;
    Expr* e = ProcedureCallee(used);
    if (!e) return false;
    pos_ += used;
    const int argsColumn = AtEnd() ? e->column : Peek().column;
    if (viaCall) {
      if (AtSymbol("(")) {
        ++pos_;
        e->args = ArgList(true, true);
        Expect(")");
      }
    } else if (!AtEnd()) {
      e->args = ArgList(false, true);
    }
    ExpectEnd();
    NoteCall(e, argsColumn);
    const int op = Emit(OpKind::Call, col);
    Proc().ops[op].value = e;
    return true;
  }

  void CallStatement(int col) {
    if (ProcedureCall(col, true)) return;
    auto chain = Chain();
    if (chain->kind != ExprKind::Member && chain->kind != ExprKind::Library && chain->kind != ExprKind::Builtin)
      FailHere("Expected: Sub or method");
    ExpectEnd();
    const int op = Emit(OpKind::Call, col);
    Proc().ops[op].value = std::move(chain);
  }

  // The target of an assignment to the function's own name, null when the statement is something else.
  Expr* ResultTarget() {
    if (!IsCurrentFunction(Peek()) || IsVar(Peek()) || !AtSymbol("=", 1)) return nullptr;
    Expr* e = LocalNode(Proc().result, Peek().column);
    ++pos_;
    return e;
  }

  void SetStatement(int col) {
    Expr* target = ResultTarget();
    if (!target) {
      if (Unknown(Peek()) && AtSymbol("=", 1)) {
        target = Implicit(Peek());
        ++pos_;
      } else {
        target = Chain();
      }
    }
    CheckTarget(*target, true);
    Expect("=");
    auto value = Expression();
    ExpectEnd();
    const int op = Emit(OpKind::Set, col);
    Proc().ops[op].target = std::move(target);
    Proc().ops[op].value = std::move(value);
  }

  void CheckTarget(const Expr& target, bool isSet) {
    if (target.kind == ExprKind::Local || target.kind == ExprKind::ModuleVar || target.kind == ExprKind::PublicVar) {
      const Slot& s = SlotOf(target);
      if (s.array && (!s.bounds.empty() || isSet)) Fail("Can't assign to array", line_, target.column);
      if (isSet && s.type != VT_VARIANT && s.type != VT_DISPATCH) Fail("Object required", line_, target.column);
      return;
    }
    if (target.kind == ExprKind::Field) {
      const Slot& m = result_->types[target.udt].members[target.slot];
      if (m.array && (!m.bounds.empty() || isSet)) Fail("Can't assign to array", line_, target.column);
      if (isSet && m.type != VT_VARIANT && m.type != VT_DISPATCH) Fail("Object required", line_, target.column);
      return;
    }
    if (target.kind == ExprKind::Index || target.kind == ExprKind::Member) {
      for (const Arg& a : target.args)
        if (a.name) Fail("Named arguments are not allowed here", line_, target.column);
      return;
    }
    if (target.kind == ExprKind::ErrObj && !isSet &&
        (target.errMember == ErrMember::Number || target.errMember == ErrMember::Description ||
         target.errMember == ErrMember::Source))
      return;
    if (target.kind == ExprKind::Paren && target.object && target.object->kind == ExprKind::Literal)
      Fail("Assignment to constant not permitted", line_, target.column);
    Fail("Expected: variable or property", line_, target.column);
  }

  // Debug.Print and Print #: expressions, each followed by `;`, `,` or nothing.
  std::vector<PrintItem> PrintItems() {
    std::vector<PrintItem> items;
    while (!AtEnd()) {
      PrintItem item;
      const Token& t = Peek();
      if (t.kind == Tok::Name && (t.key == "tab" || t.key == "spc") && Unknown(t) &&
          (AtSymbol("(", 1) || t.key == "tab")) {
        // Tab(n) and Spc(n) place the next item; a bare Tab, the next zone.
        item.position = t.key[0];
        ++pos_;
        if (AtSymbol("(")) {
          ++pos_;
          item.value = Expression();
          Expect(")");
        }
      } else if (!AtSymbol(";") && !AtSymbol(",")) {
        item.value = Expression();
      }
      if (AtSymbol(";") || AtSymbol(",")) {
        item.separator = Next().text[0];
      } else if (!AtEnd()) {
        item.separator = ';';  // items side by side print as with `;`
      }
      items.push_back(item);
    }
    return items;
  }

  void AssignOrCall(int col) {
    if (Expr* result = ResultTarget()) {
      ++pos_;
      Expr* value = Expression();
      ExpectEnd();
      const int op = Emit(OpKind::Let, col);
      Proc().ops[op].target = result;
      Proc().ops[op].value = value;
      return;
    }
    const Token& first = Peek();
    if (first.kind == Tok::Name && first.key == "debug" && !IsVar(first) && AtSymbol(".", 1) && AtKey("print", 2)) {
      pos_ += 3;
      const int op = Emit(OpKind::Print, col);
      Proc().ops[op].items = PrintItems();
      ExpectEnd();
      return;
    }
    if (FileStatement(col)) return;
    if (MidStatement(col)) return;
    if (ProcedureCall(col, false)) return;
    if (AtKey("name") && !IsVar(Peek()) && !AtSymbol("=", 1)) {
      // Name old As new.
      const Token& name = Next();
      Expr* e = Node(ExprKind::Library, name.column);
      e->text = "name";
      Arg from, to;
      from.value = Expression();
      ExpectKey("as", "As");
      to.value = Expression();
      e->args = {from, to};
      ExpectEnd();
      Proc().ops[Emit(OpKind::Call, col)].value = e;
      return;
    }
    if (first.kind == Tok::Name && IsLibrary(first.key) && !IsVar(first) && !AtSymbol("=", 1) && !AtSymbol("(", 1)) {
      // A library procedure as a statement: `Randomize`, `Kill path`.
      const Token& name = Next();
      Expr* e = LibraryCall(name, false);
      ExpectEnd();
      if (name.key == "error") {
        // The Error statement raises the error of its number.
        e->kind = ExprKind::ErrObj;
        e->errMember = ErrMember::Raise;
      }
      Proc().ops[Emit(OpKind::Call, col)].value = e;
      return;
    }
    if (Unknown(first)) {
      if (!AtSymbol("=", 1) && LeftOutFunction(first.key))
        Fail(std::string(LeftOutFunction(first.key)) + " is not supported", line_, first.column);
      if (!AtSymbol("=", 1)) Fail("Sub or Function not defined", line_, first.column);
      Implicit(first);
    }
    int argsAt = -1;
    const size_t chainAt = pos_;
    auto chain = Chain(&argsAt);
    if (chain->kind == ExprKind::Library && !AtEnd() && !AtSymbol("=") && toks_[chainAt + 1].kind == Tok::Symbol &&
        toks_[chainAt + 1].text == "(") {
      // `MsgBox ("n: " & n) & " peaks"`: the parentheses only begin the first argument.
      pos_ = chainAt;
      chain = LibraryCall(Next(), false);
      ExpectEnd();
      Proc().ops[Emit(OpKind::Call, col)].value = chain;
      return;
    }
    if (AtSymbol("=")) {
      CheckTarget(*chain, false);
      ++pos_;
      auto value = Expression();
      ExpectEnd();
      // A record takes only a record of its type (or a function's value, checked when it runs).
      const int udt = RecordType(*chain);
      if ((udt >= 0 || RecordType(*value) >= 0) && RecordType(*value) != udt && value->kind != ExprKind::CallProc)
        Fail("Type mismatch", line_, value->column);
      const int op = Emit(OpKind::Let, col);
      Proc().ops[op].target = chain;
      Proc().ops[op].value = value;
      // `s = s & ...` appends in place.
      if ((chain->kind == ExprKind::Local || chain->kind == ExprKind::ModuleVar) && value->kind == ExprKind::Binary &&
          value->op == Operator::Concat) {
        const Expr* x = value;
        while (x->kind == ExprKind::Binary && x->op == Operator::Concat) x = x->object;
        Proc().ops[op].when = x->kind == chain->kind && x->slot == chain->slot;
      }
      return;
    }
    if (chain->kind == ExprKind::ErrObj &&
        (chain->errMember == ErrMember::Raise || chain->errMember == ErrMember::Clear)) {
      if (!AtEnd()) {
        if (chain->errMember == ErrMember::Clear) FailHere("Expected: end of statement");
        chain->args = ArgList(false, true);
      }
      ExpectEnd();
      Proc().ops[Emit(OpKind::Call, col)].value = chain;
      return;
    }
    if (chain->kind == ExprKind::Library && argsAt < 0) {
      ExpectEnd();
      Proc().ops[Emit(OpKind::Call, col)].value = chain;
      return;
    }
    if (chain->kind != ExprKind::Member) FailHere("Expected: =");
    if (!AtEnd()) {
      // `obj.M (a), b`: what looked like the member's argument list is the first argument.
      if (chain->hasArgs) {
        if (argsAt < 0) FailHere("Expected: end of statement");
        pos_ = static_cast<size_t>(argsAt);
        chain->args.clear();
      }
      chain->args = ArgList(false, true);
      chain->hasArgs = true;
      ExpectEnd();
    } else if (chain->hasArgs && argsAt >= 0) {
      // `obj.M(a)` without Call: the parentheses group the one argument, which goes by value.
      if (chain->args.size() > 1) Fail("Expected: =", line_, chain->column);
      for (Arg& a : chain->args) {
        if (a.name) Fail("Expected: =", line_, chain->column);
        a.byRef = false;
      }
    }
    const int op = Emit(OpKind::Call, col);
    Proc().ops[op].value = std::move(chain);
  }

  // Mid(s, start[, length]) = text: characters of s replaced in place; false when the statement is something else.
  bool MidStatement(int col) {
    const Token& t = Peek();
    if (t.kind != Tok::Name || (t.key != "mid" && t.key != "mid$") || IsVar(t) || !AtSymbol("(", 1)) return false;
    const size_t start = pos_;
    const int c = t.column;
    pos_ += 2;
    Expr* target = Chain();
    Expr* e = Node(ExprKind::Builtin, c);
    e->builtin = Builtin::MidSet;
    e->args.resize(4);
    e->args[0].value = target;
    Expect(",");
    e->args[1].value = Expression();
    if (AtSymbol(",")) {
      ++pos_;
      e->args[2].value = Expression();
    }
    Expect(")");
    if (!AtSymbol("=")) {
      pos_ = start;
      return false;
    }
    CheckTarget(*target, false);
    ++pos_;
    e->args[3].value = Expression();
    ExpectEnd();
    const int op = Emit(OpKind::Let, col);
    Proc().ops[op].target = target;
    Proc().ops[op].value = e;
    return true;
  }

  // Open/Close/Print #/Write #/Input #/Line Input #; false when the statement is something else.
  bool FileStatement(int col) {
    const Token& t = Peek();
    if (t.kind != Tok::Name) return false;
    // `Line Input #` is the statement even where a variable is named Line.
    if (IsVar(t) && !(t.key == "line" && AtKey("input", 1) && AtSymbol("#", 2))) return false;
    const std::string& k = t.key;
    int kind = 0;
    if (k == "open" && Peek(1).kind != Tok::Symbol)
      kind = static_cast<int>(FileStatement::Open);
    else if (k == "close" && (AtEnd() || Peek(1).kind == Tok::End || AtSymbol("#", 1) || Peek(1).kind == Tok::Number ||
                              AtSymbol(":", 1)))
      kind = static_cast<int>(FileStatement::Close);
    else if (k == "print" && AtSymbol("#", 1))
      kind = -1;
    else if (k == "write" && AtSymbol("#", 1))
      kind = static_cast<int>(FileStatement::Write);
    else if (k == "input" && AtSymbol("#", 1))
      kind = static_cast<int>(FileStatement::Input);
    else if (k == "line" && AtKey("input", 1) && AtSymbol("#", 2))
      kind = static_cast<int>(FileStatement::LineInput);
    else if ((k == "get" || k == "put" || k == "seek") && AtSymbol("#", 1))
      FailHere("Get, Put and Seek are not supported");
    if (kind == 0) return false;
    ++pos_;
    if (kind == static_cast<int>(FileStatement::LineInput)) ++pos_;
    auto fileNumber = [&] {
      if (AtSymbol("#")) ++pos_;
      return Expression();
    };
    if (kind == static_cast<int>(FileStatement::Open)) {
      // Open path For Input|Output|Append|Binary|Random [Access ...] [Lock ...] As [#]n [Len = n]
      const int op = Emit(OpKind::FileOp, col);
      Proc().ops[op].fileOp = kind;
      Expr* path = Expression();
      ExpectKey("for", "For");
      static const char* const kModes[] = {"input", "output", "append", "binary", "random"};
      int mode = -1;
      for (int m = 0; m < 5; ++m)
        if (Peek().kind == Tok::Name && Peek().key == kModes[m]) mode = m;
      if (mode < 0) FailHere("Expected: Input or Output or Append or Binary or Random");
      ++pos_;
      while (Peek().kind == Tok::Name && (Peek().key == "access" || Peek().key == "read" || Peek().key == "write" ||
                                          Peek().key == "shared" || Peek().key == "lock"))
        ++pos_;
      ExpectKey("as", "As");
      Proc().ops[op].value = fileNumber();
      Proc().ops[op].target = path;
      Proc().ops[op].slot = mode;
      ExpectEnd();
      return true;
    }
    if (kind == static_cast<int>(FileStatement::Close)) {
      const int op = Emit(OpKind::FileOp, col);
      Proc().ops[op].fileOp = kind;
      while (!AtEnd()) {
        PrintItem item;
        item.value = fileNumber();
        Proc().ops[op].items.push_back(item);
        if (!AtSymbol(",")) break;
        ++pos_;
      }
      ExpectEnd();
      return true;
    }
    Expr* number = fileNumber();
    const int op = Emit(kind < 0 ? OpKind::Print : OpKind::FileOp, col);
    Proc().ops[op].fileOp = kind < 0 ? 0 : kind;
    Proc().ops[op].value = number;
    if (AtSymbol(",")) {
      ++pos_;
    } else if (!AtEnd()) {
      FailHere("Expected: ,");
    }
    if (kind < 0 || kind == static_cast<int>(FileStatement::Write)) {
      Proc().ops[op].items = PrintItems();
    } else {
      // Input # and Line Input #: variables to read into.
      for (;;) {
        Expr* target = nullptr;
        if (Unknown(Peek()) && !AtSymbol("(", 1)) {
          target = Implicit(Next());
        } else {
          target = Chain();
        }
        CheckTarget(*target, false);
        PrintItem item;
        item.value = target;
        Proc().ops[op].items.push_back(item);
        if (kind == static_cast<int>(FileStatement::LineInput) || !AtSymbol(",")) break;
        ++pos_;
      }
    }
    ExpectEnd();
    return true;
  }
  // ---- expressions ----
  struct Depth {
    explicit Depth(Compiler& c) : c_(c) {
      if (++c_.depth_ > kMaxNesting) c_.FailHere("Expression too complex");
    }
    ~Depth() { --c_.depth_; }
    Compiler& c_;
  };

  Expr* Node(ExprKind kind, int column) {
    Expr* e = result_->nodes.New();
    e->kind = kind;
    e->column = column;
    return e;
  }
  Expr* Binary(Operator op, Expr* l, Expr* r, int column) {
    auto e = Node(ExprKind::Binary, column);
    e->op = op;
    e->height = std::max(l->height, r->height) + 1;
    if (e->height > kMaxExprHeight) Fail("Expression too complex", line_, column);
    e->object = l;
    e->right = r;
    e->textCompare = textCompare_;
    e->promote = !Typed(*l) || !Typed(*r);
    return e;
  }
  Expr* Unary(Operator op, Expr* operand, int column) {
    auto e = Node(ExprKind::Unary, column);
    e->op = op;
    e->height = operand->height + 1;
    e->object = operand;
    e->promote = !Typed(*operand);
    return e;
  }
  // Whether a value's type is known here (a literal, a typed variable, operators on such): an Integer result that
  // does not fit is then an overflow; a Variant's becomes a Long.
  bool Typed(const Expr& e) const {
    switch (e.kind) {
      case ExprKind::Literal:
        return true;
      case ExprKind::Local:
      case ExprKind::ModuleVar: {
        const Slot& s = SlotOf(e);
        return s.type != VT_VARIANT && !s.array;
      }
      case ExprKind::Paren:
        return Typed(*e.object);
      case ExprKind::Binary:
      case ExprKind::Unary:
        return !e.promote;
      default:
        return false;
    }
  }

  // Imp, Eqv, Xor, Or, And, Not, comparisons, &, + -, Mod, \, * /, unary -, ^: loosest first.
  Expr* Expression() {
    Depth d(*this);
    return Logical(0);
  }
  Expr* Logical(int level) {
    static const char* const kOps[] = {"imp", "eqv", "xor", "or", "and"};
    static const Operator kOperators[] = {Operator::Imp, Operator::Eqv, Operator::Xor, Operator::Or, Operator::And};
    if (level == 5) return NotExpr();
    auto l = Logical(level + 1);
    while (AtKey(kOps[level])) {
      const int c = Next().column;
      l = Binary(kOperators[level], l, Logical(level + 1), c);
    }
    return l;
  }
  Expr* NotExpr() {
    if (AtKey("not")) {
      Depth d(*this);
      const int c = Next().column;
      return Unary(Operator::Not, NotExpr(), c);
    }
    return Comparison();
  }
  // The comparison operator at the current token, if any.
  bool ComparisonOperator(Operator& op) const {
    static const std::pair<const char*, Operator> kSymbols[] = {{"=", Operator::Eq},  {"<>", Operator::Ne},
                                                                {"<", Operator::Lt},  {">", Operator::Gt},
                                                                {"<=", Operator::Le}, {">=", Operator::Ge}};
    for (const auto& [text, which] : kSymbols)
      if (AtSymbol(text)) {
        op = which;
        return true;
      }
    if (AtKey("is") || AtKey("like")) {
      op = AtKey("is") ? Operator::Is : Operator::Like;
      return true;
    }
    return false;
  }
  Expr* Comparison() {
    auto l = ConcatExpr();
    for (;;) {
      Operator op;
      if (!ComparisonOperator(op)) return l;
      const int c = Next().column;
      l = Binary(op, l, ConcatExpr(), c);
    }
  }
  Expr* ConcatExpr() {
    auto l = AddExpr();
    while (AtSymbol("&")) {
      const int c = Next().column;
      l = Binary(Operator::Concat, l, AddExpr(), c);
    }
    return l;
  }
  Expr* AddExpr() {
    auto l = ModExpr();
    while (AtSymbol("+") || AtSymbol("-")) {
      const Operator op = AtSymbol("+") ? Operator::Add : Operator::Sub;
      const int c = Next().column;
      l = Binary(op, l, ModExpr(), c);
    }
    return l;
  }
  Expr* ModExpr() {
    auto l = IntDivExpr();
    while (AtKey("mod")) {
      const int c = Next().column;
      l = Binary(Operator::Mod, l, IntDivExpr(), c);
    }
    return l;
  }
  Expr* IntDivExpr() {
    auto l = MulExpr();
    while (AtSymbol("\\")) {
      const int c = Next().column;
      l = Binary(Operator::IntDiv, l, MulExpr(), c);
    }
    return l;
  }
  Expr* MulExpr() {
    auto l = UnaryExpr();
    while (AtSymbol("*") || AtSymbol("/")) {
      const Operator op = AtSymbol("*") ? Operator::Mul : Operator::Div;
      const int c = Next().column;
      l = Binary(op, l, UnaryExpr(), c);
    }
    return l;
  }
  Expr* UnaryExpr() {
    if (AtSymbol("-") || AtSymbol("+")) {
      Depth d(*this);
      const bool neg = AtSymbol("-");
      const int c = Next().column;
      auto operand = UnaryExpr();
      return neg ? Unary(Operator::Neg, operand, c) : operand;
    }
    return PowExpr();
  }
  // ^ binds tighter than unary minus on its left (-2 ^ 2 = -4) and takes one on its right (2 ^ -1).
  Expr* PowExpr() {
    auto l = Chain();
    while (AtSymbol("^")) {
      const int c = Next().column;
      Expr* r;
      if (AtSymbol("-") || AtSymbol("+")) {
        Depth d(*this);
        const bool neg = AtSymbol("-");
        const int uc = Next().column;
        r = Chain();
        if (neg) r = Unary(Operator::Neg, r, uc);
      } else {
        r = Chain();
      }
      l = Binary(Operator::Pow, l, r, c);
    }
    return l;
  }

  // The functions the interpreter answers itself: they look at a variable in place.
  static bool IsBuiltin(const std::string& key) {
    if (key.size() < 6 || (key[0] != 'l' && key[0] != 'u' && key[0] != 'i')) return false;
    return key == "lbound" || key == "ubound" || key == "ismissing";
  }
  static bool IsLibrary(const std::string& key) { return LibraryArity(key, nullptr, nullptr); }

  void CheckBuiltinArgs(const Expr& e) {
    size_t lo = 1, hi = 1;
    if (e.builtin == Builtin::LBound || e.builtin == Builtin::UBound) hi = 2;
    if (e.args.size() < lo || e.args.size() > hi)
      Fail("Wrong number of arguments or invalid property assignment", line_, e.column);
    for (const Arg& a : e.args)
      if (!a.value) Fail("Argument not optional", line_, e.column);
  }

  // A library function; its arguments in parentheses, or (as a statement) without them.
  Expr* LibraryCall(const Token& name, bool inParens) {
    Expr* e = Node(ExprKind::Library, name.column);
    e->text = name.key;
    e->textCompare = textCompare_;
    if (inParens) {
      if (AtSymbol("(") && (name.key == "input" || name.key == "input$") && !AtSymbol(":=", 2)) {
        // Input(n, #f); with named arguments as any other function
        Arg count, file;
        ++pos_;
        count.value = Expression();
        Expect(",");
        if (AtSymbol("#")) ++pos_;
        file.value = Expression();
        Expect(")");
        e->args = {count, file};
      } else if (AtSymbol("(")) {
        ++pos_;
        e->args = ArgList(true, true);
        Expect(")");
      }
      if (e->args.empty() && (name.key == "error" || name.key == "error$")) {
        // Error without a number: the text of the last error's.
        Arg last;
        last.value = Node(ExprKind::ErrObj, name.column);
        e->args.push_back(last);
      }
    } else if (!AtEnd()) {
      e->args = ArgList(false, true);
    }
    int lo = 0, hi = 0;
    LibraryArity(name.key, &lo, &hi);
    PlaceNamedArgs(e->args, name.key, name.column);
    if (static_cast<int>(e->args.size()) < lo || static_cast<int>(e->args.size()) > hi)
      Fail("Wrong number of arguments or invalid property assignment", line_, name.column);
    for (Arg& a : e->args) a.byRef = false;
    return e;
  }

  // A library function's named arguments take the places of their parameters, in any order; places left out
  // between them pass as missing, as in `MsgBox "x", , "Title"`.
  void PlaceNamedArgs(std::vector<Arg>& args, const std::string& key, int column) {
    if (std::none_of(args.begin(), args.end(), [](const Arg& a) { return a.name != nullptr; })) return;
    const std::vector<BuiltinParam>* known = BuiltinParams(key);
    if (!known) Fail("Named argument not found", line_, column);
    const std::vector<BuiltinParam>& params = *known;
    std::vector<Arg> placed;
    size_t positional = 0;
    for (const Arg& a : args) {
      size_t k = positional;
      if (a.name) {
        const std::string name = Lower(Utf16ToUtf8(a.name->text));
        const auto named = [&](const BuiltinParam& p) {
          return std::find(p.names.begin(), p.names.end(), name) != p.names.end();
        };
        k = static_cast<size_t>(std::find_if(params.begin(), params.end(), named) - params.begin());
        if (k == params.size()) Fail("Named argument not found", line_, a.column);
        if (k < placed.size() && placed[k].value) Fail("Named argument already specified", line_, a.column);
      } else {
        ++positional;
      }
      if (placed.size() <= k) placed.resize(k + 1);
      placed[k] = a;
      placed[k].name = nullptr;
    }
    for (size_t k = 0; k < params.size(); ++k)
      if (!params[k].optional && (k >= placed.size() || !placed[k].value)) Fail("Argument not optional", line_, column);
    args = std::move(placed);
  }

  Expr* Primary() {
    const Token& t = Peek();
    if (t.kind == Tok::Number || t.kind == Tok::String) {
      auto e = Node(ExprKind::Literal, t.column);
      e->value = Literal(t.value);
      ++pos_;
      return e;
    }
    if (AtSymbol("(")) {
      Depth d(*this);
      const int c = Next().column;
      auto inner = Expression();
      Expect(")");
      auto e = Node(ExprKind::Paren, c);
      e->height = inner->height + 1;
      e->object = inner;
      return e;
    }
    if (AtSymbol(".")) {
      const int c = Next().column;
      const Token& name = Peek();
      if (name.kind != Tok::Name) FailHere("Expected: identifier");
      ++pos_;
      int with = -1;
      for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
        if (it->kind == BlockKind::With) {
          with = it->slot;
          break;
        }
      if (with < 0) Fail("Invalid or unqualified reference", line_, c);
      auto e = Node(ExprKind::Member, c);
      e->object = LocalNode(with, c);
      e->name = Intern(name);
      return e;
    }
    if (t.kind != Tok::Name) FailHere("Expected: expression");
    const int c = t.column;
    const std::string& key = t.key;
    if (t.keyword) {
      com::Variant v;
      if (key == "true" || key == "false") {
        v = com::Variant(key == "true");
      } else if (key == "nothing") {
        v = com::Variant(static_cast<IDispatch*>(nullptr));
      } else if (key == "null") {
        v.vt = VT_NULL;
      } else if (key == "empty") {
      } else if (key == "new") {
        ++pos_;
        const Token& cls = ExpectName();
        if (cls.key != "collection") Fail("Invalid use of New keyword", line_, cls.column);
        auto e = Node(ExprKind::New, c);
        e->text = cls.key;
        return e;
      } else if (key == "typeof") {
        ++pos_;
        Expr* object = Chain();
        ExpectKey("is", "Is");
        std::string type = ExpectName().key;
        while (AtSymbol(".") && Peek(1).kind == Tok::Name) {
          pos_ += 1;
          type = Next().key;  // Library.Class: the class
        }
        auto e = Node(ExprKind::TypeOf, c);
        e->object = object;
        e->text = type;
        e->height = object->height + 1;
        return e;
      } else {
        FailHere("Expected: expression");
      }
      ++pos_;
      auto e = Node(ExprKind::Literal, c);
      e->value = Literal(v);
      return e;
    }
    if (!enums_.empty() && AtSymbol(".", 1) && Peek(2).kind == Tok::Name && !IsVar(t)) {
      if (const auto en = enums_.find(key); en != enums_.end()) {
        const auto m = en->second.find(Peek(2).key);
        if (m == en->second.end()) Fail("Method or data member not found", line_, Peek(2).column);
        pos_ += 3;
        Expr* e = Node(ExprKind::Paren, c);
        e->object = m->second->object;
        e->height = m->second->height;
        return e;
      }
    }
    // A constant of the host's library named with its enumeration (KvSpectrumType.kvReflector).
    if (AtSymbol(".", 1) && !Peek(1).spaceBefore && Peek(2).kind == Tok::Name && !IsVar(t) && !enums_.count(key)) {
      VARTYPE library = VT_EMPTY;
      com::Variant value;
      if (scope_.LibraryType(t.text, library) && library == VT_I4) {
        if (!scope_.Constant(t.text + "." + Peek(2).text, value))
          Fail("Method or data member not found", line_, Peek(2).column);
        pos_ += 3;
        auto e = Node(ExprKind::Literal, c);
        e->value = Literal(value);
        return e;
      }
    }
    if (Expr* v = VarRef(t)) {
      ++pos_;
      return v;
    }
    // In its own body a Function's name without an argument list is its value.
    if (IsCurrentFunction(t) && !AtSymbol("(", 1)) {
      ++pos_;
      return LocalNode(Proc().result, c);
    }
    if (Expr* k = ConstRef(t)) {
      ++pos_;
      Expr* e = Node(ExprKind::Paren, c);  // at this use's column
      e->object = k->object;
      e->height = k->height;
      return e;
    }
    if (key == "err") {
      ++pos_;
      auto e = Node(ExprKind::ErrObj, c);
      if (AtSymbol(".") && Peek(1).kind == Tok::Name) {
        static const std::pair<const char*, ErrMember> kMembers[] = {{"number", ErrMember::Number},
                                                                     {"description", ErrMember::Description},
                                                                     {"source", ErrMember::Source},
                                                                     {"raise", ErrMember::Raise},
                                                                     {"clear", ErrMember::Clear}};
        const std::string& m = Peek(1).key;
        bool found = false;
        for (const auto& [n, which] : kMembers)
          if (m == n) {
            e->errMember = which;
            found = true;
          }
        if (!found) Fail("Method or data member not found", line_, Peek(1).column);
        pos_ += 2;
      }
      return e;
    }
    if (IsBuiltin(key)) {
      ++pos_;
      auto e = Node(ExprKind::Builtin, c);
      e->builtin = key == "lbound" ? Builtin::LBound : key == "ubound" ? Builtin::UBound : Builtin::IsMissing;
      if (!AtSymbol("(")) FailHere("Expected: (");
      ++pos_;
      e->args = ArgList(true, true);
      Expect(")");
      PlaceNamedArgs(e->args, key, c);
      CheckBuiltinArgs(*e);
      return e;
    }
    if (Expr* q = QualifiedVariable(t)) return q;
    size_t used = 0;
    if (Expr* call = ProcedureCallee(used)) {
      pos_ += used;
      const int argsColumn = Peek().column;
      if (AtSymbol("(")) {
        Depth d(*this);
        ++pos_;
        call->args = ArgList(true, true);
        Expect(")");
      }
      NoteCall(call, argsColumn);
      return call;
    }
    if (Expr* p = PublicRef(t)) {
      ++pos_;
      return p;
    }
    const Resolved& r = Resolve(t);
    if (r.kind == Resolved::Procedure) FailHere("Expected Function or variable");
    if (r.kind == Resolved::Constant) {
      ++pos_;
      auto e = Node(ExprKind::Literal, c);
      e->value = Literal(r.value);
      return e;
    }
    if (r.kind == Resolved::Global) {
      ++pos_;
      auto e = Node(ExprKind::Member, c);
      e->name = Intern(t);
      return e;
    }
    com::Variant constant;
    if (LibraryConstant(key, constant)) {
      ++pos_;
      auto e = Node(ExprKind::Literal, c);
      e->value = Literal(constant);
      return e;
    }
    if (IsLibrary(key)) {
      ++pos_;
      Expr* call = LibraryCall(t, true);
      // A record's type is known here: its name.
      if (call->text == "typename" && call->args.size() == 1 && call->args[0].value &&
          RecordType(*call->args[0].value) >= 0) {
        Expr* e = Node(ExprKind::Literal, c);
        e->value = Literal(StringValue(result_->types[RecordType(*call->args[0].value)].name));
        return e;
      }
      return call;
    }
    if (LeftOutFunction(key) && AtSymbol("(", 1)) FailHere(std::string(LeftOutFunction(key)) + " is not supported");
    if (explicit_) FailHere("Variable not defined");
    if (AtSymbol("(", 1)) FailHere("Sub or Function not defined");
    ++pos_;
    return Implicit(t);
  }
  const std::optional<std::string>& CachedModule(const Token& t) {
    if (!t.info->module) t.info->module = scope_.Module(t.text);
    return *t.info->module;
  }
  const std::optional<std::string>& CachedProcedureModule(const Token& t) {
    if (!t.info->procedureModule) t.info->procedureModule = scope_.ProcedureModule(module_, t.text);
    return *t.info->procedureModule;
  }

  // Member names keep their spelling: the first one of each name is remembered with the name.
  const MemberName* Intern(const Token& t) {
    NameInfo& info = *t.info;
    if (info.interned && info.spelling == t.text) return info.interned;
    auto it = interned_.find(t.text);
    if (it == interned_.end()) {
      MemberName* p = &result_->names.emplace_back();
      p->text = Utf8ToUtf16(t.text);
      it = interned_.emplace(t.text, p).first;
    }
    if (!info.interned) {
      info.interned = it->second;
      info.spelling = t.text;
    }
    return it->second;
  }
  const com::Variant* Literal(const com::Variant& value) { return &result_->literals.emplace_back(value); }

  const Resolved& Resolve(const Token& t) {
    NameInfo& info = *t.info;
    if (info.resolved) return *info.resolved;
    Resolved r;
    std::shared_ptr<const CompiledModule> owner;
    if (CachedProcedureModule(t) || CachedModule(t)) {
      r.kind = Resolved::Procedure;
    } else if (std::optional<std::string> m = scope_.PublicVariableModule(module_, t.text)) {
      r.kind = Resolved::PublicVar;
      r.module = std::move(*m);
    } else if ((r.expr = scope_.PublicConstant(module_, t.text, owner))) {
      r.kind = Resolved::PublicConst;
      result_->imports.push_back(std::move(owner));
    } else if (scope_.Constant(t.text, r.value))
      r.kind = Resolved::Constant;
    else if (scope_.GlobalMember(t.text))
      r.kind = Resolved::Global;
    info.resolved = std::move(r);
    return *info.resolved;
  }
  // Module.Name: a module-level variable or constant of this module, or another module's Public one (the three
  // tokens taken); null for anything else.
  Expr* QualifiedVariable(const Token& t) {
    if (!AtSymbol(".", 1) || Peek(1).spaceBefore || Peek(2).kind != Tok::Name || Peek(2).keyword || IsVar(t) ||
        ConstRef(t))
      return nullptr;
    const std::optional<std::string>& m = CachedModule(t);
    if (!m) return nullptr;
    const Token& name = Peek(2);
    Expr* e = nullptr;
    std::shared_ptr<const CompiledModule> owner;
    const Expr* k = nullptr;
    if (EqualsNoCase(*m, module_)) {
      if (name.info->moduleVar >= 0) {
        e = Node(ExprKind::ModuleVar, t.column);
        e->slot = name.info->moduleVar;
      } else {
        k = name.info->moduleConst;
      }
    } else if (scope_.PublicVariableModule(module_, name.text, *m)) {
      e = Node(ExprKind::PublicVar, t.column);
      e->text = *m;
      e->procedure = name.text;
    } else if ((k = scope_.PublicConstant(module_, name.text, owner, *m))) {
      result_->imports.push_back(std::move(owner));
    }
    if (k) {
      e = Node(ExprKind::Paren, t.column);
      e->object = k->object;
      e->height = k->height;
    }
    if (e) pos_ += 3;
    return e;
  }
  // Another module's Public variable or constant as an expression here; null for any other name.
  Expr* PublicRef(const Token& t) {
    if (t.kind != Tok::Name || t.keyword) return nullptr;
    const Resolved& r = Resolve(t);
    if (r.kind == Resolved::PublicVar) {
      Expr* e = Node(ExprKind::PublicVar, t.column);
      e->text = r.module;
      e->procedure = t.text;
      return e;
    }
    if (r.kind == Resolved::PublicConst) {
      Expr* e = Node(ExprKind::Paren, t.column);
      e->object = r.expr->object;
      e->height = r.expr->height;
      return e;
    }
    return nullptr;
  }

  // A primary with its member accesses and argument lists. argsAt receives the token position of the last
  // argument list when it belongs to the final member (for the statement form without Call).
  Expr* Chain(int* argsAt = nullptr) {
    auto e = Primary();
    int lastArgs = -1;
    for (;;) {
      // `obj.M .Member`: a blank before the dot starts an argument (a With member).
      if (AtSymbol(".") && !Peek().spaceBefore && Peek(1).kind == Tok::Name && RecordType(*e) >= 0) {
        const int udt = RecordType(*e);
        const int c = Next().column;
        const Token& name = Next();
        const std::vector<Slot>& members = result_->types[udt].members;
        int k = 0;
        while (k < static_cast<int>(members.size()) && !EqualsNoCase(members[k].name, name.text)) ++k;
        if (k == static_cast<int>(members.size())) Fail("Method or data member not found", line_, name.column);
        auto m = Node(ExprKind::Field, c);
        m->object = e;
        m->udt = udt;
        m->slot = k;
        m->height = e->height + 1;
        e = m;
        lastArgs = -1;
      } else if (AtSymbol(".") && !Peek().spaceBefore && Peek(1).kind == Tok::Name) {
        const int c = Next().column;
        auto m = Node(ExprKind::Member, c);
        m->name = Intern(Next());
        m->height = e->height + 1;
        m->object = e;
        e = m;
        lastArgs = -1;
      } else if (AtSymbol("(")) {
        Depth d(*this);
        const int at = static_cast<int>(pos_);
        ++pos_;
        if (e->kind == ExprKind::Member && !e->hasArgs) {
          e->args = ArgList(true, true);
          e->hasArgs = true;
          lastArgs = at;
        } else {
          auto ix = Node(ExprKind::Index, e->column);
          ix->args = ArgList(true, false);
          ix->height = e->height + 1;
          ix->object = e;
          e = ix;
          lastArgs = -1;
        }
        Expect(")");
      } else {
        break;
      }
      if (e->height > kMaxExprHeight) FailHere("Expression too complex");
    }
    if (argsAt) *argsAt = lastArgs;
    return e;
  }

  std::vector<Arg> ArgList(bool inParens, bool namedAllowed) {
    std::vector<Arg> args;
    if (inParens && AtSymbol(")")) return args;
    bool named = false;
    for (;;) {
      Arg a;
      if (Peek().kind == Tok::Name && AtSymbol(":=", 1)) {
        if (!namedAllowed) FailHere("Named arguments are not supported here");
        a.column = Peek().column;
        a.name = Intern(Next());
        ++pos_;
        named = true;
      } else if (named) {
        FailHere("Expected: named parameter");
      }
      if (namedAllowed && !a.name && AtSymbol(",")) {
        args.push_back(a);  // left out: the callee's default
        ++pos_;
        continue;
      }
      if (AtSymbol(",") || (inParens && AtSymbol(")")) || AtEnd()) FailHere("Expected: expression");
      a.value = Expression();
      a.byRef = a.value->kind == ExprKind::Local || a.value->kind == ExprKind::ModuleVar ||
                a.value->kind == ExprKind::PublicVar;
      args.push_back(a);
      if (!AtSymbol(",")) break;
      ++pos_;
    }
    return args;
  }

  // Calls of this module's procedures, against their parameters.
  void CheckCalls() {
    std::unordered_map<std::string, int> index;
    for (size_t i = 0; i < procedures_.size(); ++i) index.emplace(Lower(procedures_[i].name), static_cast<int>(i));
    for (const PendingCall& c : calls_) {
      Expr& e = *c.call;
      const auto it = index.find(Lower(e.procedure));
      if (it == index.end()) Fail("Sub or Function not defined", c.line, e.column);
      e.procIndex = it->second;
      const Procedure& p = procedures_[it->second];
      const bool paramArray = !p.params.empty() && p.params.back().paramArray;
      const size_t fixed = p.params.size() - (paramArray ? 1 : 0);
      std::vector<bool> given(p.params.size(), false);
      size_t positional = 0;
      for (const Arg& a : e.args) {
        if (a.name) {
          const std::string key = Lower(Utf16ToUtf8(a.name->text));
          size_t k = 0;
          while (k < fixed && p.params[k].key != key) ++k;
          if (k == fixed) Fail("Named argument not found", c.line, c.column);
          if (given[k]) Fail("Named argument already specified", c.line, c.column);
          given[k] = true;
        } else {
          if (positional >= fixed && !paramArray)
            Fail("Wrong number of arguments or invalid property assignment", c.line, c.column);
          if (positional < fixed) given[positional] = a.value != nullptr;
          ++positional;
        }
      }
      for (size_t k = 0; k < fixed; ++k)
        if (!given[k] && !p.params[k].optional) Fail("Argument not optional", c.line, c.column);
    }
  }

  std::string module_;
  const NameScope& scope_;
  std::vector<Procedure> procedures_;
  std::vector<Slot> moduleVars_;
  std::unordered_map<std::string, NameInfo> names_;  // by lower-case name
  std::unordered_map<std::string, const MemberName*> interned_;
  std::unordered_map<std::string, int> labels_;
  std::vector<PendingJump> jumps_;
  std::vector<PendingCall> calls_;
  std::vector<Segment> segments_;
  CompiledModule* result_ = nullptr;
  std::vector<Block> blocks_;
  std::vector<Token> toks_;
  size_t count_ = 0;
  size_t pos_ = 0;
  int line_ = 0;
  int lineIf_ = 0;
  int depth_ = 0;
  int optionBase_ = 0;
  bool inProcedure_ = false;
  bool explicit_ = false, textCompare_ = false;
  // Enums by lower-case name, each its members' constants; the one being declared.
  std::unordered_map<std::string, std::unordered_map<std::string, Expr*>> enums_;
  std::unordered_map<std::string, Expr*>* enum_ = nullptr;
  bool enumPublic_ = false;
  int type_ = -1, typeLine_ = 0;  // the user type being declared
  int typeUdt_ = -1;              // the user type the last type name named
  int enumLine_ = 0;
  int64_t enumNext_ = 0;
};

}  // namespace

namespace {

// Chunks of nodes wait here for the next compile, so a recompiled module reuses memory that is already mapped;
// the pool grows to the nodes of the modules alive at once.
class ChunkPool {
 public:
  void* Take() {
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer sees every chunk on its own
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        void* p = free_.back();
        free_.pop_back();
        return p;
      }
    }
#endif
    return ::operator new(sizeof(Expr) * ExprArena::kChunk);
  }
  void Give(const std::vector<void*>& chunks) {
#if defined(__SANITIZE_ADDRESS__)
    for (void* p : chunks) ::operator delete(p);
#else
    std::lock_guard<std::mutex> lock(mutex_);
    free_.insert(free_.end(), chunks.begin(), chunks.end());
#endif
  }

 private:
  std::mutex mutex_;
  std::vector<void*> free_;
};

ChunkPool& Chunks() {
  static ChunkPool* pool = new ChunkPool;  // never destroyed: modules may be freed during exit
  return *pool;
}

}  // namespace

void ExprArena::NewChunk() {
  chunks_.reserve(chunks_.size() + 1);  // before taking, so a failure here leaks nothing
  chunks_.push_back(Chunks().Take());
  used_ = 0;
}

ExprArena::~ExprArena() {
  for (size_t c = 0; c < chunks_.size(); ++c)
    std::destroy_n(static_cast<Expr*>(chunks_[c]), c + 1 == chunks_.size() ? used_ : kChunk);
  Chunks().Give(chunks_);
}

int CompiledModule::PublicVariable(std::string_view name) const {
  for (size_t i = 0; i < moduleVars.size(); ++i)
    if (moduleVars[i].isPublic && EqualsNoCase(moduleVars[i].name, name)) return static_cast<int>(i);
  return -1;
}

const Procedure* CompiledModule::Find(std::string_view name) const {
  for (const Procedure& p : procedures)
    if (EqualsNoCase(p.name, name)) return &p;
  return nullptr;
}

std::shared_ptr<const CompiledModule> CompileModule(std::string_view moduleName, std::string_view text,
                                                    const NameScope& scope) {
  try {
    Compiler compiler(moduleName, scope);
    return compiler.Compile(text);
  } catch (const std::bad_alloc&) {
    // Out of memory before the compile could record it: a module that says so, so Check reports it.
    auto failed = std::make_shared<CompiledModule>();
    failed->error = CompileError{"Out of memory", 1, 1};
    return failed;
  }
}

std::vector<PublicName> ScanPublicNames(std::string_view text) {
  std::vector<PublicName> out;
  bool inEnum = false, enumPublic = false;
  std::vector<Token> toks;
  std::string joined;
  size_t pos = 0;
  int line = 0;
  while (pos < text.size()) {
    // One logical line: " _" at a line's end continues it.
    joined.clear();
    for (;;) {
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view l = text.substr(pos, end - pos);
      pos = end + 1;
      ++line;
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      const size_t last = l.find_last_not_of(" \t");
      if (last != std::string_view::npos && last > 0 && l[last] == '_' && (l[last - 1] == ' ' || l[last - 1] == '\t') &&
          pos < text.size()) {
        joined.append(l.substr(0, last));
        continue;
      }
      joined.append(l);
      break;
    }
    const size_t first = joined.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    const char lead = static_cast<char>(joined[first] | 0x20);
    if (!inEnum && lead != 'p' && lead != 'g' && lead != 'e') continue;
    size_t n = 0;
    try {
      n = Lex(joined, line, toks);
    } catch (const CompileFailure&) {
      continue;
    }
    const auto key = [&](size_t i) -> const std::string& {
      static const std::string kNone;
      return i < n && toks[i].kind == Tok::Name ? toks[i].key : kNone;
    };
    // A Public Enum's members are Public constants.
    if (inEnum) {
      if (key(0) == "end" && key(1) == "enum")
        inEnum = false;
      else if (enumPublic && n > 0 && toks[0].kind == Tok::Name && !toks[0].keyword)
        out.push_back(PublicName{toks[0].text, true});
      continue;
    }
    if (key(0) == "enum" || (key(1) == "enum" && (key(0) == "public" || key(0) == "global" || key(0) == "private"))) {
      inEnum = true;
      enumPublic = key(0) != "private";
      continue;
    }
    if (key(0) != "public" && key(0) != "global") continue;
    size_t i = 1;
    const bool isConst = key(1) == "const";
    if (isConst) {
      ++i;
    } else {
      static const char* const kNotVariables[] = {"sub",  "function", "property", "enum",
                                                  "type", "declare",  "event",    "static"};
      if (std::any_of(std::begin(kNotVariables), std::end(kNotVariables), [&](const char* w) { return key(1) == w; }))
        continue;
      if (key(1) == "withevents") ++i;
    }
    // name [(bounds)] [As Type] [= value], ... : the name of each item at bracket depth 0.
    bool expectName = true;
    int depth = 0;
    for (; i < n && toks[i].kind != Tok::End; ++i) {
      const Token& t = toks[i];
      if (t.kind == Tok::Symbol && t.text == "'") break;
      if (t.kind == Tok::Symbol && t.text == "(") ++depth;
      if (t.kind == Tok::Symbol && t.text == ")") --depth;
      if (t.kind == Tok::Symbol && t.text == ":" && depth == 0) break;
      if (t.kind == Tok::Symbol && t.text == "," && depth == 0) {
        expectName = true;
        continue;
      }
      if (expectName && t.kind == Tok::Name && !t.keyword) out.push_back(PublicName{t.text, isConst});
      expectName = false;
    }
  }
  return out;
}

bool IsBasicName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || !IsLetter(name[0])) return false;
  for (char c : name)
    if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
  return !Keywords().count(Lower(name));
}

std::vector<ProcedureHeader> ScanProcedures(std::string_view text) {
  std::vector<ProcedureHeader> out;
  size_t pos = 0;
  int line = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    ++line;
    // Words: [Public|Private] Sub Name
    auto word = [&l]() {
      size_t i = 0;
      while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
      size_t j = i;
      while (j < l.size() && (IsLetter(l[j]) || IsDigit(l[j]) || l[j] == '_')) ++j;
      const std::string_view w = l.substr(i, j - i);
      l.remove_prefix(j);
      return w;
    };
    std::string_view w = word();
    bool isPrivate = false;
    if (EqualsNoCase(w, "private") || EqualsNoCase(w, "public") || EqualsNoCase(w, "global") ||
        EqualsNoCase(w, "friend")) {
      isPrivate = EqualsNoCase(w, "private");
      w = word();
    }
    if (EqualsNoCase(w, "static")) w = word();
    const bool isFunction = EqualsNoCase(w, "function");
    if (isFunction || EqualsNoCase(w, "sub")) {
      const std::string_view name = word();
      size_t i = 0;
      while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
      if (IsBasicName(name) && (i == l.size() || l[i] == '(' || l[i] == '\r' || l[i] == '\'' || l[i] == ':')) {
        bool hasParams = false;
        if (i < l.size() && l[i] == '(') {
          size_t k = i + 1;
          while (k < l.size() && (l[k] == ' ' || l[k] == '\t')) ++k;
          hasParams = k < l.size() && l[k] != ')';
        }
        out.push_back(ProcedureHeader{std::string(name), isPrivate, line, isFunction, hasParams});
      }
    }
    if (end == text.size()) break;
    pos = end + 1;
  }
  return out;
}

}  // namespace korvane::vba
