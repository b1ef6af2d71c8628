/*
 * Exercises the two spectrum displays, a plain window and a document view, by calling them or
 * sending mouse events and then reading the result back from the plot each one hosts. A test
 * creates the display first, fills a spectrum, hands it over with SetSpectrum and only then zooms,
 * links or draws. SetSpectrum settles the full range, ZoomTo narrows what the plot displays, and
 * ZoomOut widens it again. The display holds the caller's spectrum by pointer, so the spectrum has
 * to stay alive while the display uses it. The fixture keeps the server classes registered around
 * each test body.
 */
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "platform/ui/MainFrame.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ui/CZTMSSpectrumView.h"
#include "toolkit_client/ui/CZTMSSpectrumWnd.h"
#include "toolkit_client/ui/tests/ServerClasses.h"

using korvane::com::DispatchException;

namespace {

// A spectrum of the given masses, all of intensity 10 except the last (50).
void Fill(CZTMassSpectrum& s, const std::vector<double>& masses, bool centroid = true) {
  // The count goes first because the setters below address points by index. An empty list gives a
  // count of 0 and skips the loop.
  s.SetCount(static_cast<LONG>(masses.size()));
  for (size_t i = 0; i < masses.size(); ++i) {
    s.SetMass(static_cast<LONG>(i), masses[i]);
    // The single higher last point makes the Y limits predictable: the least intensity is 10, and
    // the greatest is 50 only where the last mass is in range.
    s.SetIntensity(static_cast<LONG>(i), i + 1 == masses.size() ? 50.0f : 10.0f);
  }
  s.SetIsCentroid(centroid);
}

class SpectrumDisplayTest : public ::testing::Test {
 protected:
  // As a fixture member it is built before the test body and destroyed after the body's locals, so
  // the displays are gone before the class registrations are revoked.
  ServerClasses server_;
};

// Reads the displayed range, which zooming changes, as opposed to the axis range that SetSpectrum
// sets. The pair is compared exactly, without a tolerance.
std::pair<double, double> RangeX(CZTDataPlot& plot) {
  return {plot.GetDisplayRangeMinimumX(), plot.GetDisplayRangeMaximumX()};
}

TEST_F(SpectrumDisplayTest, CreationSettingsReadBackThroughThePlot) {
  CZTMSSpectrumWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, QRect(0, 0, 500, 300)));
  CZTDataPlot& p = wnd.plot();
  EXPECT_EQ(p.id(), 1001u);
  EXPECT_EQ(p.objectName().toStdString(), "MSSpectrum");
  EXPECT_EQ(p.geometry(), QRect(0, 0, 500, 300));
  EXPECT_EQ(p.GetTitleText(), "MS Spectrum");
  EXPECT_EQ(p.GetTitleColor(), 0xFF0000);
  EXPECT_EQ(p.GetAxisLabelX(), "m/Z");
  EXPECT_EQ(p.GetAxisLabelY(), "Count");
  EXPECT_EQ(p.GetAxisAutoTickX(), TRUE);
  EXPECT_EQ(p.GetAxisAutoTickY(), TRUE);
  EXPECT_EQ(p.GetAxisRangeStyleX(), 1);
  EXPECT_EQ(p.GetAxisRangeStyleY(), 0);
  EXPECT_EQ(p.GetAxisForceZeroY(), TRUE);
  EXPECT_EQ(p.GetAxisTickDecimalPlacesY(), 0);
  EXPECT_EQ(p.GetDataColorDefault(), 0xFF0000);
  EXPECT_EQ(p.GetSelectionColor(), 0x0000FF);
  // Before a spectrum arrives, the axis range and the displayed range both stand at 0 to 100.
  EXPECT_EQ(p.GetAxisRangeMinimumX(), 0.0);
  EXPECT_EQ(p.GetAxisRangeMaximumX(), 100.0);
  EXPECT_EQ(RangeX(p), std::make_pair(0.0, 100.0));
  EXPECT_EQ(p.GetPlotStyle(), 1);
  EXPECT_EQ(p.GetEnableRedraw(), TRUE);
  EXPECT_EQ(p.GetEnabled(), TRUE);
  // Qt holds back the resize event of a hidden widget until it is shown, so the window is shown
  // first and the new size reaches the plot at once.
  wnd.show();
  wnd.resize(320, 200);  // the plot follows the window
  EXPECT_EQ(p.geometry(), QRect(0, 0, 320, 200));

  CZTMSSpectrumView view;
  ASSERT_TRUE(view.CreateWindow(nullptr, QRect(0, 0, 300, 200)));
  EXPECT_EQ(view.plot().GetTitleText(), "MS Spectrum");
}

