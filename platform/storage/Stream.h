// An open stream element: a byte sequence with a position. Sizes and positions are 64-bit; one transfer is at
// most 4 GB - 1 bytes, as on the platform this stands in for. The element stays open (and unavailable to a
// second opener) until the handle is destroyed.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/storage/StorageTypes.h"

class CompoundFile;

class Stream {
 public:
  Stream(std::shared_ptr<CompoundFile> file, uint32_t id, DWORD mode);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Reads up to count bytes at the position; fewer only at the end of the stream. read may be null.
  HRESULT Read(void* buffer, ULONG count, ULONG* read);
  HRESULT Write(const void* buffer, ULONG count, ULONG* written);
  // Moves the position by a signed offset from STREAM_SEEK_SET, _CUR or _END; newPosition may be null.
  HRESULT Seek(int64_t move, DWORD origin, uint64_t* newPosition);
  HRESULT SetSize(uint64_t size);
  // Copies count bytes from the position to the target's position; both positions advance.
  HRESULT CopyTo(Stream& target, uint64_t count, uint64_t* read, uint64_t* written);
  // Direct mode: the data is in the file at once, but only a commit writes the tables and the header that make
  // it reachable there; Commit of a stream opened for writing commits the whole file, as the storage's does.
  // Revert has nothing to undo.
  HRESULT Commit(DWORD flags);
  HRESULT Revert();
  HRESULT Stat(STATSTG& out, DWORD flag) const;

 private:
  std::shared_ptr<CompoundFile> file_;
  uint32_t id_;
  DWORD mode_;
  uint64_t pos_ = 0;
};
