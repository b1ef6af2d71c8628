/*
 * Collects parameters for baseline offset, smoothing, noise filtering, advanced baseline and
 * truncation. OnOK in the presenter drives each dialog: DoDataExchange moves the controls into
 * members, then Validate accepts them or names a field through FailCheck. Smoothing and noise
 * filtering also write a corrected value back, yet still refuse, so the user sees the new number
 * before confirming again. The baseline offset and advanced baseline dialogs exchange into working
 * copies and hand them on in Validate, so an exchange alone leaves the results as they were; the
 * others exchange directly into their result members.
 */
#include "app/processing/logic/SignalProcessingDlgs.h"

#include "app/processing/logic/ProcessingDialogText.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"

#include <algorithm>
#include <iterator>

using namespace korvane::ui;
using namespace korvane::processing;

namespace {

// The smoothing widths' correction after a refused value: below 3 gives 3, above 2001 gives 2001, an even width
// in between the odd one below it.
int CorrectedWidth(int width) {
  if (width < kMinSmoothWidth) return kMinSmoothWidth;
  if (width > kMaxSmoothWidth) return kMaxSmoothWidth;
  // Holds only for a width ValidWidth has refused: 10 gives 9, but a valid 9 would become 8.
  return width - 1;
}

bool ValidWidth(int width) { return width >= kMinSmoothWidth && width <= kMaxSmoothWidth && width % 2 != 0; }

std::string WidthMessage() { return StringPrintf(ProcessingString(IDS_SMOOTH_WIDTH).c_str(), kMaxSmoothWidth); }

int StepWidth(int width, int delta) {
  // Two at a time with odd limits, so an odd width stays odd: 5 steps up to 7, and 3 stepped down
  // gives 1, which the clamp returns to 3. A delta of 0 steps up.
  return static_cast<int>(
      std::clamp<int64_t>(static_cast<int64_t>(width) + (delta < 0 ? -2 : 2), kMinSmoothWidth, kMaxSmoothWidth));
}

}  // namespace

CBaselineOffsetDlg::CBaselineOffsetDlg() : ProcessingDialogPresenter(IDD, kMessage) {
  onNotify(IDC_AUTOMATIC, Notify::clicked, [this](const Notification&) { m_mode = 0; });
  onNotify(IDC_MANUAL, Notify::clicked, [this](const Notification&) { m_mode = 1; });
  // Whichever edit has the focus decides the side that the next picked point fills.
  onNotify(IDC_LEFT_Y, Notify::setFocus, [this](const Notification&) { m_nextPickLeft = 1; });
  onNotify(IDC_RIGHT_Y, Notify::setFocus, [this](const Notification&) { m_nextPickLeft = 0; });
  on(WM_NUMERIC_EDIT_KEY, [this](const Message& m) {
    if (m.wParam == kNumericEditKeyUp) OnNumericKey();
    return LRESULT{0};
  });
}

BOOL CBaselineOffsetDlg::OnInitDialog() {
  // Edits go to a copy, and m_block changes only when Validate hands the copy back.
  working_ = m_block;
  CenterWindow();
  controls().setReadOnly(IDC_LEFT_Y, true);
  controls().setReadOnly(IDC_RIGHT_Y, true);
  UpdateData(FALSE);
  EnableControl(IDC_AUTOMATIC, false);
  if (working_.method == 1) {
    m_mode = 1;
    EnableControl(IDC_LEFT_Y, true);
    EnableControl(IDC_RIGHT_Y, false);
    // A range needs two distinct ends, so the box stays disabled while the left x is -1 (unset) or
    // equals the right one; 100 and 200 enable it.
    EnableControl(IDC_RANGE_ONLY, !(working_.leftX == -1.0 || working_.leftX == working_.rightX));
    // Beyond moving the focus, this makes sure the focus handler runs, so the next pick goes to
    // the left end.
    FocusControl(*this, IDC_LEFT_Y);
  } else {
    m_mode = 0;
    for (int id : {IDC_LEFT_Y, IDC_RIGHT_Y, IDC_RANGE_ONLY}) EnableControl(id, false);
    GotoDlgCtrl(IDOK);
  }
  return FALSE;
}

void CBaselineOffsetDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_LEFT_Y, working_.leftY);
  DDX_TextChecked(dx, IDC_RIGHT_Y, working_.rightY);
  DDX_Check(dx, IDC_RANGE_ONLY, working_.rangeOnly);
  DDX_Radio(dx, {IDC_AUTOMATIC, IDC_MANUAL}, working_.method);
  // A left x of 0 or less (or none at all) was never picked.
  if (dx->saving() && !(working_.leftX > 0.0)) {
    dx->PrepareEditCtrl(IDC_LEFT_Y);
    dx->FailWith("Left baseline must be specified");
  }
}

bool CBaselineOffsetDlg::Validate() {
  m_block = working_;
  return true;
}

// Only x is stored at once. The y goes through the edit's text, so the next exchange takes it
// rounded: 1.23456 at 3 decimals becomes 1.235.
void CBaselineOffsetDlg::SetBaselinePoint(double x, double y, int decimals) {
  if (m_nextPickLeft) {
    SetDlgItemText(IDC_LEFT_Y, StringPrintf("%.*f", decimals, y));
    working_.leftX = x;
  } else {
    EnableControl(IDC_RANGE_ONLY, true);
    SetDlgItemText(IDC_RIGHT_Y, StringPrintf("%.*f", decimals, y));
    working_.rightX = x;
  }
}

// Call this after SetBaselinePoint: the focus change flips m_nextPickLeft, so calling it first
// would put the point on the other side.
void CBaselineOffsetDlg::FocusNextBaselineEdit() {
  if (m_nextPickLeft) {
    EnableControl(IDC_RIGHT_Y, true);
    FocusControl(*this, IDC_RIGHT_Y);
  } else {
    FocusControl(*this, IDC_LEFT_Y);
  }
}

// Typing into the read-only edits clears the picked points; before a left point was picked the exchange refuses,
// and nothing is cleared.
void CBaselineOffsetDlg::OnNumericKey() {
  if (!UpdateData(TRUE)) return;
  // With the left x at -1 the exchange refuses again, so OK needs a new left point first.
  working_.leftX = working_.rightX = -1.0;
  working_.leftY = working_.rightY = 0.0;
  working_.rangeOnly = 0;
  UpdateData(FALSE);
  EnableControl(IDC_RANGE_ONLY, false);
}

CSmoothingDlg::CSmoothingDlg() : ProcessingDialogPresenter(IDD, kMessage) {
  onNotify(IDC_SPIN, Notify::deltaPos, [this](const Notification& n) { OnSpin(n); });
}

BOOL CSmoothingDlg::OnInitDialog() {
  // Limits the range but not the parity: a stored 10 is shown as 10, and Validate turns it into 9
  // on OK.
  m_width = std::clamp(m_width, kMinSmoothWidth, kMaxSmoothWidth);
  if (m_method != 0 && m_method != 1) m_method = 0;
  CenterWindow();
  UpdateData(FALSE);
  controls().setRange(IDC_SPIN, kMinSmoothWidth, kMaxSmoothWidth);
  EnableControl(IDC_GAUSSIAN, false);
  EnableControl(IDC_SAVITZKY_GOLAY, false);
  return TRUE;
}

void CSmoothingDlg::DoDataExchange(DataExchange* dx) {
  DDX_Radio(dx, {IDC_GAUSSIAN, IDC_SAVITZKY_GOLAY}, m_method);
  DDX_TextChecked(dx, IDC_WIDTH, m_width);
}

// Steps from the width last exchanged, not from the edit's text, which may not be a number yet.
void CSmoothingDlg::OnSpin(const Notification& n) {
  n.handled = true;
  m_width = StepWidth(m_width, n.delta);
  SetDlgItemText(IDC_WIDTH, StringPrintf("%d", m_width));
  GotoDlgCtrl(IDC_WIDTH);
}

bool CSmoothingDlg::Validate() {
  if (ValidWidth(m_width)) return true;
  // The correction goes into both member and edit, so a second OK passes: 2500 is refused and
  // becomes 2001.
  m_width = CorrectedWidth(m_width);
  SetDlgItemText(IDC_WIDTH, StringPrintf("%d", m_width));
  return FailCheck(IDC_WIDTH, WidthMessage());
}

