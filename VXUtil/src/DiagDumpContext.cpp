/*
 * Every insertion operator ends in Diag_OutputString, either by formatting its value as text or by
 * letting the object dump itself back into this context. Diag_OutputString builds the bytes, has
 * CheckOpenDumpFile open the file when needed and writes them at once. file_ and fileOpened_ are
 * set together by TryOpen, and state_ goes from 0 to 3 at the first failed write or flush. The
 * context holds no lock, so callers on several threads must serialize their use.
 */
#include "VXUtil/src/DiagDumpContext.h"

#include <unistd.h>

#include <cstdio>

#include "platform/core/Crt.h"
#include "platform/core/File.h"
#include "platform/core/Text.h"
#include "platform/core/CObject.h"
#include "VXUtil/src/GenericFile.h"
#include "VXUtil/src/GenericService.h"
#include "VXUtil/src/RegistryEntry.h"

DiagDumpContext::DiagDumpContext() = default;

DiagDumpContext::DiagDumpContext(BOOLTYPE useFile, const char* fileName) : useFile_(useFile) {
  if (useFile_ && fileName) {
    fileName_ = fileName;
    if (fileName_.size() > static_cast<size_t>(MAX_FILE_NAME_LEN)) fileName_.resize(MAX_FILE_NAME_LEN);
  }
  // With messageSize_ 300 this reserves 601 characters; a text cut to 280 grows to 560 at most, so
  // output_ is not reallocated while it is built.
  output_.reserve(2 * static_cast<size_t>(messageSize_) + 1);
}

DiagDumpContext::~DiagDumpContext() {
  if (fileOpened_ && file_) CloseHandle(file_);
}

// Members change only on success, so a failed attempt leaves the context unopened and GetLastError
// valid for the caller's decision.
bool DiagDumpContext::TryOpen(const std::string& name) {
  HANDLE file =
      CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  file_ = file;
  fileOpened_ = 1;
  return true;
}

void DiagDumpContext::CheckOpenDumpFile() {
  if (fileOpened_ || !useFile_) return;
  if (TryOpen(fileName_)) return;
  if (GetLastError() == static_cast<DWORD>(ERROR_SHARING_VIOLATION)) {
    // Another process holds the file: replace the character before the extension's dot (or the last
    // character) by 2..9. Only a dot of the file name counts, never one in a folder name.
    const size_t nameStart = fileName_.find_last_of("\\/") == std::string::npos ? 0 : fileName_.find_last_of("\\/") + 1;
    const size_t dot = fileName_.rfind('.');
    // For "logs\diag.txt" nameStart is 5 and dot is 9, so position 8 is replaced and
    // "logs\dia2.txt" is tried first. A name such as ".txt" has its dot at nameStart and gets its
    // last character replaced.
    const size_t at = (dot == std::string::npos || dot <= nameStart) ? fileName_.size() - 1 : dot - 1;
    for (char digit = '2'; digit <= '9'; ++digit) {
      std::string alternative = fileName_;
      alternative[at] = digit;
      if (TryOpen(alternative)) return;
      // Another digit helps only against a sharing conflict; a different error goes straight to
      // the exit below.
      if (GetLastError() != static_cast<DWORD>(ERROR_SHARING_VIOLATION)) break;
    }
  } else {
    const size_t sep = fileName_.find_last_of("\\/");
    if (sep != std::string::npos && sep > 0) {
      // The result is not looked at, because the second TryOpen decides whether the folder is
      // usable.
      GenericFile::CreateDirBranch(fileName_.substr(0, sep).c_str(), 0);
      if (TryOpen(fileName_)) return;
    }
  }
  // The service is reported as stopped first, since _exit below runs no destructors that could
  // still do it.
  if (service_) {
    GenericService* service = GenericService::primaryServicePtr;
    if (service && service->IsRunningAsService()) service->Conclude();
  }
  std::fflush(nullptr);
  _exit(1);
}

void DiagDumpContext::Diag_OutputString(const char* text) {
  message_.assign(text ? text : "");
  const size_t cut = static_cast<size_t>(messageSize_ - 20);
  if (message_.size() > cut) message_.resize(cut);
  // previous holds the last source character, so "a\nb" becomes "a\r\nb" while a "\r\n" already in
  // the text stays as it is.
  output_.clear();
  char previous = '\0';
  for (char c : message_) {
    if (c == '\n' && previous != '\r') output_ += '\r';
    output_ += c;
    previous = c;
  }
  if (state_ != 0) return;
  CheckOpenDumpFile();
  DWORD written = 0;
  // A short write counts as a failure too, and state_ 3 makes later calls return before the file
  // is touched.
  if (!output_.empty() && (!WriteFile(file_, output_.data(), static_cast<DWORD>(output_.size()), &written, nullptr) ||
                           written != output_.size()))
    state_ = 3;
  output_.clear();
}

// Flushing never opens the file; before the first output it does nothing.
void DiagDumpContext::Diag_Flush() {
  if (state_ != 0 || !fileOpened_) return;
  if (!FlushFileBuffers(file_)) state_ = 3;
}

DiagDumpContext& DiagDumpContext::operator<<(const char* text) {
  Diag_OutputString(text ? text : "(NULL)");
  return *this;
}
DiagDumpContext& DiagDumpContext::operator<<(const std::string& text) {
  Diag_OutputString(text.c_str());
  return *this;
}
DiagDumpContext& DiagDumpContext::operator<<(unsigned char value) {
  return *this << StringPrintf("0x%X", unsigned{value});
}
DiagDumpContext& DiagDumpContext::operator<<(unsigned short value) {
  return *this << StringPrintf("%u", unsigned{value});
}
DiagDumpContext& DiagDumpContext::operator<<(unsigned int value) { return *this << StringPrintf("0x%X", value); }
DiagDumpContext& DiagDumpContext::operator<<(long value) { return *this << StringPrintf("%ld", value); }
DiagDumpContext& DiagDumpContext::operator<<(unsigned long value) { return *this << StringPrintf("%lu", value); }
DiagDumpContext& DiagDumpContext::operator<<(int value) { return *this << StringPrintf("%d", value); }
// Only the exact value TRUE prints as "TRUE"; another nonzero value prints as "FALSE".
DiagDumpContext& DiagDumpContext::operator<<(BOOLTYPE value) { return *this << (value == TRUE ? "TRUE" : "FALSE"); }
DiagDumpContext& DiagDumpContext::operator<<(const fw::CObject* object) {
  if (!object) return *this << "NULL";
  object->Dump(*this);
  return *this;
}
DiagDumpContext& DiagDumpContext::operator<<(const fw::CObject& object) {
  object.Dump(*this);
  return *this;
}
DiagDumpContext& DiagDumpContext::operator<<(RegistryEntry* entry) {
  if (!entry) return *this << "NULL";
  entry->Dump(*this);
  return *this;
}
DiagDumpContext& DiagDumpContext::operator<<(RegistryEntry& entry) {
  entry.Dump(*this);
  return *this;
}
DiagDumpContext& DiagDumpContext::operator<<(const void* pointer) {
  return *this << StringPrintf("$%lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pointer)));
}
DiagDumpContext& DiagDumpContext::operator<<(const WCHAR* text) {
  if (!text) return *this << "(NULL)";
  std::string converted = Utf16ToCp1252(text);
  // This bounds the converted text only; Diag_OutputString still applies its own shorter cut.
  if (converted.size() > 512) converted.resize(512);
  return *this << converted;
}
DiagDumpContext& DiagDumpContext::operator<<(double value) { return *this << StringPrintf("%.6g", value); }
