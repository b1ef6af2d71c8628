// The macro language's compiled form: a module's text checked and turned into per-procedure statement lists with
// resolved names. Control flow is flattened into jumps, so neither compiling nor running recurses on the nesting
// of blocks; only expressions recurse, and their nesting is limited.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Variant.h"

namespace korvane::vba {

inline constexpr int kMaxNesting = 128;  // blocks, parentheses and operators within one expression
inline constexpr size_t kMaxNameLength = 255;
inline constexpr uint64_t kMaxArrayElements = 16777216;
inline constexpr size_t kMaxStringChars = 64u << 20;

struct CompileError {
  std::string text;
  int line = 0;    // 1-based
  int column = 0;  // 1-based
};

// What a name outside the procedure means; the runtime answers from the project, the host's constants and the
// global object.
class NameScope {
 public:
  virtual ~NameScope() = default;
  // The module holding a procedure that `fromModule` may call by its bare name (its own first, then the
  // public ones of the other modules in order); empty when there is none.
  virtual std::optional<std::string> ProcedureModule(std::string_view fromModule, std::string_view name) const = 0;
  // The module's own spelling when `name` is a module.
  virtual std::optional<std::string> Module(std::string_view name) const = 0;
  // Whether `module` has a procedure `name` callable from `fromModule`.
  virtual bool HasProcedure(std::string_view module, std::string_view name, std::string_view fromModule) const = 0;
  virtual bool Constant(std::string_view name, com::Variant& value) const = 0;
  virtual bool GlobalMember(std::string_view name) const = 0;
};

// A member name looked up on one kind of object: the cache keys on the object's interface table, so every object
// of a class shares the lookup.
struct DispatchCache {
  const void* type = nullptr;
  DISPID id = DISPID_UNKNOWN;
  std::vector<DISPID> named;  // the named arguments' ids (most calls have none)
};

// A member or argument name, once per module, with the id it had on the last type it was looked up on.
struct MemberName {
  std::u16string text;
  mutable const void* type = nullptr;
  mutable DISPID id = DISPID_UNKNOWN;
};

enum class ExprKind : uint8_t { Literal, Local, Member, Index, Builtin, Unary, Binary, Paren };
enum class Builtin : uint8_t { Chr, LBound, UBound, MsgBox };
enum class Operator : uint8_t {
  Neg,
  Not,
  Mul,
  Div,
  IntDiv,
  Mod,
  Add,
  Sub,
  Concat,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Is,
  And,
  Or,
};

struct Expr;
struct Arg {
  Expr* value = nullptr;
  const MemberName* name = nullptr;  // a named argument (Name:=value); interned in the module
  bool byRef = false;                    // a bare variable: passed by reference
};

struct Expr {
  ExprKind kind = ExprKind::Literal;
  int column = 0;
  const com::Variant* value = nullptr;  // Literal; kept in the module
  int slot = -1;       // Local
  Builtin builtin = Builtin::Chr;
  Operator op = Operator::Add;
  Expr* object = nullptr;  // Member: null for the global object; Index: the indexed value; Unary/Paren: operand
  Expr* right = nullptr;   // Binary
  const MemberName* name = nullptr;  // Member; interned in the module
  std::vector<Arg> args;                 // Member, Index, Builtin
  bool hasArgs = false;                  // Member: an argument list was written
  int height = 1;
  mutable DispatchCache cache;
};

// A module's expression nodes, made in chunks and freed together with the module; nodes point at each other
// without owning, so freeing a deep tree takes no recursion.
class ExprArena {
 public:
  Expr* New() {
    if (used_ == kChunk) {
      chunks_.push_back(std::make_unique<Expr[]>(kChunk));
      used_ = 0;
    }
    return &chunks_.back()[used_++];
  }

 private:
  static constexpr size_t kChunk = 256;
  std::vector<std::unique_ptr<Expr[]>> chunks_;
  size_t used_ = kChunk;
};

enum class OpKind : uint8_t {
  Let,       // target = value
  Set,       // Set target = value
  Call,      // an expression evaluated for its effect (member call, MsgBox)
  CallProc,  // a project procedure
  Branch,    // jump to `jump` when the condition (value) equals `when`
  Jump,
  ForInit,   // slot = value; limit slot2 = limit; step slot3 = step
  ForTest,   // leave to `jump` when the counter passed the limit
  ForStep,   // counter += step, back to `jump`
  EachInit,  // slot2 holds the array or enumerator of value, slot3 the position
  EachNext,  // next element into slot, or leave to `jump`
  WithSet,   // slot = value (the With object)
  Clear,     // empties slot
  Declare,   // a repeated Dim: slot afresh, an array of `count` elements or the type's empty value
  Return,    // Exit Sub, End Sub
  Stop,      // End
};

struct Op {
  OpKind kind = OpKind::Call;
  bool when = false;
  int line = 0, column = 0;
  int jump = -1;
  int slot = -1, slot2 = -1, slot3 = -1;
  uint64_t count = 0;  // Declare
  Expr *target = nullptr, *value = nullptr, *limit = nullptr, *step = nullptr;  // in the module's arena
  std::string module, procedure;  // CallProc
};

struct Slot {
  std::string name;           // empty for the interpreter's own vars
  VARTYPE type = VT_VARIANT;  // VT_I2, VT_I4, VT_R4, VT_R8, VT_BSTR, VT_BOOL, VT_VARIANT, VT_DISPATCH
  bool array = false;
  uint64_t count = 0;  // elements of an array (bound + 1)
  int line = 0;        // the declaring line
};

struct Procedure {
  std::string name;
  bool isPrivate = false;
  int line = 0;
  std::vector<Slot> vars;
  std::vector<Op> ops;
};

struct CompiledModule {
  std::optional<CompileError> error;
  ExprArena nodes;
  std::deque<MemberName> names;         // member and argument names, once each
  std::deque<com::Variant> literals;
  std::vector<Procedure> procedures;
  const Procedure* Find(std::string_view name) const;
};

// Checks and compiles a module's text. A module that does not check has `error` set and no procedures.
std::shared_ptr<const CompiledModule> CompileModule(std::string_view moduleName, std::string_view text,
                                                    const NameScope& scope);

// A procedure header found by a line scan, so a module that does not compile still lists its procedures.
struct ProcedureHeader {
  std::string name;
  bool isPrivate = false;
  int line = 0;
};
std::vector<ProcedureHeader> ScanProcedures(std::string_view text);

// A name of the language: a letter, then letters, digits and "_", at most 255.
bool IsBasicName(std::string_view name);

}  // namespace korvane::vba
