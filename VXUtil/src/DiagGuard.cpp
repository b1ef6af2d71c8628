/*
 * Decides whether a report from library code reaches the dump file, and writes it there. Each
 * static Report function takes the calling thread's guard, tests the report flags of the class,
 * then the general switch and the error or message switch, and only then writes. A guard copies
 * the init switches and the init key when it is constructed, so these must be set up beforehand.
 * Two locks divide the work: KeyLock covers the registry keys and the set of live guards, while
 * each guard's lock_ keeps its output together.
 */
#include "VXUtil/src/DiagGuard.h"

#include <unistd.h>

#include <cstdio>
#include <unordered_set>

#include "VXUtil/src/RegistryKey.h"
#include "VXUtil/src/RegistryUint.h"

// Reports stay off by default, because this switch is FALSE although the error and message
// switches start TRUE.
BOOLTYPE DiagGuard::initDiagEnable = FALSE;
BOOLTYPE DiagGuard::initDiagAst = FALSE;
BOOLTYPE DiagGuard::initDiagAstv = FALSE;
BOOLTYPE DiagGuard::initDiagErr = TRUE;
BOOLTYPE DiagGuard::initDiagMsg = TRUE;
BOOLTYPE DiagGuard::initMonitorDiagFlags = TRUE;
BOOLTYPE DiagGuard::initDiagPath = FALSE;
BOOLTYPE DiagGuard::initDiagWhere = FALSE;
RegistryKey* DiagGuard::initDiagRegKeyPtr = nullptr;

namespace {
thread_local DiagGuard* t_guard = nullptr;

// Guards keep the key they were made with, which the installation settings may delete at any time: the
// live guards are known, so the key can be taken from each of them first, and switches are read through a
// key only under this lock. Never destroyed, so guards ending at process exit still find both.
std::recursive_mutex& KeyLock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}
std::unordered_set<DiagGuard*>& LiveGuards() {
  static auto* guards = new std::unordered_set<DiagGuard*>;
  return *guards;
}

// The key comes as a reference to the pointer, so it is read after the lock is taken and a pointer
// cleared by ForgetDiagRegKey is seen as null. Without a key or a readable entry, *value keeps
// what it had.
BOOLTYPE ReadFlag(RegistryKey* const& key, const char* name, BOOLTYPE* value) {
  std::lock_guard<std::recursive_mutex> hold(KeyLock());
  if (!key) return *value;
  RegistryUint entry(name, *key);
  unsigned int word = 0;
  if (entry.Get(&word)) *value = word != 0 ? TRUE : FALSE;
  return *value;
}
}  // namespace

DiagGuard::DiagGuard(const char* dumpFileName)
    : diagEnable_(initDiagEnable),
      diagAst_(initDiagAst),
      diagAstv_(initDiagAstv),
      diagErr_(initDiagErr),
      diagMsg_(initDiagMsg),
      monitor_(initMonitorDiagFlags),
      diagPath_(initDiagPath),
      diagWhere_(initDiagWhere),
      diagRegKey_(nullptr),
      dumpContext_(dumpFileName ? TRUE : FALSE, dumpFileName) {
  // 0x73 contains FLAG_ERROR (0x10) and FLAG_PROGRESS (0x20) but not FLAG_HANDLE (0x80), so handle
  // reports need a call of SetReportFlags first.
  for (DWORD& flags : reportFlags_) flags = INIT_REPORT_FLAGS;
  // Copying the key and joining the live set under one lock leaves no gap: ForgetDiagRegKey either
  // finds this guard or has already cleared the init pointer.
  std::lock_guard<std::recursive_mutex> hold(KeyLock());
  diagRegKey_ = initDiagRegKeyPtr;
  LiveGuards().insert(this);
}

DiagGuard::DiagGuard() : DiagGuard(nullptr) {}

DiagGuard::~DiagGuard() {
  // Only the destroying thread's pointer is cleared; another thread using this guard must reset
  // its own pointer before the guard goes away.
  if (t_guard == this) t_guard = nullptr;
  std::lock_guard<std::recursive_mutex> hold(KeyLock());
  LiveGuards().erase(this);
}

void DiagGuard::ForgetDiagRegKey(RegistryKey* key) {
  if (!key) return;
  std::lock_guard<std::recursive_mutex> hold(KeyLock());
  for (DiagGuard* guard : LiveGuards())
    if (guard->diagRegKey_ == key) guard->diagRegKey_ = nullptr;
  if (initDiagRegKeyPtr == key) initDiagRegKeyPtr = nullptr;
}

DiagGuard* DiagGuard::GetThreadDiagGuardPtr() { return t_guard; }
void DiagGuard::SetThreadDiagGuardPtr(DiagGuard* guard) { t_guard = guard; }

BOOLTYPE DiagGuard::GetDiagFlagValue(const char* name, BOOLTYPE* value) { return ReadFlag(diagRegKey_, name, value); }

BOOLTYPE DiagGuard::GetInitDiagFlagValue(const char* name, BOOLTYPE* value) {
  return ReadFlag(initDiagRegKeyPtr, name, value);
}

