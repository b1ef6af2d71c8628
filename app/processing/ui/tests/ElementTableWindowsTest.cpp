// The Isotope and Periodic Table windows over the toolkit's own controls and the project's element table, reached
// from the Element Limit dialog as the program runs them.
#include "app/processing/ui/ElemToolWindows.h"
// The shared test pieces use the dialog layer's ids.
#include "app/processing/logic/tests/ElemToolsTestUtil.h"
#include "app/processing/ui/tests/WindowTestUtil.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "toolkit/ui/logic/PeriodicLayout.h"
#include "toolkit_client/ui/CZTIsotopeList.h"
#include "toolkit_client/ui/CZTPeriodicTable.h"

#include <algorithm>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using proctest::Control;
using proctest::OnModal;

namespace {

::testing::Environment* const registry = ::testing::AddGlobalTestEnvironment(new elemtest::ToolkitRegistry);

QTreeWidget* IsotopeRows(CIsotopeWnd& w) { return w.List().ControlWidget()->findChild<QTreeWidget*>(); }

// Types a value into the element row's minimum (column 4) or maximum (column 5), as a click and Enter do.
void EditElementRange(CIsotopeWnd& w, int column, const char* text) {
  QTreeWidget* rows = IsotopeRows(w);
  ASSERT_NE(rows, nullptr);
  const QRect row = rows->visualItemRect(rows->topLevelItem(0));
  const QPoint at(rows->header()->sectionViewportPosition(column) + 4, row.center().y());
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, at);
  QLineEdit* edit = w.List().ControlWidget()->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->isVisible());
  edit->selectAll();
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
}

std::pair<QString, QString> ShownRange(CIsotopeWnd& w) {
  QTreeWidgetItem* element = IsotopeRows(w)->topLevelItem(0);
  return {element->text(4), element->text(5)};
}