TEST_F(SpectrumDisplayTest, SetSpectrumChoosesTheRangeAndSendsTheData) {
  // With both bounds negative the range comes from the masses. The expected high is the last mass
  // without its fraction plus 25: 80.1 gives 80 + 25 = 105, and 1987.2 gives 2012. In the third
  // row the low of 100 is enough to keep the high of -1 too.
  struct Case {
    std::vector<double> masses;
    double low, high;
    double expectLow, expectHigh;
  } cases[] = {
      {{2.3, 40.0, 80.1}, -1, -1, 0, 105},
      {{403.7, 1000.0, 1987.2}, -1, -1, 400, 2012},
      {{403.7, 1000.0, 1987.2}, 100, -1, 100, -1},  // one non-negative bound is enough: kept as given
      {{-12.0, 3.0}, -1, -1, 0, 28},                // a negative low becomes 0
  };
  for (const Case& c : cases) {
    // A new window for each row keeps one row's range from carrying over into the next.
    CZTMSSpectrumWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, QRect(0, 0, 400, 300)));
    CZTMassSpectrum s;
    Fill(s, c.masses);
    wnd.SetSpectrum(&s, c.low, c.high);
    EXPECT_EQ(std::make_pair(wnd.fullLow(), wnd.fullHigh()), std::make_pair(c.expectLow, c.expectHigh));
    // A new spectrum also resets the selection to the full range.
    EXPECT_EQ(std::make_pair(wnd.selectionStart(), wnd.selectionEnd()), std::make_pair(c.expectLow, c.expectHigh));
    EXPECT_EQ(wnd.plot().GetAxisRangeMinimumX(), c.expectLow);
    EXPECT_EQ(wnd.plot().GetAxisRangeMaximumX(), c.expectHigh);
    EXPECT_EQ(wnd.spectrum(), &s);
  }

  // Profile data draws as a line; a null spectrum is only stored and the plot keeps its data.
  CZTMSSpectrumView view;
  ASSERT_TRUE(view.CreateWindow(nullptr, QRect(0, 0, 400, 300)));
  CZTMassSpectrum profile;
  Fill(profile, {10, 20, 30}, false);
  view.SetSpectrum(&profile, -1, -1);
  EXPECT_EQ(view.plot().GetPlotStyle(), 2);
  // The bounds 5 and 6 are dropped along with the null spectrum: the full high stays at 55, which
  // is 30 + 25 from the profile data.
  view.SetSpectrum(nullptr, 5, 6);
  EXPECT_EQ(view.spectrum(), nullptr);
  EXPECT_EQ(view.fullHigh(), 55.0);
  EXPECT_EQ(view.plot().GetPlotStyle(), 2);

  // An empty spectrum sends nothing and leaves the range to its masses.
  CZTMassSpectrum empty;
  view.SetSpectrum(&empty, -1, -1);
  EXPECT_EQ(view.spectrum(), &empty);
  // Passes if zooming out with no points returns normally; no range is expected here.
  view.ZoomOut();
}

TEST_F(SpectrumDisplayTest, ColourIndicesOfTheWrongLengthFailAndChangeNothing) {
  CZTMSSpectrumWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, QRect(0, 0, 400, 300)));
  CZTMassSpectrum s;
  Fill(s, {100, 200, 300});
  s.SetUsesColor(true);
  for (LONG i = 0; i < 3; ++i) s.SetColor(i, static_cast<unsigned char>(i));
  wnd.SetSpectrum(&s, -1, -1);  // colours go through SetColorIndices
  CZTMassSpectrum longer;
  // Four points against the three already in the plot. No colour values are set, since the
  // differing length alone has to cause the failure.
  Fill(longer, {100, 200, 300, 400});
  longer.SetUsesColor(true);
  try {
    wnd.SetColorIndices(&longer);
    ADD_FAILURE() << "no exception";
  } catch (const DispatchException& e) {
    EXPECT_EQ(e.Scode(), E_INVALIDARG);
  }
  EXPECT_EQ(wnd.spectrum(), &s);
  // Redraw must be on again even when the call leaves by an exception, or the plot would stop
  // updating.
  EXPECT_EQ(wnd.plot().GetEnableRedraw(), TRUE);
  wnd.SetColorIndices(nullptr);  // nothing for no spectrum
}

