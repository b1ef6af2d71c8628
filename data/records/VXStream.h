// One stream element of a compound file, as the storage classes hand it out. Truth values are 32-bit integers;
// sizes and positions are the low 32 bits of the stream's, except in the 64-bit forms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/WinTypes.h"
#include "platform/storage/Storage.h"

class VXStream {
 public:
  // The modes of every element the storage classes create or open: exclusive, direct.
  static constexpr DWORD kCreateMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
  static constexpr DWORD kOpenMode = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
  static constexpr DWORD kReadMode = STGM_SHARE_EXCLUSIVE | STGM_READ;

  explicit VXStream(std::string name);
  virtual ~VXStream();
  VXStream(const VXStream&) = delete;
  VXStream& operator=(const VXStream&) = delete;

  BOOL Create(Storage* parent);
  BOOL Open(Storage* parent, int readOnly);
  // Byte counts for every overload; true only when exactly that many bytes moved.
  BOOL Read(unsigned char* buffer, DWORD byteCount) { return Read(static_cast<void*>(buffer), byteCount); }
  BOOL Read(int* buffer, DWORD byteCount) { return Read(static_cast<void*>(buffer), byteCount); }
  BOOL Read(float* buffer, DWORD byteCount) { return Read(static_cast<void*>(buffer), byteCount); }
  BOOL Read(void* buffer, DWORD byteCount);
  BOOL Write(const unsigned char* buffer, DWORD byteCount) {
    return Write(static_cast<const void*>(buffer), byteCount);
  }
  BOOL Write(const int* buffer, DWORD byteCount) { return Write(static_cast<const void*>(buffer), byteCount); }
  BOOL Write(const float* buffer, DWORD byteCount) { return Write(static_cast<const void*>(buffer), byteCount); }
  BOOL Write(const void* buffer, DWORD byteCount);
  BOOL SetSize(DWORD size);
  DWORD GetSize();
  // The whole 64-bit size and position, for layouts whose offsets reach past 2 GB.
  uint64_t GetSize64();
  uint64_t GetCurPosition64();
  BOOL Seek64(uint64_t position);
  BOOL CopyTo(VXStream* target, DWORD byteCount);
  // Returns the new position, 0xFFFFFFFF on failure.
  DWORD SetFilePointer(LONG offset, DWORD origin);
  DWORD GetCurPosition();
  void RollBack();
  void FlushFileBuffers();
  void Close();
  void GetName(std::string* name) const;

  bool IsOpen() const { return stream_ != nullptr; }
  int IsReadOnly() const { return readOnly_; }

 private:
  std::string name_;
  std::unique_ptr<Stream> stream_;
  int readOnly_ = 0;
};
