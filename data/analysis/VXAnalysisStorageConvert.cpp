// The writers other back-ends convert their data with: spectra appended as they are read from the source, the
// spectra header with its log, and one chromatogram. They write straight to the streams, so a conversion of many
// spectra costs two stream writes per spectrum.
#include "data/analysis/VXAnalysisStorage.h"
#include "data/records/VXStream.h"
#include "platform/core/File.h"

#include <algorithm>

namespace {

template <class T>
void Append(std::vector<uint8_t>& out, const T& layout) {
  serial::ByteWriter w(out);
  WriteLayout(w, layout);
}

}  // namespace

BOOL VXAnalysisStorage::AppendToStream(VXStream* stream, const std::vector<uint8_t>& bytes) {
  if (!stream || !stream->IsOpen() || stream->SetFilePointer(0, FILE_END) == 0xFFFFFFFFu ||
      !stream->Write(bytes.data(), static_cast<DWORD>(bytes.size()))) {
    m_lastError = ANERR_WRITE;
    return FALSE;
  }
  return TRUE;
}

BOOL VXAnalysisStorage::WriteAtStart(VXStream* stream, const std::vector<uint8_t>& bytes) {
  if (!stream || !stream->IsOpen() || stream->SetFilePointer(0, FILE_BEGIN) == 0xFFFFFFFFu ||
      !stream->Write(bytes.data(), static_cast<DWORD>(bytes.size()))) {
    m_lastError = ANERR_WRITE;
    return FALSE;
  }
  return TRUE;
}

BOOL VXAnalysisStorage::SaveOspreySpecData(const float* x, const unsigned long* y, _tagSUBHDR& record) {
  if (!m_storage->IsOpen() || !m_spc || !m_indexStream || (record.sub.subnpts && (!x || !y))) return FALSE;
  const uint32_t n = record.sub.subnpts;
  record.dataOffset = m_spc->GetSize();
  std::vector<uint8_t> entry;
  Append(entry, record);
  if (!AppendToStream(m_indexStream, entry)) return FALSE;
  std::vector<uint8_t> points;
  points.reserve(size_t{n} * 8);
  serial::ByteWriter w(points);
  for (uint32_t i = 0; i < n; ++i) w.f32(x[i]);
  for (uint32_t i = 0; i < n; ++i) w.u32(static_cast<uint32_t>(y[i]));
  return AppendToStream(m_spc, points);
}

BOOL VXAnalysisStorage::SaveVantorSpecData(const float* x, const unsigned long* y, _tagSUBHDR& record) {
  if (!m_storage->IsOpen() || !m_spc || !m_indexStream || (record.sub.subnpts && !y)) return FALSE;
  const uint32_t n = record.sub.subnpts;
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t{n} * 4);
  serial::ByteWriter w(bytes);
  if (x) {
    for (uint32_t i = 0; i < n; ++i) w.f32(x[i]);
    if (!AppendToStream(m_spc, bytes)) return FALSE;
    bytes.clear();
  }
  record.dataOffset = m_spc->GetSize();
  std::vector<uint8_t> entry;
  Append(entry, record);
  if (!AppendToStream(m_indexStream, entry)) return FALSE;
  for (uint32_t i = 0; i < n; ++i) w.u32(static_cast<uint32_t>(y[i]));
  return AppendToStream(m_spc, bytes);
}

BOOL VXAnalysisStorage::SaveLog(_tagSPCHDR& header, const tagLOGSTC& logHeader, const char* text, size_t textBytes) {
  if (!m_storage->IsOpen()) return FALSE;
  // The log goes to its own stream; the header's log offset points just past the header.
  header.recordSize = 36;
  header.flogoff = static_cast<uint32_t>(_tagSPCHDR::kSize);
  std::vector<uint8_t> image;
  Append(image, header);
  if (!WriteAtStart(m_anHeader, image)) return FALSE;
  m_specHeader = header;
  std::vector<uint8_t> log;
  Append(log, logHeader);
  // The text written is what the caller holds, never more than the header announces.
  if (logHeader.logsizd != 0 && text)
    log.insert(log.end(), text, text + std::min<size_t>(logHeader.logsizd, textBytes));
  return WriteAtStart(m_logStream, log);
}

BOOL VXAnalysisStorage::SaveChroData(const double* x, const double* y, int n, const char* title) {
  if (!m_storage->IsOpen() || !m_cgm || n < 0 || (n > 0 && (!x || !y))) return FALSE;
  if (!LoadChannels()) return FALSE;  // channels still read from the stream keep the values they had
  const std::string name = title ? title : "";
  const std::vector<uint8_t> image = SingleTraceChroImage(m_chroHeader, x, y, n, name, name);
  return WriteAtStart(m_cgm, image);
}

std::vector<uint8_t> VXAnalysisStorage::SingleTraceChroImage(_tagSPCHDR& header, const double* x, const double* y,
                                                             int n, const std::string& comment,
                                                             const std::string& traceName) {
  header.SetComment(comment);
  header.fnsub = 1;
  header.fnpts = static_cast<uint32_t>(n);
  header.fexp = 0;
  header.fdate = SpcDateNow();
  std::vector<uint8_t> image;
  image.reserve(_tagSPCHDR::kSize + 64 + size_t(n) * 12);
  Append(image, header);
  serial::ByteWriter w(image);
  w.zeros(size_t(n) * 4);
  for (int i = 0; i < n; ++i) w.f32(static_cast<float>(x[i] * 60.0));
  AppendTraceHeader(image, 0, traceName);
  for (int i = 0; i < n; ++i) w.f32(static_cast<float>(y[i]));
  return image;
}

void VXAnalysisStorage::AppendTraceHeader(std::vector<uint8_t>& out, uint32_t index, const std::string& name) {
  serial::ByteWriter w(out);
  w.u32(index);
  std::array<char, 32> field{};
  SetFieldText(field, name);
  w.bytes(field.data(), field.size());
  w.zeros(28);
}
