#include "platform/storage/Stream.h"

#include <algorithm>
#include <vector>

#include "platform/storage/CompoundFile.h"

Stream::Stream(std::shared_ptr<CompoundFile> file, uint32_t id, DWORD mode)
    : file_(std::move(file)), id_(id), mode_(mode) {}

Stream::~Stream() { file_->release(id_); }

HRESULT Stream::Read(void* buffer, ULONG count, ULONG* read) {
  if (read) *read = 0;
  if (!buffer && count) return STG_E_INVALIDPOINTER;
  size_t got = 0;
  HRESULT hr = file_->readStream(id_, pos_, buffer, count, got);
  pos_ += got;
  if (read) *read = static_cast<ULONG>(got);
  return hr;
}

HRESULT Stream::Write(const void* buffer, ULONG count, ULONG* written) {
  if (written) *written = 0;
  if (!buffer && count) return STG_E_INVALIDPOINTER;
  if ((mode_ & 3) == STGM_READ) return STG_E_ACCESSDENIED;
  size_t put = 0;
  HRESULT hr = file_->writeStream(id_, pos_, buffer, count, put);
  pos_ += put;
  if (written) *written = static_cast<ULONG>(put);
  return hr;
}

HRESULT Stream::Seek(int64_t move, DWORD origin, uint64_t* newPosition) {
  int64_t base;
  switch (origin) {
    case STREAM_SEEK_SET:
      base = 0;
      break;
    case STREAM_SEEK_CUR:
      base = static_cast<int64_t>(pos_);
      break;
    case STREAM_SEEK_END:
      base = static_cast<int64_t>(file_->streamSize(id_));
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  int64_t target = base + move;
  if ((move < 0 && target > base) || (move > 0 && target < base) || target < 0) return STG_E_INVALIDFUNCTION;
  pos_ = static_cast<uint64_t>(target);
  if (newPosition) *newPosition = pos_;
  return STG_OK;
}

HRESULT Stream::SetSize(uint64_t size) {
  if ((mode_ & 3) == STGM_READ) return STG_E_ACCESSDENIED;
  return file_->setStreamSize(id_, size);
}

HRESULT Stream::CopyTo(Stream& target, uint64_t count, uint64_t* read, uint64_t* written) {
  if (read) *read = 0;
  if (written) *written = 0;
  std::vector<uint8_t> buf(static_cast<size_t>(std::min<uint64_t>(count, 1u << 20)));
  uint64_t done = 0;
  while (done < count) {
    ULONG chunk = static_cast<ULONG>(std::min<uint64_t>(buf.size(), count - done));
    ULONG got = 0, put = 0;
    HRESULT hr = Read(buf.data(), chunk, &got);
    if (read) *read += got;
    if (FAILED(hr)) return hr;
    if (got == 0) break;
    hr = target.Write(buf.data(), got, &put);
    if (written) *written += put;
    if (FAILED(hr)) return hr;
    done += got;
    if (got < chunk) break;
  }
  return STG_OK;
}

HRESULT Stream::Commit(DWORD) {
  if ((mode_ & 3) == STGM_READ) return STG_OK;
  return file_->commit();
}

HRESULT Stream::Revert() { return STG_OK; }

HRESULT Stream::Stat(STATSTG& out, DWORD flag) const {
  HRESULT hr = file_->stat(id_, out, flag != STATFLAG_NONAME);
  out.mode = mode_;
  return hr;
}
