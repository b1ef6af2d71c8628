// "Convert to .DAT Format" and "Property": the confirmation before a data file is converted into a compound ".dat"
// file, with the summary texts the new file will carry. They hold texts only; the one file they look at is the
// target, to ask before it is overwritten.
#pragma once

#include "platform/ui/core/Dialog.h"

#include <functional>
#include <string>

// The summary texts of a converted file.
struct StorageSummaryTexts {
  std::string title;
  std::string subject;
  std::string author;
  std::string manager;
  std::string company;
  std::string category;
  std::string keywords;
  std::string comments;
  bool operator==(const StorageSummaryTexts&) const = default;
};

// Accessors shared by both dialogs, spelled as their callers know them.
class VXStorageTexts {
 public:
  void SetAuthorName(const std::string& s) { m_texts.author = s; }
  void GetAuthorName(std::string& s) const { s = m_texts.author; }
  void SetCatagory(const std::string& s) { m_texts.category = s; }
  void GetCatagory(std::string& s) const { s = m_texts.category; }
  void SetComments(const std::string& s) { m_texts.comments = s; }
  void GetComments(std::string& s) const { s = m_texts.comments; }
  void SetCompanyName(const std::string& s) { m_texts.company = s; }
  void GetCompanyName(std::string& s) const { s = m_texts.company; }
  void SetKeyWords(const std::string& s) { m_texts.keywords = s; }
  void GetKeyWords(std::string& s) const { s = m_texts.keywords; }
  void SetManagerName(const std::string& s) { m_texts.manager = s; }
  void GetManagerName(std::string& s) const { s = m_texts.manager; }
  void SetSubject(const std::string& s) { m_texts.subject = s; }
  void GetSubject(std::string& s) const { s = m_texts.subject; }
  void SetTitle(const std::string& s) { m_texts.title = s; }
  void GetTitle(std::string& s) const { s = m_texts.title; }

  const StorageSummaryTexts& Texts() const { return m_texts; }
  void SetTexts(const StorageSummaryTexts& texts) { m_texts = texts; }

 protected:
  StorageSummaryTexts m_texts;
};

class VXStoragePropDlg : public korvane::ui::DialogBase, public VXStorageTexts {
 public:
  enum {
    IDD = 25004,
    IDC_COMPANY = 25100,
    IDC_TITLE = 25101,
    IDC_SUBJECT = 25102,
    IDC_AUTHOR = 25104,
    IDC_MANAGER = 25106,
    IDC_CATEGORY = 25108,
    IDC_KEYWORDS = 25109,
    IDC_COMMENTS = 25110,
  };
  // The fields top to bottom, with their labels.
  struct Field {
    int id;
    const char* label;
  };
  static const Field kFields[8];

  VXStoragePropDlg() : DialogBase(IDD) {}
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
};

class VXStorageCvtDlg : public korvane::ui::DialogBase, public VXStorageTexts {
 public:
  enum { IDD = 25005, IDC_PROMPT = 25107, IDC_SET_PROPERTY = 25105 };

  VXStorageCvtDlg();

  void SetFileName(const std::string& name) { m_fileName = name; }
  const std::string& GetFileName() const { return m_fileName; }
  void SetDlgText(const std::string& text) { m_prompt = text; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnSetProperty();

  // The ".dat" name a file converts to: the extension of the path's last component becomes "dat", a name without
  // one gets ".dat". Empty for an empty path.
  static std::string TargetName(const std::string& path);

  // Runs the Property dialog; the window side shows it in a window of its own.
  std::function<int(VXStoragePropDlg&)> m_runProperty = [](VXStoragePropDlg& d) { return d.DoModal(); };

 private:
  std::string m_fileName;
  std::string m_prompt;
};
