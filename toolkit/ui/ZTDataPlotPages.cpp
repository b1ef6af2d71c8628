/*
 * Builds the property pages of the data plot: a general page for titles and border, and one class
 * template that serves both axes. The pages hold little logic of their own. Each one lays out its
 * widgets, registers the editable ones with the dialog under an id, and passes events to a rules
 * object. Control runs from the constructor, which subscribes to notifications, through
 * BuildWindow and OnInitDialog, which loads the values, to ApplyObjects, which hands the edits
 * over. The rules report changes back through a callback that sets the page's dirty flag.
 */
#include "toolkit/ui/ZTDataPlotPages.h"

#include "platform/ui/core/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using korvane::com::ComPtr;
using korvane::ui::DialogWindow;
using korvane::ui::SpinArrows;
using namespace zt::ui;

namespace {

// The result is null when the list is empty, when its first entry is null, or when that object
// does not offer the interface; the HRESULT is dropped, so the pointer is the only sign of
// failure.
ComPtr<IZTDataPlot> FirstPlot(const std::vector<ComPtr<IUnknown>>& objects) {
  ComPtr<IZTDataPlot> plot;
  if (!objects.empty() && objects.front()) objects.front()->QueryInterface(plot.GetAddressOf());
  return plot;
}

template <class W>
W* Add(DialogWindow& w, int id, W* widget) {
  return w.add(id, widget);
}

// The number flag only aligns the text to the right. It sets no validator, so the field itself
// still accepts letters.
QLineEdit* Edit(DialogWindow& w, int id, bool number = false) {
  auto* edit = w.add(id, new QLineEdit(&w));
  if (number) edit->setAlignment(Qt::AlignRight);
  return edit;
}

// Returns an outer box without an id; the edit and the arrows are registered separately and stay
// reachable through their own ids. Zero margins let the pair line up with plain fields in the same
// grid.
QWidget* WithSpin(DialogWindow& w, int editId, int spinId) {
  auto* box = new QWidget(&w);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(Edit(w, editId, true));
  row->addWidget(w.add(spinId, new SpinArrows(&w)));
  return box;
}

}  // namespace

// ---- General ----

CTitlePage::CTitlePage() : ControlPageObject(107, "General"), rules_([this](bool dirty) { SetDirty(dirty); }) {
  // The handler captures only the page, because the notification is passed along whole. controls()
  // is called when an event arrives, not during construction.
  for (const auto& [id, code] : TitlePageRules::Notifications())
    onNotify(id, code, [this](const korvane::ui::Notification& n) { rules_.Notify(controls(), n); });
}

HRESULT CTitlePage::GetPageInfo(ControlPageInfo* info) {
  if (!info) return E_POINTER;
  *info = ControlPageInfo{"General", "Data plot general parameters (titles, border, etc.)", QSize(301, 161), {}};
  return S_OK;
}

BOOL CTitlePage::OnInitDialog() {
  // Only the first object supplies the values shown. The temporary smart pointer releases its
  // reference at the end of this statement, so the raw pointer is covered by it only during the
  // call.
  rules_.Open(controls(), FirstPlot(objects()).Get());
  return TRUE;
}

HRESULT CTitlePage::ApplyObjects() {
  // Unlike Open, this receives the whole object list, not just the first entry.
  rules_.Apply(objects());
  return S_OK;
}

