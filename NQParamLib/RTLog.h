// Run-time trace log: producers on any thread append stamped lines to a ring; one writer thread copies the
// ring to the log file (rolling over into numbered extension files) and, optionally, to the debugger output.
// A host creates and opens one log and hands it to each module; modules never create or free it.
#pragma once

#include "platform/core/WinTypes.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

class RTLog {
 public:
  static constexpr int kRingSize = 50000;
  static constexpr int kMaxThreads = 50;
  static constexpr size_t kMaxThreadName = 9;
  static constexpr int kMaxPath = 1023;
  // Dropping stops only once this much of the ring is free again.
  static constexpr int kOverflowRecovery = 2000;
  static constexpr int kFlushBytes = 512;
  static constexpr int kIdleFlushMs = 2000;

  RTLog();
  // Drains, stops the writer and detaches the log from the modules. Only once no other thread can still be
  // tracing through it: that is the host's to ensure, as nothing waits for calls already under way.
  ~RTLog();
  RTLog(const RTLog&) = delete;
  RTLog& operator=(const RTLog&) = delete;

  // Builds the path (directory + name, else the current directory when the name has no folder), turns file
  // output on when the path is set and maxFileSize is not 0, starts the writer and queues the start line.
  bool Open(const std::string& fileName, bool debugOutput, const std::string& directory, DWORD maxFileSize,
            bool keepTwo);
  void RegisterThread(const std::string& name);
  std::string ThreadName();
  void Message(const std::string& text);
  bool IsEnabled(DWORD bits);
  DWORD SetMask(DWORD mask);

  // Blocks until the writer has taken everything queued so far (or the log is not running).
  void WaitDrained();

  const std::string& Path() const { return m_path; }
  // Names the log derives from its path: extension file nn, and the "OLD" name a reopen moves a file to.
  static std::string ExtensionName(const std::string& path, int number);
  static std::string OldName(const std::string& path);
  // The local-time stamp "MM/DD/YY @hh:mm:ss.mmm>".
  static std::string DateTimeStamp();
  static DWORD CurrentThreadId();
  // True while log is a constructed, not yet destroyed log of this process: modules accept only such a log.
  static bool IsLive(const RTLog* log);

 private:
  struct ThreadEntry {
    DWORD id = 0;
    std::string name;
  };

  void Append(const char* text, size_t size);  // caller holds m_lock and has checked the free space
  int FreeSpace() const;
  std::string ThreadNameLocked();
  void WriterMain();
  void MoveOldFilesAside();
  bool OpenFile(const std::string& path, bool replace);
  void WriteChunk(const char* data, size_t size);
  void Flush();
  void RollOver();
  void CloseFile();

  std::mutex m_lock;  // guards the ring, the cursors, the flags and the thread registry
  std::condition_variable m_wake;
  std::condition_variable m_drained;
  bool m_dataSignal = false;
  bool m_stopSignal = false;

  DWORD m_mask = 1;
  ThreadEntry m_threads[kMaxThreads];
  int m_threadCount = 0;
  std::string m_path;
  std::string m_startLine;
  bool m_debugOutput = false;
  bool m_fileOutput = false;
  bool m_overflow = false;
  char m_ring[kRingSize] = {};
  int m_write = 0;
  int m_read = 0;

  DWORD m_maxFileSize = 0;
  bool m_keepTwo = false;
  int m_extensionCount = 0;
  DWORD m_bytesInFile = 0;
  DWORD m_bytesSinceFlush = 0;
  std::FILE* m_file = nullptr;
  std::thread m_writer;
  bool m_running = false;
  bool m_writerBusy = false;
};
