// The per-thread diagnostic guard: switches read from the registry, report flags per library class, and
// the dump file the reports go to. Library code reports through the calling thread's guard; a thread
// without one reports nothing.
#pragma once

#include <mutex>
#include <string>

#include "platform/core/CObject.h"
#include "VXUtil/src/DiagDumpContext.h"
#include "VXUtil/src/VXUtilDefs.h"

class RegistryKey;

class DiagGuard : public fw::CObject {
 public:
  static constexpr int CLASS_INDEX = 1;
  static constexpr int MAX_CLASS_INDEX = 42;
  static constexpr DWORD INIT_REPORT_FLAGS = 0x73;
  static constexpr DWORD FLAG_HANDLE = 0x80;
  static constexpr DWORD FLAG_PROGRESS = 0x20;
  static constexpr DWORD FLAG_ERROR = 0x10;

  enum ClassNameIndex {
    DIAG_GUARD = 1,
    GENERIC_FILE = 3,
    GENERIC_TEXT = 4,
    SERVICE_THREAD = 5,
    WIN_THREAD = 6,
    WIN_APP = 7,
  };

  explicit DiagGuard(const char* dumpFileName);
  // A guard without dump file: switches and flags as for a named one; its output is dropped.
  DiagGuard();
  ~DiagGuard() override;

  static DiagGuard* GetThreadDiagGuardPtr();
  static void SetThreadDiagGuardPtr(DiagGuard* guard);

  // With monitor TRUE each switch is read again from the registry first.
  BOOLTYPE GetDiagEnable();
  BOOLTYPE GetDiagAst();
  BOOLTYPE GetDiagAstv();
  BOOLTYPE GetDiagErr();
  BOOLTYPE GetDiagMsg();
  BOOLTYPE GetDiagFlagValue(const char* name, BOOLTYPE* value);
  static BOOLTYPE GetInitDiagFlagValue(const char* name, BOOLTYPE* value);
  static void InitDiagFlagValues();
  // Call before deleting a diagnostics key: every guard holding it (and initDiagRegKeyPtr, when it is that
  // key) lets go of it, and no switch is being read through it when this returns. Guards then keep the
  // switch values they had.
  static void ForgetDiagRegKey(RegistryKey* key);

  void FailedLine(const char* file, int line, const char* compileTime, const char* expression);
  // Ends the process at once with exit code 1.
  virtual void ExitAfterAssert();
  void FlushDiagFile();
  void TestPath() {}
  void DiagMemory(const char*) {}

  DWORD GetReportFlags(int classIndex) const;
  void SetReportFlags(int classIndex, DWORD flags);
  DiagDumpContext& GetDumpContext() { return dumpContext_; }

  // The report rules of the library's classes, applied with the calling thread's guard.
  static void ReportAssertion(int classIndex, const char* file, int line, const char* compileTime,
                              const char* expression);
  static void ReportError(int classIndex, const std::string& text);
  // bit: FLAG_PROGRESS or FLAG_HANDLE.
  static void ReportMessage(int classIndex, DWORD bit, const std::string& text);
  // The handle report: prefix, the dump file's handle ("0x%X"), two line ends.
  static void ReportHandle(int classIndex, const char* prefix);

  static BOOLTYPE initDiagEnable;
  static BOOLTYPE initDiagAst;
  static BOOLTYPE initDiagAstv;
  static BOOLTYPE initDiagErr;
  static BOOLTYPE initDiagMsg;
  static BOOLTYPE initMonitorDiagFlags;
  static BOOLTYPE initDiagPath;
  static BOOLTYPE initDiagWhere;
  static RegistryKey* initDiagRegKeyPtr;

 protected:
  void Write(const std::string& text);
  // The switch, read again from the registry first when monitored.
  BOOLTYPE Monitored(const char* name, BOOLTYPE& value);

 private:
  BOOLTYPE diagEnable_;
  BOOLTYPE diagAst_;
  BOOLTYPE diagAstv_;
  BOOLTYPE diagErr_;
  BOOLTYPE diagMsg_;
  BOOLTYPE monitor_;
  BOOLTYPE diagPath_;
  BOOLTYPE diagWhere_;
  RegistryKey* diagRegKey_;
  DWORD reportFlags_[MAX_CLASS_INDEX + 1];
  DiagDumpContext dumpContext_;
  std::recursive_mutex lock_;
};
