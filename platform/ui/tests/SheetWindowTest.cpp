#include "platform/ui/SheetWindow.h"

#include "platform/ui/core/DataExchange.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;

namespace {

constexpr int IDC_PERCENT = 2001;

struct PercentPage : PropertyPage {
  int percent = 50;
  explicit PercentPage(const char* caption) : PropertyPage(0, caption) {
    onNotify(IDC_PERCENT, Notify::changed, [this](const Notification&) { SetModified(); });
  }
  void DoDataExchange(DataExchange* dx) override {
    DDX_Text(dx, IDC_PERCENT, percent);
    DDV_MinMaxInt(dx, percent, 0, 100);
  }
};

void Build(DialogWindow& w) { w.add(IDC_PERCENT, new QLineEdit(&w)); }

TEST(SheetWindowTest, TabsFollowThePagesApplyFollowsChangesAndAFailedLeaveKeepsTheTab) {
  PercentPage basic("Basic"), advanced("Advanced");
  PropertySheet sheet("Peak Detection");
  sheet.AddPage(&basic);
  sheet.AddPage(&advanced);
  SheetWindow window(sheet);
  window.setPageBuilder(&basic, Build);
  window.setPageBuilder(&advanced, Build);
  ASSERT_TRUE(sheet.Create(TargetHandle{}));
  ASSERT_EQ(window.tabs()->count(), 2);
  EXPECT_EQ(window.tabs()->tabText(1), "Advanced");
  EXPECT_NE(window.pageWindow(&basic), nullptr);
  EXPECT_EQ(window.pageWindow(&advanced), nullptr);  // made when first shown
  EXPECT_FALSE(window.applyButton()->isEnabled());

  auto* edit = static_cast<QLineEdit*>(window.pageWindow(&basic)->control(IDC_PERCENT));
  EXPECT_EQ(edit->text(), "50");
  edit->setText("");
  edit->insert("120");  // typed: the page marks itself modified
  EXPECT_TRUE(window.applyButton()->isEnabled());
  {
    ScriptedBoxes boxes;
    boxes.expect("Please enter an integer between 0 and 100.");
    window.tabs()->setCurrentIndex(1);
  }
  EXPECT_EQ(window.tabs()->currentIndex(), 0);
  EXPECT_EQ(sheet.GetActiveIndex(), 0);

  edit->setText("70");
  window.tabs()->setCurrentIndex(1);
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  ASSERT_NE(window.pageWindow(&advanced), nullptr);
  window.applyButton()->click();
  EXPECT_EQ(basic.percent, 70);
  EXPECT_FALSE(window.applyButton()->isEnabled());
  sheet.CancelToClose();
  window.updateButtons();
  EXPECT_EQ(window.cancelButton()->text(), "Close");
  window.okButton()->click();
  EXPECT_EQ(sheet.endCode(), IDOK);
}

// Clicking from tab to tab leaves the sheet as it is: it has the size of its largest page from the start, so its
// OK, Cancel and Apply stay where they are; a page not yet shown is laid out but not yet made.
TEST(SheetWindowTest, ASheetKeepsOneSizeOverItsTabsAndItsButtonsStayPut) {
  PercentPage basic("Basic"), advanced("Advanced");
  PropertySheet sheet("Peak Detection");
  sheet.AddPage(&basic);
  sheet.AddPage(&advanced);
  SheetWindow window(sheet);
  window.setPageBuilder(&basic, Build);
  window.setPageBuilder(&advanced, [](DialogWindow& w) {
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(w.add(IDC_PERCENT, new QLineEdit(&w)));
    for (int i = 0; i < 12; ++i) layout->addWidget(new QLineEdit(&w));
    layout->addWidget(new QLabel(QString(80, 'W'), &w));
  });
  ASSERT_TRUE(sheet.Create(TargetHandle{}));
  QApplication::processEvents();
  EXPECT_FALSE(advanced.created());
  EXPECT_EQ(window.pageWindow(&advanced), nullptr);
  const QSize size = window.size();
  const QPoint ok = window.okButton()->mapTo(&window, QPoint());
  QTabBar* bar = window.tabs()->tabBar();
  for (int tab : {1, 0, 1}) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    QApplication::processEvents();
    ASSERT_EQ(window.tabs()->currentIndex(), tab);
    EXPECT_EQ(window.size(), size) << "tab " << tab;
    EXPECT_EQ(window.okButton()->mapTo(&window, QPoint()), ok) << "tab " << tab;
  }
  EXPECT_TRUE(advanced.created());
  const DialogWindow* page = window.pageWindow(&advanced);
  ASSERT_NE(page, nullptr);
  EXPECT_GE(page->height(), page->minimumSizeHint().height()) << "the larger page is shown whole";
  EXPECT_GE(page->width(), page->minimumSizeHint().width());
  EXPECT_EQ(static_cast<QLineEdit*>(page->control(IDC_PERCENT))->text(), "50") << "made when shown";
  sheet.PressCancel();
}

// A page taller than a 1280 x 800 screen scrolls inside its tab: the sheet fits and OK, Cancel and Apply stay in
// reach; a short page is shown whole.
TEST(SheetWindowTest, ATallPageScrollsInsideItsTabAndTheSheetFitsTheScreen) {
  PercentPage tall("Graph #1 Setup"), shortPage("Basic");
  PropertySheet sheet("Graphic Options");
  sheet.AddPage(&tall);
  sheet.AddPage(&shortPage);
  SheetWindow window(sheet);
  window.setPageBuilder(&tall, [](DialogWindow& w) {
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(w.add(IDC_PERCENT, new QLineEdit(&w)));
    for (int i = 0; i < 60; ++i) layout->addWidget(new QLineEdit(&w));
  });
  window.setPageBuilder(&shortPage, Build);
  ASSERT_TRUE(sheet.Create(TargetHandle{}));
  QApplication::processEvents();
  const QSize whole = window.pageWindow(&tall)->sizeHint();
  ASSERT_GT(whole.height(), 1000);
  const QSize size = window.size().expandedTo(window.minimumSizeHint());
  EXPECT_LE(size.height(), 800);
  EXPECT_LE(size.width(), 1280);
  for (QPushButton* b : {window.okButton(), window.cancelButton(), window.applyButton()})
    EXPECT_LE(b->mapTo(&window, QPoint(0, b->height())).y(), window.height()) << b->text().toStdString();
  auto* scroller = qobject_cast<QScrollArea*>(window.tabs()->widget(0));
  ASSERT_NE(scroller, nullptr);
  scroller->ensureWidgetVisible(window.pageWindow(&tall)->findChildren<QLineEdit*>().back());
  EXPECT_GT(scroller->verticalScrollBar()->value(), 0) << "the page's last field is reached by scrolling";

  window.tabs()->setCurrentIndex(1);
  QApplication::processEvents();
  const DialogWindow* basic = window.pageWindow(&shortPage);
  ASSERT_NE(basic, nullptr);
  EXPECT_GE(basic->height(), basic->minimumSizeHint().height()) << "a short page needs no scrolling";
  sheet.PressCancel();
}

}  // namespace
