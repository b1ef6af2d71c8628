#include "platform/ui/SheetWindow.h"

#include "platform/ui/core/DataExchange.h"
#include "platform/ui/testing/DesktopInput.h"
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
#include <initializer_list>
#include <string>
#include <vector>

using namespace korvane::ui;
using korvane::ui::testing::PersonAtBoxes;
using korvane::ui::testing::PressOn;
using korvane::ui::testing::ReleaseOn;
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

// The pages, each one percent field, in the sheet's window, shown modeless and active.
bool OpenActive(PropertySheet& sheet, SheetWindow& window, std::initializer_list<PropertyPage*> pages) {
  for (PropertyPage* page : pages) {
    sheet.AddPage(page);
    window.setPageBuilder(page, Build);
  }
  if (!sheet.Create(TargetHandle{})) return false;
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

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

// The sheet's window carries the sheet's caption, and a new one set while it is shown.
TEST(SheetWindowTest, TheWindowCarriesTheSheetsCaption) {
  PercentPage basic("Basic");
  PropertySheet sheet("Peak Detection");
  SheetWindow window(sheet);
  ASSERT_TRUE(OpenActive(sheet, window, {&basic}));
  EXPECT_EQ(window.windowTitle(), "Peak Detection");
  sheet.SetTitle("Chromatogram Peak Detection");
  EXPECT_EQ(window.windowTitle(), "Chromatogram Peak Detection");
  sheet.PressCancel();
}

// A page shown again shows its values as they are now, also when something changed them while another page was
// shown; what the person typed there before leaving stands.
TEST(SheetWindowTest, APageShownAgainShowsItsValuesAsTheyAreNow) {
  PercentPage basic("Basic"), advanced("Advanced");
  PropertySheet sheet("Peak Detection");
  sheet.AddPage(&basic);
  sheet.AddPage(&advanced);
  SheetWindow window(sheet);
  window.setPageBuilder(&basic, Build);
  window.setPageBuilder(&advanced, Build);
  ASSERT_TRUE(sheet.Create(TargetHandle{}));
  QApplication::processEvents();
  QTabBar* bar = window.tabs()->tabBar();
  const auto clickTab = [&](int tab) {
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    QApplication::processEvents();
    ASSERT_EQ(sheet.GetActiveIndex(), tab);
  };
  auto* edit = static_cast<QLineEdit*>(window.pageWindow(&basic)->control(IDC_PERCENT));
  edit->setText("");
  edit->insert("40");
  clickTab(1);
  EXPECT_EQ(basic.percent, 40);
  clickTab(0);
  EXPECT_EQ(edit->text(), "40");
  clickTab(1);
  basic.percent = 25;  // changed from elsewhere while the page is not shown
  clickTab(0);
  EXPECT_EQ(edit->text(), "25");
  sheet.PressCancel();
}

// OK and Apply first take the page in front's fields, then apply every page that was made; only OK then gives each
// page its OK, once every page has applied.
TEST(SheetWindowTest, OKGivesEachPageItsOKAfterEveryPageAppliedAndApplyNone) {
  struct LoggingPage : PercentPage {
    std::vector<std::string>& log;
    LoggingPage(const char* caption, std::vector<std::string>& into) : PercentPage(caption), log(into) {}
    BOOL OnKillActive() override {
      log.push_back(caption() + " leaves");
      return PercentPage::OnKillActive();
    }
    BOOL OnApply() override {
      log.push_back(caption() + " applies");
      return PercentPage::OnApply();
    }
    void OnOK() override { log.push_back(caption() + " OK"); }
  };
  const struct {
    const char* button;
    std::vector<std::string> log;
    int ended;  // 0: still open
  } cases[] = {
      {"Apply", {"Advanced leaves", "Basic applies", "Advanced applies"}, 0},
      {"OK", {"Advanced leaves", "Basic applies", "Advanced applies", "Basic OK", "Advanced OK"}, IDOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    std::vector<std::string> log;
    LoggingPage basic("Basic", log), advanced("Advanced", log);
    PropertySheet sheet("Peak Detection");
    SheetWindow window(sheet);
    ASSERT_TRUE(OpenActive(sheet, window, {&basic, &advanced}));
    QTabBar* bar = window.tabs()->tabBar();
    PressOn(bar, bar->tabRect(1).center());
    ReleaseOn(bar, bar->tabRect(1).center());
    QApplication::processEvents();
    ASSERT_EQ(sheet.GetActiveIndex(), 1);
    auto* field = static_cast<QLineEdit*>(window.pageWindow(&advanced)->control(IDC_PERCENT));
    PressOn(field);
    ReleaseOn(field);
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, "7");
    ASSERT_TRUE(window.applyButton()->isEnabled());
    log.clear();
    QPushButton* button = c.ended ? window.okButton() : window.applyButton();
    PressOn(button);
    ReleaseOn(button);
    QApplication::processEvents();
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(advanced.percent, 57);
    EXPECT_EQ(sheet.ended() ? sheet.endCode() : 0, c.ended);
    if (!c.ended) sheet.PressCancel();
  }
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

// A person in a page whose field checks its value when left: a refused value is one message whatever is clicked
// (another tab, Apply) or pressed (Enter), after which the page and the focus stay and no button is left pressed;
// Cancel and Escape discard without a message; Enter presses OK; Ctrl+Tab leaves the page as a click on its tab does.
TEST(SheetWindowTest, OneRefusalIsOneMessageAndEnterAndEscapeReachTheSheet) {
  struct CheckedPage : PercentPage {
    explicit CheckedPage(const char* caption) : PercentPage(caption) {
      onNotify(IDC_PERCENT, Notify::killFocus, [this](const Notification&) { UpdateData(TRUE); });
    }
  };
  enum class Act { otherTab, apply, cancel, escape, enter, ctrlTab };
  const struct {
    const char* name;
    const char* typed;
    Act act;
    size_t boxes;
    int ended;     // 0: still open
    int page = 0;  // the page in front after it, while open
  } cases[] = {
      {"a click on the other tab", "120", Act::otherTab, 1, 0},
      {"a click on Apply", "120", Act::apply, 1, 0},
      {"a click on Cancel", "120", Act::cancel, 0, IDCANCEL},
      {"Escape", "120", Act::escape, 0, IDCANCEL},
      {"Enter", "70", Act::enter, 0, IDOK},
      {"Enter on a refused value", "120", Act::enter, 1, 0},
      {"Ctrl+Tab on a refused value", "120", Act::ctrlTab, 1, 0},
      {"Ctrl+Tab", "70", Act::ctrlTab, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CheckedPage basic("Basic"), advanced("Advanced");
    PropertySheet sheet("Peak Detection");
    SheetWindow window(sheet);
    ASSERT_TRUE(OpenActive(sheet, window, {&basic, &advanced}));
    auto* field = static_cast<QLineEdit*>(window.pageWindow(&basic)->control(IDC_PERCENT));
    basic.GotoDlgCtrl(IDC_PERCENT);
    QTest::keyClicks(field, c.typed);

    PersonAtBoxes person;
    QWidget* clicked = nullptr;
    std::optional<QPoint> at;
    switch (c.act) {
      case Act::otherTab:
        clicked = window.tabs()->tabBar();
        at = window.tabs()->tabBar()->tabRect(1).center();
        break;
      case Act::apply:
        clicked = window.applyButton();
        break;
      case Act::cancel:
        clicked = window.cancelButton();
        break;
      case Act::escape:
      case Act::enter: {
        const Qt::Key k = c.act == Act::enter ? Qt::Key_Return : Qt::Key_Escape;
        QTest::keyPress(field, k);
        QTest::keyRelease(field, k);
        break;
      }
      case Act::ctrlTab:
        QTest::keyPress(field, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyRelease(field, Qt::Key_Tab, Qt::ControlModifier);
        break;
    }
    if (clicked) {
      bool released = false;
      // The person lets go of the mouse button while the box is up.
      person.whileShown = [&] {
        ReleaseOn(clicked, at);
        released = true;
      };
      PressOn(clicked, at);
      if (!released) ReleaseOn(clicked, at);
    }
    QApplication::processEvents();
    ASSERT_EQ(person.texts().size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(person.texts().front(), "Please enter an integer between 0 and 100.");
    }
    EXPECT_EQ(sheet.ended() ? sheet.endCode() : 0, c.ended);
    if (c.ended == IDOK) {
      EXPECT_EQ(basic.percent, 70);
    }
    for (QPushButton* b : {window.okButton(), window.applyButton(), window.cancelButton()}) EXPECT_FALSE(b->isDown());
    if (!c.ended) {
      EXPECT_EQ(window.tabs()->currentIndex(), c.page);
      EXPECT_EQ(sheet.GetActiveIndex(), c.page);
      if (c.boxes) {
        EXPECT_EQ(window.focusWidget(), field);
      }
      sheet.PressCancel();
    }
  }
}

}  // namespace
