// A scriptable IDispatch for tests and benchmarks: every name is a member (ids shared by all instances, so the
// interpreter's per-type lookup cache holds), calls are recorded with their argument types and values, properties
// hold what was put, and members can be given results, failures or children.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

namespace korvane::vba::testing {

class FakeDispatch : public IDispatch {
 public:
  struct Call {
    std::string member;
    WORD flags = 0;
    std::vector<VARTYPE> types;        // as passed, in natural order (the value last for puts)
    std::vector<com::Variant> values;  // dereferenced copies
    std::vector<std::string> named;    // names of named arguments, in order
  };
  using Handler = std::function<HRESULT(FakeDispatch& self, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep)>;

  // Reference count 1.
  static com::ComPtr<FakeDispatch> Create(std::string name = {});

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* argErr) override;

  // A property's value (gets answer it, puts replace it); an object child is a property holding VT_DISPATCH.
  void SetProperty(const std::string& name, const com::Variant& value) { properties_[Key(name)] = value; }
  com::Variant Property(const std::string& name) const;
  void SetChild(const std::string& name, IDispatch* child) { SetProperty(name, com::Variant(child)); }
  void On(const std::string& name, Handler handler) { handlers_[Key(name)] = std::move(handler); }
  // Members this object lacks: lookups fail with DISP_E_UNKNOWNNAME, calls with DISP_E_MEMBERNOTFOUND.
  void Lacks(const std::string& name) { missing_.insert(Key(name)); }
  // Only these members exist (a global object names only its own).
  void KnowsOnly(std::set<std::string> names) {
    only_.clear();
    for (const auto& n : names) only_.insert(Key(n));
  }
  // Items handed out through _NewEnum (DISPID -4).
  void SetItems(std::vector<com::Variant> items) { items_ = std::move(items); }
  // Record nothing (benchmarks).
  void SetQuiet(bool quiet) { quiet_ = quiet; }

  const std::vector<Call>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  const std::string& Name() const { return name_; }
  ULONG RefCount() const { return refs_; }
  // GetIDsOfNames calls so far.
  size_t Lookups() const { return lookups_; }

 private:
  explicit FakeDispatch(std::string name) : name_(std::move(name)) {}
  virtual ~FakeDispatch() = default;
  static std::string Key(const std::string& name);

  ULONG refs_ = 1;
  std::string name_;
  std::map<std::string, com::Variant> properties_;
  std::map<std::string, Handler> handlers_;
  std::set<std::string> missing_, only_;
  std::vector<com::Variant> items_;
  std::vector<Call> calls_;
  bool quiet_ = false;
  size_t lookups_ = 0;
};

}  // namespace korvane::vba::testing