// A click on an element's cell of the hosted periodic table.
void ClickElement(CPeriodicTableWnd& w, int atomicNumber) {
  QWidget* cells = w.Table().ControlWidget();
  zt::ui::PeriodicLayout layout;
  layout.Size(cells->width(), cells->height(), 12);
  const zt::ui::CellRect& r = layout.cells[static_cast<size_t>(atomicNumber - 1)];
  QTest::mouseClick(cells, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

TEST(ElementTableWindowsTest, IsotopeWindowShowsTheRangeTakesEditsAndPutsBackARefusedOne) {
  elemtest::FakeSets sets;
  CIsotopeDlg dialog(sets.ElementTable(), 6, 1, 3);
  CIsotopeWnd w(dialog);
  ASSERT_TRUE(w.HasControl());
  EXPECT_EQ(w.windowTitle(), "Isotope");
  EXPECT_EQ(w.List().id(), 1006u);
  EXPECT_EQ(w.List().GetAtomicNumber(), 6);
  w.show();
  EXPECT_EQ(ShownRange(w), (std::pair<QString, QString>{"1", "3"}));

  EditElementRange(w, 4, "2");
  EXPECT_EQ(dialog.m_lower, 2);
  EXPECT_EQ(dialog.m_upper, 3);
  {
    ScriptedBoxes boxes;
    boxes.expect("Lower limit cannot be greater than upper limit");
    EditElementRange(w, 4, "9");
  }
  // The refused range is not left on show: OK returns what the list shows.
  EXPECT_EQ(ShownRange(w), (std::pair<QString, QString>{"2", "3"}));
  EXPECT_EQ(dialog.m_lower, 2);

  // Buttons 10 pixels above the bottom either side of the centre; the list over the rest.
  w.resize(500, 400);
  const QSize button = Control<QPushButton>(w, IDOK)->size();
  const ToolLayout expected = LayoutIsotopeDialog(w.width(), w.height(), button.width(), button.height());
  const auto rect = [](const ToolRect& r) { return QRect(r.x, r.y, r.width, r.height); };
  EXPECT_EQ(Control<QPushButton>(w, IDOK)->geometry(), rect(expected.ok));
  EXPECT_EQ(Control<QPushButton>(w, IDCANCEL)->geometry(), rect(expected.cancel));
  EXPECT_EQ(w.List().geometry(), rect(expected.control));
  EXPECT_EQ(expected.ok.y + expected.ok.height, 390);
  EXPECT_EQ(expected.ok.x + expected.ok.width, 240);
  EXPECT_EQ(expected.cancel.x, 260);
}

TEST(ElementTableWindowsTest, PeriodicTableWindowHostsTheControlWithEveryTableElementSelected) {
  elemtest::FakeSets sets;
  CZTElementIO* table = sets.ElementTable();
  CPeriodicTableDlg dialog(table);
  CPeriodicTableWnd w(dialog);
  ASSERT_TRUE(w.HasControl());
  EXPECT_EQ(w.windowTitle(), "Periodic Table");
  EXPECT_EQ(w.Table().id(), 135u);
  EXPECT_EQ(w.Table().objectName(), "Periodic Table");
  const LONG count = table->GetElementCount();
  ASSERT_GT(count, 8);
  // The control has cells up to 105; a larger table selects them all.
  const LONG last = std::min<LONG>(count, zt::ui::kPeriodicCells);
  EXPECT_TRUE(w.Table().GetElementSelected(1));
  EXPECT_TRUE(w.Table().GetElementSelected(last));
  if (last < zt::ui::kPeriodicCells) {
    EXPECT_FALSE(w.Table().GetElementSelected(last + 1));
  }

  w.show();
  w.resize(640, 480);
  const QSize button = Control<QPushButton>(w, IDOK)->size();
  const ToolLayout expected = LayoutPeriodicTableDialog(640, 480, button.width(), button.height());
  EXPECT_EQ(w.Table().geometry(), QRect(0, 0, 640, 430));
  EXPECT_EQ(Control<QPushButton>(w, IDCANCEL)->geometry(),
            QRect(expected.cancel.x, expected.cancel.y, expected.cancel.width, expected.cancel.height));
}

// The table's references: one taken by the conversion, given back at once.
ULONG References(const CZTElementIO& table) {
  IDispatch* dispatch = table;
  return dispatch->Release();
}

// A closed window's control holds no reference to the element table it showed.
TEST(ElementTableWindowsTest, ClosedWindowsGiveTheElementTableBack) {
  elemtest::FakeSets sets;
  CZTElementIO* table = sets.ElementTable();
  const ULONG before = References(*table);
  {
    CIsotopeDlg isotopes(table, 6, 1, 3);
    CIsotopeWnd w(isotopes);
    ASSERT_TRUE(w.HasControl());
    EXPECT_GT(References(*table), before) << "the list shows the table";
  }
  {
    CPeriodicTableDlg periodic(table);
    CPeriodicTableWnd w(periodic);
    ASSERT_TRUE(w.HasControl());
  }
  EXPECT_EQ(References(*table), before);
}

// Element Limit in the program: a double click sets an element's range in the Isotope window; Add picks an
// element in the Periodic Table window and confirms its range in the Isotope window.
TEST(ElementTableWindowsTest, ElementLimitDoubleClickAndAddGoThroughTheHostedControls) {
  elemtest::FakeSets sets;
  ElemLimitList limits = {{"C", 0, 30}};
  CElementLimitDlg dialog;
  dialog.m_list = &limits;
  dialog.m_kind = 0;
  dialog.m_sets = &sets;
  dialog.m_runner = ElemToolRunner(nullptr);

  OnModal<CElementLimitWnd>([](CElementLimitWnd& w) {
    auto* list = Control<QTreeWidget>(w, CElementLimitDlg::IDC_LIST);
    OnModal<CIsotopeWnd>([](CIsotopeWnd& iso) {
      EXPECT_EQ(iso.List().GetAtomicNumber(), 6);
      EXPECT_EQ(ShownRange(iso), (std::pair<QString, QString>{"0", "30"}));
      EditElementRange(iso, 4, "5");
      Control<QPushButton>(iso, IDOK)->click();
    });
    emit list->itemDoubleClicked(list->topLevelItem(0), 0);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "5");

    OnModal<CPeriodicTableWnd>([](CPeriodicTableWnd& table) {
      OnModal<CIsotopeWnd>([](CIsotopeWnd& iso) {
        EXPECT_EQ(iso.List().GetAtomicNumber(), 8);
        EXPECT_EQ(ShownRange(iso), (std::pair<QString, QString>{"0", "0"}));
        EditElementRange(iso, 5, "4");
        Control<QPushButton>(iso, IDOK)->click();
      });
      ClickElement(table, 8);
      Control<QPushButton>(table, IDOK)->click();
    });
    Control<QPushButton>(w, IDC_LIST_ADD)->click();
    Control<QPushButton>(w, IDOK)->click();
  });
  EXPECT_EQ(elemtools::RunModal(dialog.m_runner, dialog), IDOK);
  EXPECT_EQ(limits, (ElemLimitList{{"C", 5, 30}, {"O", 0, 4}}));
}

}  // namespace
