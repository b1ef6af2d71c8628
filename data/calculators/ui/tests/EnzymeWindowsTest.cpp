/*
 * Checks the enzyme windows through their Qt widgets: the list with its buttons, the Add New
 * Enzyme fields and the label options. The first test fills the global g_EnzymeInfoList itself and
 * empties it when done. Each logic object is built before its window, and OnInitDialog runs once
 * both exist.
 */
#include "data/calculators/EnzymeInfo.h"
#include "data/calculators/ui/EnzymesWnd.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;

namespace {

TEST(EnzymeWindowsTest, TheListShowsTheEnzymesInQuarterColumnsAndTheButtonsFollowTheSelection) {
  g_EnzymeInfoList.DeleteAll();
  g_EnzymeInfoList.AddBuiltInEnzymes();
  CEnzymesDlg dialog(1);
  CEnzymesWnd window(dialog);
  dialog.setHeadlessScript(nullptr);
  dialog.OnInitDialog();
  CEnzymeListCtrl* list = window.List();
  ASSERT_EQ(list->topLevelItemCount(), 8);
  EXPECT_EQ(list->headerItem()->text(1).toStdString(), "Specificity");
  EXPECT_EQ(list->columnWidth(0), dialog.m_listWidth / 4);
  EXPECT_EQ(list->topLevelItem(7)->text(0).toStdString(), "CNBr");
  // Row 1 is the position given to the constructor.
  EXPECT_TRUE(list->topLevelItem(1)->isSelected());
  auto* edit = qobject_cast<QPushButton*>(window.control(CEnzymesDlg::IDC_EDIT));
  auto* remove = qobject_cast<QPushButton*>(window.control(CEnzymesDlg::IDC_DELETE));
  EXPECT_TRUE(edit->isEnabled());
  // This adds to the selection, leaving rows 1 and 3 selected: Edit needs a single row, Delete
  // takes several, so 8 - 2 = 6 remain.
  list->topLevelItem(3)->setSelected(true);
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_TRUE(remove->isEnabled());
  remove->click();
  EXPECT_EQ(list->topLevelItemCount(), 6);
  EXPECT_EQ(g_EnzymeInfoList.GetSize(), 6);
  EXPECT_FALSE(remove->isEnabled());
  g_EnzymeInfoList.DeleteAll();
}

TEST(EnzymeWindowsTest, AddNewEnzymeAndLabelOptionsMoveTheirValues) {
  CAddEnzymeDlg add("Trypsin", "/K/R-", "");
  CAddEnzymeWnd addWindow(add);
  add.OnInitDialog();
  EXPECT_EQ(qobject_cast<QLineEdit*>(addWindow.control(CAddEnzymeDlg::IDC_SPECIFICITY))->text(), "/K/R-");
  qobject_cast<QLineEdit*>(addWindow.control(CAddEnzymeDlg::IDC_NAME))->setText("");
  {
    ScriptedBoxes boxes;
    boxes.expect(
        "Both enzyme name and specificity must be specified. Please type in the enzyme name and enzyme "
        "specificity.");
    add.OnOK();
  }
  // The refused OK leaves the dialog open for correction.
  EXPECT_FALSE(add.ended());

  CPFragmLblOptsDlg options(nullptr);
  CPFragmLblOptsWnd optionsWindow(options);
  options.OnInitDialog();
  auto* sequence = qobject_cast<QCheckBox*>(optionsWindow.control(CPFragmLblOptsDlg::IDC_SEQUENCE));
  EXPECT_TRUE(sequence->isChecked());
  ScriptedBoxes boxes;
  boxes.expect("At least one column must be selected.");
  sequence->click();  // the last column box unticked
  // Unticking the last column is undone after the message, so one column stays chosen.
  EXPECT_TRUE(sequence->isChecked());
}

}  // namespace
