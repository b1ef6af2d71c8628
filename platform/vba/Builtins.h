// The macro language's built-in functions and vb constants, called by lower-case name (with their `$` forms).
// Values come in as Variants (VT_BYREF arguments are read through; a missing optional one is
// VT_ERROR/DISP_E_PARAMNOTFOUND) and the answer is a run-time error number (0: success), never an exception.
//   RunState state;                       // one per run: open files, the Dir search, the random number seed
//   std::vector<com::Variant> args{com::Variant(u"abc"), com::Variant(int32_t{2})};
//   int err = CallBuiltin("left$", args, result, state, host);   // result "ab"
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Variant.h"
#include "platform/vba/FileTable.h"

namespace korvane::vba {

// What the functions need of the program; the interpreter implements it, one per run.
class BuiltinHost {
 public:
  virtual ~BuiltinHost() = default;
  virtual int MsgBox(const std::u16string& prompt, int buttons, const std::u16string& title) = 0;
  // false when the user cancelled (InputBox then returns "")
  virtual bool InputBox(const std::u16string& prompt, const std::u16string& title, const std::u16string& deflt,
                        std::u16string& answer) = 0;
  virtual void DoEvents() = 0;
  // CreateObject/GetObject: an object of one of the program's registered classes (AddRef'ed), or null and err.
  virtual IDispatch* CreateRegisteredObject(const std::u16string& progId, int& err) = 0;
};

// The state one run keeps between calls.
struct RunState {
  FileTable files;
  // Option Compare Text of the module making the call: InStr, StrComp, Replace, ... compare without case when
  // their compare argument is left out.
  bool textCompare = false;
  // Option Base of the module making the call: the lower bound of Array's arrays.
  int optionBase = 0;
  // Dir: the matches of the last pattern not handed out yet.
  std::vector<std::u16string> dirMatches;
  size_t dirNext = 0;
  bool dirActive = false;
  // Rnd: the generator's 24-bit state and its last value (Rnd(0) repeats it).
  uint32_t rndState = 0x50000;
  float rndLast = 0;
};

// For the functions that take any number of arguments (Array, Choose, Switch).
inline constexpr int kAnyArgCount = INT_MAX;

// Arity of a built-in function (incl. $ forms) by lower-case name; false when the name is no built-in.
bool BuiltinArity(std::string_view lowerName, int& minArgs, int& maxArgs);
// A parameter of a built-in function by the name the language documents, for named arguments (`Title:="Run"`).
struct BuiltinParam {
  std::vector<std::string_view> names;  // lower case; a few have two documented names
  bool optional = false;
};
// The parameters of a built-in function in order (none for Array, Choose and Switch); null when the name is no
// built-in.
const std::vector<BuiltinParam>* BuiltinParams(std::string_view lowerName);
// Calls it; `args` in the order written.
int CallBuiltin(std::string_view lowerName, std::vector<com::Variant>& args, com::Variant& result, RunState& state,
                BuiltinHost& host);
// The same through a number looked up once (-1: no built-in), for call sites that run many times.
int BuiltinIndex(std::string_view lowerName);
int CallBuiltin(int index, std::vector<com::Variant>& args, com::Variant& result, RunState& state, BuiltinHost& host);
// vbCrLf, vbTab, vbYesNo, vbTextCompare, ... by lower-case name.
bool VbConstant(std::string_view lowerName, com::Variant& value);

}  // namespace korvane::vba
