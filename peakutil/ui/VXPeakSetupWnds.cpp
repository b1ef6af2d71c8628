/*
 * Builds the Qt windows of the peak dialogs: the constructors lay out controls through a Form and
 * register them under the ids their logic dialogs use, while the settings stay in those dialogs.
 * The segmented and chromatogram windows also install an m_runModal hook, so a sub-dialog opened
 * by the logic goes through RunPeakSubDialog and gets a window for the length of its modal run.
 * The peak setup window adds sliders, a label scale lined up with the slider handle, and the
 * hiding and restoring of a parent dialog around its own show and hide.
 */
#include "peakutil/ui/VXPeakSetupWnds.h"

#include "peakutil/ui/VXDlgForm.h"

#include <QFrame>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

using namespace korvane::ui;
using vxdlgui::Form;

namespace {

// Labels under a horizontal slider, each centred below the handle's place at its value.
class SliderScale : public QWidget {
 public:
  // The slider is borrowed, not owned: resizeEvent reads its range, ticks, height and style, so it
  // must still exist whenever the scale is laid out.
  SliderScale(QSlider* slider, QWidget* parent) : QWidget(parent), slider_(slider) {}
  // Reparents the label to the scale, because resizeEvent places it in the scale's own
  // coordinates. Labels are positioned on a resize alone, so add them before the scale is first
  // laid out.
  void add(QLabel* label, int value) {
    label->setParent(this);
    label->setAlignment(Qt::AlignCenter);
    marks_.emplace_back(label, value);
    setMinimumHeight(label->sizeHint().height());
  }
  // The width of 0 leaves the horizontal size to the layout; the height is that of the tallest
  // label, or 0 with no labels.
  QSize sizeHint() const override {
    int height = 0;
    for (const auto& [label, value] : marks_) height = std::max(height, label->sizeHint().height());
    return {0, height};
  }

 protected:
  // Asks the style where it would draw the handle for each label's value. A plain proportion of
  // the width would drift from the real handle, since the handle's own width shortens its travel.
  void resizeEvent(QResizeEvent*) override {
    QStyleOptionSlider option;
    option.initFrom(slider_);
    option.orientation = Qt::Horizontal;
    option.minimum = slider_->minimum();
    option.maximum = slider_->maximum();
    option.tickPosition = slider_->tickPosition();
    option.tickInterval = slider_->tickInterval();
    // Combines the scale's width with the slider's height. The labels line up because the scale
    // and the slider span the same grid columns; putting them in different columns would break the
    // match.
    option.rect = QRect(QPoint(), QSize(width(), slider_->height()));
    for (const auto& [label, value] : marks_) {
      option.sliderPosition = option.sliderValue = value;
      const QRect handle = slider_->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider_);
      // Example: in a scale 200 wide, a label 20 wide for a handle centred at 5 would start at -5
      // and is moved to 0; for a centre at 195 it would start at 185 and is moved to 180. The
      // inner max keeps the upper limit from going negative when the label is wider than the
      // scale, as std::clamp needs ordered limits.
      const int w = label->sizeHint().width();
      // The end labels stay inside the scale.
      const int x = std::clamp(handle.center().x() - w / 2, 0, std::max(0, width() - w));
      label->setGeometry(x, 0, w, height());
    }
  }

 private:
  QSlider* slider_;
  std::vector<std::pair<QLabel*, int>> marks_;
};

}  // namespace

CManualRangeAdjustWnd::CManualRangeAdjustWnd(CManualRangeAdjustDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  setWindowTitle("Manual Range Adjustment");
  Form f(*this);
  f.Static(0, "Segment Range");
  f.Edit("Start", CManualRangeAdjustDlg::IDC_START);
  f.Edit("End", CManualRangeAdjustDlg::IDC_END);
  f.Buttons();
}

// The ids are plain numbers here, so the compiler will not notice if they drift from the ones the
// dialog logic works with.
CPeakProcessingWnd::CPeakProcessingWnd(CPeakProcessingDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Peak Processing");
  Form f(*this);
  f.Edit("&Centroid %", 24100, 24148, 24107);
  f.Static(24113, "Integration Baseline Settings");
  f.Radio(24111, "Valley to &Baseline");
  f.Radio(24112, "&Valley to Valley");
  f.Static(24188, "Charge State Determination");
  f.Edit("Max Charge &State", 24181, 24190, 24108);
  f.Edit("Max &Isotopes #", 24182, 24191, 24109);
  f.Edit("Mi&n Intensity %", 24183, 24185, 24110);
  f.Edit("Ma&x Intensity %", 24184, 24186, 24187);
  f.Buttons();
}

