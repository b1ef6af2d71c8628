/*
 * Builds the Qt windows of the axis setup dialogs and the graph options sheet, and runs them.
 * Windows register their widgets under the control ids of the dialog classes, which is how the two
 * sides are matched. RunDialog and RunSheet hand over to a replaceable runner; the default one
 * creates the fitting window on the stack and then calls DoModal. The sheet's pages are filled by
 * builder functions that share a small layout helper, and a font source answers questions about
 * the desktop's fonts.
 */
#include "graph/ui/GraphDialogWnds.h"
#include "graph/ui/GraphEditWnds.h"

#include "graph/ui/logic/AxisSetupDlgs.h"
#include "graph/ui/logic/GraphOptsSheet.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/QtText.h"
#include "platform/ui/SheetWindow.h"
#include "platform/ui/core/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <map>

using namespace korvane::ui;

namespace vxgraphdlg {

namespace {

// The stretch pushes both buttons to the right. The row spans four columns, like the groups above
// it in both axis windows, so it runs over the full width.
void AddButtons(DialogWindow& w, QGridLayout* grid, int row) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(w.add(IDOK, new QPushButton("OK", &w)));
  buttons->addWidget(w.add(IDCANCEL, new QPushButton("Cancel", &w)));
  grid->addLayout(buttons, row, 0, 1, 4);
}

// Widgets belong to their Qt parents and go with the window, so nothing is deleted by hand. An id
// passed to add must be the one the dialog class uses for that control.
class XAxisSetupWnd : public DialogWindow {
 public:
  XAxisSetupWnd(VXXAxisSetupDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
    setWindowTitle("X Axis Setup");
    auto* grid = new QGridLayout(this);
    auto* group = new QGroupBox("X Axis Display Range", this);
    auto* g = new QGridLayout(group);
    g->addWidget(new QLabel("From", group), 0, 0);
    g->addWidget(add(VXXAxisSetupDlg::IDC_FROM, new QLineEdit(group)), 0, 1);
    g->addWidget(new QLabel("To", group), 1, 0);
    g->addWidget(add(VXXAxisSetupDlg::IDC_TO, new QLineEdit(group)), 1, 1);
    grid->addWidget(group, 0, 0, 1, 4);
    AddButtons(*this, grid, 1);
  }
};

class YAxisSetupWnd : public DialogWindow {
 public:
  YAxisSetupWnd(VXYAxisSetupDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
    using D = VXYAxisSetupDlg;
    setWindowTitle("Y Axis Setup");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Scaling Mode", this), 0, 0);
    auto* modes = add(D::IDC_MODE, new QComboBox(this));
    // Items are added in the order of kModeNames, so an item's index in the box is the mode's
    // index in that array.
    for (const char* name : D::kModeNames) modes->addItem(QString::fromLatin1(name));
    grid->addWidget(modes, 0, 1, 1, 3);
    auto* range = new QGroupBox("Y Display Range", this);
    auto* r = new QGridLayout(range);
    // Both rows have the same four columns, so one loop builds them; the table holds only the ids
    // and the label that differ.
    const struct {
      const char* label;
      int edit, spin, unit;
    } rows[] = {{"From", D::IDC_FROM, D::IDC_FROM_SPIN, D::IDC_FROM_UNIT},
                {"To", D::IDC_TO, D::IDC_TO_SPIN, D::IDC_TO_UNIT}};
    for (int i = 0; i < 2; ++i) {
      r->addWidget(new QLabel(rows[i].label, range), i, 0);
      r->addWidget(add(rows[i].edit, new QLineEdit(range)), i, 1);
      r->addWidget(add(rows[i].spin, new SpinArrows(range)), i, 2);
      // The unit is registered under an id although it is only a label, which lets it be looked up
      // like the other controls; "%" is its starting text.
      r->addWidget(add(rows[i].unit, new QLabel("%", range)), i, 3);
    }
    grid->addWidget(range, 1, 0, 1, 4);
    auto* limit = new QGroupBox("Minimum Absolute Max Y", this);
    auto* l = new QGridLayout(limit);
    l->addWidget(add(D::IDC_USE_LIMIT, new QCheckBox("Use Limit", limit)), 0, 0);
    l->addWidget(add(D::IDC_LIMIT, new QLineEdit(limit)), 0, 1);
    grid->addWidget(limit, 2, 0, 1, 4);
    AddButtons(*this, grid, 3);
  }
};

// Picks the window by the dialog's actual type; a dialog that is neither of the two axis types
// goes on to RunGraphEditDialog. A new dialog type needs its own branch here or there.
int DefaultRunner(DialogBase& dialog, QWidget* parent) {
  if (auto* x = dynamic_cast<VXXAxisSetupDlg*>(&dialog)) {
    // The window is not mentioned again but must exist before DoModal starts and until it returns,
    // so it has to stay a named local and not a temporary.
    XAxisSetupWnd window(*x, parent);
    return dialog.DoModal();
  }
  if (auto* y = dynamic_cast<VXYAxisSetupDlg*>(&dialog)) {
    YAxisSetupWnd window(*y, parent);
    return dialog.DoModal();
  }
  return RunGraphEditDialog(dialog, parent);
}

// A static inside the function is built on first use, so a runner can be set or called even while
// other static objects are still being initialised. The reference lets SetDialogRunner replace the
// stored function.
DialogRunner& Runner() {
  static DialogRunner runner = DefaultRunner;
  return runner;
}

}  // namespace

