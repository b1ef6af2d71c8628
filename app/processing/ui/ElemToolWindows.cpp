/*
 * Builds the Qt windows for the element, isotope, charge-state and peak-model presenters, mostly
 * by registering widgets under the presenter's own control ids, so values move by id and no window
 * keeps them. A modal sub-dialog comes in as a presenter: the runner finds its concrete type,
 * makes the matching window on the stack and then calls the presenter's DoModal. Two windows host
 * toolkit controls instead of a form; they pass the element table in at construction, send control
 * events back to the presenter and must release the control when they close. The peak-model widget
 * stands apart, painting the fitted data it holds.
 */
#include "app/processing/ui/ElemToolWindows.h"

#include "peakutil/ui/VXDlgForm.h"
#include "platform/com/ComPtr.h"
#include "platform/ui/Services.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/ui/CZTIsotopeList.h"
#include "toolkit_client/ui/CZTPeriodicTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <memory>
#include <tuple>

using namespace korvane::ui;
using vxdlgui::Form;

namespace {

QString Latin(const char* text) { return QString::fromLatin1(text); }

// Puts the label and the combo on one freshly taken row, the combo over columns 1 and 2. The label
// is registered with the window only for a nonzero `labelId`; otherwise it is plain text that
// cannot be looked up by id.
QComboBox* Combo(Form& f, DialogWindow& w, const char* label, int id, bool editable, int labelId = 0) {
  const int row = f.TakeRow();
  auto* l = new QLabel(Latin(label), &w);
  if (labelId) w.add(labelId, l);
  f.grid()->addWidget(l, row, 0);
  auto* combo = w.add(id, new QComboBox(&w));
  combo->setEditable(editable);
  f.grid()->addWidget(combo, row, 1, 1, 2);
  return combo;
}

// Takes a whole row across the four grid columns. The font is copied, made bold and set back
// because a widget's font cannot be changed in place.
void Heading(Form& f, DialogWindow& w, const char* text) {
  auto* l = new QLabel(Latin(text), &w);
  QFont font = l->font();
  font.setBold(true);
  l->setFont(font);
  f.grid()->addWidget(l, f.TakeRow(), 0, 1, 4);
}

// The stretch goes in first, so the buttons gather at the right edge in the order of the list.
// Each goes through `w.add` and is therefore known to the window by its id.
void Buttons(Form& f, DialogWindow& w, std::initializer_list<std::pair<int, const char*>> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (const auto& [id, text] : buttons) row->addWidget(w.add(id, new QPushButton(Latin(text), &w)));
  f.grid()->addLayout(row, f.TakeRow(), 0, 1, 4);
}

void PictureButtons(Form& f) {
  f.RangeButton(IDC_LIST_ADD, '+', "New");
  f.RangeButton(IDC_LIST_DELETE, 'x', "Delete");
}

template <class Wnd, class Dlg>
int RunIn(Dlg& dialog, QWidget* parent) {
  // The window must exist before DoModal runs, since its constructor makes the controls the
  // presenter works with. It is destroyed on return, so results have to be read from the
  // presenter.
  Wnd window(dialog, parent);
  return dialog.DoModal();
}

// The dialogs over a toolkit control do not open without it.
template <class Wnd, class Dlg>
int RunHosting(Dlg& dialog, QWidget* parent) {
  Wnd window(dialog, parent);
  // A window without its control ends here with -1, and the presenter's DoModal is never entered.
  if (!window.HasControl()) return -1;
  return dialog.DoModal();
}

// The table's IDispatch for a control's ElementIO: the conversion adds a reference the holder gives back.
korvane::com::ComPtr<IDispatch> ElementTableDispatch(const CZTElementIO& table) {
  korvane::com::ComPtr<IDispatch> dispatch;
  dispatch.Attach(static_cast<IDispatch*>(table));
  return dispatch;
}

// A call of a hosted control; its refusals (a range the list cannot show, an element it has no cell for) leave
// the control as it was.
template <class Call>
bool ControlCall(Call&& call) {
  // Only exceptions derived from std::exception are turned into false; others pass through. When
  // the callable makes several calls, the first one that throws skips the rest, while those
  // already done stay in effect.
  try {
    call();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The two styles differ only in the bit 0x00800000: the isotope list is created without it, the
// periodic table with it.
constexpr DWORD kChildVisible = 0x50000000;
constexpr DWORD kChildVisibleBordered = 0x50800000;

void Place(QWidget* widget, const ToolRect& r) { widget->setGeometry(r.x, r.y, r.width, r.height); }

}  // namespace

// Picks the window by the presenter's runtime type, so a new sub-dialog needs its own line here. A
// presenter that matches none still runs, through its plain DoModal and without a window from
// here. The returned function keeps the raw `parent` pointer, which must stay valid as long as the
// function is in use.
elemtools::ModalRunner ElemToolRunner(QWidget* parent) {
  return [parent](DialogBase& d) -> int {
    if (auto* p = dynamic_cast<CElemCompParamsDlg*>(&d)) return RunIn<CElemCompParamsWnd>(*p, parent);
    if (auto* p = dynamic_cast<CElementLimitDlg*>(&d)) return RunIn<CElementLimitWnd>(*p, parent);
    if (auto* p = dynamic_cast<CSuperAtomLimitDlg*>(&d)) return RunIn<CSuperAtomLimitWnd>(*p, parent);
    if (auto* p = dynamic_cast<CElemTargetMassDlg*>(&d)) return RunIn<CElemTargetMassWnd>(*p, parent);
    if (auto* p = dynamic_cast<CAddTargetFormulaDlg*>(&d)) return RunIn<CAddTargetFormulaWnd>(*p, parent);
    if (auto* p = dynamic_cast<CPeakModelSelectDlg*>(&d)) return RunIn<CPeakModelSelectWnd>(*p, parent);
    if (auto* p = dynamic_cast<CIsotopeDlg*>(&d)) return RunHosting<CIsotopeWnd>(*p, parent);
    if (auto* p = dynamic_cast<CPeriodicTableDlg*>(&d)) {
      // The periodic table opens a further dialog on a click, so its presenter needs a runner of
      // its own. One that is already set is kept.
      if (!p->m_runner) p->m_runner = ElemToolRunner(parent);
      return RunHosting<CPeriodicTableWnd>(*p, parent);
    }
    return d.DoModal();
  };
}

// Translates the presenter's request into the platform's file dialog and hands back the first
// path, or an empty string when the dialog yields none. As with the runner, `parent` is captured
// as a raw pointer.
CElemTargetDlg::PathChooser ElementListPathChooser(QWidget* parent) {
  return [parent](const CElemTargetDlg::FileRequest& r) {
    FileDialogRequest request;
    request.open = r.open;
    request.title = r.title;
    request.filter = r.filter;
    request.defaultExtension = r.defaultExtension;
    // The bare pattern "*.txt" is not a file name to offer, so it becomes an empty name; something
    // like "list.txt" goes through as it is.
    request.fileName = r.fileName == "*.txt" ? std::string() : r.fileName;
    // One flag drives both checks: opening demands an existing file, saving asks before replacing
    // one.
    request.mustExist = r.open;
    request.overwritePrompt = !r.open;
    const std::vector<std::string> paths = RunFileDialog(request, parent);
    return paths.empty() ? std::string() : paths.front();
  };
}

// ---- the peak-model control ----

CKPXXModel::CKPXXModel(const kpx::KPXToolsLoader* loader, QWidget* parent) : QWidget(parent), fit_(loader) {
  setMinimumSize(200, 120);
}

bool CKPXXModel::SetData(const float* data, int32_t count) {
  const bool ok = fit_.SetData(data, count);
  // The shape is fetched again whatever the fit returned, so the widget does not go on holding the
  // curve of earlier data. The caller learns of a failure from the return value, and `update` only
  // schedules the repaint.
  shape_ = fit_.Shape();
  update();
  return ok;
}

// Paints the background and frame first, so a widget with no data, or with nothing above zero,
// still shows an empty box.
void CKPXXModel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(Qt::gray);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const std::vector<float>& data = fit_.data();
  if (data.empty()) return;
  float top = 0.0f;
  // One maximum over both curves gives them a common vertical scale, so their heights can be
  // compared. Starting from zero, it ignores negative values.
  for (float v : data) top = std::max(top, v);
  for (float v : shape_) top = std::max(top, v);
  // `top` is the divisor in `point`, so it has to be positive. Data of 0 and -1 leaves it at 0 and
  // ends here.
  if (!(top > 0.0f)) return;
  // The margin of 6 pixels keeps the thick data line off the frame. At the minimum size of 200 by
  // 120 the plot area is 188 by 108.
  const QRectF area = QRectF(rect()).adjusted(6, 6, -6, -6);
  // Maps an index and a value to widget coordinates. With five samples in an area 188 wide, each
  // index moves 47 pixels to the right; a value of half of `top` lies halfway up. Negative values
  // are held on the bottom edge, and a single sample goes to the centre, which avoids dividing by
  // zero.
  auto point = [&](size_t i, float v) {
    const double x = data.size() > 1 ? area.left() + area.width() * i / (data.size() - 1) : area.center().x();
    return QPointF(x, area.bottom() - area.height() * std::max(0.0f, v) / top);
  };
  // Reads `values[0]` unchecked, so it must not be given an empty vector.
  auto draw = [&](const std::vector<float>& values, const QColor& colour, double width) {
    QPainterPath path(point(0, values[0]));
    for (size_t i = 1; i < values.size(); ++i) path.lineTo(point(i, values[i]));
    p.setPen(QPen(colour, width));
    p.drawPath(path);
  };
  // The data wider than the fit, so a close fit leaves both in sight.
  p.setRenderHint(QPainter::Antialiasing);
  draw(data, Qt::black, 4.0);
  // `point` spaces its positions by the number of data samples, so a shape of another length would
  // not line up with the data. The equal size also proves the shape is not empty, as `draw`
  // requires.
  if (shape_.size() == data.size()) draw(shape_, Qt::red, 1.5);
}

// ---- elemental composition ----

CElemCompCalcWnd::CElemCompCalcWnd(CElemCompCalcDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CElemCompCalcDlg;
  setWindowTitle(D::kCaption);
  Form f(*this);
  f.Group("Mass Information");
  ReportList* targets = f.List(D::IDC_TARGETS, false, 3);
  // The m/z takes the client width the charge column leaves.
  targets->setColumnStretch(0, 1);
  targets->setColumnAlignment(0, Qt::AlignHCenter);
  PictureButtons(f);
  f.Group("Tolerance");
  f.Radio(D::IDC_DALTON, "Dalton");
  // The empty label leaves the radio on the line before to name the field; the PPM pair works the
  // same way.
  f.Edit("", D::IDC_TOL_DALTON);
  f.Radio(D::IDC_PPM, "PPM");
  f.Edit("", D::IDC_TOL_PPM);
  f.GroupBeside("Mass Type");
  f.Radio(D::IDC_MONO, "Monoisotopic");
  f.Radio(D::IDC_AVERAGE, "Average");
  f.EndGroup();
  f.Edit("Mass Peak Resolution", D::IDC_RESOLUTION);
  f.Group("Result");
  Combo(f, *this, "Result Type", D::IDC_RESULT_TYPE, false);
  f.Edit("Max Number of Results", D::IDC_MAX_RESULTS);
  f.Group("Advanced Parameters");
  f.Button(D::IDC_MORE, "More Parameters ...");
  f.Button(D::IDC_LIMITS, "Element Limits ...");
  f.EndGroup();
  // These controls have ids the presenter can use but no place in the layout. The explicit hide
  // matters: without it they would appear along with the window when it is shown.
  for (int id : {int(D::IDC_HIDDEN_1175), int(D::IDC_HIDDEN_1179)}) add(id, new QLineEdit(this))->hide();
  add(D::IDC_SPIN, new SpinArrows(this))->hide();
  // Stopping a calculation and closing the window are separate commands, so "Cancel Calc." has its
  // own id and IDCANCEL stays with "Close".
  Buttons(f, *this, {{IDOK, "Calculate"}, {D::IDC_CANCEL_CALC, "Cancel Calc."}, {IDCANCEL, "Close"}});
}

CElemCompParamsWnd::CElemCompParamsWnd(CElemCompParamsDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  using D = CElemCompParamsDlg;
  setWindowTitle(D::kCaption);
  Form f(*this);
  Heading(f, *this, "DBE");
  f.Edit("Minimum", D::IDC_DBE_MIN);
  f.Edit("Maximum", D::IDC_DBE_MAX);
  Heading(f, *this, "Electron State");
  f.Radio(D::IDC_BOTH, "Both Odd and Even");
  f.Radio(D::IDC_ODD, "Odd Only (e.g. M+.)");
  f.Radio(D::IDC_EVEN, "Even Only (e.g. M+H+)");
  // This is the form's own button row. The local `Buttons` helper is for windows that choose their
  // ids and captions themselves.
  f.Buttons();
}

CElementLimitWnd::CElementLimitWnd(CElementLimitDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle(CElementLimitDlg::kCaption);
  Form f(*this);
  Heading(f, *this, "Set Limits");
  ReportList* limits = f.List(CElementLimitDlg::IDC_LIST, false, 3);
  // The name takes the client width the two number columns leave.
  limits->setColumnStretch(0, 1);
  limits->setColumnAlignment(0, Qt::AlignHCenter);
  // Only the element kind shows pictures on its buttons.
  if (dialog.m_kind == 0) {
    // Both branches use the same two ids, so the presenter handles the buttons alike for every
    // kind. `m_kind` is read just once, here, and must be set before the window is constructed.
    PictureButtons(f);
  } else {
    f.Button(IDC_LIST_ADD, "");
    f.Button(IDC_LIST_DELETE, "");
  }
  f.Buttons();
}

CSuperAtomLimitWnd::CSuperAtomLimitWnd(CSuperAtomLimitDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  using D = CSuperAtomLimitDlg;
  setWindowTitle("Super Atom Limit");
  Form f(*this);
  f.Edit("Super Atom Name", D::IDC_NAME);
  f.Edit("Min Number", D::IDC_MIN);
  f.Edit("Max Number", D::IDC_MAX);
  f.Buttons();
}

CElemTargetMassWnd::CElemTargetMassWnd(CElemTargetMassDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  using D = CElemTargetMassDlg;
  setWindowTitle("Element Target Mass");
  Form f(*this);
  f.Edit("Target mass/charge", D::IDC_MZ);
  // The second id is for the spin control that goes with the charge edit.
  f.Edit("Target charge", D::IDC_CHARGE, D::IDC_SPIN);
  f.Buttons();
}

CAddTargetFormulaWnd::CAddTargetFormulaWnd(CAddTargetFormulaDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  using D = CAddTargetFormulaDlg;
  setWindowTitle(D::kCaption);
  Form f(*this);
  Heading(f, *this, "Target Parameter");
  f.Edit("Elemental Formula", D::IDC_FORMULA);
  f.Edit("Charge State", D::IDC_CHARGE, D::IDC_SPIN);
  f.Buttons();
}

CElemTargetWnd::CElemTargetWnd(CElemTargetDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CElemTargetDlg;
  setWindowTitle(D::kCaption);
  Form f(*this);
  f.List(D::IDC_LIST, false, 3);
  PictureButtons(f);
  f.Button(D::IDC_IMPORT, "Import ...");
  f.Button(D::IDC_SAVE, "Save As ...");
  Heading(f, *this, "Mass Tolerance");
  f.Radio(D::IDC_DALTON, "Dalton");
  f.Edit("", D::IDC_TOL_DALTON);
  f.Radio(D::IDC_PPM, "PPM");
  f.Edit("", D::IDC_TOL_PPM);
  // The resolution fields only carry the document's values.
  for (int id : {int(D::IDC_RES_DALTON), int(D::IDC_RES_PPM)}) add(id, new QLineEdit(this))->hide();
  // Like the hidden fields above, these radios are there only to be found by id; the visible
  // Dalton and PPM radios belong to the mass tolerance.
  add(D::IDC_RES_DALTON_RADIO, new QRadioButton("Dalton", this))->hide();
  add(D::IDC_RES_PPM_RADIO, new QRadioButton("PPM", this))->hide();
  Heading(f, *this, "Mass Peak Resolution");
  f.Edit("", D::IDC_RESOLUTION);
  Buttons(f, *this, {{IDOK, "Calculate"}, {IDCANCEL, "Cancel"}});
}

// ---- isotope calculator ----

CIsotopeCalcWnd::CIsotopeCalcWnd(CIsotopeCalcDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CIsotopeCalcDlg;
  setWindowTitle(D::kCaption);
  Form f(*this);
  f.Group("Formula Type");
  // The order must match `D::kTypeCombos`, because the loop uses one index for both. Moving an
  // entry in only one of them would set a radio beside another type's combo. A sixth type needs an
  // entry in each and a higher loop limit.
  const std::pair<int, const char*> types[] = {{D::IDC_TYPE_ELEMENTAL, "Elemental Formula"},
                                               {D::IDC_TYPE_AMINO, "Amino Acid Sequence"},
                                               {D::IDC_TYPE_DNA, "DNA Sequence"},
                                               {D::IDC_TYPE_RNA, "RNA Sequence"},
                                               {D::IDC_TYPE_CARBO, "Carbohydrate"}};
  // Each type's radio stands beside the combo it reads.
  for (int i = 0; i < 5; ++i) {
    // The row is taken once and used for both widgets, which is what puts them side by side;
    // `Form::Radio` is bypassed for this reason.
    const int row = f.TakeRow();
    f.grid()->addWidget(add(types[i].first, new QRadioButton(Latin(types[i].second), this)), row, 0);
    auto* combo = add(D::kTypeCombos[i], new QComboBox(this));
    combo->setEditable(true);
    f.grid()->addWidget(combo, row, 1, 1, 3);
  }
  f.Check(D::IDC_PLUS_WATER, "Plus H2O");
  f.Group("Group");
  // The switch stands beside the group it turns on.
  const int groupRow = f.TakeRow();
  f.grid()->addWidget(add(D::IDC_GROUP_ON, new QCheckBox(Latin("Group Type"), this)), groupRow, 0);
  auto* group = add(D::IDC_GROUP, new QComboBox(this));
  group->setEditable(true);
  f.grid()->addWidget(group, groupRow, 1, 1, 3);
  f.Radio(D::IDC_ADD, "Add");
  f.Radio(D::IDC_SUBTRACT, "Subtract");
  f.EndGroup();
  // The last argument registers the label as well, so the presenter can reach it by its own id and
  // not only the edit.
  f.Edit("Charge", D::IDC_COUNT, D::IDC_SPIN, D::IDC_COUNT_LABEL);
  f.Edit("Threshold (%)", D::IDC_THRESHOLD);
  f.Group("Resolution");
  // Each resolution radio names its own field, on the field's row.
  const std::tuple<int, int, const char*> resolutions[] = {{D::IDC_RES_DALTON, D::IDC_DALTON, "Da"},
                                                           {D::IDC_RES_PPM, D::IDC_PPM, "PPM"},
                                                           {D::IDC_RES_POWER, D::IDC_POWER, "Resolving Power"}};
  for (const auto& [radio, edit, text] : resolutions) {
    const int row = f.TakeRow();
    f.grid()->addWidget(add(radio, new QRadioButton(Latin(text), this)), row, 0);
    f.grid()->addWidget(add(edit, new QLineEdit(this)), row, 1);
  }
  f.Group("Peak Width Definition");
  f.Radio(D::IDC_FWHM, "FWHM");
  f.Radio(D::IDC_VALLEY, "10% Valley");
  f.EndGroup();
  Buttons(f, *this, {{IDOK, "Calculate"}, {IDCANCEL, "Cancel"}});
}

// ---- charge states ----

CDeconvolutionWnd::CDeconvolutionWnd(CDeconvolutionDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CDeconvolutionDlg;
  setWindowTitle(D::kCaption);
  Form f(*this);
  f.Radio(D::IDC_ALL_RANGES, "All Peak Ranges");
  f.Radio(D::IDC_SELECT_PEAK, "Select Peak");
  // The order of calls is the order on screen: the target mass follows the radio it goes with, as
  // Start and End follow "Selected Range".
  f.Edit("Target Mass", D::IDC_TARGET);
  f.Radio(D::IDC_SELECTED_RANGE, "Selected Range");
  f.Edit("Start", D::IDC_START);
  f.Edit("End", D::IDC_END);
  f.Radio(D::IDC_ENTIRE, "Entire Spectrum");
  f.Check(D::IDC_DISPLAY_ON_CANCEL, "Display Result on Cancel");
  f.Check(D::IDC_OVERWRITE, "Overwrite Peak Table");
  f.Edit("Degree (0.0 - 4.0)", D::IDC_DEGREE);
  Heading(f, *this, "Peak Model");
  f.Edit("Left Width:", D::IDC_LEFT_WIDTH);
  f.Edit("Left Shape:", D::IDC_LEFT_SHAPE);
  f.Edit("Right Width:", D::IDC_RIGHT_WIDTH);
  f.Edit("Right Shape:", D::IDC_RIGHT_SHAPE);
  f.Edit("Center:", D::IDC_CENTER);
  f.Edit("Height:", D::IDC_HEIGHT);
  f.Button(D::IDC_SELECT_MODEL, "Select Peak Model...");
  Heading(f, *this, "Progress Status");
  // Shows progress text that the user cannot edit. The height limit of 60 pixels keeps it to a few
  // lines, and longer text scrolls.
  auto* status = add(D::IDC_STATUS, new QPlainTextEdit(this));
  status->setReadOnly(true);
  status->setMaximumHeight(60);
  f.grid()->addWidget(status, f.TakeRow(), 0, 1, 4);
  Buttons(f, *this, {{IDOK, "Calculate"}, {D::IDC_CANCEL_CALC, "Cancel Calc"}, {IDCANCEL, "Close"}});
}

// ---- isotope and periodic table dialogs ----

CIsotopeWnd::CIsotopeWnd(CIsotopeDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent), list_(std::make_unique<CZTIsotopeList>()) {
  setWindowTitle(CIsotopeDlg::kCaption);
  // The buttons are made before the resize and before the early return below, because
  // `resizeEvent` uses both pointers without a check.
  ok_ = add(IDOK, new QPushButton("OK", this));
  cancel_ = add(IDCANCEL, new QPushButton("Cancel", this));
  resize(380, 300);
  // On failure the constructor stops with no callback or event handler installed. `HasControl`
  // then reports false, and `RunHosting` gives up on the dialog.
  if (!list_->Create("Isotopes", kChildVisible, QRect(0, 0, 380, 240), this, CIsotopeDlg::IDC_ISOTOPES)) return;
  list_->show();
  CZTIsotopeList* list = list_.get();
  ControlCall([&] {
    // The temporary holder lives until the end of the full statement, so the raw pointer from
    // `Get` is valid throughout the call. Without a table this step is skipped and the number and
    // range are still set.
    if (dialog.m_table) list->SetElementIO(ElementTableDispatch(*dialog.m_table).Get());
    list->SetAtomicNumber(dialog.m_atomicNumber);
    list->SetElementRange(dialog.m_lower, dialog.m_upper);
  });
  // Lets the presenter change the displayed range without knowing the window. The function holds a
  // raw pointer to the list, so it must be cleared before the list goes.
  dialog.m_showRange = [list](long lower, long upper) { ControlCall([&] { list->SetElementRange(lower, upper); }); };
  // Forwards the control's event 5 with its first three arguments in order; an event with fewer is
  // dropped. The handler refers to `dialog`, so the presenter must outlive the window.
  list_->OnEvent(5, [&dialog](const std::vector<korvane::com::Variant>& a) {
    if (a.size() >= 3) dialog.OnElementRangeChanged(a[0].ToLong(), a[1].ToLong(), a[2].ToLong());
  });
}

CIsotopeWnd::~CIsotopeWnd() {
  // The presenter outlives this window, so its callback is cleared before the list it points to is
  // destroyed. The cast holds because the constructor accepts no other presenter type.
  static_cast<CIsotopeDlg&>(dialog()).m_showRange = nullptr;
  list_->Destroy();
}

bool CIsotopeWnd::HasControl() const { return list_->HasControl(); }

void CIsotopeWnd::resizeEvent(QResizeEvent* event) {
  DialogWindow::resizeEvent(event);
  // The hint of the OK button stands for both buttons, so they are laid out with one size. The
  // layout is worked out afresh from the current client size each time.
  const QSize button = ok_->sizeHint();
  const ToolLayout l = LayoutIsotopeDialog(width(), height(), button.width(), button.height());
  Place(ok_, l.ok);
  Place(cancel_, l.cancel);
  Place(list_.get(), l.control);
}

CPeriodicTableWnd::CPeriodicTableWnd(CPeriodicTableDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent), table_(std::make_unique<CZTPeriodicTable>()) {
  setWindowTitle(CPeriodicTableDlg::kCaption);
  ok_ = add(IDOK, new QPushButton("OK", this));
  cancel_ = add(IDCANCEL, new QPushButton("Cancel", this));
  resize(620, 420);
  if (!table_->Create("Periodic Table", kChildVisibleBordered, QRect(0, 0, 620, 370), this,
                      CPeriodicTableDlg::kControlId))
    return;
  table_->show();
  // With no element table the control stays as created, with nothing selected here, but clicks are
  // still connected below.
  if (CZTElementIO* elements = dialog.m_table) {
    CZTPeriodicTable* table = table_.get();
    ControlCall([&] {
      table->SetElementIO(ElementTableDispatch(*elements).Get());
      const LONG count = elements->GetElementCount();
      // Element numbers start at 1 and include the count: with three elements, 1, 2 and 3 are
      // selected. The whole loop is one `ControlCall`, so a refusal ends it and keeps the
      // selections made so far.
      for (LONG n = 1; n <= count; ++n) table->SetElementSelected(n, TRUE);
    });
  }
  // Passes on the first argument of event 1 as the clicked element; an event without arguments is
  // ignored.
  table_->OnEvent(1, [&dialog](const std::vector<korvane::com::Variant>& a) {
    if (!a.empty()) dialog.OnClickElement(a[0].ToLong());
  });
}

// No callback has to be cleared first, since this window leaves none in its presenter that points
// to the table.
CPeriodicTableWnd::~CPeriodicTableWnd() { table_->Destroy(); }

bool CPeriodicTableWnd::HasControl() const { return table_->HasControl(); }

void CPeriodicTableWnd::resizeEvent(QResizeEvent* event) {
  DialogWindow::resizeEvent(event);
  const QSize button = ok_->sizeHint();
  const ToolLayout l = LayoutPeriodicTableDialog(width(), height(), button.width(), button.height());
  Place(ok_, l.ok);
  Place(cancel_, l.cancel);
  Place(table_.get(), l.control);
}

CMultiChargeDeconvWnd::CMultiChargeDeconvWnd(CMultiChargeDeconvDlg& dialog, QWidget* parent)
    : ProcessingDialog(dialog, parent), dialog_(dialog) {
  using D = CMultiChargeDeconvDlg;
  setWindowTitle("Multiply-charged Deconvolution");
  Form f(*this);
  f.Group("Ion Series Selection (at least 2 peaks)");
  auto* ions = add(D::IDC_IONS, new QListWidget(this));
  // The filter sees key presses before the list does, so the window can act on them without a list
  // subclass.
  ions->installEventFilter(this);
  f.grid()->addWidget(ions, f.TakeRow(), 0, 1, 4);
  f.Group("Ion Picking");
  f.Radio(D::IDC_APEX, "Apex");
  f.Radio(D::IDC_CENTROID, "Centroid");
  f.Group("Method");
  f.Radio(D::IDC_AUTOMATIC, "Automatic");
  f.Radio(D::IDC_MANUAL, "Manual");
  f.EndGroup();
  Combo(f, *this, "Adduct Mass", D::IDC_ADDUCT, false);
  f.Edit("From", D::IDC_FROM);
  f.Edit("To", D::IDC_TO);
  f.Check(D::IDC_GENERATE, "Generate Zero-Charge Spectrum");
  f.Buttons();
}

// Returning true consumes the key, so the list does not also act on it. Everything else goes on to
// the base class, whose own filtering must keep working.
bool CMultiChargeDeconvWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == control(CMultiChargeDeconvDlg::IDC_IONS) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete) {
      dialog_.DeleteSelectedIon();
      return true;
    }
    // Without Ctrl the arrows fall through to the list and move its selection as usual.
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && (key->modifiers() & Qt::ControlModifier)) {
      // The argument is a row offset: -1 moves the ion up by one, 1 moves it down.
      dialog_.MoveSelectedIon(key->key() == Qt::Key_Up ? -1 : 1);
      return true;
    }
  }
  return ProcessingDialog::eventFilter(watched, event);
}