// Picks the window by the dialog's dynamic type. The window is a local built before DoModal and
// destroyed on return, so it goes before the caller's dialog does. A dialog of another type still
// runs, but gets no window here.
int RunPeakSubDialog(DialogBase& dialog, QWidget* parent) {
  if (auto* m = dynamic_cast<CManualRangeAdjustDlg*>(&dialog)) {
    CManualRangeAdjustWnd window(*m, parent);
    return dialog.DoModal();
  }
  if (auto* p = dynamic_cast<CPeakProcessingDlg*>(&dialog)) {
    CPeakProcessingWnd window(*p, parent);
    return dialog.DoModal();
  }
  return dialog.DoModal();
}

VXSegmentedPeakSetupWnd::VXSegmentedPeakSetupWnd(VXSegmentedPeakSetupDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  setWindowTitle("Peak Detection Setup");
  Form f(*this);
  f.Static(0, "&Detection Range(s)");
  f.RangeList(VXSegmentedPeakSetupDlg::IDC_LIST, false, 4, 0);
  f.RangeButton(VXSegmentedPeakSetupDlg::IDC_NEW, '+', "New");
  f.RangeButton(VXSegmentedPeakSetupDlg::IDC_DELETE, 'x', "Delete");
  f.RangeButton(VXSegmentedPeakSetupDlg::IDC_FULL, '|', "Full Range");
  f.Static(0, "Filter Settings");
  f.Edit("&Width", VXSegmentedPeakSetupDlg::IDC_WIDTH, VXSegmentedPeakSetupDlg::IDC_SPIN_WIDTH);
  f.Edit("&Increment", VXSegmentedPeakSetupDlg::IDC_INCREMENT, VXSegmentedPeakSetupDlg::IDC_SPIN_INCREMENT);
  f.Edit("% &BP Relative", VXSegmentedPeakSetupDlg::IDC_REL, VXSegmentedPeakSetupDlg::IDC_SPIN_REL);
  f.Edit("&Min Intensity", VXSegmentedPeakSetupDlg::IDC_ABS, VXSegmentedPeakSetupDlg::IDC_SPIN_ABS);
  f.Edit("% B&P Area ", VXSegmentedPeakSetupDlg::IDC_PCT_AREA, VXSegmentedPeakSetupDlg::IDC_SPIN_PCT_AREA);
  f.Edit("Min &Area", VXSegmentedPeakSetupDlg::IDC_MIN_AREA, VXSegmentedPeakSetupDlg::IDC_SPIN_MIN_AREA);
  f.Edit("&Noise Threshold", VXSegmentedPeakSetupDlg::IDC_NOISE, VXSegmentedPeakSetupDlg::IDC_SPIN_NOISE);
  f.Check(VXSegmentedPeakSetupDlg::IDC_LINK, "&Use same settings for all traces in view");
  f.Static(0, "Y Cursor Mode");
  f.Radio(VXSegmentedPeakSetupDlg::IDC_YMODE_MIN, "Min Intensity");
  f.Radio(VXSegmentedPeakSetupDlg::IDC_YMODE_BP, "% BP Intensity");
  f.Button(VXSegmentedPeakSetupDlg::IDC_ADVANCED, "Advanced");
  f.Buttons(true);
  // The hook captures this window and makes it the parent of sub-dialogs, so the dialog may call
  // it only while the window exists.
  dialog.m_runModal = [this](DialogBase& d) { return RunPeakSubDialog(d, this); };
}

CChroPkDetectSetupWnd::CChroPkDetectSetupWnd(CChroPkDetectSetupDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  using D = CChroPkDetectSetupDlg;
  setWindowTitle("Chromatogram Peak Detection Setup");
  Form f(*this);
  f.Static(0, "Peak Detection Range(s)");
  f.RangeList(D::IDC_LIST, true, 4, 15);
  f.RangeButton(D::IDC_FULL, '|', "Full Range");
  f.RangeButton(D::IDC_NEW, '+', "New");
  f.RangeButton(D::IDC_DELETE, 'x', "Delete");
  f.Edit("% &BP Intensity", D::IDC_BPI, D::IDC_SPIN_BPI);
  f.Edit("% &Max Peak Area", D::IDC_AREA, D::IDC_SPIN_AREA);
  f.Edit("   Filter &Width", D::IDC_WIDTH, D::IDC_SPIN_WIDTH);
  f.Static(0, "Integration Baseline Settings");
  f.Radio(D::IDC_BASELINE, "Valley to &Baseline");
  f.Radio(D::IDC_VALLEY, "&Valley to Valley");
  f.Check(D::IDC_LINK, "&Use same settings for all traces in view");
  f.Buttons(true);
  dialog.m_runModal = [this](DialogBase& d) { return RunPeakSubDialog(d, this); };
}

