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
#include "platform/vba/Basic.h"

namespace korvane::vba {
namespace {

// Expression trees deeper than this (long operator chains) are refused, so evaluating and freeing them stays
// within a small stack.
constexpr int kMaxExprHeight = 1000;

enum class Tok : uint8_t { Name, Number, String, Symbol, End };

// What a name outside the procedure means; asked of the scope once per name and compile.
struct Resolved {
  enum Kind { Procedure, Constant, Global, None } kind = None;
  com::Variant value;
};

// Everything a compile learns about one name (in lower case), found once per token.
struct NameInfo {
  int local = -1;        // the variable's slot in procedure `localProc` (1-based)
  size_t localProc = 0;  // 0: no variable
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
  bool keyword = false;  // names: one of the language's words
  NameInfo* info = nullptr;  // names
  com::Variant value;    // literals
};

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
  constexpr size_t kLongest = 8;  // "function", "optional", "property"
  return key.size() <= kLongest && Keywords().count(key);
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
    } else {
      // Two-character symbols first.
      const char next = i + 1 < n ? line[i + 1] : 0;
      const char* found = nullptr;
      if ((c == ':' && next == '=') || (c == '<' && (next == '>' || next == '=')) || (c == '>' && next == '=')) {
        static const char* const kPairs[] = {":=", "<>", "<=", ">="};
        for (const char* p : kPairs)
          if (p[0] == c && p[1] == next) found = p;
      } else {
        static constexpr char kSingles[] = "(),.=<>+-*/\\&";
        static constexpr char kSingleTexts[] = "(\0)\0,\0.\0=\0<\0>\0+\0-\0*\0/\0\\\0&";  // each with its end
        if (const char* at = std::strchr(kSingles, c)) found = kSingleTexts + 2 * (at - kSingles);
      }
      if (!found) {
        if (c == ':') Fail("Several statements on one line are not supported", lineNo, col);
        if (c == '_') Fail("Line continuation is not supported", lineNo, col);
        if (c == '^') Fail("The ^ operator is not supported", lineNo, col);
        Fail("Invalid character", lineNo, col);
      }
      if (found[0] == '&' && found[1] == 0 && i + 1 < n &&
          (line[i + 1] == 'H' || line[i + 1] == 'h' || line[i + 1] == 'O' || line[i + 1] == 'o'))
        Fail("Hexadecimal and octal numbers are not supported", lineNo, col);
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
      "and",      "or",       "not",    "mod",    "is",   "to",      "step",   "then",  "else",  "elseif",  "end",
      "if",       "for",      "next",   "each",   "in",   "do",      "loop",   "while", "until", "exit",    "call",
      "set",      "with",     "dim",    "as",     "sub",  "private", "public", "true",  "false", "nothing", "rem",
      "option",   "function", "const",  "redim",  "wend", "select",  "case",   "goto",  "gosub", "on",      "type",
      "property", "let",      "static", "resume", "stop", "like",    "new",    "byval", "byref", "optional"};
  return k;
}

// Statements of full VBA that macros here cannot use.
const std::unordered_map<std::string, const char*>& LeftOut() {
  static const std::unordered_map<std::string, const char*> k{{"function", "Function procedures are not supported"},
                                                              {"const", "Const is not supported"},
                                                              {"redim", "ReDim is not supported"},
                                                              {"while", "While ... Wend is not supported"},
                                                              {"wend", "While ... Wend is not supported"},
                                                              {"select", "Select Case is not supported"},
                                                              {"case", "Select Case is not supported"},
                                                              {"goto", "GoTo is not supported"},
                                                              {"gosub", "GoSub is not supported"},
                                                              {"on", "On Error and On ... GoTo are not supported"},
                                                              {"type", "User-defined types are not supported"},
                                                              {"property", "Property procedures are not supported"},
                                                              {"let", "Let is not supported"},
                                                              {"static", "Static is not supported"},
                                                              {"resume", "Resume is not supported"},
                                                              {"stop", "Stop is not supported"},
                                                              {"const", "Const is not supported"}};
  return k;
}

