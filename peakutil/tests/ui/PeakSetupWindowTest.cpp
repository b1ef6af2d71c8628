#include "peakutil/tests/ui/DlgTestSupport.h"
#include "peakutil/ui/VXPeakSetupWnds.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/testing/ModalScript.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

using namespace dlgtest;
using korvane::ui::IDCANCEL;
using korvane::ui::testing::OnModal;
using korvane::ui::testing::Pump;
using D = VXPeakSetupDlg;

namespace {

template <class W>
W* Control(korvane::ui::DialogWindow& w, int id) {
  return qobject_cast<W*>(w.control(id));
}

QRect InWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint()), w->size()); }

// Whether a press at `x` (in the window) across the slider's middle takes its handle, with the slider at `value`:
// the slider's own hit test knows where it draws the handle. Press and release are two events.
bool PressTakesTheHandle(QSlider* slider, int value, int x) {
  slider->setValue(value);
  const QPoint at(slider->mapFrom(slider->window(), QPoint(x, 0)).x(), slider->height() / 2);
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at);
  // A press beside the handle pages, or sets the value where it lands: only the handle itself stays put and down.
  const bool taken = slider->isSliderDown() && slider->value() == value;
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at);
  return taken;
}

}  // namespace

// The three sliders show their ticks; the centroid's scale reads 0, 50 and 100 under the handle's places with its
// unit beside it, and a frame parts the threshold's slider from the centroid's. Without a centroid its slider and
// scale go, the frame stays.
TEST(PeakSetupWindow, SlidersShowTicksAndTheCentroidItsScale) {
  for (const double centroid : {50.0, -1.0}) {
    SCOPED_TRACE(centroid);
    RecordingOwner owner;
    D dlg;
    dlg.m_pctCentroid = centroid;
    dlg.m_filterWidth = 21;
    VXPeakSetupWnd window(dlg);
    ASSERT_TRUE(dlg.Create(owner.handle()));
    Pump();
    const struct {
      int id;
      int minimum, maximum, tick;
    } sliders[] = {
        {D::IDC_THRESHOLD_SLIDER, 0, 100, 10}, {D::IDC_CENTROID_SLIDER, 0, 100, 10}, {D::IDC_WIDTH_SLIDER, 1, 1000, 7}};
    for (const auto& s : sliders) {
      auto* slider = Control<QSlider>(window, s.id);
      ASSERT_NE(slider, nullptr);
      EXPECT_EQ(slider->minimum(), s.minimum) << s.id;
      EXPECT_EQ(slider->maximum(), s.maximum) << s.id;
      EXPECT_NE(slider->tickPosition(), QSlider::NoTicks) << s.id;
      EXPECT_EQ(slider->tickInterval(), s.tick) << s.id;
    }
    auto* threshold = Control<QSlider>(window, D::IDC_THRESHOLD_SLIDER);
    auto* centroidSlider = Control<QSlider>(window, D::IDC_CENTROID_SLIDER);
    auto* frame = qobject_cast<QFrame*>(window.control(D::IDC_SLIDER_FRAME));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_GT(InWindow(frame).top(), InWindow(threshold).bottom()) << "the frame below the threshold's slider";
    const struct {
      int id;
      const char* text;
      int value;  // -1: the unit, beside the scale's right end
    } scale[] = {{24107, "0", 0}, {24108, "50", 50}, {24109, "100", 100}, {24110, "%", -1}};
    for (const auto& s : scale) {
      auto* label = Control<QLabel>(window, s.id);
      ASSERT_NE(label, nullptr) << s.id;
      EXPECT_EQ(label->text().toStdString(), s.text);
      EXPECT_EQ(label->isVisible(), centroid >= 0) << s.text;
      EXPECT_EQ(centroidSlider->isVisible(), centroid >= 0);
      if (centroid < 0) continue;
      const QRect at = InWindow(label);
      EXPECT_GT(at.top(), InWindow(centroidSlider).center().y()) << s.text << " under the slider";
      EXPECT_GT(at.top(), InWindow(frame).bottom()) << s.text;
      if (s.value >= 0) {
        EXPECT_TRUE(PressTakesTheHandle(centroidSlider, s.value, at.center().x()))
            << s.text << " under the handle's place";
      } else {
        EXPECT_GE(at.left(), InWindow(centroidSlider).right()) << "the unit beside the scale";
      }
    }
    if (centroid >= 0) {
      EXPECT_LT(InWindow(frame).bottom(), InWindow(centroidSlider).top());
    }
    dlg.DestroyWindow();
  }
}

// A dialog the setup is opened from is hidden while the setup shows and back when it goes, and a modal one goes on
// with its own run.
TEST(PeakSetupWindow, TheDialogItIsOpenedFromHidesWhileItShows) {
  // Opened modelessly over a dialog: closed by its owner.
  {
    QDialog parent;
    parent.move(40, 30);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    const QPoint place = parent.pos();
    RecordingOwner owner;
    D dlg;
    VXPeakSetupWnd window(dlg, &parent);
    ASSERT_TRUE(dlg.Create(owner.handle()));
    Pump();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(parent.isVisible()) << "hidden while the setup shows";
    QTest::mouseClick(Control<QPushButton>(window, IDCANCEL), Qt::LeftButton);
    Pump();
    EXPECT_EQ(owner.codes(D::kOwnerMessage), (std::vector<WPARAM>{WPARAM{IDCANCEL}}));
    dlg.DestroyWindow();
    Pump();
    EXPECT_TRUE(parent.isVisible()) << "back when the setup goes";
    EXPECT_EQ(parent.pos(), place) << "back where it was";
  }
  // Opened modally from a modal dialog: the dialog below keeps running.
  {
    QDialog parent;
    bool hiddenWhileShown = false, backAfter = false;
    int setupCode = 0;
    QTimer::singleShot(0, [&] {
      D dlg;
      VXPeakSetupWnd window(dlg, &parent);
      OnModal<VXPeakSetupWnd>([&](VXPeakSetupWnd& setup) {
        hiddenWhileShown = !parent.isVisible();
        QTest::mouseClick(Control<QPushButton>(setup, IDCANCEL), Qt::LeftButton);
      });
      setupCode = dlg.DoModal();
      Pump();
      backAfter = parent.isVisible();
      QTimer::singleShot(0, &parent, &QDialog::accept);
    });
    EXPECT_EQ(parent.exec(), QDialog::Accepted) << "its run ended by the setup";
    EXPECT_EQ(setupCode, IDCANCEL);
    EXPECT_TRUE(hiddenWhileShown);
    EXPECT_TRUE(backAfter);
  }
}