CZeroChargeWnd::CZeroChargeWnd(CZeroChargeDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CZeroChargeDlg;
  setWindowTitle("Zero Charge Spectrum Conversion");
  Form f(*this);
  f.Edit("From", D::IDC_FROM);
  f.Edit("To", D::IDC_TO);
  f.Edit("Center", D::IDC_CENTER);
  f.Edit("Half Width", D::IDC_HALF_WIDTH);
  f.Edit("Increment", D::IDC_INCREMENT);
  // The adduct is restricted to the listed entries here, whereas the single-charge window also
  // accepts typed text.
  Combo(f, *this, "Adduct Mass", D::IDC_ADDUCT, false);
  f.Buttons();
}

CSingleChargeWnd::CSingleChargeWnd(CSingleChargeDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CSingleChargeDlg;
  setWindowTitle("Single-charge Spectrum Conversion");
  Form f(*this);
  Combo(f, *this, "Adduct", D::IDC_ADDUCT, true);
  f.Radio(D::IDC_POSITIVE, "Positive");
  f.Radio(D::IDC_NEGATIVE, "Negative");
  f.Buttons();
}

CDeisotopingWnd::CDeisotopingWnd(CDeisotopingDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CDeisotopingDlg;
  setWindowTitle("Deisotoping");
  Form f(*this);
  Heading(f, *this, "Repeat Formula");
  // The formula can be picked or typed, while the adduct below is a plain edit without a list.
  Combo(f, *this, "Generic Formula", D::IDC_FORMULA, true);
  f.Edit("Adduct", D::IDC_ADDUCT);
  f.Buttons();
}

