#include "platform/vba/VbaError.h"

namespace korvane::vba {

const char* ErrorText(int number) {
  switch (number) {
    case kErrInvalidCall:
      return "Invalid procedure call or argument";
    case kErrOverflow:
      return "Overflow";
    case kErrOutOfMemory:
      return "Out of memory";
    case kErrSubscript:
      return "Subscript out of range";
    case kErrDivisionByZero:
      return "Division by zero";
    case 3:
      return "Return without GoSub";
    case kErrArrayLocked:
      return "This array is fixed or temporarily locked";
    case kErrTypeMismatch:
      return "Type mismatch";
    case 16:
      return "Expression too complex";
    case kErrResumeWithoutError:
      return "Resume without error";
    case kErrSubNotDefined:
      return "Sub or Function not defined";
    case 52:
      return "Bad file name or number";
    case 53:
      return "File not found";
    case 54:
      return "Bad file mode";
    case 55:
      return "File already open";
    case 57:
      return "Device I/O error";
    case 58:
      return "File already exists";
    case 61:
      return "Disk full";
    case 62:
      return "Input past end of file";
    case 67:
      return "Too many files";
    case 70:
      return "Permission denied";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    case 92:
      return "For loop not initialized";
    case 94:
      return "Invalid use of Null";
    case kErrCantCreateObject:
      return "ActiveX component can't create object";
    case kErrNamedArgNotFound:
      return "Named argument not found";
    case kErrUserInterrupt:
      return "User interrupt occurred";
    case kErrOutOfStack:
      return "Out of stack space";
    case kErrObjectNotSet:
      return "Object variable or With block variable not set";
    case kErrObjectRequired:
      return "Object required";
    case kErrNoSuchMember:
      return "Object doesn't support this property or method";
    case kErrAutomation:
      return "Automation error";
    case kErrArgNotOptional:
      return "Argument not optional";
    case kErrWrongArgCount:
      return "Wrong number of arguments or invalid property assignment";
    default:
      return "Application-defined or object-defined error";
  }
}

void Raise(int number) { throw RuntimeError(number); }

int ErrorNumberOf(HRESULT hr) {
  switch (hr) {
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME:
      return kErrNoSuchMember;
    case DISP_E_PARAMNOTFOUND:
    case DISP_E_PARAMNOTOPTIONAL:
      return kErrArgNotOptional;
    case DISP_E_BADPARAMCOUNT:
      return kErrWrongArgCount;
    case DISP_E_TYPEMISMATCH:
      return kErrTypeMismatch;
    case DISP_E_OVERFLOW:
      return kErrOverflow;
    case E_OUTOFMEMORY:
      return kErrOutOfMemory;
    default:
      return kErrAutomation;
  }
}

}  // namespace korvane::vba
