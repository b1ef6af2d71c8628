// The Protein Calculator: a modeless dialog that digests a typed or loaded protein, lists the peptides or matches
// them to the owner's peaks, and hands matched peaks to the owner as labels. It talks to its owner (the spectrum
// view) through the three messages of CalculatorMessages.h.
#pragma once

#include "data/calculators/ProteinFragmCalc.h"
#include "data/calculators/ProteinFragmCalcDlgSettings.h"
#include "platform/ui/core/Dialog.h"

#include <functional>
#include <memory>
#include <string>

class CEnzymesDlg;
class CPFragmResultsDlg;
class CUserDefAAsDlg;
class VXUserPkLabels;

class CProteinFragmCalcDlg : public korvane::ui::DialogBase, public CProteinFragmCalc {
 public:
  enum {
    IDD = 25021,
    IDC_SEQUENCE = 25418,
    IDC_LINE_NUMBERS = 25409,
    IDC_CUR = 25437,
    IDC_POS = 25435,
    IDC_LEN = 25436,
    IDC_MH_TYPE = 25406,
    IDC_MASS_TYPE = 25407,
    IDC_PEPTIDE_MASS = 25438,
    IDC_NTERM = 25419,
    IDC_CTERM = 25420,
    IDC_TOLERANCE = 25314,
    IDC_TOLER_UNIT = 25408,
    IDC_CYSTINES = 25427,
    IDC_ENZYME = 25426,
    IDC_MISSED_CLEAVAGES = 25428,
    IDC_MODE = 25430,
    IDC_LIST_ALL = 25415,
    IDC_LIST_MATCHES = 25421,
    IDC_LOAD_SEQUENCE = 25432,
    IDC_USER_AAS = 25417,
    IDC_EDIT_ENZYMES = 25423,
  };
  // The largest sequence file read.
  static constexpr size_t kMaxSequenceFileBytes = 16u << 20;

  // The controls' choices as the calculations take them.
  struct CurSettings {
    EMass mass = eMassMonoisotopic;
    ECystines cystines = eCys;
    int enzyme = 0;
    ENTerm nTerm = eNTermH;
    ECTerm cTerm = eCTermFreeAcid;
    EMHType mhType = eMHPlus;
    ETolerType unit = eTolerPpm;
    int missedCleavages = 0;
    EProteinFragmInterpretMode mode = eEnzymeSpecific;
  };

  // An open dialog for a sequence file: the chosen path, empty when cancelled.
  struct FileRequest {
    std::string filter;
    int filterIndex = 1;
  };
  using FileDialog = std::function<std::string(const FileRequest&)>;

  // `owner` (none: a calculator without a view) receives the messages; the record is copied (null: defaults).
  CProteinFragmCalcDlg(korvane::ui::TargetHandle owner, const CProteinFragmCalcDlgSettings* settings);
  ~CProteinFragmCalcDlg() override;

  BOOL Create();
  CProteinFragmCalcDlgSettings* GetSettingsStruct() { return &m_settings; }
  void GetLblOptsSettings(CPFragmLblOptsSettings* options) const;
  // Called by the owner while it handles the peak-table request.
  void SetPeakTable(const VXPeakTable& table, int centroid);
  VXUserPkLabels* GetPeakLabelsList() const { return m_labels.get(); }
  // Takes the list (freeing the one before) and asks the owner to label its peaks with it.
  void LabelPeaks(std::unique_ptr<VXUserPkLabels> list);
  // Exchanges the controls and returns the tolerance; after a refused exchange the last accepted one.
  double GetCurTolerance();
  // The same, false when the exchange was refused (its message shown).
  bool ReadCurTolerance(double& tolerance);

  BOOL OnInitDialog() override;
  void OnOK() override;      // Enter: the default button, List All
  void OnCancel() override;  // Esc, Close and the close box
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  CurSettings GetCurSettings() const;
  void OnBtnMHType();
  void OnBtnMassType();
  void OnBtnTolerUnit();
  void OnBtnListAll();
  void OnBtnListMatches();
  void OnBtnLoadSequence();
  void OnBtnUserDefAAs();
  void OnBtnEditEnzymes();
  // The sequence edit's text changed: buttons, length and peptide mass (the window adds caret and line numbers).
  void OnSequenceChanged();

  // What the sequence edit shows beside it.
  void UpdateBtnState();
  void UpdateCaretPosTxtCtrl(const std::string& text) { SetDlgItemText(IDC_CUR, text); }
  void UpdatePosTxtCtrl(const std::string& text) { SetDlgItemText(IDC_POS, text); }
  void UpdateLengthTxtCtrl(const std::string& text) { SetDlgItemText(IDC_LEN, text); }
  void UpdateLineNumTxtCtrl(const std::string& text) { SetDlgItemText(IDC_LINE_NUMBERS, text); }
  void SetPosToNA() { SetDlgItemText(IDC_POS, "N/A"); }
  void UpdateTotalPeptideMassTxtCtrl();

  // Removes blanks, tabs and line breaks; true when every other character is a residue symbol.
  static bool ValidateSeqStr(std::string& sequence);
  bool ValidateSelEnzyme() const;
  // The sequence a file holds, or the id of the refusal (IDS_SEQ_FILE_EMPTY, IDS_SEQ_FILE_INVALID).
  static int ParseSequenceFile(const std::string& text, std::string& sequence);

  // Runners the window (or a test) provides; without them the child dialogs run headless and no file is chosen.
  std::function<int(CPFragmResultsDlg&)> m_runResults;
  std::function<int(CEnzymesDlg&)> m_runEnzymes;
  std::function<int(CUserDefAAsDlg&)> m_runUserDefAAs;
  FileDialog m_fileDialog;
  // Told after the sequence was replaced by a file's, so the window selects it all.
  std::function<void()> m_onSequenceLoaded;

  std::string m_strSequence;
  double m_dTolerance = 1.0;

 private:
  void FillCombo(int id, const char* const* items, int count, int selection);
  void FillEnzymes(int selection);
  std::string SelectedEnzymeName() const;
  // The enzyme check both listings share; false after its message.
  bool CheckEnzyme();
  // The sequence without blanks and line breaks, put back into the edit; false after the message.
  bool TakeCleanSequence();
  void SaveEnzymesIfChanged();
  template <class Rows>
  void ShowResults(const Rows& rows);

  CProteinFragmCalcDlgSettings m_settings;
  std::unique_ptr<VXUserPkLabels> m_labels;
  bool m_enzymesUnsaved = false;
};