void CTitlePage::BuildWindow(DialogWindow& w) {
  auto* grid = new QGridLayout(&w);
  auto* titles = new QGroupBox("Titles", &w);
  auto* tg = new QGridLayout(titles);
  tg->addWidget(new QLabel("Height", titles), 0, 1);
  tg->addWidget(new QLabel("Alignment", titles), 0, 2);
  // The five arrays are parallel: index i must mean the same title in each of them.
  const char* names[] = {"Main title", "First subtitle", "Second subtitle"};
  const int texts[] = {IDC_TITLE_TEXT, IDC_SUBTITLE1_TEXT, IDC_SUBTITLE2_TEXT};
  const int heights[] = {IDC_TITLE_HEIGHT, IDC_SUBTITLE1_HEIGHT, IDC_SUBTITLE2_HEIGHT};
  const int spins[] = {IDC_TITLE_HEIGHT_SPIN, IDC_SUBTITLE1_HEIGHT_SPIN, IDC_SUBTITLE2_HEIGHT_SPIN};
  const int aligns[] = {IDC_TITLE_ALIGN, IDC_SUBTITLE1_ALIGN, IDC_SUBTITLE2_ALIGN};
  // In template order, which is also the tab order.
  for (int i = 0; i < 3; ++i) {
    // Row 0 holds the column headings, then each title takes a caption row and a field row. For i
    // = 1 these are rows 3 and 4, and the last field row is 6.
    tg->addWidget(new QLabel(names[i], titles), 1 + 2 * i, 0);
    tg->addWidget(Edit(w, texts[i]), 2 + 2 * i, 0);
    tg->addWidget(WithSpin(w, heights[i], spins[i]), 2 + 2 * i, 1);
    tg->addWidget(w.add(aligns[i], new QComboBox(&w)), 2 + 2 * i, 2);
  }
  auto* border = new QGroupBox("Border", &w);
  auto* bg = new QHBoxLayout(border);
  bg->addWidget(w.add(IDC_BORDER_VISIBLE, new QCheckBox("Visible", &w)));
  bg->addWidget(new QLabel("Width:", border));
  bg->addWidget(WithSpin(w, IDC_BORDER_WIDTH, IDC_BORDER_WIDTH_SPIN));
  grid->addWidget(titles, 0, 0);
  grid->addWidget(border, 1, 0);
  // Row 2 is empty and takes all surplus height, which keeps both groups at the top.
  grid->setRowStretch(2, 1);
}

// ---- axis pages ----

template <class Derived, bool Y>
CAxisPage<Derived, Y>::CAxisPage()
    : korvane::ui::ControlPageObject<Derived>(112, Y ? "Y Axis" : "X Axis"),
      rules_(Y, [this](bool dirty) { this->SetDirty(dirty); }) {
  // The base class depends on Derived, so inherited members need this-> to be found when the
  // template is compiled.
  for (const auto& [id, code] : AxisPageRules::Notifications())
    this->onNotify(id, code, [this](const korvane::ui::Notification& n) { rules_.Notify(this->controls(), n); });
}

template <class Derived, bool Y>
HRESULT CAxisPage<Derived, Y>::GetPageInfo(ControlPageInfo* info) {
  if (!info) return E_POINTER;
  *info = ControlPageInfo{Y ? "Y Axis" : "X Axis", Y ? "Y Axis Parameters" : "X Axis Parameters", QSize(326, 231), {}};
  return S_OK;
}

template <class Derived, bool Y>
BOOL CAxisPage<Derived, Y>::OnInitDialog() {
  // The axis is not passed here, because rules_ received Y when it was constructed.
  rules_.Open(this->controls(), FirstPlot(this->objects()).Get());
  return TRUE;
}

template <class Derived, bool Y>
HRESULT CAxisPage<Derived, Y>::ApplyObjects() {
  rules_.Apply(this->objects());
  return S_OK;
}

