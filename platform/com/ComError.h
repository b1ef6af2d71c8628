// ComError: the exception the throwing call wrappers raise, carrying the HRESULT and the error information the
// failing object left on the thread (description, source, interface id).
//   try { ComCheck(set->put_Value(&name, &value), set.Get(), IID_INQParameterSet); }
//   catch (const ComError& e) { log(e.Error(), e.Description()); }
// ErrorMessage() gives the description, else the text of a registered message table (MessageTable.h), else
// the platform's text of a standard code, else "Unknown error 0x%08X".
#pragma once

#include <exception>
#include <string>

#include "platform/com/ComPtr.h"
#include "platform/com/OleAuto.h"

namespace korvane::com {

class ComError : public std::exception {
 public:
  // Takes over one reference of info when given.
  explicit ComError(HRESULT hr, IErrorInfo* info = nullptr);

  HRESULT Error() const noexcept { return hr_; }
  // The error information object, or null.
  IErrorInfo* ErrorInfo() const noexcept { return info_.Get(); }
  // Texts from the error information, in cp1252; empty when there is none.
  const std::string& Description() const noexcept { return description_; }
  const std::string& Source() const noexcept { return source_; }
  GUID Guid() const noexcept { return guid_; }
  const std::string& ErrorMessage() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  HRESULT hr_;
  ComPtr<IErrorInfo> info_;
  std::string description_;
  std::string source_;
  GUID guid_{};
  std::string message_;
};

// The text a code stands for: a registered message table's text, the platform's text of a standard code, or
// "Unknown error 0x%08X".
std::string MessageText(HRESULT hr);

// Throws ComError for a failed hr, without error information.
inline void ComCheck(HRESULT hr) {
  if (FAILED(hr)) throw ComError(hr);
}
// Throws ComError for a failed hr with the thread's error information when the object says (through
// ISupportErrorInfo) that it reports errors on that interface.
void ComCheck(HRESULT hr, IUnknown* object, REFIID iid);

// Sets the thread's error information and returns hr: how a server method fails with a description.
//   return ReportError(E_READ_ONLY, IID_INQParameterSet, "NQParamLib.NQParameterSet", "Parameter is read-only");
HRESULT ReportError(HRESULT hr, REFIID iid, std::string_view source, std::string_view description);
HRESULT ReportError(HRESULT hr, REFIID iid, std::u16string_view source, std::u16string_view description);

}  // namespace korvane::com
