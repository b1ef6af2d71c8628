// The baseline, smoothing, noise and truncation dialogs of both views.
#pragma once

#include "app/processing/logic/ProcessingDialogPresenter.h"

// Baseline Offset: the left and right baseline points, picked in the graph.
class CBaselineOffsetDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 194;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x33;
  enum { IDC_AUTOMATIC = 1106, IDC_MANUAL = 1109, IDC_LEFT_Y = 1110, IDC_RIGHT_Y = 1111, IDC_RANGE_ONLY = 1112 };

  // The view's six baseline settings, copied in and read back as one unit.
  struct Block {
    int rangeOnly = 0;
    int method = 1;  // 0 automatic, 1 manual
    double leftX = -1.0;
    double leftY = 0.0;
    double rightX = -1.0;
    double rightY = 0.0;
    bool operator==(const Block&) const = default;
  };

  CBaselineOffsetDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  // A point picked in the graph: the left one while the next-pick flag is 1, else the right one ("%.*f").
  void SetBaselinePoint(double x, double y, int decimals);
  void FocusNextBaselineEdit();

  Block m_block;  // in from the view; the working values on OK
  // Graph picks reach the dialog only while this is 1 (manual).
  int m_mode = 0;
  int m_nextPickLeft = 1;

 protected:
  bool Validate() override;

 private:
  void OnNumericKey();
  Block working_;
};

// Smoothing: the width in points (odd, 3..2001); the method is shown only.
class CSmoothingDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 180;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x34;
  enum { IDC_WIDTH = 1065, IDC_GAUSSIAN = 1066, IDC_SAVITZKY_GOLAY = 1067, IDC_SPIN = 1068 };

  CSmoothingDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  int m_method = 0;  // 0 Gaussian, 1 Savitzky-Golay
  int m_width = -1;

 protected:
  bool Validate() override;

 private:
  void OnSpin(const korvane::ui::Notification& n);
};

// Noise Filter/Smooth: one of four methods with its parameter.
class CNoiseFilterDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 224;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x45;
  enum {
    IDC_WIDTH = 1065,
    IDC_SPIN = 1068,
    IDC_CORRELATION = 1221,
    IDC_METHOD = 1275,
    IDC_RESOLUTION = 1276,
    IDC_STDEV = 1279,
    IDC_HIDDEN = 1210,
    IDC_HIDDEN_SPIN = 1001,
    IDC_CORRELATION_TITLE = 1272,
    IDC_WIDTH_TITLE = 1273,
    IDC_POINTS_TITLE = 1274,
    IDC_RESOLUTION_TITLE = 1277,
    IDC_STDEV_TITLE = 1278,
  };
  enum Method { kGaussianSmooth = 0, kNoiseFilter = 1, kDefault = 2, kNoiseRemoval = 3 };
  // The list's items in their order.
  static constexpr const char* kListItems[4] = {"Default", "Noise Filter", "Gaussian Smooth", "Noise Removal"};
  // Method index -> its name.
  static constexpr const char* kMethodNames[4] = {"Gaussian Smooth", "Noise Filter", "Default", "Noise Removal"};
  // Which controls each method shows (the rest of kMethodControls are hidden).
  static constexpr int kMethodControls[10] = {IDC_WIDTH,       IDC_SPIN,
                                              IDC_WIDTH_TITLE, IDC_POINTS_TITLE,
                                              IDC_CORRELATION, IDC_CORRELATION_TITLE,
                                              IDC_RESOLUTION,  IDC_RESOLUTION_TITLE,
                                              IDC_STDEV,       IDC_STDEV_TITLE};
  static bool Shows(int method, int controlId);

  CNoiseFilterDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  int m_method = kDefault;
  std::string m_methodName = "Default";
  int m_width = 3;
  float m_correlation = 0.0f;
  float m_stdev = 2.0f;
  double m_resolution = 0.0;
  int m_resolutionEditable = 0;
  int m_hidden = 0;
  // The owner is a chromatogram view: "Default" is not offered.
  bool m_chromatogramOwner = false;

 protected:
  bool Validate() override;

 private:
  void ShowMethod(int method);
  void OnMethodChosen();
  void OnSpin(const korvane::ui::Notification& n);
};

// Advanced Baseline Correction: degree, flexibility and peak width of the baseline model. Cancel reports 115.
class CAdvBaselineDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 246;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x4C;
  static constexpr int kCancel = 115;
  enum { IDC_WIDTH = 1290, IDC_DEGREE = 1296, IDC_FLEXIBILITY = 1297 };

  CAdvBaselineDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  // The values exchanged with the view.
  float m_degree = 0.1f;
  float m_flexibility = 0.5f;
  int m_peakWidth = 32;

 protected:
  bool Validate() override;

 private:
  float editDegree_ = 0.1f;
  float editFlexibility_ = 0.5f;
  int editWidth_ = 32;
};

// Truncate Spectrum: the mass range to keep.
class CTruncateSpectrumDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 234;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x47;
  enum { IDC_START = 1229, IDC_END = 1230 };

  CTruncateSpectrumDlg();
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  // A range picked in the graph, each end "%.*f".
  void SetRange(double start, double end, int decimals);

  double m_start = 0.0;
  double m_end = 0.0;

 protected:
  bool Validate() override;
};