// ShowMethod asks this for each id in kMethodControls, so a new control must be in that list as
// well as here.
bool CNoiseFilterDlg::Shows(int method, int id) {
  switch (method) {
    case kGaussianSmooth:
      return id == IDC_WIDTH || id == IDC_SPIN || id == IDC_WIDTH_TITLE || id == IDC_POINTS_TITLE;
    case kNoiseFilter:
      return id == IDC_CORRELATION || id == IDC_CORRELATION_TITLE;
    case kDefault:
      return id == IDC_RESOLUTION || id == IDC_RESOLUTION_TITLE;
    case kNoiseRemoval:
      return id == IDC_STDEV || id == IDC_STDEV_TITLE;
    default:
      return false;
  }
}

CNoiseFilterDlg::CNoiseFilterDlg() : ProcessingDialogPresenter(IDD, kMessage) {
  onNotify(IDC_METHOD, Notify::selChange, [this](const Notification&) { OnMethodChosen(); });
  onNotify(IDC_SPIN, Notify::deltaPos, [this](const Notification& n) { OnSpin(n); });
}

void CNoiseFilterDlg::ShowMethod(int method) {
  for (int id : kMethodControls) ShowControl(id, Shows(method, id));
  EnableControl(IDC_RESOLUTION, m_resolutionEditable != 0);
  // The exchange selects the list entry by this name, so it must change together with the method.
  if (method >= 0 && method < 4) m_methodName = kMethodNames[method];
}

BOOL CNoiseFilterDlg::OnInitDialog() {
  // A stored method the list does not offer opens as "Default" (below: as the first method for chromatograms).
  if (m_method < 0 || m_method > 3) m_method = kDefault;
  Controls& c = controls();
  c.clearItems(IDC_METHOD);
  for (const char* item : kListItems) c.insertItem(IDC_METHOD, -1, item);
  ShowMethod(m_method);
  m_width = std::clamp(m_width, kMinSmoothWidth, kMaxSmoothWidth);
  CenterWindow();
  UpdateData(FALSE);
  c.setRange(IDC_SPIN, kMinSmoothWidth, kMaxSmoothWidth);
  if (m_chromatogramOwner) {
    // Stepping i back after a delete examines the entry that moved into the freed position.
    for (int i = 0; i < c.itemCount(IDC_METHOD); ++i)
      if (c.itemText(IDC_METHOD, i) == kMethodNames[kDefault]) c.deleteItem(IDC_METHOD, i--);
    if (m_method == kDefault) m_method = kGaussianSmooth;
    ShowMethod(m_method);
    UpdateData(FALSE);
  }
  return TRUE;
}

void CNoiseFilterDlg::DoDataExchange(DataExchange* dx) {
  DDX_CBString(dx, IDC_METHOD, m_methodName);
  DDX_TextChecked(dx, IDC_WIDTH, m_width);
  DDX_TextChecked(dx, IDC_CORRELATION, m_correlation);
  // The view's resolution is only read back where the user may change it.
  if (!dx->saving() || m_resolutionEditable) DDX_TextChecked(dx, IDC_RESOLUTION, m_resolution);
  DDX_TextChecked(dx, IDC_STDEV, m_stdev);
  DDX_TextChecked(dx, IDC_HIDDEN, m_hidden);
}

void CNoiseFilterDlg::OnMethodChosen() {
  const int sel = controls().curSel(IDC_METHOD);
  // Matched by text because removing Default for chromatograms shifts the positions. No selection
  // gives an empty name and ends as kDefault.
  const std::string name = sel >= 0 ? controls().itemText(IDC_METHOD, sel) : std::string();
  m_method = name == "Noise Filter"      ? kNoiseFilter
             : name == "Gaussian Smooth" ? kGaussianSmooth
             : name == "Noise Removal"   ? kNoiseRemoval
                                         : kDefault;
  ShowMethod(m_method);
}

