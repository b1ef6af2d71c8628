#include "data/records/ui/VXStorageWnds.h"

#include "platform/ui/core/MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace korvane::ui;

namespace {

// Runs `step` once the next modal window is up.
void WhenModal(std::function<void(DialogWindow&)> step) {
  QTimer::singleShot(0, [step] {
    auto* window = dynamic_cast<DialogWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    step(*window);
  });
}

TEST(StorageWndsTest, ConvertRunsThePropertyWindowAndReturnsTheTexts) {
  WhenModal([](DialogWindow& cvt) {
    EXPECT_EQ(cvt.windowTitle(), "Convert to .DAT Format");
    EXPECT_EQ(qobject_cast<QLabel*>(cvt.control(VXStorageCvtDlg::IDC_PROMPT))->text(), "Convert run.ms?");
    WhenModal([&cvt](DialogWindow& property) {
      EXPECT_EQ(property.windowTitle(), "Property");
      qobject_cast<QLineEdit*>(property.control(VXStoragePropDlg::IDC_TITLE))->setText("A title");
      qobject_cast<QPushButton*>(property.control(IDOK))->click();
      QTimer::singleShot(0, [&cvt] { qobject_cast<QPushButton*>(cvt.control(IDOK))->click(); });
    });
    qobject_cast<QPushButton*>(cvt.control(VXStorageCvtDlg::IDC_SET_PROPERTY))->click();
  });
  std::optional<StorageSummaryTexts> texts = RunStorageConvertDialog("Convert run.ms?", "/nonexistent/run.ms");
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->title, "A title");

  WhenModal([](DialogWindow& cvt) { qobject_cast<QPushButton*>(cvt.control(IDCANCEL))->click(); });
  EXPECT_FALSE(RunStorageConvertDialog("Convert?", "run.ms"));
}

}  // namespace
