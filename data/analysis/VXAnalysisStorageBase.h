// The root of an analysis kept in a compound file: the 136-byte main header in the stream "header", the summary
// information, numbered names for new analyses, and copies between plain files and streams.
#pragma once

#include "data/analysis/AnalysisLayouts.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"

#include <cstdio>
#include <string>

class VXAnalysisStorageBase : public VXStorage {
 public:
  // Room of the software-version text in the header, its terminator not counted.
  static constexpr size_t kMaxSoftwareVersion = 11;

  VXAnalysisStorageBase();
  ~VXAnalysisStorageBase() override;

  // Creates the file named by BuildAnalysisName and writes the header; the fifth of the trailing texts is not
  // stored. Without auto-numbering an existing file of that name is never replaced: the result is then 0.
  int CreateAnalysis(unsigned storageType, int version, const std::string& softwareVersion, const std::string& folder,
                     const std::string& baseName, int autoNumber, std::string* createdName,
                     const std::string& createApp, const std::string& title, const std::string& subject,
                     const std::string& author, const std::string& unused, const std::string& comments);
  // 1 for a compound file whose header names storage type 4 or 5; anything else leaves the object closed.
  int OpenAnalysis(const std::string& path, int readOnly);
  // Writes the header back (header changes reach the file only here) and closes; 0 when nothing is open.
  int TerminateAnalysis();

  // While the file is open writable each setter writes the summary information at once; otherwise nothing
  // happens.
  void SetTitle(const std::string& text);
  void SetSubject(const std::string& text);
  void SetAuthor(const std::string& text);
  void SetKeywords(const std::string& text);
  void SetComments(const std::string& text);
  void SetLastSavedBy(const std::string& text);
  void SetCreateAppName(const std::string& text);

  unsigned GetAnalysisStorageType() const { return m_header.dataType; }
  void SetAnalysisStorageType(unsigned type) { m_header.dataType = type; }
  unsigned GetAnalysisVersion() const { return m_header.version; }
  void SetAnalysisVersion(unsigned version) { m_header.version = version; }
  std::string GetSoftwareVersionString() const;
  // Keeps at most 11 characters; the rest of the 12-byte field is zero.
  void SetSoftwareVersionString(const std::string& text);

  virtual int GetStorageHeader(_MainHeaderStruct* header);
  // folder (one trailing separator dropped) / base ".dat"; with auto-number base followed by one more than the
  // highest "%04d"-style number among base*.dat files of the folder, found without regard to case. Always 1.
  virtual int BuildAnalysisName(const std::string& folder, const std::string& baseName, std::string* name,
                                int autoNumber);
  static std::string GetUserNameA();
  // The mode the file was opened in (1 read-only), for elements opened only to be read.
  int OpenMode() const { return readOnly_; }

 protected:
  int AppendFileToStream(std::FILE* file, VXStream* stream);
  int AppendStreamToFile(VXStream* stream, std::FILE* file);

  int WriteHeader();

  _MainHeaderStruct m_header;
  VXStream* m_headerStream = nullptr;
};
