// The macro language's compiled form: a module's text checked and turned into per-procedure statement lists with
// resolved names. Control flow is flattened into jumps, so neither compiling nor running recurses on the nesting
// of blocks; only expressions recurse, and their nesting is limited.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <new>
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

struct Expr;
struct CompiledModule;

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
  // The variable type a declaration `As name` of the host's type library takes (VT_DISPATCH for a class,
  // VT_I4 for an enumeration); false when the library has no such type.
  virtual bool LibraryType(std::string_view name, VARTYPE& type) const {
    (void)name, (void)type;
    return false;
  }
  // Another module (in order; only `inModule` when given) that declares a Public variable `name`; empty when
  // none does.
  virtual std::optional<std::string> PublicVariableModule(std::string_view fromModule, std::string_view name,
                                                          std::string_view inModule = {}) const {
    (void)fromModule, (void)name, (void)inModule;
    return std::nullopt;
  }
  // Another module's Public Const `name` (only `inModule`'s when given): its constant expression, kept alive by
  // `owner`; null when none.
  virtual const Expr* PublicConstant(std::string_view fromModule, std::string_view name,
                                     std::shared_ptr<const CompiledModule>& owner,
                                     std::string_view inModule = {}) const {
    (void)fromModule, (void)name, (void)owner, (void)inModule;
    return nullptr;
  }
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

enum class ExprKind : uint8_t {
  Literal,
  Local,
  Member,
  Index,
  Builtin,
  Unary,
  Binary,
  Paren,
  ModuleVar,  // a module-level or Static variable: `slot` in the module's storage
  PublicVar,  // another module's Public variable: `text` the module, `procedure` the variable
  CallProc,   // a project procedure: `text` the module, `procedure` its name
  ErrObj,     // Err.Number, .Description, .Source, .Raise, .Clear (`errMember`)
  Library,    // a built-in function of the library, `text` its lower-case name
  TypeOf,     // TypeOf object Is `text`
  New,        // New `text`
  Field,      // member `slot` of the record `object`, of the module's user type `udt`
};
enum class Builtin : uint8_t { LBound, UBound, IsMissing, MidSet };  // MidSet: the Mid statement's new text
enum class ErrMember : uint8_t { Number, Description, Source, Raise, Clear };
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
  Pow,
  Like,
  Xor,
  Eqv,
  Imp,
};

struct Expr;
struct Arg {
  Expr* value = nullptr;
  const MemberName* name = nullptr;  // a named argument (Name:=value); interned in the module
  bool byRef = false;                // a bare variable: passed by reference
  int column = 0;                    // a named argument's name, for the compiler's errors
};

struct Expr {
  ExprKind kind = ExprKind::Literal;
  int column = 0;
  const com::Variant* value = nullptr;  // Literal; kept in the module
  int slot = -1;                        // Local
  Builtin builtin = Builtin::LBound;
  Operator op = Operator::Add;
  Expr* object = nullptr;  // Member: null for the global object; Index: the indexed value; Unary/Paren: operand
  Expr* right = nullptr;   // Binary
  const MemberName* name = nullptr;  // Member; interned in the module
  std::vector<Arg> args;             // Member, Index, Builtin
  bool hasArgs = false;              // Member: an argument list was written
  int height = 1;
  bool textCompare = false;  // comparisons and Like under Option Compare Text
  bool promote = false;      // Binary, Unary: an operand is a Variant (an Integer overflow gives a Long)
  bool sameModule = false;   // CallProc: a procedure of the calling module, `procIndex` in it
  ErrMember errMember = ErrMember::Number;
  int procIndex = -1;
  int udt = -1;  // Field
  std::string text, procedure;
  mutable DispatchCache cache;
  // PublicVar: the module code and slot it was last found in.
  mutable std::weak_ptr<const CompiledModule> foundIn;
  mutable int foundSlot = -1;
};

// A module's expression nodes, made in chunks and freed together with the module; nodes point at each other
// without owning, so freeing a deep tree takes no recursion. Freed chunks are kept for the next compile.
class ExprArena {
 public:
  ExprArena() = default;
  ExprArena(const ExprArena&) = delete;
  ExprArena& operator=(const ExprArena&) = delete;
  ~ExprArena();
  Expr* New() {
    if (used_ == kChunk) NewChunk();
    return new (static_cast<Expr*>(chunks_.back()) + used_++) Expr;
  }

  static constexpr size_t kChunk = 256;

 private:
  void NewChunk();
  std::vector<void*> chunks_;
  size_t used_ = kChunk;
};

