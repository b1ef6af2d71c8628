/*
 * Turns HRESULTs into exceptions on the client side and into thread error information on the
 * server side. ReportError stores source, description and interface id on the thread and returns
 * the code; ComCheck later fetches them, if the object vouches for them, and throws a ComError
 * that copies the texts out. MessageText supplies wording when there is no description, trying
 * registered tables before the built-in list.
 */
#include "platform/com/ComError.h"

#include <cstdio>

#include "platform/com/Bstr.h"
#include "platform/com/MessageTable.h"
#include "platform/com/WideText.h"

namespace korvane::com {
namespace {

// Null means the code is not listed, which lets MessageText go on to its numeric form.
const char* StandardText(HRESULT hr) {
  switch (hr) {
    case E_UNEXPECTED:
      return "Catastrophic failure";
    case E_NOTIMPL:
      return "Not implemented";
    case E_NOINTERFACE:
      return "No such interface supported";
    case E_POINTER:
      return "Invalid pointer";
    case E_ABORT:
      return "Operation aborted";
    case E_FAIL:
      return "Unspecified error";
    case E_ACCESSDENIED:
      return "General access denied error";
    case E_OUTOFMEMORY:
      return "Ran out of memory";
    case E_INVALIDARG:
      return "One or more arguments are invalid";
    case CLASS_E_NOAGGREGATION:
      return "Class does not support aggregation (or class object is remote)";
    case CLASS_E_CLASSNOTAVAILABLE:
      return "ClassFactory cannot supply requested class";
    case REGDB_E_CLASSNOTREG:
      return "Class not registered";
    case CO_E_DLLNOTFOUND:
      return "DLL for class not found";
    case CO_E_ERRORINDLL:
      return "Error in the DLL";
    case CO_E_CLASSSTRING:
      return "Invalid class string";
    case DISP_E_UNKNOWNINTERFACE:
      return "Unknown interface.";
    case DISP_E_MEMBERNOTFOUND:
      return "Member not found.";
    case DISP_E_PARAMNOTFOUND:
      return "Parameter not found.";
    case DISP_E_TYPEMISMATCH:
      return "Type mismatch.";
    case DISP_E_UNKNOWNNAME:
      return "Unknown name.";
    case DISP_E_NONAMEDARGS:
      return "No named arguments.";
    case DISP_E_BADVARTYPE:
      return "Bad variable type.";
    case DISP_E_EXCEPTION:
      return "Exception occurred.";
    case DISP_E_OVERFLOW:
      return "Out of present range.";
    case DISP_E_BADINDEX:
      return "Invalid index.";
    case DISP_E_ARRAYISLOCKED:
      return "Memory is locked.";
    case DISP_E_BADPARAMCOUNT:
      return "Invalid number of parameters.";
    case DISP_E_PARAMNOTOPTIONAL:
      return "Parameter not optional.";
    case DISP_E_NOTACOLLECTION:
      return "Does not support a collection.";
    case DISP_E_DIVBYZERO:
      return "Division by zero.";
    default:
      return nullptr;
  }
}

}  // namespace

std::string MessageText(HRESULT hr) {
  if (auto text = MessageTable::Lookup(hr)) return *text;
  if (const char* text = StandardText(hr)) return text;
  char buf[32];
  // The cast prints the bit pattern: E_FAIL, negative as an HRESULT, would show as 0x80004005. The
  // text takes 24 characters plus the zero, so it fits the buffer.
  std::snprintf(buf, sizeof buf, "Unknown error 0x%08X", static_cast<unsigned>(hr));
  return buf;
}

ComError::ComError(HRESULT hr, IErrorInfo* info) : hr_(hr) {
  // Attach takes over the caller's reference without adding one, so the caller must not release
  // info afterwards.
  info_.Attach(info);
  if (info_) {
    Bstr text;
    if (SUCCEEDED(info_->GetDescription(text.Out()))) description_ = text.ToAnsi();
    if (SUCCEEDED(info_->GetSource(text.Out()))) source_ = text.ToAnsi();
    info_->GetGUID(&guid_);
  }
  // An information object with an empty description falls back to the code's text as well.
  message_ = description_.empty() ? MessageText(hr) : description_;
}

void ComCheck(HRESULT hr, IUnknown* object, REFIID iid) {
  // Any success code passes, S_FALSE included.
  if (SUCCEEDED(hr)) return;
  IErrorInfo* info = nullptr;
  if (object) {
    ComPtr<ISupportErrorInfo> support;
    // Without this check, information left by an earlier, unrelated failure could be attached to
    // this one. The comparison is with S_OK because the "no" answer, S_FALSE, also counts as
    // success.
    if (SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo, support.ReleaseAndGetVoidAddress())) &&
        support->InterfaceSupportsErrorInfo(iid) == S_OK) {
      if (GetErrorInfo(0, &info) != S_OK) info = nullptr;
    }
  }
  // The reference from GetErrorInfo passes to the exception.
  throw ComError(hr, info);
}

HRESULT ReportError(HRESULT hr, REFIID iid, std::u16string_view source, std::u16string_view description) {
  ComPtr<ICreateErrorInfo> create;
  // Error information is optional: if it cannot be created, the caller still gets its own hr, not
  // this failure.
  if (FAILED(CreateErrorInfo(&create))) return hr;
  // The setters take writable, zero-terminated strings, and a view guarantees neither, hence the
  // copies.
  std::u16string s(source), d(description);
  create->SetGUID(iid);
  create->SetSource(s.data());
  create->SetDescription(d.data());
  ComPtr<IErrorInfo> info = create.As<IErrorInfo>();
  SetErrorInfo(0, info.Get());
  return hr;
}

HRESULT ReportError(HRESULT hr, REFIID iid, std::string_view source, std::string_view description) {
  // Temporaries made in this expression live until the call returns, so the views stay valid while
  // the other overload copies them.
  return ReportError(hr, iid, std::u16string_view(AnsiToWide(source)), std::u16string_view(AnsiToWide(description)));
}

}  // namespace korvane::com
