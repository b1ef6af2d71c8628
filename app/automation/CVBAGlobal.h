// The macros' global object: the two names macros use without qualification, `Application` (1) and
// `ActiveDocument` (2). Both are read-only; without a program (no automation host) both are Nothing.
#pragma once

#include "platform/com/OleAuto.h"

namespace korvane::com {
class DispatchTable;
}

namespace korvane::automation {

class CVBAGlobal : public IDispatch {
 public:
  static constexpr DISPID kApplication = 1;
  static constexpr DISPID kActiveDocument = 2;

  // Reference count 1.
  static CVBAGlobal* Create();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  // One type description: the `IVBAGlobal` dispatch interface with its two members.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* argErr) override;

  // The program's Application object (with a reference for the caller), or null.
  IDispatch* GetApplication();
  // The active document's Document object (with a reference), or null.
  IDispatch* GetActiveDocument();

  // The property getters as the dispatch table calls them; both always succeed (null is Nothing).
  HRESULT get_Application(IDispatch** value);
  HRESULT get_ActiveDocument(IDispatch** value);
  static const com::DispatchTable& Dispatch();

 private:
  CVBAGlobal() = default;
  virtual ~CVBAGlobal() = default;
  ULONG refs_ = 1;
};

}  // namespace korvane::automation
