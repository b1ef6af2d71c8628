// The saved-trace stores beside a data file: a compound file (".sts" for spectra, ".cts" for chromatograms)
// whose kind storage ("SpecTrace" or "ChroTrace") holds one sub-storage per trace ("Trace%d") and one raw
// little-endian stream per value.
#pragma once

#include "data/records/VXStorage.h"
#include "data/records/VXSubStorage.h"
#include "platform/core/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class CTraceStorage {
 public:
  virtual ~CTraceStorage() = default;

  virtual int Open(const char* dataFilePath, int readOnly) = 0;
  virtual int OpenStorage(VXStorage* storage, int readOnly) = 0;
  virtual void Close() = 0;
  virtual VXStorage* GetStorage() = 0;
  virtual int IsOpen() = 0;
  virtual int GetNumStoredTraces(int readOnly) = 0;
  virtual int GetListStoredTraces(std::vector<std::string>* out, int readOnly) = 0;
  virtual int IsStoredTrace(const char* trace) = 0;
  virtual DWORD GetSize(const char* key, int readOnly) = 0;
  virtual DWORD GetSize(const char* trace, const char* key, int readOnly) = 0;
  virtual int Read(const char* key, void* buffer, DWORD size, int readOnly) = 0;
  virtual int Read(const char* trace, const char* key, void* buffer, DWORD size, int readOnly) = 0;
  virtual int Write(const char* key, const void* buffer, DWORD size) = 0;
  virtual int Write(const char* trace, const char* key, const void* buffer, DWORD size) = 0;
  virtual int Delete(const char* key) = 0;
  virtual int Delete(const char* trace, const char* key) = 0;
  virtual int OpenTrace(const char* trace, int readOnly) = 0;
  virtual void CloseTrace() = 0;
  // Renames the current trace, or the named one; FALSE when the new name is taken or the trace is absent.
  virtual int Rename(const char* newName) = 0;
  virtual int Rename(const char* trace, const char* newName) = 0;
  virtual std::string GetDefaultExtension() = 0;

 protected:
  // Only the store itself opens files and containers; traces and lists go through the operations above.
  virtual void Init() {}
  // The data file's path with this kind's extension in place of its own; empty for a null path.
  virtual std::string GenerateStorageFileName(const char* dataFilePath);
  // The system's temporary folder; empty when it has none.
  virtual std::string GetDefaultFolder();
};

class CTraceVXStorage : public CTraceStorage {
 public:
  ~CTraceVXStorage() override;

  // A file that is absent is created only for a writable open; a file that is not a compound file fails and is
  // left as it is.
  int Open(const char* dataFilePath, int readOnly) override;
  int OpenStorage(VXStorage* storage, int readOnly) override;
  void Close() override { Init(); }
  VXStorage* GetStorage() override { return m_storage; }
  int IsOpen() override { return m_storage != nullptr && m_storage->IsOpen(); }
  int GetNumStoredTraces(int readOnly) override;
  int GetListStoredTraces(std::vector<std::string>* out, int readOnly) override;
  int IsStoredTrace(const char* trace) override;
  DWORD GetSize(const char* key, int readOnly) override;
  DWORD GetSize(const char* trace, const char* key, int readOnly) override;
  int Read(const char* key, void* buffer, DWORD size, int readOnly) override;
  int Read(const char* trace, const char* key, void* buffer, DWORD size, int readOnly) override;
  int Write(const char* key, const void* buffer, DWORD size) override;
  int Write(const char* trace, const char* key, const void* buffer, DWORD size) override;
  int Delete(const char* key) override;
  int Delete(const char* trace, const char* key) override;
  int OpenTrace(const char* trace, int readOnly) override;
  void CloseTrace() override;
  int Rename(const char* newName) override;
  int Rename(const char* trace, const char* newName) override;
  const std::string& GetFileName() const { return m_fileName; }

  // The kind storage below the root: "SpecTrace" or "ChroTrace".
  virtual std::string GetRootTraceStorageName(int) = 0;

 protected:
  void Init() override;
  VXSubStorage* GetRootTraceStorage(int readOnly);
  VXSubStorage* CreateRootTraceStorage(int readOnly);
  VXSubStorage* GetTraceStorage(const char* trace, int readOnly);
  VXSubStorage* CreateTraceStorage(const char* trace, int readOnly);

 private:
  VXSubStorage* GetWritableOrReadRoot();
  static DWORD StreamSize(VXSubStorage* container, const char* key);
  static int ReadStream(VXSubStorage* container, const char* key, void* buffer, DWORD size);
  // keepOpen leaves the stream open until the trace is closed.
  static int WriteStream(VXSubStorage* container, const char* key, const void* buffer, DWORD size, bool keepOpen);

  VXStorage* m_storage = nullptr;
  std::unique_ptr<VXStorage> m_owned;
  VXSubStorage* m_current = nullptr;
  std::string m_currentName;
  std::string m_fileName;
};

class CSpecTraceStorage : public CTraceVXStorage {
 public:
  std::string GetDefaultExtension() override { return ".sts"; }
  std::string GetRootTraceStorageName(int) override { return "SpecTrace"; }
};

class CChroTraceStorage : public CTraceVXStorage {
 public:
  std::string GetDefaultExtension() override { return ".cts"; }
  std::string GetRootTraceStorageName(int) override { return "ChroTrace"; }
};

// Reads a text value: up to its first NUL byte, or the stream's end when it has none. Absent reads as empty.
bool ReadTraceText(CTraceStorage& storage, const char* key, std::string& text, int readOnly);
