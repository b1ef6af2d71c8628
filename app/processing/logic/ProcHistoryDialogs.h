// The modal dialogs around the processing history: its options, the prompt shown when a data file with history
// closes, and the choice of history steps to remove.
#pragma once

#include "app/processing/settings/CProcHistoryOptions.h"
#include "platform/ui/core/Dialog.h"

#include <functional>
#include <string>
#include <vector>

// Processing History Options: edits a copy of the options; read it with GetOptions after IDOK.
class CProcHistoryOptionsDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 244;
  enum {
    IDC_OFF = 1280,
    IDC_ON = 1281,
    IDC_PURGE = 1282,
    IDC_SAVE = 1284,
    IDC_CLOSE_GROUP = 1285,
    IDC_SHOW = 1286,
  };

  explicit CProcHistoryOptionsDlg(const CProcHistoryOptions& options);
  CProcHistoryOptions GetOptions() const { return options_; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  int m_show;     // check 1286
  int m_enabled;  // 0 off, 1 on
  int m_action;   // 0 purge, 1 save

 private:
  // Action radios only with history on and the prompt not shown; the show check only with history on.
  void ApplyEnabling();
  CProcHistoryOptions options_;
};

// Processing History: asked when a data file with history closes. DoModal gives IDSAVE, IDPURGE or IDCANCEL;
// m_dontShow holds the check box afterwards. Purge is the default action.
class CProcessingHistoryDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 245;
  static constexpr int IDSAVE = 6;
  static constexpr int IDPURGE = 7;
  enum { IDC_ICON = 1288, IDC_DONT_SHOW = 1287 };
  static constexpr const char* kTitle = "Processing History";

  explicit CProcessingHistoryDlg(std::string path);

  BOOL OnInitDialog() override;
  // Enter without another button chosen purges, as the default button does.
  void OnOK() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  // "Processing History -- <path>", or the plain title for an empty path.
  std::string Title() const;

  int m_dontShow = 0;

 private:
  void End(int code);
  std::string path_;
};

// Remove Processing History: the caller's titles in; after IDOK the selected ones, in list order, without empty
// texts. Cancel leaves the caller's list as it was.
class CRemoveHistoryDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 223;
  enum { IDC_LIST = 1215, IDC_SELECT_ALL = 1213 };
  static constexpr const char* kSelectAll = "Select &All";
  static constexpr const char* kDeselectAll = "Deselect &All";

  CRemoveHistoryDlg();

  BOOL OnInitDialog() override;
  void OnOK() override;

  std::vector<std::string>* m_pTitles = nullptr;
  // The single-line width of a text in the list's font; set by the window (headless: none, extent stays 0).
  std::function<int(const std::string&)> m_textWidth;
  // The list's horizontal extent: the widest title when wider than the extent before.
  int horizontalExtent() const { return extent_; }

 private:
  void OnSelectAll();
  int extent_ = 0;
};
