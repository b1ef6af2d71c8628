// What every automation object shares: IDispatch over its class's dispatch table, the dual interface, error
// information for the dual interface, and one guard around every member body.
//
// Members throw DispatchException(1003 or 1004, text, "Korvane") to fail. Called through the vtable, the guard
// turns that into 0x80040000 | (code + 0x200) with error information (guid = the dual IID); std::bad_alloc becomes
// E_OUTOFMEMORY, anything else E_UNEXPECTED. Called through Invoke, the exception goes on to the dispatch table,
// which answers DISP_E_EXCEPTION with the code in wCode.
#pragma once

#include "app/automation/AutoInterfaces.h"
#include "app/automation/AutomationHost.h"
#include "platform/com/ComError.h"
#include "platform/com/Dispatch.h"

#include <new>
#include <span>
#include <string>
#include <utility>

namespace korvane::automation {

inline constexpr const char* kSource = "Korvane";
inline constexpr WORD kUnexpectedFailure = 1003;
inline constexpr WORD kOutOfMemory = 1004;

// The dual-interface HRESULT of a member's dispatch exception code.
constexpr HRESULT DualErrorCode(WORD code) { return static_cast<HRESULT>(0x80040000u | (code + 0x200u)); }

// "Unexpected Failure in <member> method".
[[noreturn]] void ThrowUnexpected(const std::string& member);
// "Out of Memory".
[[noreturn]] void ThrowOutOfMemory();

template <class Derived, class Dual>
class AutoObject : public com::DispatchObject<Derived, Dual, ISupportErrorInfo> {
  using Base = com::DispatchObject<Derived, Dual, ISupportErrorInfo>;

 public:
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override {
    // The member's guard takes the mark and lets its exceptions reach the dispatch table.
    invokeMark_ = true;
    const HRESULT hr = Base::Invoke(id, riid, lcid, flags, params, result, excepInfo, argErr);
    invokeMark_ = false;
    return hr;
  }

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == Dual::iid ? S_OK : S_FALSE; }

 protected:
  // Runs a member body.
  template <class Body>
  HRESULT Guard(Body&& body) {
    if (std::exchange(invokeMark_, false)) {
      try {
        body();
      } catch (const com::DispatchException&) {
        throw;
      } catch (const com::ComError&) {
        throw;
      } catch (const std::bad_alloc&) {
        throw;
      } catch (...) {
        throw com::ComError(E_UNEXPECTED);
      }
      return S_OK;
    }
    try {
      body();
      return S_OK;
    } catch (const com::DispatchException& e) {
      return com::ReportError(DualErrorCode(e.Code()), Dual::iid, e.Source().empty() ? kSource : e.Source(),
                              e.Description());
    } catch (const com::ComError& e) {
      if (e.ErrorInfo()) SetErrorInfo(0, e.ErrorInfo());
      return e.Error();
    } catch (const std::bad_alloc&) {
      return com::ReportError(E_OUTOFMEMORY, Dual::iid, kSource, com::MessageText(E_OUTOFMEMORY));
    } catch (...) {
      return com::ReportError(E_UNEXPECTED, Dual::iid, kSource, com::MessageText(E_UNEXPECTED));
    }
  }

  // Hands out an object's interface with a reference for the caller (null stays null).
  template <class I, class T>
  static void Out(T* object, I** out) {
    *out = object ? static_cast<I*>(object) : nullptr;
    if (*out) (*out)->AddRef();
  }

 private:
  bool invokeMark_ = false;
};

// Sets the automation-call flag (and the box layer's automation mode) and restores on every exit the value it found,
// so a nested member does not clear the flag of the member that runs it.
class CAutomationCallScope {
 public:
  CAutomationCallScope();
  ~CAutomationCallScope();
  CAutomationCallScope(const CAutomationCallScope&) = delete;
  CAutomationCallScope& operator=(const CAutomationCallScope&) = delete;

 private:
  bool hostWas_ = false;
  bool modeWas_ = false;
};

// BSTR argument text (cp1252); null is empty.
std::string Narrow(BSTR text);
// A new BSTR for a result (the caller frees it).
BSTR NewBstr(const std::string& text);

}  // namespace korvane::automation