// Returns the runner that was in force, so a caller can put it back later. An empty function
// selects the default runner, so the stored one can always be called.
DialogRunner SetDialogRunner(DialogRunner runner) {
  // Moving from the stored function leaves its content unspecified, so the next line must assign a
  // new one in either case.
  DialogRunner previous = std::move(Runner());
  Runner() = runner ? std::move(runner) : DialogRunner(DefaultRunner);
  return previous;
}

int RunDialog(DialogBase& dialog, QWidget* parent) { return Runner()(dialog, parent); }

}  // namespace vxgraphdlg

// --- options sheet ---------------------------------------------------------------------------------------------

namespace vxgraphdlg {

namespace {

// Lays a page out in group boxes, two columns of groups, each group a grid of labelled controls.
class PageForm {
 public:
  // Controls go into the group opened last, so a page must open a group before adding any control.
  // A page should use either Group or GroupInColumn throughout, as both start in row 0 of the same
  // grid and would overlap.
  explicit PageForm(DialogWindow& w) : w_(w), grid_(new QGridLayout(&w)) {}
  void Group(const char* title) {
    // Fills rows from left to right: the third group has groups_ == 2 and lands in row 1, column
    // 0.
    grid_->addWidget(NewGroup(title), groups_ / 2, groups_ % 2);
    ++groups_;
  }
  // A group below the earlier ones of a column, for pages whose groups differ much in height.
  void GroupInColumn(const char* title, int column) {
    // The map creates a null entry for a column not seen before. Taking it by reference makes the
    // assignment below store the new layout, so later groups of that column find it.
    QVBoxLayout*& stack = columns_[column];
    if (!stack) {
      stack = new QVBoxLayout;
      // Top alignment keeps a short column from being stretched to the height of the tallest one.
      grid_->addLayout(stack, 0, column, Qt::AlignTop);
    }
    stack->addWidget(NewGroup(title));
  }
  void Combo(const char* label, int id) { Labelled(label, w_.add(id, new QComboBox(&w_))); }
  void Edit(const char* label, int id, int spin = 0) {
    Labelled(label, w_.add(id, new QLineEdit(&w_)));
    // Labelled has already moved row_ on, so the arrows belong in row_ - 1, beside the edit just
    // added. A spin id of 0 means there are none.
    if (spin) group_->addWidget(w_.add(spin, new SpinArrows(&w_)), row_ - 1, 2);
  }
  void Check(int id, const char* text) {
    group_->addWidget(w_.add(id, new QCheckBox(QString::fromLatin1(text), &w_)), row_++, 0, 1, 3);
  }
  // Radio buttons exclude each other among children of one parent. The box's layout moves them
  // from the page to the box, so each group forms its own set of choices.
  void Radio(int id, const char* text) {
    group_->addWidget(w_.add(id, new QRadioButton(QString::fromLatin1(text), &w_)), row_++, 0, 1, 3);
  }
  void Static(int id, const char* text) {
    auto* label = new QLabel(QString::fromLatin1(text), &w_);
    // An id of 0 marks plain text that no code needs to find again.
    if (id) w_.add(id, label);
    group_->addWidget(label, row_++, 0, 1, 3);
  }