VXPeakSetupWnd::VXPeakSetupWnd(VXPeakSetupDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  using D = VXPeakSetupDlg;
  setWindowTitle("Peak Setup");
  Form f(*this);
  f.Group("Peak Detection Settings");
  // Gives the slider a grid row of its own below the edit it belongs to. The tick interval is in
  // slider units; the slider's range is not set here.
  auto slider = [this, &f](int id, int tickInterval) {
    auto* s = add(id, new QSlider(Qt::Horizontal, this));
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(tickInterval);
    f.grid()->addWidget(s, f.TakeRow(), 0, 1, 3);
    return s;
  };
  f.Edit("Peak\nThreshold %", D::IDC_THRESHOLD);
  slider(D::IDC_THRESHOLD_SLIDER, 10);
  // The frame between the sliders parts the threshold from the centroid.
  auto* rule = add(D::IDC_SLIDER_FRAME, new QFrame(this));
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  f.grid()->addWidget(rule, f.TakeRow(), 0, 1, 3);
  f.Edit("Centroid Percent", D::IDC_CENTROID);
  QSlider* centroid = slider(D::IDC_CENTROID_SLIDER, 10);
  auto* scale = new SliderScale(centroid, this);
  // The values are slider positions, not pixels. The marks take the ids IDC_CENTROID_SCALE + 0 to
  // + 2, and the unit label below takes + 3, so four consecutive ids must stay free.
  for (const auto& [id, text, value] :
       {std::tuple{0, "0", 0}, std::tuple{1, "50", 50}, std::tuple{2, "100", 100}})
    scale->add(add(D::IDC_CENTROID_SCALE + id, new QLabel(QString::fromLatin1(text), this)), value);
  // Taken once and kept, because the scale and its unit share the row; a second TakeRow would drop
  // the unit a row lower.
  const int scaleRow = f.TakeRow();
  f.grid()->addWidget(scale, scaleRow, 0, 1, 3);
  // The scale's unit, beside its right end.
  f.grid()->addWidget(add(D::IDC_CENTROID_SCALE + 3, new QLabel("%", this)), scaleRow, 3);
  QLineEdit* width = f.Edit("Filter Width", D::IDC_WIDTH);
  // Blocks typing only; the text can still be set from code.
  width->setReadOnly(true);
  slider(D::IDC_WIDTH_SLIDER, 7);
  f.Check(D::IDC_SAME, "&Use same settings for all traces in view");
  f.Group("Peak Width Settings");
  f.Radio(D::IDC_MANUAL, "&Manual peak width");
  f.Radio(D::IDC_AUTO, "&Auto peak width");
  f.Edit("Min Points", D::IDC_MIN_POINTS);
  f.Edit("Max Points", D::IDC_MAX_POINTS);
  // This group box gets an id, unlike the two above, so it can be addressed as a control.
  add(D::IDC_INTEGRATION_GROUP, f.Group("Integration Baseline Settings"));
  f.Radio(D::IDC_BASELINE, "Valley to &Baseline");
  f.Radio(D::IDC_VALLEY, "&Valley to Valley");
  f.Buttons();
}

// Needed when the window is destroyed while still showing: once the base destructors run, the
// hideEvent override is no longer reached, and the parent would stay hidden.
VXPeakSetupWnd::~VXPeakSetupWnd() { parentAside_.restore(); }

void VXPeakSetupWnd::showEvent(QShowEvent* event) {
  DialogWindow::showEvent(event);
  // Spontaneous events come from the window system, for example when a minimised window returns;
  // the parent was already put aside by the first show.
  if (event->spontaneous()) return;
  QWidget* parent = parentWidget() ? parentWidget()->window() : nullptr;
  // Only a QDialog is put aside; a main window stays visible. The cast gives null for a null
  // parent, so a window without a parent passes through.
  if (qobject_cast<QDialog*>(parent)) parentAside_.hide(parent);
}

void VXPeakSetupWnd::hideEvent(QHideEvent* event) {
  // Minimising also raises a hide event, but a spontaneous one, and the parent must then stay
  // hidden.
  if (!event->spontaneous()) parentAside_.restore();
  DialogWindow::hideEvent(event);
}