void CNoiseFilterDlg::OnSpin(const Notification& n) {
  n.handled = true;
  if (!UpdateData(TRUE)) return;
  // An even width first moves one against the step, so every step lands on an odd width.
  int width = m_width;
  // From 10, up goes to 9 and then 11, down to 11 and then 9.
  if (width % 2 == 0) width += n.delta < 0 ? 1 : -1;
  m_width = StepWidth(width, n.delta);
  SetDlgItemText(IDC_WIDTH, StringPrintf("%d", m_width));
  GotoDlgCtrl(IDC_WIDTH);
}

bool CNoiseFilterDlg::Validate() {
  // Checks only the value the chosen method uses, so the hidden fields may hold numbers out of
  // range.
  switch (m_method) {
    case kGaussianSmooth:
      if (ValidWidth(m_width)) return true;
      m_width = CorrectedWidth(m_width);
      SetDlgItemText(IDC_WIDTH, StringPrintf("%d", m_width));
      return FailCheck(IDC_WIDTH, WidthMessage());
    case kNoiseFilter:
      if (m_correlation >= 0.0f && m_correlation <= 1.0f) return true;
      m_correlation = m_correlation < 0.0f ? 0.0f : 1.0f;
      SetDlgItemText(IDC_CORRELATION, StringPrintf("%.6g", m_correlation));
      return FailCheck(IDC_CORRELATION, ProcessingString(IDS_CORRELATION));
    case kNoiseRemoval:
      if (m_stdev >= 0.0f) return true;
      m_stdev = 0.0f;
      SetDlgItemText(IDC_STDEV, "0");
      return FailCheck(IDC_STDEV, ProcessingString(IDS_STDEV));
    default:
      return true;
  }
}

CAdvBaselineDlg::CAdvBaselineDlg() : ProcessingDialogPresenter(IDD, kMessage, kCancel) {}

BOOL CAdvBaselineDlg::OnInitDialog() {
  // Copied before the base class initializes, so any exchange it makes shows the current values.
  editDegree_ = m_degree;
  editFlexibility_ = m_flexibility;
  editWidth_ = m_peakWidth;
  return ProcessingDialogPresenter::OnInitDialog();
}

void CAdvBaselineDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_WIDTH, editWidth_);
  DDV_MinMaxInt(dx, editWidth_, 2, 32767);
  DDX_TextChecked(dx, IDC_DEGREE, editDegree_);
  DDV_MinMaxFloat(dx, editDegree_, 0.0f, 1.0f);
  DDX_TextChecked(dx, IDC_FLEXIBILITY, editFlexibility_);
  DDV_MinMaxFloat(dx, editFlexibility_, 0.0f, 1.0f);
}

// Each accepted value reaches the exchanged one as soon as it passed.
bool CAdvBaselineDlg::Validate() {
  // Checked in the order width, flexibility, degree, so a refused degree leaves the other two
  // already updated.
  if (editWidth_ < 2) return FailCheck(IDC_WIDTH, "Peak width must be greather than 1");
  m_peakWidth = editWidth_;
  if (!(editFlexibility_ >= 0.0f && editFlexibility_ <= 1.0f))
    return FailCheck(IDC_FLEXIBILITY, "Flexibility must be between 0.0 and 1.0");
  m_flexibility = editFlexibility_;
  if (!(editDegree_ >= 0.0f && editDegree_ <= 1.0f)) return FailCheck(IDC_DEGREE, "Degree must 0.0 and 1.0");
  m_degree = editDegree_;
  return true;
}

CTruncateSpectrumDlg::CTruncateSpectrumDlg() : ProcessingDialogPresenter(IDD, kMessage) {}

void CTruncateSpectrumDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_START, m_start);
  DDX_TextChecked(dx, IDC_END, m_end);
}

bool CTruncateSpectrumDlg::Validate() {
  // Equal ends are refused: 100 to 100 fails, while 0 to 50 passes. A NaN fails the comparisons
  // too.
  if (m_end > m_start && m_start >= 0.0 && m_end >= 0.0) return true;
  return FailCheck(IDC_START, "Invalid range selected");
}

void CTruncateSpectrumDlg::SetRange(double start, double end, int decimals) {
  // Only the edits change here; m_start and m_end follow at the next exchange, with the shown
  // rounding.
  SetDlgItemText(IDC_START, StringPrintf("%.*f", decimals, start));
  SetDlgItemText(IDC_END, StringPrintf("%.*f", decimals, end));
}
