// The dialogs of the charge-state and peak-shape operations: Deconvolution (owned by the main frame), and the
// spectrum view's Multiply-charged Deconvolution, Zero Charge, Single-charge and Deisotoping dialogs.
#pragma once

#include "app/processing/logic/ElemToolsCommon.h"
#include "app/processing/logic/PeakModelDlgs.h"
#include "app/processing/logic/ProcessingDialogPresenter.h"
#include "app/processing/settings/CPeakModelParams.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ISuperatomSets;

class CDeconvolutionDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 239;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x49;  // WM_DECONV_COMMAND
  static constexpr int kCancelCalc = 3;
  static constexpr const char* kCaption = "Deconvolution";
  static constexpr const char* kStarting = "Starting... Please wait.";
  static constexpr const char* kSelectPeak = "You must select a Peak.";
  enum {
    IDC_CANCEL_CALC = 1241,
    IDC_ALL_RANGES = 1244,
    IDC_START = 1245,
    IDC_END = 1246,
    IDC_SELECT_PEAK = 1249,
    IDC_SELECTED_RANGE = 1250,
    IDC_TARGET = 1251,
    IDC_DISPLAY_ON_CANCEL = 1252,
    IDC_STATUS = 1255,
    IDC_SELECT_MODEL = 1258,
    IDC_ENTIRE = 1260,
    IDC_LEFT_WIDTH = 1263,
    IDC_LEFT_SHAPE = 1264,
    IDC_RIGHT_WIDTH = 1265,
    IDC_RIGHT_SHAPE = 1266,
    IDC_CENTER = 1267,
    IDC_HEIGHT = 1268,
    IDC_DEGREE = 1329,
    IDC_OVERWRITE = 1365,
  };
  enum RangeChoice { kAllRanges = 0, kSelectPeakChoice = 1, kSelectedRange = 2, kEntireSpectrum = 3 };

  CDeconvolutionDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  // Calculate.
  void OnOK() override;
  // Close, Esc and the close box: code 2, and the run is no longer the dialog's.
  void OnCancel() override;

  // Both do nothing while a run is in progress.
  void EnableCalculate(BOOL enable);
  void DisableCalculate(BOOL disable);
  void ShowModelParams();
  void SetStatus(const std::string& text);
  // The frame clears the flag before it enables Calculate again, also when it refused the run.
  void ClearRunning() { running_ = false; }
  bool running() const { return running_; }

  // Graph picks: a dragged range with "Selected Range", a picked peak (or none) with "Select Peak".
  void OnRangePicked(double start, double end);
  void OnPeakPicked(std::optional<double> mz);

  int m_rangeChoice = kEntireSpectrum;
  std::string m_endMass;
  std::string m_startMass;
  std::string m_targetMass;
  int m_displayOnCancel = 1;
  float m_degree = 0.2f;
  int m_overwrite = 0;
  int m_peakSelected = 0;
  int m_traceIndex = -1;
  void* m_document = nullptr;  // the frame's, for the run
  CPeakModelParams m_model;
  // The models offered by Select Peak Model (the frame collects them); the runner shows the selection dialog.
  std::function<std::vector<PeakModelEntry>()> m_collectModels;
  elemtools::ModalRunner m_runner;

 private:
  void ApplyRangeChoice(int choice);
  void OnSelectModel();
  bool running_ = false;
};

// The ion series of a multiply-charged deconvolution: rows of a text and a 32-bit value, from graph picks only.
class CMultiChargeDeconvDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 193;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x35;
  static constexpr int kMaxIons = 100;  // the rows the view reads
  enum {
    IDC_FROM = 1089,
    IDC_TO = 1091,
    IDC_APEX = 1099,
    IDC_CENTROID = 1100,
    IDC_ADDUCT = 1103,
    IDC_IONS = 1104,
    IDC_AUTOMATIC = 1105,
    IDC_MANUAL = 1108,
    IDC_GENERATE = 1113,
  };
  struct Ion {
    std::string text;
    int32_t value;
    bool operator==(const Ion&) const = default;
  };

  CMultiChargeDeconvDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  void AddIon(const std::string& text, int32_t value);
  // The list's editing: the selected row removed or moved by one.
  void DeleteSelectedIon();
  void MoveSelectedIon(int delta);
  // The rows the view reads: the first kMaxIons.
  std::vector<Ion> Ions() const;
  // The peaks the view deconvolutes: each of those rows with a text gives its mass (the text as a number) and
  // its apex intensity (the row's value).
  void SelectedPeaks(std::vector<double>& masses, std::vector<double>& intensities) const;

  int m_ionPicking = 0;  // 0 apex, 1 centroid
  int m_method = -1;     // 0 automatic, 1 manual
  std::string m_adduct;
  float m_from = 0.0f;
  float m_to = 0.0f;
  int m_generate = 0;
};

class CZeroChargeDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 189;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x3D;
  enum {
    IDC_FROM = 1089,
    IDC_TO = 1091,
    IDC_CENTER = 1093,
    IDC_HALF_WIDTH = 1094,
    IDC_INCREMENT = 1095,
    IDC_ADDUCT = 1103
  };

  CZeroChargeDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  // A range dragged in the graph ("%.0lf").
  void SetInputRange(double start, double end);

  float m_from = 0.0f;
  float m_to = 0.0f;
  float m_increment = 0.0f;
  float m_center = 0.0f;
  float m_halfWidth = 0.0f;
  std::string m_adduct;
};

class CSingleChargeDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 228;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x46;
  enum { IDC_ADDUCT = 1146, IDC_POSITIVE = 1173, IDC_NEGATIVE = 1174 };

  CSingleChargeDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  std::string m_adduct = "H";
  int m_polarity = 0;  // 0 positive, 1 negative
};

class CDeisotopingDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 221;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x44;
  enum { IDC_FORMULA = 1144, IDC_ADDUCT = 1218 };
  static constexpr const char* kFormulas[4] = {"C4938H7758N1358O147S42 - Peptides", "C38H49N15O24P4 - DNA",
                                               "C38H47N15O28P4 - RNA", "C6H12O6 - Carbohydrate"};

  explicit CDeisotopingDlg(ISuperatomSets* sets);
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  void OnOK() override;

  std::string m_adduct;
  std::string m_formula;

 private:
  bool Check();
  ISuperatomSets* sets_;
};

// The adduct lists of the multiply-charged and zero-charge dialogs, and the single-charge adducts.
inline constexpr const char* kAdductMasses[4] = {"-1.007276456", "1.007276456", "22.98977", "38.96371"};
inline constexpr const char* kSingleChargeAdducts[4] = {"H", "K", "Na", "Li"};
