/*
 * Writes a result spectrum or chromatogram into a new analysis file, carrying over configurations,
 * calibration, logs and side files from the source analysis. Construction picks a back-end by
 * storage type and opens a staged temporary; the copy and write methods fill it, and Finish closes
 * it and commits everything staged. SaveAcquisitionData has to come before the write call, because
 * the write ends by storing the segment records which that method loads. A failed copy or write
 * sets failed_, which nothing here clears, so Finish then refuses to commit.
 */
#include "app/document/CResultFileWriter.h"

#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/VXAnalysisStorage.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/records/LcMethod.h"
#include "data/records/VXMsMethod.h"
#include "platform/core/File.h"

#include <filesystem>
#include <system_error>

namespace outputcopies {

bool CopySegmentConfigurations(VXAnalysisWrapper& source, VXAnalysisBase& writer,
                               const std::vector<SEGMENTRECORD_V40>& segments) {
  for (const SEGMENTRECORD_V40& record : segments) {
    // Record spectrum numbers count from 1, while the lookups take an index from 0: firstSpectrum
    // 5 gives 4. A record holding 0 also gives 0 instead of wrapping round the unsigned value.
    const std::string name = FieldText(record.name);
    // The data layer finds a segment's configurations by one of its spectra.
    const unsigned spectrum = record.firstSpectrum > 0 ? record.firstSpectrum - 1 : 0;
    if (source.IsMsMethodConfigured(spectrum)) {
      VXMsMethod* method = source.GetMsMethodConfig(spectrum);
      if (method && !writer.SaveConfiguration(name, method)) return false;
    } else {
      unsigned char* bytes = nullptr;
      unsigned size = 0;
      if (source.GetRawInstrumentConfig(spectrum, bytes, size) && bytes) {
        // The buffer becomes this function's to free with delete[], including on the early return
        // when saving fails.
        std::unique_ptr<unsigned char[]> owned(bytes);
        if (!writer.SaveRawConfiguration(name, owned.get(), size)) return false;
      }
    }
    if (source.IsLcMethodConfigured(spectrum)) {
      LcMethod* method = source.GetLcMethodConfig(spectrum);
      if (method && !writer.SaveConfiguration(name, method)) return false;
    }
  }
  return true;
}

bool CopyNewCalibration(VXAnalysisWrapper& source, VXAnalysisBase& writer) {
  // The constants the source's spectra are shown with: its recalibration when it has one in use. In the new file
  // they are the first entry, the one it opens with.
  double constants[16] = {};
  // A source that yields no constants is no error: there is nothing to copy, so the caller carries
  // on.
  if (!source.ReadNewCalibConst(nullptr, constants, source.MassRecalibrated() ? -1 : 0, 0)) return true;
  return writer.SaveNewCalibConst(constants) != 0;
}

bool CopyRawStream(VXAnalysisWrapper& source, VXAnalysisBase& writer, bool chromatogram) {
  unsigned char* bytes = nullptr;
  unsigned size = 0;
  const int read = chromatogram ? source.ReadRawChroData(bytes, size) : source.ReadRawLogData(bytes, size);
  // A missing or empty stream counts as success; only a failed save returns false.
  if (!read || !bytes) return true;
  std::unique_ptr<unsigned char[]> owned(bytes);
  return (chromatogram ? writer.SaveRawChroData(owned.get(), size) : writer.SaveRawLogData(owned.get(), size)) != 0;
}

}  // namespace outputcopies

CResultFileWriter::CResultFileWriter(VXAnalysisWrapper* analysis, const std::string& path, bool chromatogram)
    : m_strPath(path), m_pAnalysis(analysis), chromatogram_(chromatogram) {
  // Create's result is dropped here, so a failed open shows up later, when the write methods and
  // Finish test open_.
  if (m_pAnalysis) m_nStorageType = m_pAnalysis->GetStorageType();
  Create();
}

CResultFileWriter::~CResultFileWriter() {
  // Without a prior Finish this only closes the back-end; nothing is committed.
  if (m_pBackend && !closed_) m_pBackend->CloseAnalysis();
}

BOOL CResultFileWriter::Create() {
  if (!m_pAnalysis || m_strPath.empty()) return FALSE;
  if (Compound())
    m_pBackend = std::make_unique<VXAnalysisStorage>();
  else
    m_pBackend = std::make_unique<VXAnalysisData>();
  m_pSegments.assign(m_pAnalysis->GetNumSegments(), SEGMENTRECORD_V40{});
  dataTemporary_ = staged_.Stage(m_strPath);
  if (dataTemporary_.empty()) return FALSE;
  // WriteChromatogram writes a flat chromatogram straight to the temporary path through its own
  // VXAnalysisData, so this back-end must not open the same file.
  if (chromatogram_ && !Compound()) return open_ = true;
  std::string version;
  m_pAnalysis->GetSoftwareVersion(version);
  const int msMethod = m_pAnalysis->IsMsMethodConfigured(0) || m_pAnalysis->GetMsMethodConfig(0) ? 1 : 0;
  if (!m_pBackend->OpenSpecFile(dataTemporary_.c_str(), msMethod, version,
                                static_cast<unsigned long>(m_pSegments.size()))) {
    // Dropping the back-end keeps the destructor and Finish from closing an analysis that never
    // opened, and makes later writes fail on the null pointer.
    m_pBackend.reset();
    return FALSE;
  }
  return open_ = true;
}

std::string CResultFileWriter::SideFile(const char* extension) const { return ReplaceExtension(m_strPath, extension); }

std::string CResultFileWriter::Comment(const std::string& title) const {
  return "Result " + title + " from " + m_pAnalysis->GetCurDocFileName();
}