enum class BlockKind { If, For, Each, Do, With };

struct Block {
  Block(BlockKind k, int l) : kind(k), line(l) {}
  BlockKind kind;
  int line = 0;
  int start = -1;    // For: the test op; Each: the next op; Do: the loop top
  int pending = -1;  // If: the branch to the next arm
  std::vector<int> exits;
  int slot = -1;  // For/Each: the control variable; With: the object
};

class Compiler {
 public:
  Compiler(std::string_view moduleName, const NameScope& scope) : module_(moduleName), scope_(scope) {}

  std::shared_ptr<CompiledModule> Compile(std::string_view text) {
    auto result = std::make_shared<CompiledModule>();
    result_ = result.get();
    lineCount_ = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    try {
      size_t pos = 0;
      line_ = 0;
      while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++line_;
        CompileLine(line);
        if (end == text.size()) break;
        pos = end + 1;
      }
      if (inProcedure_) Fail("Expected: End Sub", line_, 1);
      result->procedures = std::move(procedures_);
    } catch (const CompileFailure& f) {
      result->error = f.error;
      result->procedures.clear();
    }
    return result;
  }

 private:
  // ---- tokens ----
  // Inlined: the parser asks these a dozen times per token, mostly on mismatches (sizes first).
  [[gnu::always_inline]] const Token& Peek(size_t ahead = 0) const {
    return toks_[std::min(pos_ + ahead, count_ - 1)];
  }
  [[gnu::always_inline]] bool AtKey(std::string_view key, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Tok::Name && t.key.size() == key.size() && t.key[0] == key[0] && t.key == key;
  }
  [[gnu::always_inline]] bool AtSymbol(std::string_view s, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Tok::Symbol && t.text.size() == s.size() && t.text[0] == s[0] &&
           (s.size() == 1 || t.text[1] == s[1]);
  }
  bool AtEnd() const { return Peek().kind == Tok::End || (lineIf_ > 0 && AtKey("else")); }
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
  Procedure& Proc() { return procedures_.back(); }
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
  int LocalSlot(const Token& name) const {
    return name.info->localProc == procedures_.size() ? name.info->local : -1;
  }

  void CompileLine(std::string_view line) {
    count_ = Lex(line, line_, toks_);
    for (size_t i = 0; i < count_; ++i)
      if (toks_[i].kind == Tok::Name) toks_[i].info = &names_[toks_[i].key];
    pos_ = 0;
    lineIf_ = 0;
    if (Peek().kind == Tok::End) return;
    if (!inProcedure_) {
      ModuleLevel();
      return;
    }
    Statement();
  }

  void ModuleLevel() {
    if (AtKey("option")) {
      ++pos_;
      ExpectKey("explicit", "Explicit");
      ExpectEnd();
      return;
    }
    bool isPrivate = false;
    if (AtKey("private") || AtKey("public")) {
      isPrivate = AtKey("private");
      ++pos_;
    }
    if (AtKey("function") || AtKey("property")) FailHere(LeftOut().at(Peek().key));
    if (!AtKey("sub")) {
      if (AtKey("dim")) FailHere("Module-level variables are not supported");
      if (Peek().kind == Tok::Name && LeftOut().count(Peek().key)) FailHere(LeftOut().at(Peek().key));
      FailHere("Invalid outside procedure");
    }
    const int headerColumn = toks_[0].column;
    ++pos_;
    const Token& name = ExpectName();
    for (const Procedure& p : procedures_)
      if (EqualsNoCase(p.name, name.text)) Fail("Ambiguous name detected: " + name.text, line_, name.column);
    if (AtSymbol("(")) {
      ++pos_;
      if (!AtSymbol(")")) FailHere("Parameters are not supported");
      ++pos_;
    }
    ExpectEnd();
    Procedure p;
    p.ops.reserve(static_cast<size_t>(std::max(0, lineCount_ - line_)) + 1);
    p.name = name.text;
    p.isPrivate = isPrivate;
    p.line = line_;
    procedures_.push_back(std::move(p));
    (void)headerColumn;
    inProcedure_ = true;
    blocks_.clear();
  }

  // ---- statements ----
  void Statement() {
    const Token& first = Peek();
    const int col = first.column;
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
    if (LeftOut().count(key) && key != "stop") FailHere(LeftOut().at(key));
    const bool single = lineIf_ > 0;
    auto noBlock = [&] {
      if (single) FailHere("Block statements are not allowed in a one-line If");
    };
    if (key == "dim") {
      noBlock();
      ++pos_;
      Dim();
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
    } else if (key == "exit") {
      ++pos_;
      Exit(col);
    } else if (key == "call") {
      ++pos_;
      CallStatement(col);
    } else if (key == "set") {
      ++pos_;
      SetStatement(col);
    } else if (key == "with") {
      noBlock();
      ++pos_;
      With(col);
    } else if (key == "sub" || key == "private" || key == "public") {
      FailHere("Expected: End Sub");
    } else if (key == "option") {
      FailHere("Invalid inside procedure");
    } else if (key == "stop") {
      FailHere(LeftOut().at(key));
    } else {
      AssignOrCall(col);
    }
  }

  void Dim() {
    for (;;) {
      const Token& name = ExpectName();
      const int existing = LocalSlot(name);
      Slot slot;
      slot.name = name.text;
      slot.type = VT_VARIANT;
      if (AtSymbol("(")) {
        ++pos_;
        const Token& bound = Peek();
        if (bound.kind != Tok::Number || (bound.value.vt != VT_I4 && bound.value.vt != VT_I2))
          FailHere("Array bounds must be a whole-number literal");
        ++pos_;
        if (AtSymbol(",")) FailHere("Arrays of more than one dimension are not supported");
        if (AtKey("to")) FailHere("Array lower bounds are not supported");
        Expect(")");
        slot.array = true;
        slot.count = static_cast<uint64_t>(bound.value.vt == VT_I4 ? bound.value.lVal : bound.value.iVal) + 1;
      }
      if (AtKey("as")) {
        ++pos_;
        const Token& type = Peek();
        static const std::unordered_map<std::string, VARTYPE> kTypes{
            {"integer", VT_I2},  {"long", VT_I4},      {"single", VT_R4},       {"double", VT_R8},
            {"string", VT_BSTR}, {"boolean", VT_BOOL}, {"variant", VT_VARIANT}, {"object", VT_DISPATCH}};
        const auto it = type.kind == Tok::Name ? kTypes.find(type.key) : kTypes.end();
        if (it == kTypes.end()) FailHere("User-defined type not defined");
        slot.type = it->second;
        ++pos_;
      }
      slot.line = line_;
      if (existing >= 0) {
        // Recorded blocks repeat their declarations: the same type and shape again makes the variable afresh.
        const Slot& old = Proc().vars[existing];
        if (old.type != slot.type || old.array != slot.array)
          Fail("Duplicate declaration in current scope", line_, name.column);
        const int op = Emit(OpKind::Declare, name.column);
        Proc().ops[op].slot = existing;
        Proc().ops[op].count = slot.count;
      } else {
        Proc().vars.push_back(slot);
        name.info->local = static_cast<int>(Proc().vars.size()) - 1;
        name.info->localProc = procedures_.size();
      }
      if (AtSymbol(",")) {
        ++pos_;
        continue;
      }
      ExpectEnd();
      return;
    }
  }

  void If(int col) {
    auto cond = Expression();
    ExpectKey("then", "Then");
    if (Peek().kind == Tok::End) {
      if (blocks_.size() >= static_cast<size_t>(kMaxNesting)) Fail("Too many nested blocks", line_, col);
      const int branch = Emit(OpKind::Branch, col);
      Proc().ops[branch].value = std::move(cond);
      Block b{BlockKind::If, line_};
      b.pending = branch;
      blocks_.push_back(std::move(b));
      return;
    }
    // One-line If: a single statement, optionally Else and another.
    if (lineIf_ >= kMaxNesting) Fail("Too many nested blocks", line_, col);
    const int branch = Emit(OpKind::Branch, col);
    Proc().ops[branch].value = std::move(cond);
    ++lineIf_;
    Statement();
    if (AtKey("else")) {
      const int skip = Emit(OpKind::Jump, Peek().column);
      Patch(branch, Here());
      ++pos_;
      Statement();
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
    } else if (AtKey("sub")) {
      ++pos_;
      ExpectEnd();
      if (!blocks_.empty()) {
        const Block& b = blocks_.back();
        const char* text = b.kind == BlockKind::If     ? "Block If without End If"
                           : b.kind == BlockKind::Do   ? "Do without Loop"
                           : b.kind == BlockKind::With ? "Expected: End With"
                                                       : "For without Next";
        Fail(text, b.line, 1);
      }
      Emit(OpKind::Return, col);
      inProcedure_ = false;
    } else {
      FailHere("Expected: If or Sub or With or end of statement");
    }
  }

  int ControlVariable(bool forEach) {
    const Token& name = ExpectName();
    const int slot = LocalSlot(name);
    if (slot < 0) Fail("Variable not defined", line_, name.column);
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
      const int var = ControlVariable(true);
      ExpectKey("in", "In");
      auto source = Expression();
      ExpectEnd();
      const int init = Emit(OpKind::EachInit, col);
      Op& op = Proc().ops[init];
      op.slot = var;
      op.value = std::move(source);
      op.slot2 = NewHidden();
      op.slot3 = NewHidden();
      const int next = Emit(OpKind::EachNext, col);
      Proc().ops[next].slot = var;
      Proc().ops[next].slot2 = Proc().ops[init].slot2;
      Proc().ops[next].slot3 = Proc().ops[init].slot3;
      Block b{BlockKind::Each, line_};
      b.start = next;
      b.slot = var;
      blocks_.push_back(std::move(b));
      return;
    }
    const int var = ControlVariable(false);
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
    blocks_.push_back(std::move(b));
  }

  void NextStatement(int col) {
    if (blocks_.empty() || (blocks_.back().kind != BlockKind::For && blocks_.back().kind != BlockKind::Each))
      Fail("Next without For", line_, col);
    Block b = std::move(blocks_.back());
    if (!AtEnd()) {
      const Token& name = ExpectName();
      if (LocalSlot(name) != b.slot) Fail("Invalid Next control variable reference", line_, name.column);
      if (AtSymbol(",")) FailHere("Expected: end of statement");
      ExpectEnd();
    }
    blocks_.pop_back();
    if (b.kind == BlockKind::For) {
      const Op& test = Proc().ops[b.start];
      const int var = test.slot, limit = test.slot2, step = test.slot3;  // Emit may move the ops
      const int stepOp = Emit(OpKind::ForStep, col);
      Proc().ops[stepOp].slot = var;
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

  void Exit(int col) {
    if (AtKey("sub")) {
      ++pos_;
      ExpectEnd();
      Emit(OpKind::Return, col);
      return;
    }
    const bool isFor = AtKey("for");
    if (!isFor && !AtKey("do")) FailHere("Expected: Do or For or Sub");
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

  // A call of a project procedure (`Macro2`, `Module.Macro2`); false when the statement is something else.
  bool ProcedureCall(int col, bool viaCall) {
    const Token& first = Peek();
    if (first.kind != Tok::Name || first.keyword || LocalSlot(first) >= 0) return false;
    std::string module, name;
    size_t used = 1;
    if (AtSymbol(".", 1) && Peek(2).kind == Tok::Name) {
      const auto& m = CachedModule(first);
      if (m && scope_.HasProcedure(*m, Peek(2).text, module_)) {
        module = *m;
        name = Peek(2).text;
        used = 3;
      }
    }
    if (module.empty()) {
      if (IsBuiltin(first.key)) return false;
      const auto& m = CachedProcedureModule(first);
      if (!m) return false;
      module = *m;
      name = first.text;
    }
    pos_ += used;
    if (viaCall && AtSymbol("(") && AtSymbol(")", 1)) pos_ += 2;
    if (!AtEnd()) FailHere("Wrong number of arguments or invalid property assignment");
    const int op = Emit(OpKind::CallProc, col);
    Proc().ops[op].module = module;
    Proc().ops[op].procedure = name;
    return true;
  }

  void CallStatement(int col) {
    if (ProcedureCall(col, true)) return;
    auto chain = Chain();
    if (chain->kind != ExprKind::Member) FailHere("Expected: Sub or method");
    ExpectEnd();
    const int op = Emit(OpKind::Call, col);
    Proc().ops[op].value = std::move(chain);
  }

  void SetStatement(int col) {
    auto target = Chain();
    CheckTarget(*target, true);
    Expect("=");
    auto value = Expression();
    ExpectEnd();
    const int op = Emit(OpKind::Set, col);
    Proc().ops[op].target = std::move(target);
    Proc().ops[op].value = std::move(value);
  }

  void CheckTarget(const Expr& target, bool isSet) {
    if (target.kind == ExprKind::Local) {
      const Slot& s = Proc().vars[target.slot];
      if (s.array) Fail("Can't assign to array", line_, target.column);
      if (isSet && s.type != VT_VARIANT && s.type != VT_DISPATCH) Fail("Object required", line_, target.column);
      return;
    }
    if (target.kind == ExprKind::Index || target.kind == ExprKind::Member) {
      for (const Arg& a : target.args)
        if (a.name) Fail("Named arguments are not allowed here", line_, target.column);
      return;
    }
    Fail("Expected: variable or property", line_, target.column);
  }

  void AssignOrCall(int col) {
    if (ProcedureCall(col, false)) return;
    if (AtKey("msgbox") && LocalSlot(Peek()) < 0) {
      // MsgBox as a statement takes its arguments without parentheses.
      const Token& name = Next();
      Expr* e = Node(ExprKind::Builtin, name.column);
      e->builtin = Builtin::MsgBox;
      if (!AtEnd()) e->args = ArgList(false, false);
      CheckBuiltinArgs(*e);
      ExpectEnd();
      const int op = Emit(OpKind::Call, col);
      Proc().ops[op].value = std::move(e);
      return;
    }
    int argsAt = -1;
    auto chain = Chain(&argsAt);
    if (AtSymbol("=")) {
      CheckTarget(*chain, false);
      ++pos_;
      auto value = Expression();
      ExpectEnd();
      const int op = Emit(OpKind::Let, col);
      Proc().ops[op].target = std::move(chain);
      Proc().ops[op].value = std::move(value);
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
    e->object = std::move(l);
    e->right = std::move(r);
    return e;
  }
  Expr* Unary(Operator op, Expr* operand, int column) {
    auto e = Node(ExprKind::Unary, column);
    e->op = op;
    e->height = operand->height + 1;
    e->object = std::move(operand);
    return e;
  }

  Expr* Expression() {
    Depth d(*this);
    auto l = AndExpr();
    while (AtKey("or")) {
      const int c = Next().column;
      l = Binary(Operator::Or, std::move(l), AndExpr(), c);
    }
    return l;
  }
  Expr* AndExpr() {
    auto l = NotExpr();
    while (AtKey("and")) {
      const int c = Next().column;
      l = Binary(Operator::And, std::move(l), NotExpr(), c);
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
  Expr* Comparison() {
    auto l = ConcatExpr();
    for (;;) {
      Operator op;
      if (AtSymbol("="))
        op = Operator::Eq;
      else if (AtSymbol("<>"))
        op = Operator::Ne;
      else if (AtSymbol("<"))
        op = Operator::Lt;
      else if (AtSymbol(">"))
        op = Operator::Gt;
      else if (AtSymbol("<="))
        op = Operator::Le;
      else if (AtSymbol(">="))
        op = Operator::Ge;
      else if (AtKey("is"))
        op = Operator::Is;
      else if (AtKey("like"))
        FailHere("Like is not supported");
      else
        return l;
      const int c = Next().column;
      l = Binary(op, std::move(l), ConcatExpr(), c);
    }
  }
  Expr* ConcatExpr() {
    auto l = AddExpr();
    while (AtSymbol("&")) {
      const int c = Next().column;
      l = Binary(Operator::Concat, std::move(l), AddExpr(), c);
    }
    return l;
  }
  Expr* AddExpr() {
    auto l = ModExpr();
    while (AtSymbol("+") || AtSymbol("-")) {
      const Operator op = AtSymbol("+") ? Operator::Add : Operator::Sub;
      const int c = Next().column;
      l = Binary(op, std::move(l), ModExpr(), c);
    }
    return l;
  }
  Expr* ModExpr() {
    auto l = IntDivExpr();
    while (AtKey("mod")) {
      const int c = Next().column;
      l = Binary(Operator::Mod, std::move(l), IntDivExpr(), c);
    }
    return l;
  }
  Expr* IntDivExpr() {
    auto l = MulExpr();
    while (AtSymbol("\\")) {
      const int c = Next().column;
      l = Binary(Operator::IntDiv, std::move(l), MulExpr(), c);
    }
    return l;
  }
  Expr* MulExpr() {
    auto l = UnaryExpr();
    while (AtSymbol("*") || AtSymbol("/")) {
      const Operator op = AtSymbol("*") ? Operator::Mul : Operator::Div;
      const int c = Next().column;
      l = Binary(op, std::move(l), UnaryExpr(), c);
    }
    return l;
  }
  Expr* UnaryExpr() {
    if (AtSymbol("-") || AtSymbol("+")) {
      Depth d(*this);
      const bool neg = AtSymbol("-");
      const int c = Next().column;
      auto operand = UnaryExpr();
      return neg ? Unary(Operator::Neg, std::move(operand), c) : std::move(operand);
    }
    return Chain();
  }

  static bool IsBuiltin(const std::string& key) {
    if (key.size() < 3 || (key[0] != 'c' && key[0] != 'l' && key[0] != 'u' && key[0] != 'm')) return false;
    return key == "chr" || key == "chr$" || key == "lbound" || key == "ubound" || key == "msgbox";
  }

  void CheckBuiltinArgs(const Expr& e) {
    size_t lo = 1, hi = 1;
    if (e.builtin == Builtin::LBound || e.builtin == Builtin::UBound) hi = 2;
    if (e.builtin == Builtin::MsgBox) hi = 3;
    if (e.args.size() < lo || e.args.size() > hi)
      Fail("Wrong number of arguments or invalid property assignment", line_, e.column);
    for (const Arg& a : e.args)
      if (a.name) Fail("Named arguments are not supported here", line_, e.column);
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
      e->object = std::move(inner);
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
      auto object = Node(ExprKind::Local, c);
      object->slot = with;
      auto e = Node(ExprKind::Member, c);
      e->object = std::move(object);
      e->name = Intern(name);
      return e;
    }
    if (t.kind != Tok::Name) FailHere("Expected: expression");
    const int c = t.column;
    const std::string& key = t.key;
    if (t.keyword && (key == "true" || key == "false")) {
      ++pos_;
      auto e = Node(ExprKind::Literal, c);
      e->value = Literal(com::Variant(key == "true"));
      return e;
    }
    if (t.keyword && key == "nothing") {
      ++pos_;
      auto e = Node(ExprKind::Literal, c);
      e->value = Literal(com::Variant(static_cast<IDispatch*>(nullptr)));
      return e;
    }
    if (t.keyword) FailHere("Expected: expression");
    const int slot = LocalSlot(t);
    if (slot >= 0) {
      ++pos_;
      auto e = Node(ExprKind::Local, c);
      e->slot = slot;
      return e;
    }
    if (IsBuiltin(key)) {
      ++pos_;
      auto e = Node(ExprKind::Builtin, c);
      e->builtin = key == "lbound"   ? Builtin::LBound
                   : key == "ubound" ? Builtin::UBound
                   : key == "msgbox" ? Builtin::MsgBox
                                     : Builtin::Chr;
      if (!AtSymbol("(")) FailHere("Expected: (");
      ++pos_;
      e->args = ArgList(true, false);
      Expect(")");
      CheckBuiltinArgs(*e);
      return e;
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
    FailHere("Variable not defined");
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
    if (CachedProcedureModule(t) || CachedModule(t))
      r.kind = Resolved::Procedure;
    else if (scope_.Constant(t.text, r.value))
      r.kind = Resolved::Constant;
    else if (scope_.GlobalMember(t.text))
      r.kind = Resolved::Global;
    info.resolved = std::move(r);
    return *info.resolved;
  }

  // A primary with its member accesses and argument lists. argsAt receives the token position of the last
  // argument list when it belongs to the final member (for the statement form without Call).
  Expr* Chain(int* argsAt = nullptr) {
    auto e = Primary();
    int lastArgs = -1;
    for (;;) {
      // `obj.M .Member`: a blank before the dot starts an argument (a With member).
      if (AtSymbol(".") && !Peek().spaceBefore && Peek(1).kind == Tok::Name) {
        const int c = Next().column;
        auto m = Node(ExprKind::Member, c);
        m->name = Intern(Next());
        m->height = e->height + 1;
        m->object = std::move(e);
        e = std::move(m);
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
          ix->object = std::move(e);
          e = std::move(ix);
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
        a.name = Intern(Next());
        ++pos_;
        named = true;
      } else if (named) {
        FailHere("Expected: named parameter");
      }
      if (AtSymbol(",") || (inParens && AtSymbol(")")) || AtEnd()) FailHere("Expected: expression");
      a.value = Expression();
      a.byRef = a.value->kind == ExprKind::Local;
      args.push_back(std::move(a));
      if (!AtSymbol(",")) break;
      ++pos_;
    }
    return args;
  }

  std::string module_;
  const NameScope& scope_;
  std::vector<Procedure> procedures_;
  std::unordered_map<std::string, NameInfo> names_;  // by lower-case name
  std::unordered_map<std::string, const MemberName*> interned_;
  CompiledModule* result_ = nullptr;
  std::vector<Block> blocks_;
  std::vector<Token> toks_;
  size_t count_ = 0;
  size_t pos_ = 0;
  int line_ = 0;
  int lineIf_ = 0;
  int lineCount_ = 0;
  int depth_ = 0;
  bool inProcedure_ = false;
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

const Procedure* CompiledModule::Find(std::string_view name) const {
  for (const Procedure& p : procedures)
    if (EqualsNoCase(p.name, name)) return &p;
  return nullptr;
}

std::shared_ptr<const CompiledModule> CompileModule(std::string_view moduleName, std::string_view text,
                                                    const NameScope& scope) {
  Compiler compiler(moduleName, scope);
  return compiler.Compile(text);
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
    if (EqualsNoCase(w, "private") || EqualsNoCase(w, "public")) {
      isPrivate = EqualsNoCase(w, "private");
      w = word();
    }
    if (EqualsNoCase(w, "sub")) {
      const std::string_view name = word();
      size_t i = 0;
      while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
      if (IsBasicName(name) && (i == l.size() || l[i] == '(' || l[i] == '\r' || l[i] == '\''))
        out.push_back(ProcedureHeader{std::string(name), isPrivate, line});
    }
    if (end == text.size()) break;
    pos = end + 1;
  }
  return out;
}

}  // namespace korvane::vba