TEST_F(SpectrumDisplayTest, ZoomsRememberOneStepAndBadRangesAreIgnored) {
  CZTMSSpectrumView view;
  ASSERT_TRUE(view.CreateWindow(nullptr, QRect(0, 0, 400, 300)));
  CZTMassSpectrum s;
  Fill(s, {100, 150, 200, 250, 300}, false);
  view.SetSpectrum(&s, 0, 400);
  CZTDataPlot& p = view.plot();

  // Zooming to A remembers 0 to 400, and zooming to B replaces that with A. The first ZoomOut
  // therefore returns to A, and the second, with no step left, goes to the full range.
  view.ZoomTo(100, 200, true);  // A
  EXPECT_EQ(RangeX(p), std::make_pair(100.0, 200.0));
  EXPECT_EQ(p.GetDisplayRangeMinimumY(), 10.0);  // profile data with the minimum flag: from its least intensity
  view.ZoomTo(150, 250, false);                  // B
  EXPECT_EQ(p.GetDisplayRangeMinimumY(), 0.0);
  view.ZoomOut();
  EXPECT_EQ(RangeX(p), std::make_pair(100.0, 200.0));
  view.ZoomOut();
  EXPECT_EQ(RangeX(p), std::make_pair(0.0, 400.0));
  // The full range takes in the last mass, 300, whose intensity of 50 sets the top.
  EXPECT_EQ(p.GetDisplayRangeMaximumY(), 50.0);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Every ordered comparison with NaN is false, so a plain test for low above high would let the
  // last two pairs through.
  for (auto [low, high] : {std::pair{300.0, 200.0}, std::pair{nan, 200.0}, std::pair{100.0, nan}}) {
    view.ZoomTo(low, high, true);
    EXPECT_EQ(RangeX(p), std::make_pair(0.0, 400.0));
  }

  // The window always starts Y at 0; without a spectrum Y goes to 100.
  CZTMSSpectrumWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, QRect(0, 0, 400, 300)));
  wnd.ZoomTo(10, 20, true);
  EXPECT_EQ(wnd.plot().GetDisplayRangeMaximumY(), 100.0);
  wnd.SetSpectrum(&s, 0, 400);
  // Same profile data and same minimum flag that gave the view a lower limit of 10 above.
  wnd.ZoomTo(100, 200, true);
  EXPECT_EQ(wnd.plot().GetDisplayRangeMinimumY(), 0.0);
}

