#include "platform/ui/QtBoxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace korvane::ui;

namespace {

// A shown box is at least as wide as its title bar needs (the title at a bold desktop font, centred between three
// 16-pixel title-bar buttons on each side, and the bar's ends) and as its text, short texts and long titles alike;
// the clicked button is the answer.
TEST(QtBoxesTest, ABoxIsAsWideAsItsTitleAndItsText) {
  struct Case {
    const char* caption;
    const char* text;
  } const cases[] = {
      {"Run", "Done"},
      {"Multiply-charged Spectrum Deconvolution Options", "Done"},
      {"Run", "The spectra were written to the export folder, one file each."},
  };
  QFont bold = QApplication::font();
  bold.setBold(true);
  QtBoxPresenter presenter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption + std::string(" / ") + c.text);
    int width = -1, textWidth = 0;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        ADD_FAILURE() << "no box shown";
        return;
      }
      width = box->width();
      textWidth = QFontMetrics(box->font()).horizontalAdvance(QString::fromLatin1(c.text));
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(presenter.show({c.text, c.caption, MB_OK}), IDOK);
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(QString::fromLatin1(c.caption)) + 2 * 3 * 16 + 8);
    EXPECT_GT(width, textWidth);
  }
}

}  // namespace
