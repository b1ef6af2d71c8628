#include "app/processing/logic/SignalProcessingDlgs.h"
#include "app/processing/logic/tests/RecordingOwner.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using proctest::RecordingOwner;

namespace {

const char* const kWidthText = "Smoothing width must be an odd value between 3 and 2001.";

void Spin(DialogBase& d, int spinId, int delta) {
  Notification n{spinId, Notify::deltaPos};
  n.delta = delta;
  d.notify(n);
  EXPECT_TRUE(n.handled);
}

TEST(BaselineOffsetDlgTest, PicksFillLeftThenRightAndOkAsksForTheLeftOne) {
  using D = CBaselineOffsetDlg;
  RecordingOwner owner(D::kMessage);
  D dlg;
  ASSERT_TRUE(dlg.Create(owner.handle()));
  EXPECT_EQ(dlg.m_mode, 1);
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_AUTOMATIC));
  EXPECT_TRUE(dlg.controls().isEnabled(D::IDC_LEFT_Y));
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_RIGHT_Y));
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_RANGE_ONLY));
  EXPECT_EQ(dlg.controls().focusId(), D::IDC_LEFT_Y);

  // OK before any pick: the left point is asked for.
  {
    ScriptedBoxes boxes;
    boxes.expect("Left baseline must be specified");
    dlg.notify(IDOK, Notify::clicked);
    EXPECT_EQ(boxes.shown()[0].type, MB_OK | MB_ICONEXCLAMATION);
  }
  drain();
  EXPECT_TRUE(owner.got.empty());

  dlg.SetBaselinePoint(10.5, 1234.5678, 2);
  dlg.FocusNextBaselineEdit();
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_LEFT_Y), "1234.57");
  EXPECT_TRUE(dlg.controls().isEnabled(D::IDC_RIGHT_Y));
  EXPECT_EQ(dlg.controls().focusId(), D::IDC_RIGHT_Y);
  dlg.SetBaselinePoint(20.25, 99, 1);
  dlg.FocusNextBaselineEdit();
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_RIGHT_Y), "99.0");
  EXPECT_TRUE(dlg.controls().isEnabled(D::IDC_RANGE_ONLY));
  EXPECT_EQ(dlg.controls().focusId(), D::IDC_LEFT_Y);

  // Picks go on alternating; OK hands the last pair back.
  dlg.SetBaselinePoint(3.0, 7.0, 0);
  dlg.FocusNextBaselineEdit();
  dlg.SetBaselinePoint(9.0, 8.0, 0);
  dlg.CheckDlgButton(D::IDC_RANGE_ONLY, 1);
  dlg.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1}));
  const D::Block expected{1, 1, 3.0, 7.0, 9.0, 8.0};
  EXPECT_EQ(dlg.m_block, expected);
}

TEST(BaselineOffsetDlgTest, OpeningFollowsTheMethodAndThePoints) {
  using D = CBaselineOffsetDlg;
  const struct {
    D::Block block;
    int mode;
    bool leftOn, rangeOn;
    int focus;
  } cases[] = {
      {{0, 1, -1.0, 0, -1.0, 0}, 1, true, false, D::IDC_LEFT_Y},
      {{0, 1, 5.0, 1, 5.0, 2}, 1, true, false, D::IDC_LEFT_Y},
      {{1, 1, 5.0, 1, 9.0, 2}, 1, true, true, D::IDC_LEFT_Y},
      {{1, 0, 5.0, 1, 9.0, 2}, 0, false, false, IDOK},
  };
  for (const auto& c : cases) {
    RecordingOwner owner(D::kMessage);
    D dlg;
    dlg.m_block = c.block;
    ASSERT_TRUE(dlg.Create(owner.handle()));
    EXPECT_EQ(dlg.m_mode, c.mode);
    EXPECT_EQ(dlg.controls().isEnabled(D::IDC_LEFT_Y), c.leftOn);
    EXPECT_EQ(dlg.controls().isEnabled(D::IDC_RANGE_ONLY), c.rangeOn);
    EXPECT_EQ(dlg.controls().focusId(), c.focus);
  }
  // The radios set the mode the graphs read.
  D dlg;
  RecordingOwner owner(D::kMessage);
  ASSERT_TRUE(dlg.Create(owner.handle()));
  dlg.notify(D::IDC_AUTOMATIC, Notify::clicked);
  EXPECT_EQ(dlg.m_mode, 0);
  dlg.notify(D::IDC_MANUAL, Notify::clicked);
  EXPECT_EQ(dlg.m_mode, 1);
}

