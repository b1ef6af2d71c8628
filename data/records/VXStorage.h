// The root storage of one compound file on disk, with the file's summary information and a mark that deletes
// the file when it is closed.
#pragma once

#include <memory>
#include <string>

#include "data/records/VXStorageBase.h"
#include "data/records/VXSummaryInfo.h"

class VXStorage : public VXStorageBase {
 public:
  VXStorage();
  explicit VXStorage(const std::string& path);
  ~VXStorage() override;

  BOOL Create(const std::string& path);
  // Throws int 1 when the file is not a compound file (missing and unreadable files included). A file opened
  // read-only to be made writable later is best opened with writableHandle.
  BOOL Open(const std::string& path, int readOnly, bool writableHandle = false);
  // Makes a storage opened read-only writable without opening the file again. Its streams and sub-storages are
  // closed first. FALSE, and the storage closed, when the file cannot be opened for writing or changed since it
  // was opened: Open(path, 0) then opens it anew.
  BOOL ReopenForWriting();
  void Close() override;
  BOOL SaveSummaryInfo();

  std::string GetTitle() const { return summary_->GetTitle(); }
  void SetTitle(const std::string& text) { summary_->SetTitle(text); }
  std::string GetSubject() const { return summary_->GetSubject(); }
  void SetSubject(const std::string& text) { summary_->SetSubject(text); }
  std::string GetAuthor() const { return summary_->GetAuthor(); }
  void SetAuthor(const std::string& text) { summary_->SetAuthor(text); }
  std::string GetKeywords() const { return summary_->GetKeywords(); }
  void SetKeywords(const std::string& text) { summary_->SetKeywords(text); }
  std::string GetComments() const { return summary_->GetComments(); }
  void SetComments(const std::string& text) { summary_->SetComments(text); }
  std::string GetLastSavedBy() const { return summary_->GetLastSavedBy(); }
  void SetLastSavedBy(const std::string& text) { summary_->SetLastSavedBy(text); }
  void SetCreateAppName(const std::string& text) { summary_->SetCreateAppName(text); }
  std::string GetRevNumber() const { return summary_->GetRevNumber(); }
  void IncrRevNumber() { summary_->IncrRevNumber(); }
  void RecordPrintDate() { summary_->RecordPrintDate(); }
  void RecordSaveDate() { summary_->RecordSaveDate(); }
  std::string GetPrintDate() const { return summary_->GetPrintDate(); }
  std::string GetSaveDate() const { return summary_->GetSaveDate(); }
  DWORD GetNumberOfPages() const;
  void SetNumberOfPages(DWORD pages) { summary_->SetNumberOfPages(pages); }
  void NumberOfPages(const DWORD& pages) { summary_->SetNumberOfPages(pages); }

  void MarkForDelete() { markForDelete_ = 1; }
  void SetMarkForDelete(int mark) { markForDelete_ = mark; }
  int IsFileMarkdForDelete() const { return markForDelete_; }

  // Copies a whole outside file into a stream of the root storage (replacing one of that name). Files of 4 GB
  // and more are written in pieces; true only when every byte arrived.
  BOOL ConvertToStream(const char* filePath, const char* streamName);
  // The most bytes one write of ConvertToStream moves; tests lower it.
  static void setWriteChunkForTesting(size_t bytes);

  BOOL DeleteObject(const std::string& storageName, const std::string& objectName) override;
  BOOL FindStream(const std::string& name) override;
  BOOL GetNextStream(STATSTG* element) override;

 private:
  std::unique_ptr<VXSummaryInfo> summary_;
  int markForDelete_ = 0;
};
