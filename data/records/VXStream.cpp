#include "data/records/VXStream.h"

#include "platform/core/Text.h"

VXStream::VXStream(std::string name) : name_(std::move(name)) {}

VXStream::~VXStream() { Close(); }

BOOL VXStream::Create(Storage* parent) {
  if (stream_ || !parent) return FALSE;
  return SUCCEEDED(parent->CreateStream(Cp1252ToUtf16(name_), kCreateMode, stream_));
}

BOOL VXStream::Open(Storage* parent, int readOnly) {
  if (stream_ || !parent) return FALSE;
  readOnly_ = readOnly;
  return SUCCEEDED(parent->OpenStream(Cp1252ToUtf16(name_), readOnly ? kReadMode : kOpenMode, stream_));
}

BOOL VXStream::Read(void* buffer, DWORD byteCount) {
  if (!stream_) return FALSE;
  ULONG got = 0;
  return SUCCEEDED(stream_->Read(buffer, byteCount, &got)) && got == byteCount;
}

BOOL VXStream::Write(const void* buffer, DWORD byteCount) {
  if (!stream_) return FALSE;
  ULONG put = 0;
  return SUCCEEDED(stream_->Write(buffer, byteCount, &put)) && put == byteCount;
}

BOOL VXStream::SetSize(DWORD size) { return stream_ && SUCCEEDED(stream_->SetSize(size)); }

DWORD VXStream::GetSize() {
  STATSTG st;
  if (!stream_ || FAILED(stream_->Stat(st, STATFLAG_NONAME))) return 0;
  return static_cast<DWORD>(st.size);
}

uint64_t VXStream::GetSize64() {
  STATSTG st;
  if (!stream_ || FAILED(stream_->Stat(st, STATFLAG_NONAME))) return 0;
  return st.size;
}

uint64_t VXStream::GetCurPosition64() {
  uint64_t pos = 0;
  if (!stream_ || FAILED(stream_->Seek(0, STREAM_SEEK_CUR, &pos))) return UINT64_MAX;
  return pos;
}

BOOL VXStream::Seek64(uint64_t position) {
  uint64_t pos = 0;
  return stream_ && position <= static_cast<uint64_t>(INT64_MAX) &&
         SUCCEEDED(stream_->Seek(static_cast<int64_t>(position), STREAM_SEEK_SET, &pos)) && pos == position;
}

BOOL VXStream::CopyTo(VXStream* target, DWORD byteCount) {
  if (byteCount == 0 || !target || !stream_ || !target->stream_) return FALSE;
  if (FAILED(stream_->Seek(0, STREAM_SEEK_SET, nullptr))) return FALSE;
  uint64_t read = 0, written = 0;
  HRESULT hr = stream_->CopyTo(*target->stream_, byteCount, &read, &written);
  return SUCCEEDED(hr) && read == byteCount && written == byteCount;
}

DWORD VXStream::SetFilePointer(LONG offset, DWORD origin) {
  uint64_t pos = 0;
  if (!stream_ || FAILED(stream_->Seek(static_cast<int64_t>(offset), origin, &pos))) return 0xFFFFFFFFu;
  return static_cast<DWORD>(pos);
}

DWORD VXStream::GetCurPosition() {
  uint64_t pos = 0;
  if (!stream_ || FAILED(stream_->Seek(0, STREAM_SEEK_CUR, &pos))) return 0xFFFFFFFFu;
  return static_cast<DWORD>(pos);
}

void VXStream::RollBack() {
  if (stream_) stream_->Revert();
}

void VXStream::FlushFileBuffers() {
  if (stream_) stream_->Commit(STGC_DEFAULT);
}

void VXStream::Close() {
  if (!stream_) return;
  stream_->Commit(STGC_DEFAULT);
  stream_.reset();
}

void VXStream::GetName(std::string* name) const {
  if (name) *name = name_;
}
