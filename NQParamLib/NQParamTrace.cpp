/*
 * Formats result codes and messages into lines and passes them to RTLogPrintf. The macros in the
 * header supply the line and file of the reporting statement.
 */
#include "NQParamLib/NQParamTrace.h"

#include "NQParamLib/INQParameterSet.h"
#include "NQParamLib/RTLogTrace.h"

namespace {

// Codes not listed give an empty name, so E_INVALIDARG is traced as "(0x80070057)", still
// identifiable by its number.
const char* CodeName(HRESULT hr) {
  switch (hr) {
    case E_POINTER:
      return "E_POINTER";
    case E_FAIL:
      return "E_FAIL";
    case E_NOTIMPL:
      return "E_NOTIMPL";
    case E_READ_ONLY:
      return "E_READ_ONLY";
    case E_PARAMETER_CONFLICT:
      return "E_PARAMETER_CONFLICT";
    case E_PARAMETER_NOT_FOUND:
      return "E_PARAMETER_NOT_FOUND";
    default:
      return "";
  }
}

}  // namespace

void TraceHr(HRESULT hr, long line, const char* file) {
  // HRESULT is signed, while %X expects an unsigned int.
  RTLogPrintf("HRESULT: 0x%X at %ld in %s\n", static_cast<unsigned>(hr), line, file);
}

void TraceNamedHr(HRESULT hr, long line, const char* file) {
  RTLogPrintf("HRESULT: %s(0x%X) at %ld in %s\n", CodeName(hr), static_cast<unsigned>(hr), line, file);
}

void TraceMessage(const char* text, long line, const char* file) {
  RTLogPrintf("Message:%s at %ld in %s\n", text, line, file);
}
