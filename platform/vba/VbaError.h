// Run-time errors of the macro language: VBA's published numbers and texts, and how failing calls map onto them.
#pragma once

#include <exception>
#include <string>

#include "platform/com/OleAuto.h"

namespace korvane::vba {

// A run that stopped at `End` or at the user's request; callers count it as success.
inline constexpr HRESULT kRunStopped = static_cast<HRESULT>(0x80040561);

inline constexpr int kErrInvalidCall = 5;
inline constexpr int kErrOverflow = 6;
inline constexpr int kErrOutOfMemory = 7;
inline constexpr int kErrSubscript = 9;
inline constexpr int kErrDivisionByZero = 11;
inline constexpr int kErrArrayLocked = 10;
inline constexpr int kErrTypeMismatch = 13;
inline constexpr int kErrUserInterrupt = 18;
inline constexpr int kErrResumeWithoutError = 20;
inline constexpr int kErrOutOfStack = 28;
inline constexpr int kErrSubNotDefined = 35;
inline constexpr int kErrObjectNotSet = 91;
inline constexpr int kErrObjectRequired = 424;
inline constexpr int kErrCantCreateObject = 429;
inline constexpr int kErrNoSuchMember = 438;
inline constexpr int kErrAutomation = 440;
inline constexpr int kErrNamedArgNotFound = 448;
inline constexpr int kErrArgNotOptional = 449;
inline constexpr int kErrWrongArgCount = 450;

// The text VBA gives for one of the numbers above ("Type mismatch"); "Application-defined or object-defined error"
// for any other.
const char* ErrorText(int number);

// A run-time error raised inside the interpreter; caught at the statement, which adds where it happened.
class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(int number) : number_(number), text_(ErrorText(number)) {}
  RuntimeError(int number, std::string text, std::string source = {})
      : number_(number), text_(std::move(text)), source_(std::move(source)) {}
  int Number() const { return number_; }
  const std::string& Text() const { return text_; }
  // The failing object's own name for itself, when it gave one.
  const std::string& Source() const { return source_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int number_;
  std::string text_;
  std::string source_;
};

[[noreturn]] void Raise(int number);
// The error number for a failing HRESULT of an IDispatch call (438, 449, 450, 13, 6, 7, else 440).
int ErrorNumberOf(HRESULT hr);

}  // namespace korvane::vba
