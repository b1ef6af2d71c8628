// The Protein Calculator's windows: the sequence edit's indicators, the results list and the hand-over of labels.
#include "data/calculators/CalculatorMessages.h"
#include "data/calculators/EnzymeInfo.h"
#include "data/calculators/tests/CalculatorTestEnv.h"
#include "data/calculators/ui/ProteinFragmCalcWnd.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/ui/testing/ModalScript.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

using namespace korvane::ui;
using korvane::ui::testing::OnModal;
using korvane::ui::testing::Pump;
using Calc = CProteinFragmCalcDlg;

namespace {

template <class W>
W* Control(DialogWindow& window, int id) {
  return qobject_cast<W*>(window.control(id));
}

// The spectrum view's side: hands over its peaks and counts the label lists it is told about.
class Owner : public MessageTarget {
 public:
  Calc* calc = nullptr;
  VXPeakTable table;
  std::vector<WPARAM> labelPosts;
  std::vector<int> labelCounts;
  LRESULT handleMessage(const Message& m) override {
    if (m.id == WM_PROTEINFRAGM_GETPEAKTABLE) calc->SetPeakTable(table, 0);
    if (m.id == WM_PROTEINFRAGM_LABELPEAKS) {
      labelPosts.push_back(m.wParam);
      labelCounts.push_back(calc->GetPeakLabelsList() ? calc->GetPeakLabelsList()->GetNumUserLabels() : -1);
    }
    return 0;
  }
};

class ProteinWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calctest::ResetFolder();
    std::filesystem::remove(calctest::Folder() + CEnzymeInfoList::kFileName);
    g_EnzymeInfoList.DeleteAll();
    calc = std::make_unique<Calc>(owner.handle(), nullptr);
    owner.calc = calc.get();
    window = std::make_unique<CProteinFragmCalcWnd>(*calc);
    ASSERT_TRUE(calc->Create());
    edit = window->SequenceEdit();
  }
  void TearDown() override {
    calc->DestroyWindow();
    window.reset();
    calc.reset();
    g_EnzymeInfoList.DeleteAll();
  }
  std::string Text(int id) { return calc->GetDlgItemText(id); }

  Owner owner;
  std::unique_ptr<Calc> calc;
  std::unique_ptr<CProteinFragmCalcWnd> window;
  CPFragmSeqEdit* edit = nullptr;
};

