// Writes diagnostic text to a dump file opened on the first output (other processes may read it, not write
// it). Line feeds go out as CR LF; each text is cut to 280 characters; after a file error all output is dropped.
#pragma once

#include <string>
#include <vector>

#include "VXUtil/src/VXUtilDefs.h"

namespace fw {
class CObject;
}
class RegistryEntry;

class DiagDumpContext {
 public:
  static constexpr int MAX_FILE_NAME_LEN = 255;
  static constexpr int initTextOutBufferSize = 255;
  static constexpr int INIT_MSG_BUFFER_SIZE = 300;

  DiagDumpContext();
  DiagDumpContext(BOOLTYPE useFile, const char* fileName);
  DiagDumpContext(const DiagDumpContext&) = delete;
  DiagDumpContext& operator=(const DiagDumpContext&) = delete;
  virtual ~DiagDumpContext();

  void SetServiceFlag() { service_ = 1; }
  // Opens the file if needed; a file that cannot be opened ends the process with exit code 1.
  void CheckOpenDumpFile();
  void Diag_OutputString(const char* text);
  void Diag_Flush();

  HANDLE GetFileHandle() const { return file_; }
  int GetState() const { return state_; }
  const std::string& GetFileName() const { return fileName_; }

  DiagDumpContext& operator<<(const char* text);
  DiagDumpContext& operator<<(const std::string& text);
  DiagDumpContext& operator<<(unsigned char value);
  DiagDumpContext& operator<<(unsigned short value);
  DiagDumpContext& operator<<(unsigned int value);
  DiagDumpContext& operator<<(long value);
  DiagDumpContext& operator<<(unsigned long value);
  DiagDumpContext& operator<<(int value);
  DiagDumpContext& operator<<(BOOLTYPE value);
  DiagDumpContext& operator<<(const fw::CObject* object);
  DiagDumpContext& operator<<(const fw::CObject& object);
  DiagDumpContext& operator<<(RegistryEntry* entry);
  DiagDumpContext& operator<<(RegistryEntry& entry);
  DiagDumpContext& operator<<(const void* pointer);
  DiagDumpContext& operator<<(const WCHAR* text);
  DiagDumpContext& operator<<(double value);

 private:
  bool TryOpen(const std::string& name);

  int service_ = 0;
  BOOLTYPE useFile_ = FALSE;
  int fileOpened_ = 0;
  std::string fileName_;
  int state_ = 0;
  int messageSize_ = INIT_MSG_BUFFER_SIZE;
  HANDLE file_ = nullptr;
  std::string message_;
  std::string output_;  // room for a cut text whose every line feed became two characters
};