 private:
  // Redirects all following controls to the new box and restarts its rows at 0; group_ and row_
  // must change together.
  QGroupBox* NewGroup(const char* title) {
    auto* box = new QGroupBox(QString::fromLatin1(title), &w_);
    group_ = new QGridLayout(box);
    row_ = 0;
    return box;
  }
  void Labelled(const char* label, QWidget* control) {
    group_->addWidget(new QLabel(QString::fromLatin1(label), &w_), row_, 0);
    group_->addWidget(control, row_++, 1);
  }
  DialogWindow& w_;
  QGridLayout* grid_;
  QGridLayout* group_ = nullptr;
  std::map<int, QVBoxLayout*> columns_;
  // The next free row in the current group, and the number of groups placed by Group;
  // GroupInColumn does not count there.
  int row_ = 0, groups_ = 0;
};

// The three groups land in cells (0,0), (0,1) and (1,0), in the order they are opened here.
void BuildViewPage(DialogWindow& w) {
  using V = VXViewSetupPage;
  PageForm f(w);
  f.Group("Common Graph Attributes ");
  f.Static(0, "[Set before making individual graph selections]");
  f.Combo("Background &Color", V::IDC_BACKGROUND);
  f.Combo("&Focused Color", V::IDC_FOCUSED_COLOR);
  f.Combo("&Not Focused Color:", V::IDC_NOT_FOCUSED_COLOR);
  f.Check(V::IDC_LINK, "&Link traces");
  f.Check(V::IDC_SAME_SETTINGS, "Us&e same settings for all traces");
  f.Group("Graph Annotation Text ");
  f.Combo("&Color", V::IDC_ANNOT_COLOR);
  f.Combo("&Font", V::IDC_ANNOT_FONT);
  f.Edit("&Size", V::IDC_ANNOT_SIZE, V::IDC_ANNOT_SIZE_SPIN);
  f.Check(V::IDC_ANNOT_BOLD, "&Bold");
  f.Check(V::IDC_ANNOT_ITAL, "&Italics");
  f.Check(V::IDC_ANNOT_UNDER, "&Underline");
  f.Group("Overlay Trace Scaling");
  f.Radio(V::IDC_OVERLAY_ABS, "Abs&olute Value");
  f.Radio(V::IDC_OVERLAY_BP, "B&P Relative");
  f.Radio(V::IDC_OVERLAY_DISPLAY, "Displa&y Relative");
  f.Check(V::IDC_OVERLAY_AUTO_COLOR, "Au&to Color");
}

void BuildGraphPage(DialogWindow& w) {
  using G = VXGenericSetupPage;
  PageForm f(w);
  // Four columns of groups keep the page within the screen's height.
  f.GroupInColumn("Graph Title Setup ", 0);
  f.Static(G::IDC_GRAPH_NAME, "");
  // The graph's name, set when the page first shows, takes the group's width rather than widening the sheet.
  if (auto* name = qobject_cast<QLabel*>(w.control(G::IDC_GRAPH_NAME)))
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  f.Combo("&Font", G::IDC_TITLE_FONT);
  f.Edit("&Size", G::IDC_TITLE_SIZE, G::IDC_TITLE_SIZE_SPIN);
  f.Check(G::IDC_TITLE_BOLD, "&Bold");
  f.Check(G::IDC_TITLE_ITAL, "&Italics");
  f.Check(G::IDC_TITLE_UNDER, "&Underline");
  f.GroupInColumn("Plot Setup ", 0);
  f.Edit("&Trace #", G::IDC_TRACE_NUMBER, G::IDC_TRACE_NUMBER_SPIN);
  f.Combo("&Line Type", G::IDC_LINE_TYPE);
  f.Edit("Line &Width", G::IDC_LINE_WIDTH, G::IDC_LINE_WIDTH_SPIN);
  f.Combo("Trace &Color", G::IDC_TRACE_COLOR);
  f.GroupInColumn("Peak Label Setup ", 1);
  f.Combo("&Color", G::IDC_PEAK_COLOR);
  f.Combo("&Font", G::IDC_PEAK_FONT);
  f.Edit("&Size", G::IDC_PEAK_SIZE, G::IDC_PEAK_SIZE_SPIN);
  f.Check(G::IDC_PEAK_BOLD, "&Bold");
  f.Check(G::IDC_PEAK_ITAL, "&Italics");
  f.Check(G::IDC_PEAK_UNDER, "&Underline");
  f.GroupInColumn("Data Cursor", 2);
  f.Check(G::IDC_SHOW_DATA_CURSOR, "Show &Data Cursor");
  f.Combo("&Type", G::IDC_CURSOR_TYPE);
  f.Combo("&Y Label", G::IDC_CURSOR_Y_LABEL);
  f.Combo("&X-X Label", G::IDC_CURSOR_XX_LABEL);
  f.Combo("&Line Style", G::IDC_CURSOR_LINE_STYLE);
  f.Edit("&Width", G::IDC_CURSOR_WIDTH, G::IDC_CURSOR_WIDTH_SPIN);
  f.Combo("&Color", G::IDC_CURSOR_COLOR);
  f.Combo("&Font", G::IDC_CURSOR_FONT);
  f.Edit("&Size", G::IDC_CURSOR_SIZE, G::IDC_CURSOR_SIZE_SPIN);
  f.Check(G::IDC_CURSOR_BOLD, "&Bold");
  f.Check(G::IDC_CURSOR_ITAL, "&Italics");
  f.Check(G::IDC_CURSOR_UNDER, "&Underline");
  f.GroupInColumn("Axis Title Setup ", 3);
  f.Combo("&Color", G::IDC_AXIS_TITLE_COLOR);
  f.Combo("&Font", G::IDC_AXIS_TITLE_FONT);
  f.Edit("&Size", G::IDC_AXIS_TITLE_SIZE, G::IDC_AXIS_TITLE_SIZE_SPIN);
  f.Check(G::IDC_AXIS_TITLE_BOLD, "&Bold");
  f.Check(G::IDC_AXIS_TITLE_ITAL, "&Italics");
  f.Check(G::IDC_AXIS_TITLE_UNDER, "&Underline");
  // The doubled ampersand shows as a single one; a lone & would mark the next character as the
  // shortcut key.
  f.GroupInColumn("Axis && Peak Bound Setup ", 3);
  f.Combo("&Color", G::IDC_AXIS_COLOR);
  f.Edit("Line &Width", G::IDC_AXIS_WIDTH, G::IDC_AXIS_WIDTH_SPIN);
  f.Check(G::IDC_SHOW_GRID, "Show &Grid");
  f.Check(G::IDC_RIGHT_Y_AXIS, "Show &Right Y-Axis");
  // Goes below the peak label group: within a column, groups stack in the order of the calls,
  // whatever was added to other columns in between.
  f.GroupInColumn("Axis Tick Label Setup ", 1);
  f.Check(G::IDC_SHOW_TICK_LABELS, "S&how Tick Labels");
  f.Combo("&Color", G::IDC_TICK_COLOR);
  f.Combo("&Font", G::IDC_TICK_FONT);
  f.Edit("&Size", G::IDC_TICK_SIZE, G::IDC_TICK_SIZE_SPIN);
  f.Check(G::IDC_TICK_BOLD, "&Bold");
  f.Check(G::IDC_TICK_ITAL, "&Italics");
  f.Check(G::IDC_TICK_UNDER, "&Underline");
  f.GroupInColumn("Graphic Compression", 3);
  f.Radio(G::IDC_COMPRESSION_MAX, "Local Max");
  f.Radio(G::IDC_COMPRESSION_AVERAGE, "Average");
  f.Radio(G::IDC_COMPRESSION_SUM, "Sum");
}

// Gives each page of the sheet its builder and replaces what the Apply button does. It keeps a
// reference to the sheet, which must therefore outlive the window.
class GraphOptsSheetWnd : public SheetWindow {
 public:
  GraphOptsSheetWnd(VXGraphOptsSheet& sheet, QWidget* parent) : SheetWindow(sheet, parent), sheet_(sheet) {
    setWindowTitle(ToQt(sheet.WindowCaption()));
    setPageBuilder(&sheet.ViewPage(), BuildViewPage);
    // One builder serves all graph pages, since it keeps no state and works only on the window it
    // is given.
    for (int i = 0; i < sheet.GraphPageCount(); ++i) setPageBuilder(sheet.GraphPage(i), BuildGraphPage);
    // Apply is the sheet's own: every page is saved and the graph applies them.
    QObject::disconnect(applyButton(), nullptr, nullptr, nullptr);
    // Must come after the disconnect, which drops every connection of the button and would take
    // this one with it.
    QObject::connect(applyButton(), &QPushButton::clicked, this, [this] {
      sheet_.OnApplyNow();
      // A default or auto-default button can be pressed with Enter; clearing both takes Apply out
      // of that role once it has been used.
      applyButton()->setDefault(false);
      applyButton()->setAutoDefault(false);
      updateButtons();
    });
  }

