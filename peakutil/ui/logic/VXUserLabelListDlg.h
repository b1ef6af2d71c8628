// "User Label Setup": the user peak labels of an analysis's spectra or chromatograms, with loading and saving of
// label files and a second dialog that edits one label. Reports to its owner with WM_USER + 17 and + 27.
#pragma once

#include "peakutil/ui/logic/VXUserLabelEntryDlg.h"
#include "platform/ui/core/Dialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class VXUserPkLabels;

class VXUserLabelListDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 24009,
    IDC_FILE = 24163,
    IDC_LOAD = 24164,
    IDC_SAVE_AS = 24165,
    IDC_MASS = 24207,
    IDC_MASS_DIFF = 24208,
    IDC_LIST = 24162,
    IDC_MATCH_CHARGE = 24212,
    IDC_NEW = 24166,
    IDC_DELETE = 24167,
  };
  // + 17 carries a VXUserPkLabels reference (valid during the call) with the codes 24164 and 24165.
  static constexpr UINT WM_LABELS = korvane::ui::WM_USER + 17;

  // A file dialog the widget shows: returns the chosen path, empty when cancelled.
  struct FileRequest {
    bool open;
    std::string filter;
    std::string defaultExtension;
    std::string fileName;
    std::string folder;
  };
  using FileDialog = std::function<std::string(const FileRequest&)>;

  VXUserLabelListDlg();
  ~VXUserLabelListDlg() override;

  std::string m_strLabelFile;
  int m_nLabelType = 0;
  int m_bMatchCharge = 0;
  VXUserPkLabels* m_pUserLabels = nullptr;
  int m_bSpectrumLabels = 1;
  std::string m_strTitle;
  int m_bListModified = 0;
  FileDialog m_fileDialog;
  // The heading of column 1 follows the label type.
  const char* ColumnHeading() const;
  // Called with each new entry dialog before it is shown, while the previous one still exists, so the widget can
  // give it a window (and retire the previous window first).
  std::function<void(VXUserLabelEntryDlg&)> m_onEntryCreated;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnHelp() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  BOOL DisplayLabelList(const VXUserPkLabels* labels);
  BOOL IsUserLabelEditActive() const;
  BOOL SetEditPeak(double x, long precision, int charge);
  VXUserLabelEntryDlg* GetEntryDialog() const { return m_pEntryDlg.get(); }

  void OnLoad();
  BOOL OnSaveAs();
  void OnNewLabel();
  void OnEditLabel(int row);
  void OnDeleteLabels();
  void SortByColumn(int column);

 private:
  struct Record {
    double x = 0.0;
    double tolerance = 1.0;
    int charge = 0;
    std::string label;
  };
  void BuildColumns();
  void SetColumnHeading();
  int InsertRow(int at, const Record& r);
  void WriteRow(int row, const Record& r);
  Record* RecordOf(int row) const;
  void DeleteRow(int row);
  void DeleteAllRows();
  void RetrieveListFromCtrl(VXUserPkLabels& labels);
  void OpenEntry(std::unique_ptr<VXUserLabelEntryDlg> entry);
  void OnEntryDone(WPARAM code);
  std::string Folder() const;

  std::vector<std::unique_ptr<Record>> m_records;
  std::unique_ptr<VXUserLabelEntryDlg> m_pEntryDlg;
  // An entry dialog that ended by its own message lives until its handler has returned.
  std::unique_ptr<VXUserLabelEntryDlg> m_retiredEntry;
};