TEST_F(ProteinWindowsTest, TypingKeepsLengthCaretMassAndButtonsCurrent) {
  EXPECT_EQ(window->windowTitle(), "Protein Calculator");
  EXPECT_EQ(Control<QPushButton>(*window, Calc::IDC_MH_TYPE)->text(), "MH+");
  EXPECT_EQ(Text(Calc::IDC_LEN), "0");
  EXPECT_EQ(Text(Calc::IDC_LINE_NUMBERS), "");
  EXPECT_FALSE(Control<QPushButton>(*window, Calc::IDC_LIST_ALL)->isEnabled());

  QTest::keyClicks(edit, "PEPTIDE");
  EXPECT_EQ(Text(Calc::IDC_LEN), "7");
  EXPECT_EQ(Text(Calc::IDC_CUR), "8");
  EXPECT_EQ(Text(Calc::IDC_PEPTIDE_MASS), "800.3678");
  EXPECT_EQ(Text(Calc::IDC_LINE_NUMBERS), "1\n");
  EXPECT_TRUE(Control<QPushButton>(*window, Calc::IDC_LIST_MATCHES)->isEnabled());
  QTest::keyClick(edit, Qt::Key_Left);
  EXPECT_EQ(Text(Calc::IDC_CUR), "7");
  QTest::keyClick(edit, Qt::Key_Space);
  EXPECT_EQ(Text(Calc::IDC_PEPTIDE_MASS), "Illegal Sequence");
  EXPECT_EQ(Text(Calc::IDC_LEN), "8");

  // The pointer over the 5th character; leaving the edit shows N/A.
  window->show();
  QTextCursor fifth(edit->document());
  fifth.setPosition(4);
  const QPoint at = edit->cursorRect(fifth).center() + QPoint(1, 0);
  QMouseEvent move(QEvent::MouseMove, at, edit->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(edit->viewport(), &move);
  EXPECT_EQ(Text(Calc::IDC_POS), "5");
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(edit, &out);
  EXPECT_EQ(Text(Calc::IDC_POS), "N/A");

  // Past 65,535 characters the caret keeps its whole position.
  edit->setPlainText(QString(70000, 'A'));
  QTextCursor caret = edit->textCursor();
  caret.setPosition(69999);
  edit->setTextCursor(caret);
  QTest::keyClick(edit, Qt::Key_Right);
  EXPECT_EQ(Text(Calc::IDC_CUR), "70001");
  EXPECT_EQ(Text(Calc::IDC_LEN), "70000");
}

TEST_F(ProteinWindowsTest, LineNumbersFollowTheWrappedLinesAndTheScroll) {
  window->show();
  QFont fixed("Monospace");
  fixed.setStyleHint(QFont::TypeWriter);
  edit->setFont(fixed);
  edit->setPlainText(QString(100, 'A'));
  // The width at which 40 residues fill a line.
  bool found = false;
  for (int width = 120; width < 2000 && !found; width += 2) {
    edit->setFixedSize(width, 36);  // about one line shown: the others scroll
    found = edit->WrappedLineLengths() == std::vector<size_t>{40, 40, 20};
  }
  ASSERT_TRUE(found);
  edit->ShowLineNumbers();
  EXPECT_EQ(Text(Calc::IDC_LINE_NUMBERS), "1\n41\n81\n");
  edit->verticalScrollBar()->setValue(1);
  EXPECT_EQ(edit->FirstVisibleLine(), 1u);
  EXPECT_EQ(Text(Calc::IDC_LINE_NUMBERS), "41\n81\n");

  // Line breaks: lines counted whole, their breaks not.
  edit->setPlainText("AAA\nCC\n\nK");
  edit->verticalScrollBar()->setValue(0);
  EXPECT_EQ(Text(Calc::IDC_LINE_NUMBERS), "1\n4\n6\n6\n");
}

// A long fragment's sequence is read whole in the results list, and no column is narrower than its title.
TEST_F(ProteinWindowsTest, ResultsListShowsLongSequencesAndTitlesWhole) {
  edit->setPlainText("PEPTIDEPEPTIDEPEPTIDEPEPTIDEGASPRLLNNQK");
  bool shown = false;
  OnModal<CPFragmResultsWnd>([&](CPFragmResultsWnd& w) {
    CPFragmResultsListCtrl* list = w.List();
    Pump();
    ASSERT_GT(list->model()->rowCount(), 0);
    const int sequence = static_cast<QAbstractItemView*>(list)->sizeHintForColumn(2);
    EXPECT_GT(sequence, list->width() / 5) << "the fixture's sequence is longer than the column the layout gives";
    EXPECT_GE(list->columnWidth(2), sequence);
    for (int c = 0; c < list->model()->columnCount(); ++c)
      EXPECT_GE(list->columnWidth(c), list->horizontalHeader()->sectionSizeHint(c)) << c;
    shown = true;
    Control<QPushButton>(w, IDCANCEL)->click();
  });
  Control<QPushButton>(*window, Calc::IDC_LIST_ALL)->click();
  EXPECT_TRUE(shown);
}

TEST_F(ProteinWindowsTest, ResultsListSortsAndLabelsMatchedPeaksThroughTheCalculator) {
  const char* const protein = "PEPTIDEKGASPRLLNNQ";
  CProteinFragmCalc digest;
  digest.SetSequence(protein);
  CPFragmRows rows;
  ASSERT_EQ(digest.ListAllFragments(rows, 0, 0, eCys, eMassMonoisotopic, eMHPlus, eNTermH, eCTermFreeAcid), 0);
  ASSERT_EQ(rows.size(), 3u);
  edit->setPlainText(protein);

  // List All: four columns, a fifth of the width each, no labels.
  OnModal<CPFragmResultsWnd>([](CPFragmResultsWnd& w) {
    EXPECT_EQ(w.windowTitle(), "Protein Fragmentation Results");
    CPFragmResultsListCtrl* list = w.List();
    const QAbstractItemModel* model = list->model();
    ASSERT_EQ(model->columnCount(), 4);
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), "Mass");
    EXPECT_EQ(list->columnWidth(2), list->width() / 5);
    EXPECT_FALSE(Control<QPushButton>(w, CPFragmResultsDlg::IDC_LABEL_PEAKS)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(w, CPFragmResultsDlg::IDC_LABEL_OPTIONS)->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(w, CPFragmResultsDlg::IDC_PRINT)->isVisible());
    EXPECT_FALSE(Control<QPushButton>(w, CPFragmResultsDlg::IDC_SEND_TO)->isEnabled());
    // "Mass" once: lightest first; again: heaviest first.
    auto masses = [model] {
      std::vector<double> m;
      for (int r = 0; r < model->rowCount(); ++r) m.push_back(model->index(r, 3).data().toDouble());
      return m;
    };
    emit list->horizontalHeader()->sectionClicked(3);
    std::vector<double> up = masses();
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    emit list->horizontalHeader()->sectionClicked(3);
    std::vector<double> down = masses();
    EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
    Control<QPushButton>(w, IDCANCEL)->click();
  });
  Control<QPushButton>(*window, Calc::IDC_LIST_ALL)->click();

  // Matched masses: six columns; each Label Peaks click hands the view a fresh list.
  owner.table.AddPeak(rows[0].GetMass(), 100, 0, 0, 0, 0, 0, 0, 0, rows[0].GetMass(), 1, rows[0].GetMass(), 0,
                      rows[0].GetMass(), 0, 0);
  OnModal<CPFragmResultsWnd>([](CPFragmResultsWnd& w) {
    CPFragmResultsListCtrl* list = w.List();
    ASSERT_EQ(list->model()->columnCount(), 6);
    EXPECT_EQ(list->columnWidth(0), list->width() / 7);
    auto* label = Control<QPushButton>(w, CPFragmResultsDlg::IDC_LABEL_PEAKS);
    ASSERT_TRUE(label->isEnabled());
    label->click();
    label->click();
    Control<QPushButton>(w, IDCANCEL)->click();
  });
  Control<QPushButton>(*window, Calc::IDC_LIST_MATCHES)->click();
  Pump();
  EXPECT_EQ(owner.labelPosts, (std::vector<WPARAM>{0, 0}));
  EXPECT_EQ(owner.labelCounts, (std::vector<int>{1, 1}));
}

}  // namespace