 private:
  VXGraphOptsSheet& sheet_;
};

int DefaultSheetRunner(VXGraphOptsSheet& sheet, QWidget* parent) {
  GraphOptsSheetWnd window(sheet, parent);
  return sheet.DoModal();
}

// Built on first use and returned by reference, as for the dialog runner.
SheetRunner& CurrentSheetRunner() {
  static SheetRunner runner = DefaultSheetRunner;
  return runner;
}

class QtFontSource : public GraphFontSource {
 public:
  // Asks the font database on each call, so nothing is cached here.
  std::vector<std::string> Families() const override {
    std::vector<std::string> names;
    for (const QString& family : QFontDatabase::families()) names.push_back(FromQt(family));
    return names;
  }
  bool Substitutes(const std::string& face) const override {
    // An alias resolves to an installed family other than the one every unknown name falls back to.
    const QString resolved = QFontInfo(QFont(ToQt(face))).family();
    // An unknown name makes Qt choose its fallback, and this reads which family that is. Asking
    // for the fallback family by its own name therefore gives false too.
    const QString fallback = QFontInfo(QFont(QStringLiteral("Korvane No Such Face"))).family();
    return resolved != fallback && QFontDatabase::families().contains(resolved);
  }
};

}  // namespace

// Works like SetDialogRunner: the previous runner comes back for restoring, and an empty one
// brings back the default.
SheetRunner SetSheetRunner(SheetRunner runner) {
  SheetRunner previous = std::move(CurrentSheetRunner());
  CurrentSheetRunner() = runner ? std::move(runner) : SheetRunner(DefaultSheetRunner);
  return previous;
}

int RunSheet(VXGraphOptsSheet& sheet, QWidget* parent) { return CurrentSheetRunner()(sheet, parent); }

// One shared object, created on the first call and valid until the program ends; callers must not
// delete it.
GraphFontSource& DesktopFonts() {
  static QtFontSource source;
  return source;
}

}  // namespace vxgraphdlg