enum class OpKind : uint8_t {
  Let,     // target = value
  Set,     // Set target = value
  Call,    // an expression evaluated for its effect (member call, MsgBox)
  Branch,  // jump to `jump` when the condition (value) equals `when`
  Jump,
  ForInit,   // slot = value; limit slot2 = limit; step slot3 = step
  ForTest,   // leave to `jump` when the counter passed the limit
  ForStep,   // counter += step, back to `jump`
  EachInit,  // slot2 holds the array or enumerator of value, slot3 the position
  EachNext,  // next element into slot, or leave to `jump`
  WithSet,   // slot = value (the With object)
  Clear,     // empties slot
  Declare,   // a repeated Dim: slot afresh, an array of `count` elements or the type's empty value
  Return,    // Exit Sub/Function (when: Err is cleared), End Sub/Function
  Stop,      // End
  OnError,   // when: Resume Next; else jump to the handler, or none when jump < 0 (slot -2: GoTo -1)
  Resume,    // slot 0: the failing statement, 1: the one after it, 2: `jump`
  ReDim,     // target = a new array of `bounds` (when: Preserve), elements of `vt`
  Erase,     // target
  Print,     // Debug.Print `items`; with `value`: Print #value
  FileOp,    // Open/Close/Write #/Input #/Line Input #: `fileOp`, `value` the file number, `items`
};

// One item of a Print list and the separator after it (';', ',' or 0).
struct PrintItem {
  struct Expr* value = nullptr;
  char separator = 0;
  char position = 0;  // 't': Tab(value) (without one, the next zone), 's': Spc(value)
};

struct Op {
  OpKind kind = OpKind::Call;
  bool when = false;
  int line = 0, column = 0;
  int jump = -1;
  int slot = -1, slot2 = -1, slot3 = -1;
  uint64_t count = 0;                                                           // Declare
  Expr *target = nullptr, *value = nullptr, *limit = nullptr, *step = nullptr;  // in the module's arena
  std::vector<std::pair<Expr*, Expr*>> bounds;  // Declare, ReDim: lower (null: Option Base) and upper
  std::vector<PrintItem> items;                 // Print, FileOp
  VARTYPE vt = VT_VARIANT;                      // ReDim
  int fileOp = 0;                               // FileOp: one of FileStatement
};

enum class FileStatement : int { Open = 1, Close, Write, Input, LineInput };

struct Slot {
  std::string name;           // empty for the interpreter's own vars
  VARTYPE type = VT_VARIANT;  // VT_I2, VT_I4, VT_R4, VT_R8, VT_BSTR, VT_BOOL, VT_VARIANT, VT_DISPATCH
  bool array = false;
  uint64_t count = 0;                           // elements of an array (bound + 1)
  int line = 0;                                 // the declaring line
  std::vector<std::pair<Expr*, Expr*>> bounds;  // a fixed array's bounds (constant expressions); none: dynamic
  bool isNew = false;                           // Dim ... As New: made on first use
  std::string className;
  bool isPublic = false;  // a module-level Public (or Global) variable
  int udt = -1;           // a record (or array of records) of the module's user type `udt`; `type` is Variant
};

// A user-defined type (Type ... End Type): its members in order. A record is held as a Variant array of its
// members' values.
struct UserType {
  std::string name;
  std::vector<Slot> members;
};

struct Param {
  int slot = -1;
  std::string key;  // lower case, for named arguments
  bool byVal = false, optional = false, paramArray = false;
  Expr* deflt = nullptr;  // Optional's default
};

struct Procedure {
  std::string name;
  bool isPrivate = false;
  bool isFunction = false;
  int line = 0;
  std::vector<Param> params;
  int result = -1;  // Function: the slot of its value
  std::vector<Slot> vars;
  std::vector<Op> ops;
};

struct CompiledModule {
  std::optional<CompileError> error;
  ExprArena nodes;
  std::deque<MemberName> names;  // member and argument names, once each
  std::deque<com::Variant> literals;
  std::vector<Procedure> procedures;
  std::vector<Slot> moduleVars;  // module-level and Static variables
  std::vector<UserType> types;
  // Public Consts by lower-case name (their expressions are in `nodes`), and the modules whose constants this
  // one's code uses.
  std::vector<std::pair<std::string, const Expr*>> publicConsts;
  std::vector<std::shared_ptr<const CompiledModule>> imports;
  int optionBase = 0;
  // The module's variables, made on first use and kept while the module's code lives.
  mutable std::vector<com::Variant> moduleValues;
  mutable bool moduleReady = false;
  const Procedure* Find(std::string_view name) const;
  // The slot of a Public module-level variable, -1 when there is none.
  int PublicVariable(std::string_view name) const;
};

// Checks and compiles a module's text. A module that does not check has `error` set and no procedures.
std::shared_ptr<const CompiledModule> CompileModule(std::string_view moduleName, std::string_view text,
                                                    const NameScope& scope);

// A procedure header found by a line scan, so a module that does not compile still lists its procedures.
struct ProcedureHeader {
  std::string name;
  bool isPrivate = false;
  int line = 0;
  bool isFunction = false, hasParams = false;
};
std::vector<ProcedureHeader> ScanProcedures(std::string_view text);

// The module-level Public (and Global) names found by a line scan: variables and constants.
struct PublicName {
  std::string name;
  bool isConst = false;
};
std::vector<PublicName> ScanPublicNames(std::string_view text);

// A name of the language: a letter, then letters, digits and "_", at most 255.
bool IsBasicName(std::string_view name);

}  // namespace korvane::vba
