// A result spectrum saved inside the open run under a name typed into the name dialog, and found under that name
// when File > Result Spectrum > Open lists the run's results.
#include "app/session/SampleData.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace korvane::shell;

namespace {

QPushButton* Button(QWidget& dialog, const QString& text) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

TEST_F(AppTest, AResultSavedUnderATypedNameIsListedUnderThatName) {
  korvane::session::SampleFiles files;
  StartOnSamples(files, {&korvane::session::SampleFiles::run});
  korvane::ui::testing::ScriptedBoxes boxes;  // a message box on the way fails the test
  ASSERT_NE(ActivateSpectrumWindow(app->mainFrame()), nullptr);

  bool saved = false;
  WhenModal(
      [](korvane::ui::DialogWindow& d) {
        EXPECT_EQ(d.windowTitle(), "Save Result Spectrum As");
        auto* name = d.findChild<QLineEdit*>();
        ASSERT_NE(name, nullptr);
        // The proposed name starts selected: what is typed replaces it.
        QTest::keyClicks(name, "Peak A");
        EXPECT_EQ(name->text(), "Peak A");
        QPushButton* ok = Button(d, "OK");
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
      },
      &saved);
  ASSERT_TRUE(ChooseMenu(app->mainFrame()->menuBar(), {"&File", "&Result Spectrum", "Save &As..."}));
  ASSERT_TRUE(saved);

  std::vector<std::string> listed;
  WhenModal([&listed](korvane::ui::DialogWindow& d) {
    EXPECT_EQ(d.windowTitle(), "Open Result Spectrum");
    auto* list = d.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->count(); ++i) listed.push_back(list->item(i)->text().toStdString());
  });
  ASSERT_TRUE(ChooseMenu(app->mainFrame()->menuBar(), {"&File", "&Result Spectrum", "Open ..."}));
  EXPECT_EQ(listed, std::vector<std::string>{"Peak A"});
}

}  // namespace