// Both axes get the same widgets under the same ids, so a change here alters both pages.
template <class Derived, bool Y>
void CAxisPage<Derived, Y>::BuildWindow(DialogWindow& w) {
  auto* grid = new QGridLayout(&w);

  auto* scale = new QGroupBox("Scale", &w);
  auto* sg = new QHBoxLayout(scale);
  // Qt makes radio buttons with a common parent exclusive by default. The loop near the end turns
  // that off by id, so a new radio button here must be added to its list as well.
  sg->addWidget(w.add(IDC_SCALE_LINEAR, new QRadioButton("Linear", &w)));
  sg->addWidget(w.add(IDC_SCALE_LOG, new QRadioButton("Log", &w)));

  auto* label = new QGroupBox("Axis Label", &w);
  auto* lg = new QGridLayout(label);
  lg->addWidget(new QLabel("Label", label), 0, 0, Qt::AlignRight);
  lg->addWidget(Edit(w, IDC_AXIS_LABEL), 0, 1);
  lg->addWidget(new QLabel("Height", label), 1, 0, Qt::AlignRight);
  lg->addWidget(WithSpin(w, IDC_LABEL_HEIGHT, IDC_LABEL_HEIGHT_SPIN), 1, 1);

  auto* ticks = new QGroupBox("Tick Labels", &w);
  auto* kg = new QGridLayout(ticks);
  kg->addWidget(new QLabel("Tick label decimal places:", ticks), 0, 0, Qt::AlignRight);
  kg->addWidget(Edit(w, IDC_DECIMALS, true), 0, 1);
  kg->addWidget(new QLabel("Major tick style:", ticks), 1, 0);
  kg->addWidget(w.add(IDC_MAJOR_STYLE, new QComboBox(&w)), 1, 1);
  kg->addWidget(new QLabel("Major tick length:", ticks), 2, 0);
  kg->addWidget(Edit(w, IDC_MAJOR_LENGTH, true), 2, 1);
  kg->addWidget(new QLabel("Minor tick style:", ticks), 3, 0);
  kg->addWidget(w.add(IDC_MINOR_STYLE, new QComboBox(&w)), 3, 1);
  kg->addWidget(new QLabel("Minor tick length:", ticks), 4, 0);
  kg->addWidget(Edit(w, IDC_MINOR_LENGTH, true), 4, 1);

  auto* range = new QGroupBox("Range", &w);
  auto* rg = new QGridLayout(range);
  // The choices span all four columns that the From/to row needs. The zero check box starts at
  // column 1, which indents it beneath the choice above it.
  rg->addWidget(w.add(IDC_RANGE_AUTO, new QRadioButton("Scale range to  data", &w)), 0, 0, 1, 4);
  rg->addWidget(w.add(IDC_FORCE_ZERO, new QCheckBox("Force range to contain zero", &w)), 1, 1, 1, 3);
  rg->addWidget(w.add(IDC_RANGE_MANUAL, new QRadioButton("Use fixed range", &w)), 2, 0, 1, 4);
  rg->addWidget(new QLabel("From:", range), 3, 0);
  rg->addWidget(Edit(w, IDC_RANGE_FROM), 3, 1);
  rg->addWidget(new QLabel("to", range), 3, 2);
  rg->addWidget(Edit(w, IDC_RANGE_TO), 3, 3);
  rg->addWidget(w.add(IDC_RANGE_PERCENT, new QRadioButton("Scale to  0 - 100 % range", &w)), 4, 0, 1, 4);

  auto* spacing = new QGroupBox("Tick Spacing", &w);
  auto* pg = new QGridLayout(spacing);
  pg->addWidget(w.add(IDC_TICKS_AUTO, new QRadioButton("Calculate ticks from data", &w)), 0, 0, 1, 2);
  pg->addWidget(w.add(IDC_TICKS_FIXED, new QRadioButton("Use fixed tick spacing", &w)), 1, 0, 1, 2);
  pg->addWidget(new QLabel("Number of major ticks:", spacing), 2, 0);
  pg->addWidget(Edit(w, IDC_MAJOR_COUNT, true), 2, 1);
  pg->addWidget(new QLabel("Data increment:", spacing), 3, 0);
  pg->addWidget(Edit(w, IDC_INCREMENT), 3, 1);
  pg->addWidget(new QLabel("Number of minor ticks:", spacing), 4, 0);
  pg->addWidget(Edit(w, IDC_MINOR_COUNT, true), 4, 1);

  // The page sets the radio marks itself.
  for (int id : {IDC_SCALE_LINEAR, IDC_SCALE_LOG, IDC_RANGE_AUTO, IDC_RANGE_MANUAL, IDC_RANGE_PERCENT, IDC_TICKS_AUTO,
                 IDC_TICKS_FIXED})
    static_cast<QRadioButton*>(w.control(id))->setAutoExclusive(false);

  grid->addWidget(scale, 0, 0);
  // Spans rows 0 and 1, so the range group stands beside both the scale and the label groups.
  grid->addWidget(range, 0, 1, 2, 1);
  grid->addWidget(label, 1, 0);
  grid->addWidget(ticks, 2, 0);
  grid->addWidget(spacing, 2, 1);
}

// The member bodies exist only in this source file, so both pages are instantiated here, after the
// last definition. The flag must match the axis: false for X, true for Y.
template class CAxisPage<CXAxisPage, false>;
template class CAxisPage<CYAxisPage, true>;
