// The Ion Fragmentation Calculator: a modeless dialog that fragments a typed peptide, shows the ion and
// internal-fragment tables, labels the owner's spectrum, writes reference-mass files and prints. It reports to
// its owner (the spectrum view) only through the two posted messages of CalculatorMessages.h.
#pragma once

#include "data/calculators/CalculatorServices.h"
#include "data/calculators/IonFragmCalcDlgSettings.h"
#include "data/calculators/IonResultTables.h"
#include "data/calculators/ui/logic/IonCalcPrintOut.h"
#include "platform/ui/core/Dialog.h"

#include <functional>
#include <memory>
#include <string>

class CFragmentationOptionsDlg;
class CUserDefAAsDlg;
class VXPrintSurface;
class VXUserPkLabels;

class CIonFragmCalcDlg : public korvane::ui::DialogBase, public CIonFragmCalcServices {
 public:
  enum {
    IDD = 25014,
    IDC_NTERM = 25207,
    IDC_SEQUENCE = 25205,
    IDC_CTERM = 25208,
    IDC_FRAGMENT = 25201,
    IDC_CYSTINES = 25236,
    IDC_MASS = 25235,
    IDC_MH_AVERAGE = 25233,
    IDC_MH_MONO = 25234,
    IDC_IONS_TABLE = 25206,
    IDC_INTERNAL_TABLE = 25209,
    IDC_INTERNAL_LABEL = 25382,
    IDC_OPTIONS = 25202,
    IDC_USER_AAS = 25204,
    IDC_LABEL_PEAKS = 25210,
    IDC_PRINT = 25292,
    IDC_CLEAR = 25203,
    IDC_REF_FILE = 25294,
  };

  // A save dialog for the reference file: the chosen path, empty when cancelled.
  struct FileRequest {
    std::string filter;
    std::string defaultExtension;
    bool overwritePrompt = true;
  };
  using FileDialog = std::function<std::string(const FileRequest&)>;

  // `owner` (none: a calculator without a view) receives the messages; the record is copied (null: defaults).
  CIonFragmCalcDlg(korvane::ui::TargetHandle owner, const CIonFragmCalcDlgSettings* settings);
  ~CIonFragmCalcDlg() override;

  // Creates the modeless window with the owner as parent.
  BOOL Create();
  CIonFragmCalcDlgSettings* GetSettingsStruct() { return &m_settings; }
  // The list of the last Label Peaks, still owned by the calculator; null before the first.
  VXUserPkLabels* GetPeakLabelsList() const { return m_labels.get(); }

  const CIonsTableData& IonsTable() const { return m_ions; }
  const CIntrnlFragmTableData& InternalTable() const { return m_internal; }
  // For the window's list models.
  CIonsTableData& IonsTable() { return m_ions; }
  CIntrnlFragmTableData& InternalTable() { return m_internal; }

  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override;  // Enter: the default button
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  void OnBtnFragment();
  void OnChangeEditSequence();
  void OnBtnOptions();
  void OnBtnClearlist();
  void OnBtnUserDefAAs();
  void OnActivate(bool active);
  void OnBtnLabelPeaks();
  void OnBtnCreateRefFile();
  void OnBtnPrint();
  void OnInternalColClick(int column);
  void ClearAllCtrls();

  // What the print-out names: the last fragmentation's inputs while the tables hold its result, else the
  // controls'.
  IonPrintInputs PrintInputs() const;

  // Runners the window (or a test) provides; without them the child dialogs run headless and nothing is printed
  // or saved.
  std::function<int(CFragmentationOptionsDlg&)> m_runOptions;
  std::function<int(CUserDefAAsDlg&)> m_runUserDefAAs;
  FileDialog m_fileDialog;
  std::function<std::unique_ptr<VXPrintSurface>()> m_choosePrinter;
  // Told after either table changed, so the window refreshes its models.
  std::function<void()> m_onTablesChanged;

  // Control values.
  std::string m_strSequence;
  int m_nTermIndex = 0;
  int m_cTermIndex = 0;
  int m_cystinesIndex = 0;
  int m_massIndex = 1;

 private:
  // The inputs of the last successful fragmentation, used while the tables hold its result.
  struct Fragmented {
    std::string sequence;
    int nTermIndex = 0, cTermIndex = 0, cystinesIndex = 0, massIndex = 1;
  };
  void FillCombo(int id, const char* const* items, int count, int selection);
  void TablesChanged();
  void EnableRefFile();
  bool HasResult() const { return m_ions.GetNumRows() > 0 || m_internal.GetNumRows() > 0; }
  // The N-terminus index the labels are numbered with.
  int LabelNTermIndex() const;
  int LabelMassIndex() const;
  int RunOptions();

  CIonFragmCalcDlgSettings m_settings;
  CIonsTableData m_ions;
  CIntrnlFragmTableData m_internal;
  std::unique_ptr<VXUserPkLabels> m_labels;
  Fragmented m_fragmented;
};
