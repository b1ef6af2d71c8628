/*
 * Tests the peak modelling dialog, the fit behind it and the dialog that picks a stored model. The
 * modelling dialog runs against a fake spectrum and a recording model: a mass range selects
 * points, the points go to the model, and its answers fill the fields. The fit is tested with the
 * real library on a peak that the library itself generates, so the true parameters are known. The
 * selection dialog runs modally from a script.
 */
#include "app/processing/logic/PeakModelDlgs.h"
#include "app/processing/logic/tests/RecordingOwner.h"
#include "deconvolution/KPXTools.h"
#include "deconvolution/KPXToolsLoader.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using proctest::RecordingOwner;
using D = CPeakModelingDlg;

namespace {

// The spans only view these vectors. Assigning new values can move the storage, so a span taken
// before that must not be used afterwards.
struct FakeSource : ActiveSpectrumSource {
  std::vector<double> x, y;
  std::span<const double> ActiveSpectrumX() override { return x; }
  std::span<const double> ActiveSpectrumY() override { return y; }
};

// Records what member 7 was handed and answers members 1-6 with fixed values.
struct RecordingModel : IPeakModel {
  std::vector<std::vector<float>> handed;
  bool SetData(const float* data, int32_t count) override {
    // Copies the samples, so the record stays valid when the caller's buffer changes.
    handed.emplace_back(data, data + count);
    return true;
  }
  float GetLeftWidth() const override { return 1.5f; }
  float GetLeftShape() const override { return 2.5f; }
  float GetRightWidth() const override { return 3.5f; }
  float GetRightShape() const override { return 4.5f; }
  float GetCenter() const override { return 5.5f; }
  float GetHeight() const override { return 6.5f; }
};

TEST(PeakModelingDlgTest, DraggedRangesCollectTheirPointsInEitherXOrder) {
  // Both directions pair the same masses with the same heights, so 2..4 must find the same three
  // points, in the order they are stored.
  const std::vector<double> up{1, 2, 3, 4, 5, 6};
  const std::vector<double> down{6, 5, 4, 3, 2, 1};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The cases share one dialog and depend on their order: the rows that find nothing expect the 50
  // and 60 left by the third. In the last row NaN compares false with both limits, so only the
  // point at 2 is kept.
  const struct {
    std::vector<double> x, y;
    double start, end;
    std::vector<float> data;  // what the model holds afterwards (the previous data when none is found)
  } cases[] = {
      {up, {10, 20, 30, 40, 50, 60}, 2, 4, {20, 30, 40}},
      {down, {60, 50, 40, 30, 20, 10}, 2, 4, {40, 30, 20}},
      {up, {10, 20, 30, 40, 50, 60}, 5, 9, {50, 60}},  // a second drag replaces the data
      {up, {10, 20, 30, 40, 50, 60}, 7, 9, {50, 60}},  // nothing in range: kept
      {{}, {}, 1, 9, {50, 60}},
      {up, {10, 20}, 1, 9, {50, 60}},  // unequal arrays
      {{nan, 2, nan}, {1, 2, 3}, 0, 9, {2}},
  };
  FakeSource source;
  RecordingModel model;
  RecordingOwner owner(D::kMessage);
  D dlg(&source, &model);
  ASSERT_TRUE(dlg.Create(owner.handle()));
  // There is no data to calculate from yet, and the parameter fields are locked in the starting
  // mode.
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_CALC_PARAMS));
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_CENTER));
  for (const auto& c : cases) {
    source.x = c.x;
    source.y = c.y;
    dlg.SetMassRange(c.start, c.end);
    EXPECT_EQ(dlg.data(), c.data);
    EXPECT_EQ(model.handed.back(), c.data);
  }
  // The fields show the limits of the last drag, 0 and 9, and not the masses of the points found.
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_START), "0");
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_END), "9");
  EXPECT_TRUE(dlg.controls().isEnabled(D::IDC_CALC_PARAMS));

  // Calculate Parameters shows members 1-6.
  dlg.notify(D::IDC_CALC_PARAMS, Notify::clicked);
  // The fixed answers differ from one another, so a value put in the wrong field is noticed.
  EXPECT_EQ(dlg.m_leftWidth, 1.5f);
  EXPECT_EQ(dlg.m_height, 6.5f);
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_RIGHT_SHAPE), "4.5");

  // Mode 1 enables the edits; a bad number blocks OK but never Cancel.
  dlg.CheckRadioButton(D::IDC_MODELLING, D::IDC_EDIT_PARAMS, D::IDC_EDIT_PARAMS);
  dlg.notify(D::IDC_EDIT_PARAMS, Notify::clicked);
  EXPECT_TRUE(dlg.controls().isEnabled(D::IDC_CENTER));
  dlg.SetDlgItemText(D::IDC_CENTER, "abc");
  {
    ScriptedBoxes boxes;
    boxes.expect("Please enter a number.");
    // The refused OK posts nothing, which is why the first code the owner sees below is the 2 from
    // Cancel.
    dlg.notify(IDOK, Notify::clicked);
  }
  // "abc" is still in the field here; Cancel goes through because it does not read the fields.
  dlg.notify(IDCANCEL, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{2}));
  dlg.SetDlgItemText(D::IDC_CENTER, "7.25");
  dlg.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{2, 1}));
  EXPECT_EQ(dlg.m_center, 7.25f);
}