// ---- peak modelling ----

CPeakModelingWnd::CPeakModelingWnd(CPeakModelingDlg& dialog, CKPXXModel* model, QWidget* parent)
    : ProcessingDialog(dialog, parent) {
  using D = CPeakModelingDlg;
  setWindowTitle(D::kCaption);
  Form f(*this);
  Heading(f, *this, "Peak Model");
  // The window also works without a model widget and then has no plot row. Setting the parent
  // makes the widget a Qt child of this window, so an owner that wants to keep it must take it
  // back before the window is destroyed.
  if (model) {
    model->setParent(this);
    f.grid()->addWidget(model, f.TakeRow(), 0, 1, 4);
  }
  f.Edit("Start Mass", D::IDC_START);
  f.Edit("End Mass", D::IDC_END);
  f.Edit("Left Width:", D::IDC_LEFT_WIDTH);
  f.Edit("Left Shape:", D::IDC_LEFT_SHAPE);
  f.Edit("Right Width:", D::IDC_RIGHT_WIDTH);
  f.Edit("Right Shape:", D::IDC_RIGHT_SHAPE);
  f.Edit("Center:", D::IDC_CENTER);
  f.Edit("Height:", D::IDC_HEIGHT);
  f.Check(D::IDC_DISPLAY_MODEL, "Display Model");
  f.Radio(D::IDC_MODELLING, "Peak Modelling");
  f.Radio(D::IDC_EDIT_PARAMS, "Edit Parameters");
  // Has to come after the calls that make the three controls, since `control` looks them up by id.
  // Hidden, they remain available to the presenter.
  for (int id : {int(D::IDC_DISPLAY_MODEL), int(D::IDC_MODELLING), int(D::IDC_EDIT_PARAMS)}) control(id)->hide();
  f.Button(D::IDC_CALC_PARAMS, "Calculate Parameters");
  f.Buttons();
}

CPeakModelSelectWnd::CPeakModelSelectWnd(CPeakModelSelectDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle(CPeakModelSelectDlg::kCaption);
  Form f(*this);
  Heading(f, *this, "Select Model");
  // The list spans all four columns, and its id is how the presenter gets at the entries and the
  // chosen row.
  f.grid()->addWidget(add(CPeakModelSelectDlg::IDC_LIST, new QListWidget(this)), f.TakeRow(), 0, 1, 4);
  f.Buttons();
}