BOOL CResultFileWriter::CopySideFiles(bool msMethod) {
  // For these storage types no side files are copied, and that counts as success.
  if (m_nStorageType == 4 || m_nStorageType == 5 || m_nStorageType == 8) return TRUE;
  const std::string source = m_pAnalysis->GetCurDocFileName();
  for (const char* extension : {".cgm", msMethod ? ".msm" : ".bic"}) {
    const std::string from = ReplaceExtension(source, extension), to = SideFile(extension);
    std::error_code ec;
    // Nothing to copy for a side file the source lacks; never a copy onto itself.
    if (!std::filesystem::exists(from, ec) || SameFile(from, to)) continue;
    // Staging the copy lets it reach its final name together with the data file, in Finish.
    const std::string temporary = staged_.Stage(to);
    if (temporary.empty() || !CopyFileA(from.c_str(), temporary.c_str(), FALSE)) return failed_ = true, FALSE;
  }
  return TRUE;
}

BOOL CResultFileWriter::SaveAcquisitionData() {
  if (m_nStorageType != 4 || !m_pBackend) return TRUE;
  SEGMENTRECORD_V40* records = m_pSegments.data();
  // If the source's records can't be read, the zeroed ones are dropped too, so no configurations
  // are copied and SaveSegments later writes nothing.
  if (!m_pSegments.empty() && !m_pAnalysis->GetRawSegments(records)) m_pSegments.clear();
  if (!outputcopies::CopySegmentConfigurations(*m_pAnalysis, *m_pBackend, m_pSegments) ||
      !outputcopies::CopyNewCalibration(*m_pAnalysis, *m_pBackend))
    return failed_ = true, FALSE;
  return TRUE;
}

BOOL CResultFileWriter::SaveSettings(const VXStringList& lines) {
  // Unlike SaveAcquisitionData, this returns FALSE for other storage types, yet leaves failed_
  // alone, so Finish can still commit.
  if (m_nStorageType != 4 || !m_pBackend) return FALSE;
  if (!outputcopies::CopyRawStream(*m_pAnalysis, *m_pBackend, false)) return failed_ = true, FALSE;
  std::string text = "Version\\Version=3.1\r\n";
  // Nothing is put between the lines, so each must bring its own line ending.
  for (const std::string& line : lines) text += line;
  if (!m_pBackend->SaveSettingsData(text)) return failed_ = true, FALSE;
  return TRUE;
}

BOOL CResultFileWriter::WriteSpectrum(const double* x, const double* y, int n, double low, double high,
                                      const std::string& title, int centroid) {
  if (!m_pBackend || !open_) return failed_ = true, FALSE;
  const std::string comment = Comment(title);
  if (!m_pBackend->SaveSpecAnalysisHeader(1, low, high, comment.c_str()) ||
      !m_pBackend->SaveSpecData(x, y, n, 0, centroid, m_pAnalysis->GetMsMethodSegmentNo(),
                                m_pAnalysis->GetMsMethodEventNo(), nullptr, 0))
    return failed_ = true, FALSE;
  if (!Compound()) {
    // The flat back-end completes its file with the log block: the source's acquisition constants close it.
    double constants[2] = {0.0, 0.0};
    m_pAnalysis->GetOrigCalibConst(constants);
    if (!m_pBackend->SaveLogData(constants[0], constants[1])) return failed_ = true, FALSE;
  }
  return SaveSegments();
}

BOOL CResultFileWriter::WriteChromatogram(const double* times, const double* values, int n, const std::string& title) {
  const std::string comment = Comment(title);
  if (!Compound()) {
    // A flat source's result chromatogram is a flat result chromatogram file of its own.
    VXAnalysisData flat;
    if (!open_ || !flat.SaveChroDataFile(dataTemporary_.c_str(), times, values, n, comment.c_str()))
      return failed_ = true, FALSE;
    return TRUE;
  }
  auto* storage = dynamic_cast<VXAnalysisStorage*>(m_pBackend.get());
  if (!storage || !open_ || !storage->SaveSpecAnalysisHeader(1, 0.0, 0.0, comment.c_str()) ||
      !storage->SaveChroData(times, values, n, comment.c_str()))
    return failed_ = true, FALSE;
  return SaveSegments();
}

BOOL CResultFileWriter::SaveSegments() {
  // Having no segment records to store is success, so both write methods can end here whatever the
  // storage type.
  if (m_nStorageType != 4 || !m_pBackend || m_pSegments.empty()) return TRUE;
  // The first record says whether the result holds absorbance data.
  if (m_nDataType == 0)
    m_pSegments[0].dataFlags |= 0x10u;
  else
    m_pSegments[0].dataFlags &= ~0x10u;
  const SEGMENTRECORD_V40* records = m_pSegments.data();
  const unsigned count = static_cast<unsigned>(m_pSegments.size());
  if (!m_pBackend->SaveRawSegmentData(records, count)) return failed_ = true, FALSE;
  return TRUE;
}

BOOL CResultFileWriter::Finish() {
  // Closing comes before the size check and the commit, so both see the finished file; closed_
  // then stops the destructor from closing again.
  if (m_pBackend && !closed_) m_pBackend->CloseAnalysis();
  closed_ = true;
  std::error_code ec;
  // On error file_size returns the largest value, not 0, so ec needs its own test after the call.
  // An empty file is refused as well.
  if (!open_ || failed_ || std::filesystem::file_size(dataTemporary_, ec) == 0 || ec) return FALSE;
  return staged_.CommitAll() ? TRUE : FALSE;
}
