// The Elemental Target dialog: target formulas with charge states, the mass tolerance, and the element-list file.
#pragma once

#include "app/processing/logic/ElemToolsCommon.h"
#include "app/processing/logic/ElementListFile.h"
#include "app/processing/logic/ProcessingDialogPresenter.h"

#include <functional>
#include <string>
#include <vector>

class ISuperatomSets;

class CElemTargetDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 219;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x43;
  static constexpr const char* kCaption = "Elemental Target";
  static constexpr const char* kToleranceText = "Mass tolerance must be greater than zero";
  enum {
    IDC_RES_DALTON_RADIO = 1150,
    IDC_RES_PPM_RADIO = 1152,
    IDC_RES_DALTON = 1177,
    IDC_RES_PPM = 1180,
    IDC_DALTON = 1207,
    IDC_PPM = 1209,
    IDC_TOL_DALTON = 1212,
    IDC_TOL_PPM = 1214,
    IDC_IMPORT = 1216,
    IDC_LIST = 1217,
    IDC_SAVE = 1219,
    IDC_RESOLUTION = 24198,
  };
  // The file dialogs' settings (the window layer shows them).
  struct FileRequest {
    bool open;
    std::string title;
    std::string filter;
    std::string defaultExtension;
    std::string fileName;
  };
  static FileRequest ImportRequest() {
    return {true, "Import Elemental List", "Text Files (*.txt)|*.txt||", "txt", "*.txt"};
  }
  static FileRequest SaveRequest() { return {false, "", "ASCII data files (*.txt)|*.txt||", "txt", ""}; }
  // Returns the chosen path, empty when cancelled.
  using PathChooser = std::function<std::string(const FileRequest&)>;

  explicit CElemTargetDlg(ISuperatomSets* sets);
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  // The rows in list order, whole.
  std::vector<elementlist::Row> Rows() const;
  // What the view computes: each row with a formula gives the formula, whole, and its charge text as an integer.
  void CollectTargets(std::vector<std::string>& formulas, std::vector<long>& charges) const;
  // Appends rows after the list's own, in order.
  void AppendRows(const std::vector<elementlist::Row>& rows);
  void ImportList();
  void SaveListAs();
  bool IsValidFormula(const std::string& text) const;

  float m_tolDalton = 0.0f;
  float m_tolPPM = 0.0f;
  float m_resDalton = 0.0f;
  float m_resPPM = 0.0f;
  int m_tolUnit = -1;
  int m_resUnit = -1;
  double m_resolution = 0.0;
  int m_resolutionEditable = 0;
  elemtools::ModalRunner m_runner;
  PathChooser m_choosePath;

 private:
  void OnAdd();
  void OnDoubleClick(int row);
  void OnDelete();

  ISuperatomSets* sets_;
};
