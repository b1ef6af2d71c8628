// The protein calculator's results: the listed peptides (4 columns) or the matched peaks (6 columns), sorted by a
// header click, and for matched peaks the labels handed to the calculator with the chosen label contents.
#pragma once

#include "data/calculators/ProteinResults.h"
#include "platform/ui/core/Dialog.h"

#include <functional>
#include <memory>

class CProteinFragmCalcDlg;

class CPFragmLblOptsDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 25025,
    IDC_APPEND = 25443,
    IDC_ERROR = 25442,
    IDC_FROM_TO = 25440,
    IDC_SEQUENCE = 25439,
    IDC_THEO_MASS = 25441,
  };
  // Null: the defaults, only the sequence ticked.
  explicit CPFragmLblOptsDlg(const CPFragmLblOptsSettings* options);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  // A click on one of the four column boxes.
  void OnColumnBox();

  CPFragmLblOptsSettings m_options;

 private:
  void EnsureColumn();
};

class CPFragmResultsDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 25022,
    IDC_LIST = 25413,
    IDC_LABEL_PEAKS = 25422,
    IDC_LABEL_OPTIONS = 25423,
    IDC_SEND_TO = 25433,
    IDC_PRINT = 25431,
  };

  // Copies of the rows, numbered in order; `calc` receives the labels.
  CPFragmResultsDlg(const CPFragmRows& rows, CProteinFragmCalcDlg* calc);
  CPFragmResultsDlg(const CPFragmMatchRows& rows, CProteinFragmCalcDlg* calc);

  int GetNumColumns() const { return m_data.GetNumColumns(); }
  const CPFragmResultsData& Data() const { return m_data; }
  // The label options for the calculator: false (nothing given) for 4 columns.
  bool GetLblOptsSettings(CPFragmLblOptsSettings& options) const;
  // Whole pixels per column for a list of that width.
  static int ColumnWidth(int listWidth, int columns) { return listWidth > 0 ? listWidth / (columns + 1) : 0; }

  BOOL OnInitDialog() override;
  void OnColClick(int column);
  void OnBtnLabelPeaks();
  void OnBtnLabelOptions();

  // The list's width in pixels (the window sets it).
  int m_listWidth = 600;
  std::function<int(CPFragmLblOptsDlg&)> m_runLblOpts;
  // Told after the rows were sorted, so the window refreshes its model.
  std::function<void()> m_onRowsChanged;

 private:
  void Bind();

  CPFragmResultsData m_data;
  CProteinFragmCalcDlg* m_calc;
  CPFragmLblOptsSettings m_options;
};