TEST(SmoothingDlgTest, RefusedWidthsAreCorrectedAndTheSpinStepsFromTheTypedWidth) {
  using D = CSmoothingDlg;
  const struct {
    const char* typed;
    const char* message;
    const char* shown;  // after the refusal
  } refused[] = {
      {"4", kWidthText, "3"},
      {"2002", kWidthText, "2001"},
      {"1", kWidthText, "3"},
      {"-1", kWidthText, "3"},
      {"0", kWidthText, "3"},
      {"2147483647", kWidthText, "2001"},
      {"10", kWidthText, "9"},
      {"abc", "Please enter an integer.", "abc"},
      {"2147483648", "Please enter an integer.", "2147483648"},
  };
  for (const auto& r : refused) {
    RecordingOwner owner(D::kMessage);
    D dlg;
    dlg.m_width = 5;
    ASSERT_TRUE(dlg.Create(owner.handle()));
    dlg.SetDlgItemText(D::IDC_WIDTH, r.typed);
    {
      ScriptedBoxes boxes;
      boxes.expect(r.message);
      dlg.notify(IDOK, Notify::clicked);
    }
    drain();
    EXPECT_TRUE(owner.got.empty()) << r.typed;
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_WIDTH), r.shown) << r.typed;
    EXPECT_EQ(dlg.controls().focusId(), D::IDC_WIDTH) << r.typed;
  }

  const struct {
    int stored;
    const char* typed;
    int delta;
    const char* shown;
  } spins[] = {
      // The step starts from the width last exchanged; the edit's text, a number or not, is not read.
      {51, "9", 1, "53"},   {10, "abc", 1, "12"},    {10, "", -1, "8"},    {2001, "3", 1, "2001"},
      {3, "2001", -1, "3"}, {99999, "x", 1, "2001"}, {-1, "1.5", -1, "3"},
  };
  for (const auto& s : spins) {
    RecordingOwner owner(D::kMessage);
    D dlg;
    dlg.m_width = s.stored;
    ASSERT_TRUE(dlg.Create(owner.handle()));
    dlg.SetDlgItemText(D::IDC_WIDTH, s.typed);
    {
      ScriptedBoxes boxes;  // no box
      Spin(dlg, D::IDC_SPIN, s.delta);
    }
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_WIDTH), s.shown) << s.typed << " " << s.delta;
  }
  {
    // Steps add up from the width each one showed.
    RecordingOwner owner(D::kMessage);
    D dlg;
    dlg.m_width = 5;
    ASSERT_TRUE(dlg.Create(owner.handle()));
    Spin(dlg, D::IDC_SPIN, 1);
    Spin(dlg, D::IDC_SPIN, 1);
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_WIDTH), "9");
  }

  // Opening clamps the width and the method; both radios are shown only.
  RecordingOwner owner(D::kMessage);
  D dlg;
  dlg.m_width = 99999;
  dlg.m_method = 7;
  ASSERT_TRUE(dlg.Create(owner.handle()));
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_WIDTH), "2001");
  EXPECT_EQ(dlg.IsDlgButtonChecked(D::IDC_GAUSSIAN), 1);
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_SAVITZKY_GOLAY));
  EXPECT_EQ(dlg.controls().rangeMin(D::IDC_SPIN), 3);
  dlg.SetDlgItemText(D::IDC_WIDTH, "7");
  dlg.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1}));
  EXPECT_EQ(dlg.m_width, 7);

  // Both ends of the range are widths the user may type.
  for (const int width : {3, 2001}) {
    RecordingOwner edge(D::kMessage);
    D atEnd;
    atEnd.m_width = 5;
    ASSERT_TRUE(atEnd.Create(edge.handle()));
    atEnd.SetDlgItemText(D::IDC_WIDTH, std::to_string(width));
    atEnd.notify(IDOK, Notify::clicked);
    drain();
    EXPECT_EQ(edge.codes(), (std::vector<WPARAM>{1})) << width;
    EXPECT_EQ(atEnd.m_width, width);
  }
}

