// The summary information of a compound file: the standard summary property set, held in memory and read from
// and written to the "\005SummaryInformation" stream of the root storage.
#pragma once

#include <string>

#include "platform/core/WinTypes.h"
#include "platform/storage/PropertySet.h"
#include "platform/storage/Storage.h"

class VXSummaryInfo {
 public:
  VXSummaryInfo();

  void SetTitle(const std::string& text) { SetText(2, text); }
  void SetSubject(const std::string& text) { SetText(3, text); }
  void SetAuthor(const std::string& text) { SetText(4, text); }
  void SetKeywords(const std::string& text) { SetText(5, text); }
  void SetComments(const std::string& text) { SetText(6, text); }
  void SetLastSavedBy(const std::string& text) { SetText(8, text); }
  void SetCreateAppName(const std::string& text) { SetText(18, text); }
  std::string GetTitle() const { return GetText(2); }
  std::string GetSubject() const { return GetText(3); }
  std::string GetAuthor() const { return GetText(4); }
  std::string GetKeywords() const { return GetText(5); }
  std::string GetComments() const { return GetText(6); }
  std::string GetLastSavedBy() const { return GetText(8); }
  std::string GetRevNumber() const { return GetText(9); }
  void IncrRevNumber();
  void RecordPrintDate() { SetNow(11); }
  void RecordSaveDate() { SetNow(13); }
  // Date and time in the user's locale; empty when never recorded.
  std::string GetPrintDate() const { return GetDate(11); }
  std::string GetSaveDate() const { return GetDate(13); }
  void SetNumberOfPages(DWORD pages);
  // "%lu" text of the page count; empty when the property is missing.
  std::string GetNumberOfPages() const;

  // Writes the set into the root storage and commits it; false for no storage or a read-only file.
  BOOL Save(Storage* root);
  // Replaces the set in memory by the file's; false, with the set unchanged, when the file has none.
  BOOL Load(Storage* root);
  BOOL SaveSummaryInfo(Storage* root) { return Save(root); }
  BOOL Open(Storage* root) { return Load(root); }

  const PropertySet& Set() const { return set_; }

 private:
  void SetText(uint32_t id, const std::string& text);
  std::string GetText(uint32_t id) const;
  void SetNow(uint32_t id);
  std::string GetDate(uint32_t id) const;
  PropertySet::Section& Summary();
  const PropertySet::Section* Summary() const;

  PropertySet set_;
};
