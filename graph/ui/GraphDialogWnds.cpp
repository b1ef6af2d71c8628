#include "graph/ui/GraphDialogWnds.h"
#include "graph/ui/GraphEditWnds.h"

#include "graph/ui/logic/AxisSetupDlgs.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/core/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace korvane::ui;

namespace vxgraphdlg {

namespace {

void AddButtons(DialogWindow& w, QGridLayout* grid, int row) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(w.add(IDOK, new QPushButton("OK", &w)));
  buttons->addWidget(w.add(IDCANCEL, new QPushButton("Cancel", &w)));
  grid->addLayout(buttons, row, 0, 1, 4);
}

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
    for (const char* name : D::kModeNames) modes->addItem(QString::fromLatin1(name));
    grid->addWidget(modes, 0, 1, 1, 3);
    auto* range = new QGroupBox("Y Display Range", this);
    auto* r = new QGridLayout(range);
    const struct {
      const char* label;
      int edit, spin, unit;
    } rows[] = {{"From", D::IDC_FROM, D::IDC_FROM_SPIN, D::IDC_FROM_UNIT},
                {"To", D::IDC_TO, D::IDC_TO_SPIN, D::IDC_TO_UNIT}};
    for (int i = 0; i < 2; ++i) {
      r->addWidget(new QLabel(rows[i].label, range), i, 0);
      r->addWidget(add(rows[i].edit, new QLineEdit(range)), i, 1);
      r->addWidget(add(rows[i].spin, new SpinArrows(range)), i, 2);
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

int DefaultRunner(DialogBase& dialog, QWidget* parent) {
  if (auto* x = dynamic_cast<VXXAxisSetupDlg*>(&dialog)) {
    XAxisSetupWnd window(*x, parent);
    return dialog.DoModal();
  }
  if (auto* y = dynamic_cast<VXYAxisSetupDlg*>(&dialog)) {
    YAxisSetupWnd window(*y, parent);
    return dialog.DoModal();
  }
  return RunGraphEditDialog(dialog, parent);
}

DialogRunner& Runner() {
  static DialogRunner runner = DefaultRunner;
  return runner;
}

}  // namespace

DialogRunner SetDialogRunner(DialogRunner runner) {
  DialogRunner previous = std::move(Runner());
  Runner() = runner ? std::move(runner) : DialogRunner(DefaultRunner);
  return previous;
}

int RunDialog(DialogBase& dialog, QWidget* parent) { return Runner()(dialog, parent); }

}  // namespace vxgraphdlg