TEST(NoiseFilterDlgTest, EachMethodShowsItsControlsAndChecksItsValue) {
  using D = CNoiseFilterDlg;
  RecordingOwner owner(D::kMessage);
  D dlg;
  dlg.m_method = 2;
  dlg.m_resolution = 2000;
  ASSERT_TRUE(dlg.Create(owner.handle()));
  EXPECT_EQ(dlg.controls().itemCount(D::IDC_METHOD), 4);
  EXPECT_EQ(dlg.controls().itemText(D::IDC_METHOD, dlg.controls().curSel(D::IDC_METHOD)), "Default");
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_RESOLUTION));
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_RESOLUTION), "2000");

  const struct {
    const char* name;
    int method;
    int field;
    const char* typed;
    const char* message;
    const char* corrected;
  } methods[] = {
      {"Gaussian Smooth", 0, D::IDC_WIDTH, "2002", kWidthText, "2001"},
      {"Noise Filter", 1, D::IDC_CORRELATION, "1.0001", "Correlation factor must be a value between 0 and 1.", "1"},
      {"Noise Filter", 1, D::IDC_CORRELATION, "-0.0001", "Correlation factor must be a value between 0 and 1.", "0"},
      {"Noise Removal", 3, D::IDC_STDEV, "-1", "Std. deviation must be larger or equal to 0.", "0"},
  };
  for (const auto& m : methods) {
    const Controls& c = dlg.controls();
    int index = -1;
    for (int i = 0; i < c.itemCount(D::IDC_METHOD); ++i)
      if (c.itemText(D::IDC_METHOD, i) == m.name) index = i;
    dlg.controls().setCurSel(D::IDC_METHOD, index);
    dlg.notify(D::IDC_METHOD, Notify::selChange);
    EXPECT_EQ(dlg.m_method, m.method);
    for (int id : D::kMethodControls) EXPECT_EQ(c.isVisible(id), D::Shows(m.method, id)) << m.name << " " << id;
    dlg.SetDlgItemText(m.field, m.typed);
    {
      ScriptedBoxes boxes;
      boxes.expect(m.message);
      dlg.notify(IDOK, Notify::clicked);
    }
    EXPECT_EQ(dlg.GetDlgItemText(m.field), m.corrected) << m.name;
    EXPECT_EQ(c.focusId(), m.field) << m.name;
    drain();
    EXPECT_TRUE(owner.got.empty());
  }
  // The corrected value passes.
  dlg.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1}));
  EXPECT_EQ(dlg.m_stdev, 0.0f);
}

TEST(NoiseFilterDlgTest, ChromatogramOwnersLoseDefaultAndEvenWidthsStepToOddOnes) {
  using D = CNoiseFilterDlg;
  const struct {
    int stored;
    bool chromatogram;
    int opensAs;
    int items;
  } opening[] = {{2, true, 0, 3}, {9, true, 0, 3}, {9, false, 2, 4}, {3, true, 3, 3}, {1, false, 1, 4}};
  for (const auto& o : opening) {
    RecordingOwner owner(D::kMessage);
    D dlg;
    dlg.m_method = o.stored;
    dlg.m_chromatogramOwner = o.chromatogram;
    ASSERT_TRUE(dlg.Create(owner.handle()));
    EXPECT_EQ(dlg.m_method, o.opensAs) << o.stored;
    EXPECT_EQ(dlg.controls().itemCount(D::IDC_METHOD), o.items) << o.stored;
    EXPECT_EQ(dlg.m_methodName, D::kMethodNames[o.opensAs]);
    EXPECT_EQ(dlg.controls().isVisible(D::IDC_WIDTH), o.opensAs == 0) << o.stored;
  }

  const struct {
    const char* typed;
    int delta;
    const char* shown;
  } spins[] = {{"10", 1, "11"}, {"10", -1, "9"}, {"7", 1, "9"}, {"2001", 1, "2001"}, {"4", -1, "3"}};
  for (const auto& s : spins) {
    RecordingOwner owner(D::kMessage);
    D dlg;
    dlg.m_method = 0;
    ASSERT_TRUE(dlg.Create(owner.handle()));
    dlg.SetDlgItemText(D::IDC_WIDTH, s.typed);
    Spin(dlg, D::IDC_SPIN, s.delta);
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_WIDTH), s.shown) << s.typed << " " << s.delta;
  }
  // An editable resolution is read back; "Default" checks nothing.
  RecordingOwner owner(D::kMessage);
  D dlg;
  dlg.m_resolutionEditable = 1;
  ASSERT_TRUE(dlg.Create(owner.handle()));
  EXPECT_TRUE(dlg.controls().isEnabled(D::IDC_RESOLUTION));
  dlg.SetDlgItemText(D::IDC_RESOLUTION, "3.5e38");
  dlg.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(dlg.m_resolution, 3.5e38);
}

