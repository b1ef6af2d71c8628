// The interpreter of compiled procedures (internal to the macro runtime).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com/Variant.h"
#include "platform/vba/Basic.h"
#include "platform/vba/MacroRuntime.h"

namespace korvane::vba {

struct Num;

class Engine {
 public:
  // What a run needs of the runtime.
  class Services {
   public:
    virtual ~Services() = default;
    virtual IDispatch* Global() = 0;
    // A module's checked code (error set when it does not compile), null when there is no such module;
    // `spelled` receives the module's own spelling.
    virtual std::shared_ptr<const CompiledModule> Code(std::string_view module, std::string& spelled) = 0;
    // Polls the run monitor: false stops the run.
    virtual bool KeepGoing() = 0;
  };
  enum class Outcome { Done, Stopped, Failed };
  static constexpr int kMaxDepth = MacroRuntime::kMaxDepth;

  Engine(Services& services, int& depth) : services_(services), depth_(depth) {}

  // Runs one procedure (the caller has counted it into the depth).
  Outcome Call(std::shared_ptr<const CompiledModule> code, const std::string& module, const Procedure& proc,
               MacroError& error);
  // Statements a run may still take (0: no limit) and the count so far.
  void StartRun(uint64_t budget) {
    budget_ = budget;
    steps_ = 0;
  }

 private:
  struct Frame {
    const Procedure* proc = nullptr;
    std::shared_ptr<const CompiledModule> code;  // kept alive while the frame runs
    std::vector<com::Variant> vars;
    bool Allocate(const Procedure& p, int& failedLine);
  };

  com::Variant Eval(const Expr& e, Frame& f);
  com::Variant Member(const Expr& e, Frame& f, WORD flags, const VARIANT* value);
  com::Variant Index(const Expr& e, Frame& f);
  com::Variant CallBuiltin(const Expr& e, Frame& f);
  com::Variant Binary(const Expr& e, Frame& f);
  com::Variant Arith(Operator op, const VARIANT& l, const VARIANT& r);
  com::Variant DefaultValue(const VARIANT& v);
  com::Variant Dispatch(IDispatch* object, DISPID id, WORD flags, std::vector<com::Variant> args,
                        std::vector<DISPID> named);
  com::Variant Reference(Frame& f, int slot);
  IDispatch* ObjectOf(const Expr& e, Frame& f, com::Variant& holder);
  std::vector<LONG> Indices(const Expr& e, Frame& f, SAFEARRAY* psa);
  void Assign(const Expr& target, Frame& f, com::Variant value, bool isSet);
  void StoreLocal(Frame& f, int slot, com::Variant value, bool isSet);
  void StoreElement(const Expr& target, Frame& f, com::Variant value, bool isSet);

  Num ToNum(const VARIANT& v);
  int32_t ToWhole(const VARIANT& v);
  bool ToBool(const VARIANT& v);
  std::u16string ToText(const VARIANT& v);

  Services& services_;
  int& depth_;
  // Member ids by object type (its interface table) and name, shared by every call site.
  std::unordered_map<const void*, std::unordered_map<std::u16string, DISPID>> typeIds_;
  uint64_t budget_ = 0, steps_ = 0, statements_ = 0;
};

}  // namespace korvane::vba