TEST(PeakModelFitTest, ASynthesisedPeakFitsNearItsParametersAndAMissingLibraryGivesZeros) {
  kpx::KPXToolsLoader loader(KPX_TOOLS_LIBRARY);
  // Stops the test here if the library cannot be loaded, because the function looked up below
  // comes from it.
  ASSERT_TRUE(loader.isLoaded()) << loader.error();
  // Left width and shape, right width and shape, centre, height. The sides differ on purpose, so a
  // fit that swaps them fails.
  const PeakShapeModel truth{6.0f, 2.0f, 9.0f, 1.5f, 40.0f, 1000.0f};
  std::vector<float> peak(100);
  ASSERT_EQ(loader.function<KPX_PeakShapeFn>("KPX_PeakShape")(&truth, peak.data(), 100), KPX_OK);
  KPXPeakModelFit fit(&loader);
  ASSERT_TRUE(fit.SetData(peak.data(), 100));
  // The centre is in samples and may be off by half of one; the height may miss by 2 percent and
  // the widths by 10. The shapes are not compared with the truth, only checked through IsValid
  // below.
  EXPECT_NEAR(fit.GetCenter(), 40.0f, 0.5f);
  EXPECT_NEAR(fit.GetHeight(), 1000.0f, 20.0f);
  EXPECT_NEAR(fit.GetLeftWidth(), 6.0f, 0.6f);
  EXPECT_NEAR(fit.GetRightWidth(), 9.0f, 0.9f);
  CPeakModelParams params;
  params.leftWidth = fit.GetLeftWidth();
  params.leftShape = fit.GetLeftShape();
  params.rightWidth = fit.GetRightWidth();
  params.rightShape = fit.GetRightShape();
  params.center = fit.GetCenter();
  params.height = fit.GetHeight();
  EXPECT_TRUE(params.IsValid()) << params.leftWidth << " " << params.leftShape << " " << params.rightWidth << " "
                                << params.rightShape << " " << params.center << " " << params.height;
  const std::vector<float> shape = fit.Shape();
  // The fitted curve has one value for each sample handed in, so index 40 is the centre and must
  // be close to the full height.
  ASSERT_EQ(shape.size(), 100u);
  EXPECT_NEAR(shape[40], 1000.0f, 20.0f);

  const float flat[5] = {0, 0, 0, 0, 0};
  // This fit held a good result until now. The loop below expects zeros from it, so a refused
  // SetData must also clear the earlier parameters.
  EXPECT_FALSE(fit.SetData(flat, 5));  // refused: no peak
  kpx::KPXToolsLoader missing("/nonexistent/libKPX_TOOLS.so");
  KPXPeakModelFit none(&missing);
  EXPECT_FALSE(none.SetData(peak.data(), 100));
  // The refused fit and the one without a library must look the same to a caller: all six values 0
  // and no curve.
  for (const KPXPeakModelFit* f : {&fit, &none}) {
    EXPECT_EQ(f->GetLeftWidth(), 0.0f);
    EXPECT_EQ(f->GetLeftShape(), 0.0f);
    EXPECT_EQ(f->GetRightWidth(), 0.0f);
    EXPECT_EQ(f->GetRightShape(), 0.0f);
    EXPECT_EQ(f->GetCenter(), 0.0f);
    EXPECT_EQ(f->GetHeight(), 0.0f);
    EXPECT_TRUE(f->Shape().empty());
  }
}

TEST(PeakModelSelectDlgTest, OkNeedsASelectionAndGivesItsIndex) {
  // Only the second entry has a height of 2, which proves below that the index leads to the right
  // model.
  CPeakModelParams second;
  second.height = 2;
  CPeakModelSelectDlg dlg({{"first.dat", {}}, {"second.dat - (Read Only)", second}});
  dlg.setHeadlessScript([](DialogBase& d) {
    EXPECT_EQ(d.controls().itemText(CPeakModelSelectDlg::IDC_LIST, 1), "second.dat - (Read Only)");
    {
      // The first OK has no selection: it shows the message and leaves the dialog running, so the
      // script can select an entry and try again.
      ScriptedBoxes boxes;
      boxes.expect(CPeakModelSelectDlg::kSelectModel);
      d.notify(IDOK, Notify::clicked);
    }
    d.controls().setCurSel(CPeakModelSelectDlg::IDC_LIST, 1);
    d.notify(IDOK, Notify::clicked);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_selected, 1);
  EXPECT_EQ(dlg.entries()[dlg.m_selected].model.height, 2.0f);

  // A list without entries can still be opened and cancelled.
  CPeakModelSelectDlg empty({});
  empty.setHeadlessScript([](DialogBase& d) { d.notify(IDCANCEL, Notify::clicked); });
  EXPECT_EQ(empty.DoModal(), IDCANCEL);
}

}  // namespace