TEST_F(SpectrumDisplayTest, LeftDragZoomsTheDisplayAndItsLinksAndAShortDragZoomsOut) {
  CZTMassSpectrum s;
  Fill(s, {100, 200, 300, 400, 500});
  CZTMSSpectrumWnd a, b, c;
  for (CZTMSSpectrumWnd* w : {&a, &b, &c}) {
    ASSERT_TRUE(w->Create(nullptr, QRect(0, 0, 600, 400)));
    w->show();
    w->SetSpectrum(&s, 0, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->plot().ControlWidget()->repaint();  // the plot lays out at its first paint
  }
  EXPECT_TRUE(a.Link(&b));
  EXPECT_TRUE(a.Link(&b));  // twice: still one entry
  EXPECT_EQ(a.linkCount(), 1u);
  EXPECT_FALSE(a.Link(nullptr));
  // Links run one way and one level deep: a zoom in a reaches b, but c keeps its 0 to 600.
  EXPECT_TRUE(b.Link(&c));  // not followed from a

  // The mouse events go to the control's own widget, which is what a real drag would hit, and the
  // display has to pick them up from there.
  QWidget* w = a.plot().ControlWidget();
  ASSERT_NE(w, nullptr);
  const QPoint start(200, 200), end(240, 200);
  BOOL inside = FALSE;
  double x0 = 0, x1 = 0, y = 0;
  // Both ends are converted before the drag, because the zoom changes which mass a pixel stands
  // for. The start must lie inside the plot area for the drag to begin there.
  a.plot().PixelToWorld(start.x(), start.y(), &inside, &x0, &y);
  ASSERT_EQ(inside, TRUE);
  a.plot().PixelToWorld(end.x(), end.y(), &inside, &x1, &y);
  QTest::mousePress(w, Qt::LeftButton, {}, start);
  EXPECT_TRUE(a.rubberBanding());
  QTest::mouseRelease(w, Qt::LeftButton, {}, end);
  EXPECT_FALSE(a.rubberBanding());
  // Exact equality holds because the display is expected to convert the same two pixels under the
  // same scale.
  EXPECT_EQ(RangeX(a.plot()), std::make_pair(x0, x1));
  EXPECT_EQ(RangeX(b.plot()), std::make_pair(x0, x1));
  EXPECT_EQ(RangeX(c.plot()), std::make_pair(0.0, 600.0));

  // A 5-pixel drag is a click: back to the full range, links included.
  QTest::mousePress(w, Qt::LeftButton, {}, start);
  QTest::mouseRelease(w, Qt::LeftButton, {}, start + QPoint(5, 0));
  EXPECT_EQ(RangeX(a.plot()), std::make_pair(0.0, 600.0));
  EXPECT_EQ(RangeX(b.plot()), std::make_pair(0.0, 600.0));

  EXPECT_TRUE(a.Unlink(&b));
  // The first Unlink removed the sole entry even though b was linked twice, so a second one finds
  // nothing.
  EXPECT_FALSE(a.Unlink(&b));
  EXPECT_FALSE(a.Unlink(nullptr));
  EXPECT_TRUE(a.Link(&c));
  EXPECT_TRUE(a.ClearAllLinks());
  EXPECT_EQ(a.linkCount(), 0u);
}

TEST_F(SpectrumDisplayTest, ADestroyedLinkedDisplayLeavesTheLists) {
  auto a = std::make_unique<CZTMSSpectrumWnd>();
  ASSERT_TRUE(a->Create(nullptr, QRect(0, 0, 300, 200)));
  auto gone = std::make_unique<CZTMSSpectrumWnd>();
  ASSERT_TRUE(gone->Create(nullptr, QRect(0, 0, 300, 200)));
  a->Link(gone.get());
  // Linked in both directions, so destroying one display has to clear it from the other's list.
  gone->Link(a.get());
  gone.reset();
  EXPECT_EQ(a->linkCount(), 0u);
  a->ZoomTo(10, 20, true);  // would write through the freed display
  a->ZoomOut();

  CZTMSSpectrumView v1, v2;
  ASSERT_TRUE(v1.CreateWindow(nullptr, QRect(0, 0, 300, 200)));
  ASSERT_TRUE(v2.CreateWindow(nullptr, QRect(0, 0, 300, 200)));
  {
    CZTMSSpectrumView v3;
    ASSERT_TRUE(v3.CreateWindow(nullptr, QRect(0, 0, 300, 200)));
    // v3 has no link back to v1, so its destruction must be noticed without help from its own
    // list. v2 comes after it in the list and must still be reached by the zoom below.
    v1.Link(&v3);
    v1.Link(&v2);
  }
  EXPECT_EQ(v1.linkCount(), 1u);
  v1.ZoomTo(10, 20, true);
  EXPECT_EQ(RangeX(v2.plot()), std::make_pair(10.0, 20.0));
}

TEST_F(SpectrumDisplayTest, DrawToPaintsThePlotAndOnlyTheViewRestoresThePainter) {
  CZTMassSpectrum s;
  Fill(s, {100, 200, 300});
  CZTMSSpectrumView view;
  ASSERT_TRUE(view.CreateWindow(nullptr, QRect(0, 0, 300, 200)));
  view.SetSpectrum(&s, -1, -1);
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter painter(&image);
    // An unusual pen colour, so that a pen left behind by the drawing would show.
    painter.setPen(QColor(1, 2, 3));
    view.DrawTo(&painter, QRect(0, 0, 300, 200));
    EXPECT_EQ(painter.pen().color(), QColor(1, 2, 3));
    view.DrawTo(nullptr, QRect());
  }
  int changed = 0;
  // Counts the pixels that are no longer the black fill; more than 30000 of the 60000 must have
  // changed.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) changed += image.pixel(x, y) != qRgb(0, 0, 0);
  EXPECT_GT(changed, 300 * 200 / 2);  // the plot's background and more

  QImage again(300, 200, QImage::Format_RGB32);
  // The same black fill as the first image, so that pixels neither display paints also compare
  // equal.
  again.fill(Qt::black);
  CZTMSSpectrumWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, QRect(0, 0, 300, 200)));
  wnd.SetSpectrum(&s, -1, -1);
  QPainter painter(&again);
  wnd.DrawTo(&painter, QRect(0, 0, 300, 200));
  EXPECT_EQ(again, image);  // the same plot, the same picture
}

TEST_F(SpectrumDisplayTest, ViewOpensInADocumentOfATemplateAndCloses) {
  korvane::ui::MainFrame frame;
  // Declared after the frame because its factory holds a reference to the frame, which therefore
  // outlives it.
  korvane::ui::DocTemplate t(
      0, [] { return std::make_unique<korvane::ui::Document>(); },
      CZTMSSpectrumView::FrameFactory([&](korvane::ui::ChildFrame* f) { frame.addChild(f); }));
  korvane::ui::Document* doc = t.OpenDocumentFile("");
  ASSERT_NE(doc, nullptr);
  auto* view = doc->findView<CZTMSSpectrumView>();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->widget(), nullptr);
  EXPECT_EQ(view->plot().GetTitleText(), "MS Spectrum");
  CZTMassSpectrum s;
  Fill(s, {100, 200});
  view->SetSpectrum(&s, -1, -1);
  doc->OnCloseDocument();
  // Qt carries out deleteLater from the event loop, and none runs here, so the pending deletions
  // are delivered by hand. From here on doc and view must not be used.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(t.documents().empty());
}

}  // namespace
