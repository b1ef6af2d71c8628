// The spectrum view's peak-detection sheet for the signal-processing detector (engine 1: Basic and Advanced
// pages) and the toolkit detector (engine 2: Basic only), with the Segment Selection dialog its resolution list uses.
// Modeless: Apply Now, OK and Cancel are posted to the view, which saves, redetects and closes the sheet.
#pragma once

#include "app/processing/settings/CMassResolutionList.h"
#include "app/processing/settings/CSPLPeakSettings.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/ui/core/PropertySheet.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Segment Selection: one (mass, resolution) point.
class CSegmentSelectionDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 267;
  enum { IDC_MASS = 1357, IDC_RESOLUTION = 1358 };
  CSegmentSelectionDlg() : DialogBase(IDD) {}
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  double m_mass = 0.0;
  double m_resolution = 0.0;
};

class CBasicPeakSetupPage : public korvane::ui::PropertyPage {
 public:
  static constexpr UINT IDD = 266;
  enum {
    IDC_VALLEY_TO_BASELINE = 1341,
    IDC_VALLEY_TO_VALLEY = 1342,
    IDC_CENTROID = 1344,
    IDC_SN_THRESHOLD = 1345,
    IDC_LIST = 1346,
    IDC_DEFAULT = 1347,
    IDC_NEW = 1348,
    IDC_DELETE = 1349,
    IDC_SN_SPIN = 1354,
    IDC_CENTROID_SPIN = 1355,
    IDC_NOISE_WINDOW = 1367,
    IDC_RECALCULATE = 1368,
    IDC_RECALC_THRESHOLD = 1369,
  };
  // One row of the point list as shown.
  struct Row {
    std::string point, mass, resolution;
  };
  // What the column widths are made from: the average character width (0: no device) and the list's client width.
  struct ListMetrics {
    int averageCharWidth = 0;
    int clientWidth = 0;
  };

  explicit CBasicPeakSetupPage(int engine);
  int engine() const { return engine_; }

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  // Rebuilds the point list selecting row `select`; a negative index reports a repeated mass instead.
  void FillList(int select);
  static std::vector<Row> Rows(const CMassResolutionList& points);
  // "Point(s)" 8 average characters wide (55 without a device); "Mass" and "Resolution" share the rest less 15.
  static std::array<int, 3> ColumnWidths(const ListMetrics& metrics);
  void OnNewPoint();
  void OnEditPoint();
  void OnDeletePoint();

  double m_centroidPercent = 50.0;
  int m_integrateMethod = 0;
  double m_snThreshold = 4.0;
  double m_noiseWindowWidth = 0.0;
  int m_recalculate = 0;
  double m_snAfterRecalc = 0.0;
  CMassResolutionList m_points;

  // Window seams: the modal run of Segment Selection, the list's metrics and its rows in one batch.
  std::function<int(korvane::ui::DialogBase&)> m_runModal = [](korvane::ui::DialogBase& d) { return d.DoModal(); };
  std::function<ListMetrics()> m_listMetrics = [] { return ListMetrics{}; };
  std::function<void(std::vector<Row>&&)> m_setRows;

 private:
  int SelectedRow();
  void OnSpin(const korvane::ui::Notification& n);
  int engine_;
};

class CAdvPeakSetupPage : public korvane::ui::PropertyPage {
 public:
  static constexpr UINT IDD = 265;
  enum { IDC_MAX_CHARGE = 1359, IDC_TOLERANCE = 1360, IDC_ADDUCT = 1361, IDC_FORMULA = 1363, IDC_CHARGE_SPIN = 1364 };
  static constexpr const char* kFormulas[4] = {"C6H5NO - Peptides", "C38H49N15O24P4 - DNA", "C38H47N15O28P4 - RNA",
                                               "C6H12O6 - Carbohydrate"};

  CAdvPeakSetupPage();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  int m_maxCharge = 1;
  double m_tolerance = 0.1;
  std::string m_adduct = "H";
  std::string m_formula = "C6H5NO";

 private:
  void OnSpin(const korvane::ui::Notification& n);
};

// The toolkit detector's settings the document keeps (engine 2).
struct ToolkitPeakSettings {
  double centroidPercent = 50.0;
  double snThreshold = 4.0;
  CMassResolutionList resolutionPoints;
};

class SPLPeakDetectSheet : public korvane::ui::PropertySheet {
 public:
  static constexpr UINT kEngine1Message = korvane::ui::WM_USER + 0x50;
  static constexpr UINT kEngine2Message = korvane::ui::WM_USER + 0x51;
  static constexpr int kApplyNow = 12321;

  // `engine`: 1 the signal-processing detector, 2 the toolkit detector.
  explicit SPLPeakDetectSheet(int engine, korvane::ui::TargetHandle owner = {});
  ~SPLPeakDetectSheet() override;

  int engine() const { return engine_; }
  UINT messageId() const { return engine_ == 1 ? kEngine1Message : kEngine2Message; }
  // The window title ("SPL Peak Detect Setup" or "ZT Peak Detect Setup").
  const std::string& title() const { return title_; }

  // Copies of every trace slot's peak-table list (0..count-1); a slot without a list keeps none.
  void TakeCopies(int traceCount, const std::function<const VXPeakTableList*(int slot)>& listOf);
  // After the view redetected a slot: the copy follows the trace's list again.
  void RefreshCopy(int slot, const VXPeakTableList& list);
  VXPeakTableList* Copy(int slot) const;
  int copyCount() const { return static_cast<int>(copies_.size()); }
  // Slots whose copy has its settings-changed flag set, in order: the ones to redetect.
  std::vector<int> ChangedSlots() const;

  // Between the pages and the document's settings: engine 1's block, or engine 2's three values.
  void Load(const CSPLPeakSettings& settings);
  void Load(const ToolkitPeakSettings& settings);
  void Save(CSPLPeakSettings& settings) const;
  void Save(ToolkitPeakSettings& settings) const;
  // "C6H5NO - Peptides" -> "C6H5NO": the text before the first " - ".
  static std::string FormulaOf(const std::string& comboText);

  // The sheet's buttons; the sheet never closes itself.
  bool OnApplyNow();
  bool OnOK();
  void OnCancel();

  CBasicPeakSetupPage m_basic;
  CAdvPeakSetupPage m_advanced;

 private:
  bool ValidatePages();
  void ShowLoaded();

  int engine_;
  std::string title_;
  std::vector<std::unique_ptr<VXPeakTableList>> copies_;
};