TEST(AdvBaselineDlgTest, RangeChecksComeFirstAndCancelPosts115) {
  using D = CAdvBaselineDlg;
  const struct {
    int field;
    const char* typed;
    const char* message;
  } refused[] = {
      {D::IDC_WIDTH, "1", "Please enter an integer between 2 and 32767."},
      {D::IDC_WIDTH, "32768", "Please enter an integer between 2 and 32767."},
      {D::IDC_WIDTH, "", "Please enter an integer."},
      {D::IDC_DEGREE, "-0.1", "Please enter a number between 0 and 1."},
      {D::IDC_DEGREE, "1.1", "Please enter a number between 0 and 1."},
      {D::IDC_FLEXIBILITY, "nan", "Please enter a number."},
      {D::IDC_FLEXIBILITY, "1.1", "Please enter a number between 0 and 1."},
  };
  for (const auto& r : refused) {
    RecordingOwner owner(D::kMessage);
    D dlg;
    ASSERT_TRUE(dlg.Create(owner.handle()));
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_WIDTH), "32");
    dlg.SetDlgItemText(r.field, r.typed);
    {
      ScriptedBoxes boxes;
      boxes.expect(r.message);
      dlg.notify(IDOK, Notify::clicked);
    }
    EXPECT_EQ(dlg.controls().focusId(), r.field) << r.typed;
    drain();
    EXPECT_TRUE(owner.got.empty());
  }
  RecordingOwner owner(D::kMessage);
  D dlg;
  ASSERT_TRUE(dlg.Create(owner.handle()));
  dlg.SetDlgItemText(D::IDC_WIDTH, "40");
  dlg.SetDlgItemText(D::IDC_DEGREE, "0");
  dlg.SetDlgItemText(D::IDC_FLEXIBILITY, "1");
  dlg.notify(IDOK, Notify::clicked);
  dlg.notify(IDCANCEL, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1, 115}));
  EXPECT_EQ(dlg.m_peakWidth, 40);
  EXPECT_EQ(dlg.m_degree, 0.0f);
  EXPECT_EQ(dlg.m_flexibility, 1.0f);
}

TEST(AdvBaselineDlgTest, WithoutAnOwnerOkAndCancelEndTheModalRun) {
  CAdvBaselineDlg ok;
  ok.setHeadlessScript([](DialogBase& d) {
    d.SetDlgItemText(CAdvBaselineDlg::IDC_WIDTH, "1");
    {
      ScriptedBoxes boxes;
      boxes.expect("Please enter an integer between 2 and 32767.");
      d.notify(IDOK, Notify::clicked);
    }
    EXPECT_FALSE(d.ended());
    d.SetDlgItemText(CAdvBaselineDlg::IDC_WIDTH, "64");
    d.notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(ok.DoModal(), IDOK);
  EXPECT_EQ(ok.m_peakWidth, 64);

  CAdvBaselineDlg cancelled;
  cancelled.setHeadlessScript([](DialogBase& d) { d.notify(IDCANCEL, Notify::clicked); });
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(pendingMessages(), 0u);
}

TEST(TruncateSpectrumDlgTest, KeepsOnlyRangesThatEndAfterTheyStart) {
  using D = CTruncateSpectrumDlg;
  const struct {
    const char* start;
    const char* end;
    const char* message;
  } cases[] = {
      {"500", "500", "Invalid range selected"},
      {"-1", "5", "Invalid range selected"},
      {"9", "3", "Invalid range selected"},
      {"abc", "5", "Please enter a number."},
      {"0", "0.5", nullptr},
  };
  for (const auto& c : cases) {
    RecordingOwner owner(D::kMessage);
    D dlg;
    ASSERT_TRUE(dlg.Create(owner.handle()));
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_END), "0");
    dlg.SetDlgItemText(D::IDC_START, c.start);
    dlg.SetDlgItemText(D::IDC_END, c.end);
    ScriptedBoxes boxes;
    if (c.message) boxes.expect(c.message);
    dlg.notify(IDOK, Notify::clicked);
    drain();
    EXPECT_EQ(owner.codes(), c.message ? std::vector<WPARAM>{} : std::vector<WPARAM>{1}) << c.start << " " << c.end;
  }
  D dlg;
  RecordingOwner owner(D::kMessage);
  ASSERT_TRUE(dlg.Create(owner.handle()));
  dlg.SetRange(100.123456, 2000, 3);
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_START), "100.123");
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_END), "2000.000");
}

}  // namespace
