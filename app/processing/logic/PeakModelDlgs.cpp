/*
 * Fits a shape to one peak's intensities and shows the result for viewing or editing. A range
 * handed to the modeling dialog selects points from the active spectrum, and these go to the model
 * at once, so the fit has already run when the user asks for the parameters. The calculate button
 * then only copies the fitted values into the edits. The separate selection dialog returns the
 * index of one offered model.
 */
#include "app/processing/logic/PeakModelDlgs.h"

#include "deconvolution/KPXTools.h"
#include "deconvolution/KPXToolsLoader.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>
#include <cmath>

using namespace korvane::ui;

// The old model is cleared before anything can fail, so a refused fit never leaves earlier values
// behind. The samples are kept even then. A negative count is taken as 0, which gives empty data
// and false.
bool KPXPeakModelFit::SetData(const float* data, int32_t count) {
  data_.assign(data, data + std::max<int32_t>(count, 0));
  model_ = {};
  auto fit = loader_ ? loader_->function<KPX_ModelPeakFn>("KPX_ModelPeak") : nullptr;
  if (!fit || data_.empty()) return false;
  PeakShapeModel out{};
  // The library function returns 0 for success. A left width of -0.8 is stored as 0.8, while
  // centre and height keep their sign.
  if (fit(data_.data(), static_cast<int32_t>(data_.size()), &out) != 0) return false;
  // Widths and shapes count by absolute value in the library; the document's model tests them for > 0.
  model_ = {std::fabs(out.leftWidth),
            std::fabs(out.leftShape),
            std::fabs(out.rightWidth),
            std::fabs(out.rightShape),
            out.centre,
            out.height};
  return true;
}

std::vector<float> KPXPeakModelFit::Shape() const {
  auto shape = loader_ ? loader_->function<KPX_PeakShapeFn>("KPX_PeakShape") : nullptr;
  // Written as a negated comparison so that a NaN height is rejected along with zero and negative
  // ones.
  if (!shape || data_.empty() || !(model_.height > 0.0f)) return {};
  const PeakShapeModel model{model_.leftWidth,  model_.leftShape, model_.rightWidth,
                             model_.rightShape, model_.centre,    model_.height};
  std::vector<float> out(data_.size());
  if (shape(&model, out.data(), static_cast<int32_t>(out.size())) != 0) return {};
  return out;
}

// Both pointers are borrowed: the dialog never deletes them, checks them for null before use, and
// needs them alive as long as it may call them.
CPeakModelingDlg::CPeakModelingDlg(ActiveSpectrumSource* source, IPeakModel* model)
    : ProcessingDialogPresenter(IDD, kMessage), source_(source), model_(model) {
  onNotify(IDC_CALC_PARAMS, Notify::clicked, [this](const Notification&) { OnCalculateParameters(); });
  onNotify(IDC_MODELLING, Notify::clicked, [this](const Notification&) {
    m_mode = 0;
    EnableParams(false);
  });
  onNotify(IDC_EDIT_PARAMS, Notify::clicked, [this](const Notification&) {
    m_mode = 1;
    EnableParams(true);
  });
}

void CPeakModelingDlg::EnableParams(bool enable) {
  for (int id : kParamEdits) EnableControl(id, enable);
}

BOOL CPeakModelingDlg::OnInitDialog() {
  EnableParams(false);
  // Stays disabled until SetMassRange has been called.
  EnableControl(IDC_CALC_PARAMS, false);
  controls().setReadOnly(IDC_START, true);
  controls().setReadOnly(IDC_END, true);
  UpdateData(FALSE);
  return TRUE;
}

void CPeakModelingDlg::DoDataExchange(DataExchange* dx) {
  DDX_Check(dx, IDC_DISPLAY_MODEL, m_displayModel);
  DDX_TextChecked(dx, IDC_CENTER, m_center);
  DDX_TextChecked(dx, IDC_HEIGHT, m_height);
  DDX_TextChecked(dx, IDC_LEFT_SHAPE, m_leftShape);
  DDX_TextChecked(dx, IDC_LEFT_WIDTH, m_leftWidth);
  DDX_TextChecked(dx, IDC_START, m_startMass);
  DDX_TextChecked(dx, IDC_END, m_endMass);
  DDX_TextChecked(dx, IDC_RIGHT_WIDTH, m_rightWidth);
  DDX_TextChecked(dx, IDC_RIGHT_SHAPE, m_rightShape);
  DDX_Radio(dx, {IDC_MODELLING, IDC_EDIT_PARAMS}, m_mode);
}

// The edits show whole numbers, but the points are chosen by the unrounded limits, both inclusive.
// With a start of 500.4 the edit reads 500, yet a point at 500.2 is left out.
void CPeakModelingDlg::SetMassRange(double start, double end) {
  SetDlgItemText(IDC_START, StringPrintf("%.0lf", start));
  SetDlgItemText(IDC_END, StringPrintf("%.0lf", end));
  const std::span<const double> x = source_ ? source_->ActiveSpectrumX() : std::span<const double>();
  const std::span<const double> y = source_ ? source_->ActiveSpectrumY() : std::span<const double>();
  if (!x.empty() && x.size() == y.size()) {
    // The view allows traces whose x falls, so no walk may stop at the first x beyond the range.
    std::vector<float> picked;
    for (size_t i = 0; i < x.size(); ++i)
      if (x[i] >= start && x[i] <= end) picked.push_back(static_cast<float>(y[i]));
    // A range without points keeps the previous samples, and the model is then fitted to those
    // again.
    if (!picked.empty()) data_ = std::move(picked);
  }
  if (!data_.empty() && model_) model_->SetData(data_.data(), static_cast<int32_t>(data_.size()));
  EnableControl(IDC_CALC_PARAMS, true);
}

void CPeakModelingDlg::OnCalculateParameters() {
  // Reading the controls first matters because UpdateData(FALSE) below rewrites them all.
  // SetMassRange sets only the text of the range edits, so without this step they would fall back
  // to the old m_startMass and m_endMass.
  if (!UpdateData(TRUE) || !owner() || !model_) return;
  m_center = model_->GetCenter();
  m_height = model_->GetHeight();
  m_leftShape = model_->GetLeftShape();
  m_leftWidth = model_->GetLeftWidth();
  m_rightWidth = model_->GetRightWidth();
  m_rightShape = model_->GetRightShape();
  UpdateData(FALSE);
}

CPeakModelSelectDlg::CPeakModelSelectDlg(std::vector<PeakModelEntry> entries)
    : DialogBase(IDD), entries_(std::move(entries)) {}

BOOL CPeakModelSelectDlg::OnInitDialog() {
  controls().clearItems(IDC_LIST);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const int row = controls().insertItem(IDC_LIST, -1, entries_[i].title);
    // Each row carries its index in entries_, so the choice stays right even if the list orders
    // its rows differently: entry 2 shown in row 0 still gives m_selected 2.
    controls().setItemData(IDC_LIST, row, static_cast<intptr_t>(i));
  }
  return DialogBase::OnInitDialog();
}

void CPeakModelSelectDlg::OnOK() {
  const int row = controls().curSel(IDC_LIST);
  // With no row selected the dialog stays open after the message, and m_selected is unchanged.
  if (row < 0 || row >= static_cast<int>(entries_.size())) {
    ask(kSelectModel, MB_OK);
    return;
  }
  m_selected = static_cast<int>(controls().itemData(IDC_LIST, row));
  EndDialog(IDOK);
}
