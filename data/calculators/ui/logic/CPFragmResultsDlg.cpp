#include "data/calculators/ui/logic/CPFragmResultsDlg.h"

#include "data/calculators/CalculatorTexts.h"
#include "data/calculators/ui/logic/CProteinFragmCalcDlg.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

CPFragmLblOptsDlg::CPFragmLblOptsDlg(const CPFragmLblOptsSettings* options) : DialogBase(IDD) {
  if (options) m_options = *options;
  for (int id : {IDC_APPEND, IDC_ERROR, IDC_FROM_TO, IDC_SEQUENCE, IDC_THEO_MASS}) memoryControls().add(id);
  for (int id : {IDC_ERROR, IDC_FROM_TO, IDC_SEQUENCE, IDC_THEO_MASS})
    onNotify(id, Notify::clicked, [this](const Notification&) { OnColumnBox(); });
}

void CPFragmLblOptsDlg::DoDataExchange(DataExchange* dx) {
  DDX_Check(dx, IDC_APPEND, m_options.appendLabelToPeakMass);
  DDX_Check(dx, IDC_ERROR, m_options.errorLabel);
  DDX_Check(dx, IDC_FROM_TO, m_options.fromToLabel);
  DDX_Check(dx, IDC_SEQUENCE, m_options.sequenceLabel);
  DDX_Check(dx, IDC_THEO_MASS, m_options.theoMassLabel);
}

BOOL CPFragmLblOptsDlg::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CPFragmLblOptsDlg::EnsureColumn() {
  UpdateData(TRUE);
  if (EnsureOneLabelColumn(m_options) == 0) return;
  CheckDlgButton(IDC_SEQUENCE, 1);
  ask(CalculatorText(IDS_ONE_LABEL_COLUMN), MB_OK | MB_ICONINFORMATION);
}

void CPFragmLblOptsDlg::OnColumnBox() { EnsureColumn(); }

void CPFragmLblOptsDlg::OnOK() {
  EnsureColumn();
  EndDialog(IDOK);
}

CPFragmResultsDlg::CPFragmResultsDlg(const CPFragmRows& rows, CProteinFragmCalcDlg* calc)
    : DialogBase(IDD), m_data(rows), m_calc(calc) {
  Bind();
}

CPFragmResultsDlg::CPFragmResultsDlg(const CPFragmMatchRows& rows, CProteinFragmCalcDlg* calc)
    : DialogBase(IDD), m_data(rows), m_calc(calc) {
  if (calc) calc->GetLblOptsSettings(&m_options);
  Bind();
}

void CPFragmResultsDlg::Bind() {
  for (int id : {IDC_LIST, IDC_LABEL_PEAKS, IDC_LABEL_OPTIONS, IDC_SEND_TO, IDC_PRINT}) memoryControls().add(id);
  onNotify(IDC_LIST, Notify::headerClick, [this](const Notification& n) { OnColClick(n.column); });
  onNotify(IDC_LABEL_PEAKS, Notify::clicked, [this](const Notification&) { OnBtnLabelPeaks(); });
  onNotify(IDC_LABEL_OPTIONS, Notify::clicked, [this](const Notification&) { OnBtnLabelOptions(); });
}

bool CPFragmResultsDlg::GetLblOptsSettings(CPFragmLblOptsSettings& options) const {
  if (m_data.GetNumColumns() != 6) return false;
  options = m_options;
  return true;
}

BOOL CPFragmResultsDlg::OnInitDialog() {
  Controls& c = controls();
  // The rows stay in the model; the window's list shows them without an item per cell.
  while (c.columnCount(IDC_LIST) > 0) c.deleteColumn(IDC_LIST, 0);
  const int columns = m_data.GetNumColumns();
  for (int i = 0; i < columns; ++i) c.insertColumn(IDC_LIST, i, m_data.GetHeader(i), ColumnWidth(m_listWidth, columns));
  const bool matched = columns == 6;
  EnableControl(IDC_LABEL_PEAKS, matched);
  EnableControl(IDC_LABEL_OPTIONS, matched);
  EnableControl(IDC_SEND_TO, false);
  EnableControl(IDC_PRINT, false);
  return TRUE;
}

void CPFragmResultsDlg::OnColClick(int column) {
  if (column < 0 || column >= m_data.GetNumColumns()) return;
  m_data.OnColClick(column);
  if (m_onRowsChanged) m_onRowsChanged();
}

void CPFragmResultsDlg::OnBtnLabelPeaks() {
  if (m_data.GetNumColumns() != 6 || !m_calc) return;
  double tolerance = 0;
  if (!m_calc->ReadCurTolerance(tolerance)) return;
  // The rows carry the unit of the run that matched them.
  const ETolerType unit = m_data.GetNumRows() > 0 ? static_cast<ETolerType>(m_data.GetRow(0).GetTolerType())
                                                  : m_calc->GetCurSettings().unit;
  m_calc->LabelPeaks(m_data.BuildLabelList(m_options, tolerance, unit));
}

void CPFragmResultsDlg::OnBtnLabelOptions() {
  if (m_data.GetNumColumns() != 6) return;
  CPFragmLblOptsDlg dialog(&m_options);
  const int code = m_runLblOpts ? m_runLblOpts(dialog) : dialog.DoModal();
  if (code == IDOK) m_options = dialog.m_options;
}
