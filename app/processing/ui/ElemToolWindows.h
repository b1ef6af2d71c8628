// The windows of the elemental, isotope, charge-state and peak-model tools. Each attaches to its presenter and only
// moves values; `ElemToolRunner` shows the tools' modal sub-dialogs in their windows. `CKPXXModel` is the peak-model
// control: it fits the handed intensities through KPX_TOOLS and draws them with the fitted shape.
#pragma once

#include "app/processing/logic/ChargeStateDlgs.h"
#include "app/processing/logic/ElemCompDlgs.h"
#include "app/processing/logic/ElemTargetDlg.h"
#include "app/processing/logic/IsotopeDlgs.h"
#include "app/processing/logic/PeakModelDlgs.h"
#include "app/processing/ui/ProcessingDialog.h"

#include <QWidget>
#include <memory>

class CZTIsotopeList;
class CZTPeriodicTable;
class QPushButton;

// Runs a modal sub-dialog of these tools in its window over `parent`.
elemtools::ModalRunner ElemToolRunner(QWidget* parent);
// The file dialogs of the element-list file.
CElemTargetDlg::PathChooser ElementListPathChooser(QWidget* parent);

class CKPXXModel : public QWidget, public IPeakModel {
 public:
  CKPXXModel(const kpx::KPXToolsLoader* loader, QWidget* parent = nullptr);
  bool SetData(const float* data, int32_t count) override;
  float GetLeftWidth() const override { return fit_.GetLeftWidth(); }
  float GetLeftShape() const override { return fit_.GetLeftShape(); }
  float GetRightWidth() const override { return fit_.GetRightWidth(); }
  float GetRightShape() const override { return fit_.GetRightShape(); }
  float GetCenter() const override { return fit_.GetCenter(); }
  float GetHeight() const override { return fit_.GetHeight(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  KPXPeakModelFit fit_;
  std::vector<float> shape_;
};

class CElemCompCalcWnd : public ProcessingDialog {
 public:
  explicit CElemCompCalcWnd(CElemCompCalcDlg& dialog, QWidget* parent = nullptr);
};

class CElemCompParamsWnd : public korvane::ui::DialogWindow {
 public:
  explicit CElemCompParamsWnd(CElemCompParamsDlg& dialog, QWidget* parent = nullptr);
};

class CElementLimitWnd : public korvane::ui::DialogWindow {
 public:
  explicit CElementLimitWnd(CElementLimitDlg& dialog, QWidget* parent = nullptr);
};

class CSuperAtomLimitWnd : public korvane::ui::DialogWindow {
 public:
  explicit CSuperAtomLimitWnd(CSuperAtomLimitDlg& dialog, QWidget* parent = nullptr);
};

class CElemTargetMassWnd : public korvane::ui::DialogWindow {
 public:
  explicit CElemTargetMassWnd(CElemTargetMassDlg& dialog, QWidget* parent = nullptr);
};

class CAddTargetFormulaWnd : public korvane::ui::DialogWindow {
 public:
  explicit CAddTargetFormulaWnd(CAddTargetFormulaDlg& dialog, QWidget* parent = nullptr);
};

class CElemTargetWnd : public ProcessingDialog {
 public:
  explicit CElemTargetWnd(CElemTargetDlg& dialog, QWidget* parent = nullptr);
};

class CIsotopeCalcWnd : public ProcessingDialog {
 public:
  explicit CIsotopeCalcWnd(CIsotopeCalcDlg& dialog, QWidget* parent = nullptr);
};

// The Isotope dialog over the toolkit's isotope list (control 1006): OK and Cancel under the list, kept 10 pixels
// from the bottom and the centre on resize.
class CIsotopeWnd : public korvane::ui::DialogWindow {
 public:
  explicit CIsotopeWnd(CIsotopeDlg& dialog, QWidget* parent = nullptr);
  ~CIsotopeWnd() override;
  // False when the toolkit's control could not be made.
  bool HasControl() const;
  CZTIsotopeList& List() { return *list_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<CZTIsotopeList> list_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

// The Periodic Table dialog over the toolkit's periodic table (control 135); a click opens the Isotope dialog.
class CPeriodicTableWnd : public korvane::ui::DialogWindow {
 public:
  explicit CPeriodicTableWnd(CPeriodicTableDlg& dialog, QWidget* parent = nullptr);
  ~CPeriodicTableWnd() override;
  // False when the toolkit's control could not be made: the dialog does not open then.
  bool HasControl() const;
  CZTPeriodicTable& Table() { return *table_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<CZTPeriodicTable> table_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

class CDeconvolutionWnd : public ProcessingDialog {
 public:
  explicit CDeconvolutionWnd(CDeconvolutionDlg& dialog, QWidget* parent = nullptr);
};

// The ion list takes Delete and Up/Down (with Ctrl) for its selected row.
class CMultiChargeDeconvWnd : public ProcessingDialog {
 public:
  explicit CMultiChargeDeconvWnd(CMultiChargeDeconvDlg& dialog, QWidget* parent = nullptr);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CMultiChargeDeconvDlg& dialog_;
};

class CZeroChargeWnd : public ProcessingDialog {
 public:
  explicit CZeroChargeWnd(CZeroChargeDlg& dialog, QWidget* parent = nullptr);
};

class CSingleChargeWnd : public ProcessingDialog {
 public:
  explicit CSingleChargeWnd(CSingleChargeDlg& dialog, QWidget* parent = nullptr);
};

class CDeisotopingWnd : public ProcessingDialog {
 public:
  explicit CDeisotopingWnd(CDeisotopingDlg& dialog, QWidget* parent = nullptr);
};

// The model control (`model`, owned by the caller) sits under id 1328.
class CPeakModelingWnd : public ProcessingDialog {
 public:
  CPeakModelingWnd(CPeakModelingDlg& dialog, CKPXXModel* model, QWidget* parent = nullptr);
};

class CPeakModelSelectWnd : public korvane::ui::DialogWindow {
 public:
  explicit CPeakModelSelectWnd(CPeakModelSelectDlg& dialog, QWidget* parent = nullptr);
};