// The value read replaces the cached switch, so the last known setting remains in force once the
// key is forgotten. monitor_ itself is fixed at construction.
BOOLTYPE DiagGuard::Monitored(const char* name, BOOLTYPE& value) {
  if (monitor_ == TRUE) GetDiagFlagValue(name, &value);
  return value;
}

BOOLTYPE DiagGuard::GetDiagEnable() { return Monitored("AllowDiagnostics", diagEnable_); }
BOOLTYPE DiagGuard::GetDiagAst() { return Monitored("EnableDebugBuildAssertions", diagAst_); }
BOOLTYPE DiagGuard::GetDiagAstv() { return Monitored("EnableDebugBuildAssertions", diagAstv_); }
BOOLTYPE DiagGuard::GetDiagErr() { return Monitored("EnableErrorMessages", diagErr_); }
BOOLTYPE DiagGuard::GetDiagMsg() { return Monitored("EnableOtherMessages", diagMsg_); }

// Needs initDiagRegKeyPtr to be set; with a null key the defaults above remain. Guards that
// already exist keep their own copies.
void DiagGuard::InitDiagFlagValues() {
  GetInitDiagFlagValue("AllowDiagnostics", &initDiagEnable);
  GetInitDiagFlagValue("EnableDebugBuildAssertions", &initDiagAst);
  GetInitDiagFlagValue("EnableDebugBuildAssertions", &initDiagAstv);
  GetInitDiagFlagValue("EnableErrorMessages", &initDiagErr);
  GetInitDiagFlagValue("EnableOtherMessages", &initDiagMsg);
  GetInitDiagFlagValue("MonitorTheseSettingsDuringRun", &initMonitorDiagFlags);
}

void DiagGuard::Write(const std::string& text) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  dumpContext_ << text;
}

void DiagGuard::FailedLine(const char* file, int line, const char* compileTime, const char* expression) {
  // Held over the whole chain so that another thread's text cannot land between the pieces. They
  // are separate insertions, so the length cut applies to each piece and not to the whole report.
  std::lock_guard<std::recursive_mutex> hold(lock_);
  dumpContext_ << "\n\n**Lumenta Assertion Failed**\n"
               << "     File: " << file << " ,  Line: " << line << "\n       Time/date of compile: " << compileTime
               << "\n\n Assertion:\n  " << expression << "\n\n";
}

void DiagGuard::ExitAfterAssert() {
  // _exit runs no destructors and flushes no stdio buffers, so both flushes must come before it.
  FlushDiagFile();
  std::fflush(nullptr);
  _exit(1);
}

void DiagGuard::FlushDiagFile() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  dumpContext_.Diag_Flush();
}

// Valid indexes are 1 to 42; others read as 0, which fails every flag test and so silences the
// report.
DWORD DiagGuard::GetReportFlags(int classIndex) const {
  return classIndex >= 1 && classIndex <= MAX_CLASS_INDEX ? reportFlags_[classIndex] : 0;
}

void DiagGuard::SetReportFlags(int classIndex, DWORD flags) {
  if (classIndex >= 1 && classIndex <= MAX_CLASS_INDEX) reportFlags_[classIndex] = flags;
}

// The process ends only when the assertion is actually reported; with no guard, a cleared flag or
// a switch turned off, control returns to the caller.
void DiagGuard::ReportAssertion(int classIndex, const char* file, int line, const char* compileTime,
                                const char* expression) {
  DiagGuard* guard = GetThreadDiagGuardPtr();
  if (!guard || !(guard->GetReportFlags(classIndex) & FLAG_ERROR)) return;
  if (!guard->GetDiagEnable() || !guard->GetDiagErr()) return;
  guard->FailedLine(file, line, compileTime, expression);
  guard->ExitAfterAssert();
}

void DiagGuard::ReportError(int classIndex, const std::string& text) {
  DiagGuard* guard = GetThreadDiagGuardPtr();
  if (!guard || !(guard->GetReportFlags(classIndex) & FLAG_ERROR)) return;
  if (!guard->GetDiagEnable() || !guard->GetDiagErr()) return;
  guard->Write(text);
}

void DiagGuard::ReportMessage(int classIndex, DWORD bit, const std::string& text) {
  DiagGuard* guard = GetThreadDiagGuardPtr();
  if (!guard || !(guard->GetReportFlags(classIndex) & bit)) return;
  if (!guard->GetDiagEnable() || !guard->GetDiagMsg()) return;
  guard->Write(text);
}

void DiagGuard::ReportHandle(int classIndex, const char* prefix) {
  DiagGuard* guard = GetThreadDiagGuardPtr();
  if (!guard || !(guard->GetReportFlags(classIndex) & FLAG_HANDLE)) return;
  if (!guard->GetDiagEnable() || !guard->GetDiagMsg()) return;
  // lock_ covers both the prefix and the handle; the cast to unsigned int selects the operator
  // that prints hexadecimal.
  std::lock_guard<std::recursive_mutex> hold(guard->lock_);
  guard->dumpContext_ << prefix;  // the first output opens the file, so the handle is known below
  guard->dumpContext_ << static_cast<unsigned int>(reinterpret_cast<uintptr_t>(guard->dumpContext_.GetFileHandle()))
                      << "\n\n";
}
