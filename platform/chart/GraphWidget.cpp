/*
 * Draws a graph of axes, plots, lines, rectangles and texts, and maps mouse positions back to
 * objects and data values. Objects sit in a table indexed by id; axes, tick labels and axis titles
 * have entries there too, but their settings live in axes_, so setters route by kind. Screen
 * painting stacks a cached frame image, one cached image per plot and a freshly drawn overlay.
 * Export, clipboard and printing go through render, which bypasses the caches and swaps the text
 * scales for the call. Mouse events pass the filter first and then drive the rubber band.
 */
#include "platform/chart/GraphWidget.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "platform/chart/DataSet.h"
#include "platform/chart/Palette.h"
#include "platform/chart/PictureExport.h"
#include "platform/chart/TextMeasure.h"

namespace chart {
namespace {

constexpr int kTickLength = 4;
constexpr int kLabelGap = 6;
constexpr double kHitDistance = 3.0;
// Ids are uint16_t and 0 means no object, so 65535 is both the highest id and the greatest number
// of objects.
constexpr size_t kMaxObjects = 65535;
// Bounds the points nearestPoint examines in one plot, so that a mouse position over very dense
// data takes a limited time.
constexpr size_t kNearestScanLimit = 200000;

// Projects p onto the line through a and b and clamps the parameter to the segment's ends. With p
// (5,3), a (0,0) and b (4,0), t is 20/16, clamped to 1, so the distance is measured to b: about
// 3.16. A segment of no length keeps t at 0 and gives the distance to a.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double length2 = d.x() * d.x() + d.y() * d.y();
  double t = length2 > 0 ? ((p - a).x() * d.x() + (p - a).y() * d.y()) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const QPointF q = a + t * d - p;
  return std::hypot(q.x(), q.y());
}

QString tickText(double value, double step) {
  // A tick that rounding leaves a hair off zero would print as a tiny exponent number; next to the
  // step it counts as 0.
  if (std::abs(value) < step * 1e-9) value = 0.0;
  return QString::number(value, 'g', 6);
}

bool horizontal(Axis a) { return a == Axis::X || a == Axis::HiddenX; }

// The longest beginning of `text` that fits `room` with an ellipsis after it (the text itself when it fits): what
// sets one title apart from another (the spectrum and the steps applied first) stays readable.
QString elided(const QString& text, double room, const std::function<double(const QString&)>& width) {
  if (width(text) <= room) return text;
  const QString ellipsis(QChar(0x2026));
  // Bisection: a beginning of length fits is known to fit (0 is assumed, not measured), one of
  // length over is known not to. With ten characters and room for six plus the ellipsis, the pair
  // goes (0,10), (5,10), (5,7), (6,7) and stops at six. This relies on the width growing with the
  // length.
  qsizetype fits = 0, over = text.size();
  while (over - fits > 1) {
    const qsizetype mid = (fits + over) / 2;
    (width(text.left(mid) + ellipsis) <= room ? fits : over) = mid;
  }
  // A cut between the two halves of a surrogate pair would leave half a character before the
  // ellipsis, so the first half goes too.
  if (fits > 0 && text[fits - 1].isHighSurrogate()) --fits;
  while (fits > 0 && text[fits - 1].isSpace()) --fits;
  // When no letter fits, the ellipsis comes back alone, even if it is wider than the room;
  // drawFrame recognises that result and drops an axis title.
  return text.left(fits) + ellipsis;
}

// The width a graph title may take: the window's less a gap at either side.
double titleRoom(QSize size) { return size.width() - 2.0 * kLabelGap; }

}  // namespace

// The inputs a cached plot image was drawn from; drawPlot redraws when one differs. A new style
// value that affects drawing has to be added here, or changing it would leave the old image on
// screen. drawPlot fills the fields by position, so their order matters. A NaN among the doubles
// never compares equal, so such a plot is redrawn at each paint.
struct GraphWidget::CacheKey {
  const DataSet* data = nullptr;
  uint64_t revision = 0, localRevision = 0;
  QSize size;
  QRect area;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  PlotType type = PlotType::Lines;
  QRgb line = 0, fill = 0;
  uint16_t lineStyle = 0, width = 0;
  double barWidth = 0, baseline = 0;
  bool operator==(const CacheKey&) const = default;
};

// One record serves all kinds of object, and the type decides which fields count. For a plot, data
// is never null, because addPlot refuses null, and the drawing and nearest-point code dereferences
// it without a check. A text uses x1, y1 as its anchor and keeps x2, y2 equal to it.
struct GraphWidget::Object {
  ObjectType type = ObjectType::None;
  Descriptor descriptor;
  bool visible = true;
  Axis xAxis = Axis::X, yAxis = Axis::RightY;
  Axis axis = Axis::X;  // of axis and tick-label objects
  int titleOf = -1;     // an axis title (the axis number) or the graph title (kAxisCount); drawn with the frame
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  QString text;
  Font font;
  uint16_t color = 0;
  QRgb area = 0xFF000000;
  uint16_t lineStyle = 0, lineWidth = 1;
  std::shared_ptr<DataSet> data;
  PlotType plotType = PlotType::Lines;
  double barWidth = 0.0, baseline = 0.0;
  uint64_t localRevision = 1;
  QImage cache;
  CacheKey key;
  bool cacheValid = false;
};

GraphWidget::GraphWidget(QWidget* parent) : QWidget(parent), measure_(std::make_shared<TextMeasure>()) {
  // Slot 0 stays empty, so that id 0 can stand for no object or a failed call.
  objects_.resize(1);
  axes_[size_t(Axis::X)].title.clear();
  // The frame's own objects are allocated before a caller can add any, so their ids are fixed:
  // axis n has 3n+1 for its line, 3n+2 for its tick labels and 3n+3 for its title. RightY, number
  // 2, thus has 7, 8 and 9, and the graph title follows with 13.
  for (int a = 0; a < kAxisCount; ++a) {
    auto axisObject = std::make_unique<Object>();
    axisObject->type = ObjectType::Axis;
    axisObject->axis = Axis(a);
    axisObjects_[size_t(a)] = allocate(std::move(axisObject));
    auto labels = std::make_unique<Object>();
    labels->type = ObjectType::TickLabels;
    labels->axis = Axis(a);
    tickLabelObjects_[size_t(a)] = allocate(std::move(labels));
    auto title = std::make_unique<Object>();
    title->type = ObjectType::Text;
    title->axis = Axis(a);
    title->titleOf = a;
    titleObjects_[size_t(a)] = allocate(std::move(title));
  }
  auto title = std::make_unique<Object>();
  title->type = ObjectType::Text;
  title->titleOf = kAxisCount;
  title->visible = false;
  title->font.weight = 700;
  graphTitleObject_ = allocate(std::move(title));
  // HiddenX is not among the axes drawFrame walks through; it serves as a second x range that
  // objects can be placed on.
  axes_[size_t(Axis::HiddenX)].visible = false;
  axes_[size_t(Axis::HiddenX)].labelsVisible = false;
  axes_[size_t(Axis::LeftY)].visible = false;
  axes_[size_t(Axis::LeftY)].labelsVisible = false;
  // Without tracking, Qt sends move events only while a button is down, and the mouse filter would
  // miss plain hovering.
  setMouseTracking(true);
}

// Defined after Object, because destroying the unique_ptr entries needs the complete type.
GraphWidget::~GraphWidget() = default;

// --- layout and axes --------------------------------------------------------------------------------------------

void GraphWidget::setPlotArea(const QRectF& fractions) {
  plotArea_ = fractions;
  frameChanged();
}

// Turns the fractional plot area into pixels of the given size. QRect's right and bottom are
// inclusive, hence the -1: fractions 0.1 to 0.9 of 400 pixels give left 40 and right 359, a width
// of 320. The clamp keeps the conversion to int in range, and a non-finite product becomes 0.
QRect GraphWidget::plotRect(QSize size) const {
  const auto px = [](double f, int extent) {
    const double v = f * extent;
    return std::isfinite(v) ? int(std::lround(std::clamp(v, -1e6, 1e6))) : 0;
  };
  const int left = px(plotArea_.left(), size.width());
  const int top = px(plotArea_.top(), size.height());
  const int right = px(plotArea_.right(), size.width()) - 1;
  const int bottom = px(plotArea_.bottom(), size.height()) - 1;
  return QRect(QPoint(left, top), QPoint(right, bottom));  // may be empty or inverted: then nothing is plotted
}

// Axis settings are painted into the cached frame, so a change to axes_ has to end in
// frameChanged; going through here ensures that.
void GraphWidget::updateAxis(Axis a, const std::function<void(AxisSettings&)>& change) {
  change(axes_[size_t(a)]);
  frameChanged();
}

// Takes the limits unchecked, even reversed or NaN ones. drawFrame, drawOverlay and the hit tests
// ask drawable() before they place things by them.
void GraphWidget::setAxisRange(Axis a, double min, double max) {
  axes_[size_t(a)].min = min;
  axes_[size_t(a)].max = max;
  frameChanged();
}

void GraphWidget::axisRange(Axis a, double& min, double& max) const {
  min = axes_[size_t(a)].min;
  max = axes_[size_t(a)].max;
}

TickRange GraphWidget::tidyRange(Axis a, bool apply) {
  const TickRange r = TickRange::tidy(axes_[size_t(a)].min, axes_[size_t(a)].max);
  // Limits and tick spacing are stored together, so the ticks match the tidied range. With apply
  // false the result is just a preview, and an invalid one leaves the axis as it was.
  if (apply && r.valid) {
    axes_[size_t(a)].min = r.min;
    axes_[size_t(a)].max = r.max;
    axes_[size_t(a)].tickSpacing = r.step;
    frameChanged();
  }
  return r;
}

void GraphWidget::setBackground(uint16_t color) {
  background_ = color;
  frameChanged();
}

void GraphWidget::setPlotBackground(uint16_t color) {
  plotBackground_ = color;
  frameChanged();
}

// A plain update() repaints but reuses the cached frame image; raising the revision makes
// paintLayers draw the frame anew. Changes to plots, lines and free texts need no more than
// update().
void GraphWidget::frameChanged() {
  ++frameRevision_;
  update();
}

// Takes the size as an argument because render lays the graph out for sizes other than the
// widget's.
PlotGeometry GraphWidget::plotGeometry(QSize size, Axis x, Axis y) const {
  PlotGeometry g;
  g.area = plotRect(size);
  g.xMin = axes_[size_t(x)].min;
  g.xMax = axes_[size_t(x)].max;
  g.yMin = axes_[size_t(y)].min;
  g.yMax = axes_[size_t(y)].max;
  return g;
}

// --- objects ----------------------------------------------------------------------------------------------------

GraphWidget::Object* GraphWidget::find(uint16_t id) { return id < objects_.size() ? objects_[id].get() : nullptr; }

const GraphWidget::Object* GraphWidget::find(uint16_t id) const {
  return id < objects_.size() ? objects_[id].get() : nullptr;
}

// Puts the object into the lowest free slot, or appends it. freeHint_ never lies above a free
// slot: deleteObject lowers it, and here it moves past the slot just filled. With ids 1 to 20 in
// use, deleting 15 makes the next object 15 again. An id kept after its object was deleted may
// therefore name another one, and a reused low id is drawn beneath higher ids of its layer.
uint16_t GraphWidget::allocate(std::unique_ptr<Object> object) {
  for (size_t i = std::max<size_t>(freeHint_, 1); i < objects_.size(); ++i) {
    if (!objects_[i]) {
      objects_[i] = std::move(object);
      freeHint_ = i + 1;
      return uint16_t(i);
    }
  }
  // At this point the last id, 65535, is taken, and the next would wrap to 0. Returning 0 reports
  // the failure, and the object is destroyed with the parameter.
  if (objects_.size() > kMaxObjects) return 0;
  objects_.push_back(std::move(object));
  freeHint_ = objects_.size();
  return uint16_t(objects_.size() - 1);
}

size_t GraphWidget::objectCount() const {
  return size_t(std::count_if(objects_.begin(), objects_.end(), [](const auto& o) { return o != nullptr; }));
}

// Shares the data set rather than copying it, so the arrays behind it must outlive the plot's use.
// Returns 0 for null data or a full table. Line and fill both start from the default line colour.
uint16_t GraphWidget::addPlot(std::shared_ptr<DataSet> data, PlotType type, Axis x, Axis y) {
  if (!data) return 0;
  auto o = std::make_unique<Object>();
  o->type = ObjectType::Plot;
  o->data = std::move(data);
  o->plotType = type;
  o->xAxis = x;
  o->yAxis = y;
  o->color = defaultColor_;
  o->area = Palette::rgb(defaultColor_);
  o->lineStyle = defaultStyle_;
  o->lineWidth = defaultWidth_;
  const uint16_t id = allocate(std::move(o));
  update();
  return id;
}

uint16_t GraphWidget::addLine(Axis x, Axis y, double x1, double y1, double x2, double y2) {
  auto o = std::make_unique<Object>();
  o->type = ObjectType::Line;
  o->xAxis = x;
  o->yAxis = y;
  o->x1 = x1, o->y1 = y1, o->x2 = x2, o->y2 = y2;
  o->color = defaultColor_;
  o->lineStyle = defaultStyle_;
  o->lineWidth = defaultWidth_;
  const uint16_t id = allocate(std::move(o));
  update();
  return id;
}

uint16_t GraphWidget::addText(Axis x, Axis y, const QString& text, double px, double py, uint16_t alignment) {
  auto o = std::make_unique<Object>();
  o->type = ObjectType::Text;
  o->xAxis = x;
  o->yAxis = y;
  o->x1 = o->x2 = px;
  o->y1 = o->y2 = py;
  o->text = text;
  o->font = defaultFont_;
  o->color = defaultTextColor_;
  // The alignment is kept in the descriptor, where textBox reads it, so an owner that rewrites the
  // descriptor's alignment also moves the text.
  o->descriptor.alignment = alignment;
  const uint16_t id = allocate(std::move(o));
  update();
  return id;
}

uint16_t GraphWidget::addRect(Axis x, Axis y, double x1, double y1, double x2, double y2) {
  const uint16_t id = addLine(x, y, x1, y1, x2, y2);
  // A rectangle is a line object whose two points are read as opposite corners. If the table was
  // full the id is 0, find returns null and 0 is passed on.
  if (Object* o = find(id)) o->type = ObjectType::Rect;
  return id;
}

bool GraphWidget::deleteObject(uint16_t id) {
  Object* o = find(id);
  // Axes, tick labels and titles must stay: the ids stored by the constructor refer to them, and
  // drawFrame dereferences the graph title's entry without a check.
  if (!o || o->type == ObjectType::Axis || o->type == ObjectType::TickLabels || o->titleOf >= 0) return false;
  objects_[id].reset();
  // Keeps the hint at or below each free slot, so allocate finds this one again.
  freeHint_ = std::min<size_t>(freeHint_, id);
  if (selected_ == id) selected_ = 0;
  update();
  return true;
}

ObjectType GraphWidget::objectType(uint16_t id) const {
  const Object* o = find(id);
  return o ? o->type : ObjectType::None;
}

// Hands out the object's own descriptor, not a copy. The pointer is valid until the object is
// deleted, and writing through it requests no repaint.
Descriptor* GraphWidget::descriptor(uint16_t id) {
  Object* o = find(id);
  return o ? &o->descriptor : nullptr;
}

bool GraphWidget::showObject(uint16_t id, bool show) {
  Object* o = find(id);
  if (!o) return false;
  // Axis lines, tick labels and, below, axis titles are shown or hidden in AxisSettings; their own
  // visible flag is left untouched. The graph title has titleOf equal to kAxisCount, so it passes
  // both tests and uses its own flag.
  if (o->type == ObjectType::Axis || o->type == ObjectType::TickLabels) {
    updateAxis(o->axis, [&](AxisSettings& s) { (o->type == ObjectType::Axis ? s.visible : s.labelsVisible) = show; });
    return true;
  }
  if (o->titleOf >= 0 && o->titleOf < kAxisCount) {
    updateAxis(o->axis, [&](AxisSettings& s) { s.titleVisible = show; });
    return true;
  }
  o->visible = show;
  objectChanged(*o);
  return true;
}

// True for the axis titles and the graph title. Axis and tick-label entries answer false although
// the frame draws them too, so a setter that applies to them has to go through updateAxis before
// it reaches objectChanged.
bool GraphWidget::framePart(const Object& o) { return o.titleOf >= 0; }

void GraphWidget::objectChanged(const Object& o) {
  if (framePart(o)) {
    frameChanged();
  } else {
    update();
  }
}

bool GraphWidget::objectVisible(uint16_t id) const {
  const Object* o = find(id);
  if (!o) return false;
  if (o->type == ObjectType::Axis) return axes_[size_t(o->axis)].visible;
  if (o->type == ObjectType::TickLabels) return axes_[size_t(o->axis)].labelsVisible;
  if (o->titleOf >= 0 && o->titleOf < kAxisCount) return axes_[size_t(o->axis)].titleVisible;
  return o->visible;
}

bool GraphWidget::moveObject(uint16_t id, double x1, double y1, double x2, double y2) {
  Object* o = find(id);
  // Plots and axes have no position of their own, and titles are placed by drawFrame, so these are
  // refused. For a text the second point is ignored and follows the anchor.
  if (!o || (o->type != ObjectType::Line && o->type != ObjectType::Text && o->type != ObjectType::Rect) ||
      framePart(*o))
    return false;
  o->x1 = x1, o->y1 = y1;
  if (o->type == ObjectType::Text) {
    o->x2 = x1, o->y2 = y1;
  } else {
    o->x2 = x2, o->y2 = y2;
  }
  update();
  return true;
}

// Reports success for any existing object; a plot, an axis or a title just yields the zeros its
// coordinates started with.
bool GraphWidget::objectPosition(uint16_t id, double& x1, double& y1, double& x2, double& y2) const {
  const Object* o = find(id);
  if (!o) return false;
  x1 = o->x1, y1 = o->y1, x2 = o->x2, y2 = o->y2;
  return true;
}

bool GraphWidget::setText(uint16_t id, const QString& text) {
  Object* o = find(id);
  if (!o || o->type != ObjectType::Text) return false;
  if (o->titleOf >= 0 && o->titleOf < kAxisCount) {
    updateAxis(o->axis, [&](AxisSettings& s) { s.title = text; });
    return true;
  }
  o->text = text;
  objectChanged(*o);
  return true;
}

QString GraphWidget::text(uint16_t id) const {
  const Object* o = find(id);
  if (o && o->titleOf >= 0 && o->titleOf < kAxisCount) return axes_[size_t(o->axis)].title;
  return o ? o->text : QString();
}

bool GraphWidget::setLineColor(uint16_t id, uint16_t color) {
  Object* o = find(id);
  // Colours are palette indexes, so a number past the palette is refused before it can reach the
  // drawing code.
  if (!o || color >= Palette::kCount) return false;
  if (o->type == ObjectType::Axis) {
    updateAxis(o->axis, [&](AxisSettings& s) { s.color = color; });
    return true;
  }
  if (o->type == ObjectType::TickLabels) {
    updateAxis(o->axis, [&](AxisSettings& s) { s.labelColor = color; });
    return true;
  }
  if (o->titleOf >= 0 && o->titleOf < kAxisCount) {
    updateAxis(o->axis, [&](AxisSettings& s) { s.titleColor = color; });
    return true;
  }
  o->color = color;
  objectChanged(*o);
  return true;
}

// For tick labels and axis titles this returns the effective colour, the one drawFrame paints
// with, which need not be the number last stored. An unknown id gives 65535.
uint16_t GraphWidget::lineColor(uint16_t id) const {
  const Object* o = find(id);
  if (!o) return 65535;
  if (o->type == ObjectType::Axis) return axes_[size_t(o->axis)].color;
  if (o->type == ObjectType::TickLabels) return axes_[size_t(o->axis)].effectiveLabelColor();
  if (o->titleOf >= 0 && o->titleOf < kAxisCount) return axes_[size_t(o->axis)].effectiveTitleColor();
  return o->color;
}

bool GraphWidget::setAreaColor(uint16_t id, QRgb rgb) {
  Object* o = find(id);
  if (!o) return false;
  // The cached image needs no explicit reset: the fill is part of CacheKey, so the next paint
  // finds the difference and redraws this plot alone. Line style, width, plot type, bar width and
  // baseline work the same way.
  o->area = rgb;
  update();
  return true;
}

bool GraphWidget::setFont(uint16_t id, const Font& font) {
  Object* o = find(id);
  if (!o) return false;
  if (o->type == ObjectType::TickLabels) {
    updateAxis(o->axis, [&](AxisSettings& s) { s.labelFont = font; });
    return true;
  }
  if (o->titleOf >= 0 && o->titleOf < kAxisCount) {
    updateAxis(o->axis, [&](AxisSettings& s) { s.titleFont = font; });
    return true;
  }
  o->font = font;
  objectChanged(*o);
  return true;
}

Font GraphWidget::font(uint16_t id) const {
  const Object* o = find(id);
  if (!o) return Font();
  if (o->titleOf >= 0 && o->titleOf < kAxisCount) return axes_[size_t(o->axis)].titleFont;
  return o->type == ObjectType::TickLabels ? axes_[size_t(o->axis)].labelFont : o->font;
}

bool GraphWidget::setLineStyle(uint16_t id, uint16_t style) {
  Object* o = find(id);
  if (!o || style > 4) return false;
  o->lineStyle = style;
  update();
  return true;
}

bool GraphWidget::setLineWidth(uint16_t id, uint16_t width) {
  Object* o = find(id);
  if (!o || width == 0 || width > 64) return false;
  o->lineWidth = width;
  update();
  return true;
}

bool GraphWidget::setPlotType(uint16_t id, PlotType type) {
  Object* o = find(id);
  const auto t = uint16_t(type);
  // An enum variable can hold a number without an enumerator when a caller casts a stored one, so
  // the range is tested on the number itself.
  if (!o || o->type != ObjectType::Plot || t < 3 || t > 6) return false;
  o->plotType = type;
  update();
  return true;
}

bool GraphWidget::setBarWidth(uint16_t id, double width) {
  Object* o = find(id);
  if (!o || o->type != ObjectType::Plot || !std::isfinite(width) || width < 0) return false;
  o->barWidth = width;
  update();
  return true;
}

bool GraphWidget::setBaseline(uint16_t id, double y) {
  Object* o = find(id);
  if (!o || o->type != ObjectType::Plot) return false;
  o->baseline = y;
  update();
  return true;
}

PlotStyle GraphWidget::styleOf(const Object& o) {
  PlotStyle s;
  s.type = o.plotType;
  s.line = Palette::color(o.color);
  s.fill = QColor(o.area);
  s.lineStyle = o.lineStyle;
  s.width = o.lineWidth;
  s.barWidth = o.barWidth;
  s.baseline = o.baseline;
  return s;
}

PlotStyle GraphWidget::plotStyle(uint16_t id) const {
  const Object* o = find(id);
  return o ? styleOf(*o) : PlotStyle();
}

// For owners that changed the values in place. Bumping the data set makes its order be found again
// and outdates the images of other plots sharing it; the local revision outdates this object's own
// image.
bool GraphWidget::redrawObject(uint16_t id) {
  Object* o = find(id);
  if (!o) return false;
  ++o->localRevision;
  if (o->data) o->data->bump();
  update();
  return true;
}

// Stores the id without repainting. Id 0 clears the selection, and deleteObject clears it when the
// selected object goes.
bool GraphWidget::selectObject(uint16_t id) {
  if (id != 0 && !find(id)) return false;
  selected_ = id;
  return true;
}

// Values out of range fall back here, where setLineStyle, setLineWidth and setLineColor would
// refuse them: style 9 becomes 0, width 0 becomes 1 and a colour past the palette becomes 0.
// Existing objects keep what they have.
void GraphWidget::setDefaultLineStyle(uint16_t style, uint16_t width, uint16_t color) {
  defaultStyle_ = style <= 4 ? style : 0;
  defaultWidth_ = width == 0 ? 1 : width;
  defaultColor_ = color < Palette::kCount ? color : 0;
}

void GraphWidget::setDefaultText(uint16_t color, const Font& font) {
  defaultTextColor_ = color < Palette::kCount ? color : 0;
  defaultFont_ = font;
}

// --- text -------------------------------------------------------------------------------------------------------

void GraphWidget::setTextMeasure(std::shared_ptr<const TextMeasure> measure) {
  // A null argument brings back the default measure, so measure_ can be used without a null test.
  measure_ = measure ? std::move(measure) : std::make_shared<TextMeasure>();
  frameChanged();
}

// Gives the size as fractions of the widget, the unit objectRect uses too. A widget without width
// or height counts as one pixel, which avoids dividing by zero.
QSizeF GraphWidget::textSize(const QString& text, const Font& font) const {
  const QSizeF px = measure_->measure(text, font) * textScale_;
  const double w = std::max(width(), 1);
  const double h = std::max(height(), 1);
  return QSizeF(px.width() / w, px.height() / h);
}

// The text's box in its own (unrotated) frame relative to the anchor, then rotated about the anchor. Alignment
// codes: 0 and 14 put the anchor at the bottom middle (0 is used with vertical text, so it then rises from the
// anchor); 8 likewise, but slanted text rises from its bottom left; 26 at the bottom right; others top left.
QRectF GraphWidget::textBox(const Object& t, QSize size, QPointF* origin) const {
  // For alignment 0, an angle of 900, text 40 by 12 and an anchor at (100,50), the unrotated box
  // starts at (0,-6) from the anchor; turned, it covers (94,10) to (106,50), rising from the
  // anchor.
  const PlotGeometry g = plotGeometry(size, t.xAxis, t.yAxis);
  const QPointF anchor(g.deviceX(t.x1), g.deviceY(t.y1));
  const QSizeF extent = measured(t.text, t.font);
  QPointF topLeft;
  switch (t.descriptor.alignment) {
    case 0:
      topLeft = t.font.angle == 0 ? QPointF(-extent.width() / 2, -extent.height()) : QPointF(0, -extent.height() / 2);
      break;
    case 8:
    case 14:
      topLeft = (t.font.angle == 0 || t.descriptor.alignment == 14) ? QPointF(-extent.width() / 2, -extent.height())
                                                                    : QPointF(0, -extent.height());
      break;
    case 26:
      topLeft = QPointF(-extent.width(), -extent.height());
      break;
    default:
      topLeft = QPointF(0, 0);
      break;
  }
  // drawOverlay needs the unrotated corner, because it turns the painter itself and draws in the
  // text's own frame.
  if (origin) *origin = topLeft;
  QTransform transform;
  transform.translate(anchor.x(), anchor.y());
  // Font angles count tenths of a degree counter-clockwise, while QTransform turns clockwise on a
  // y axis that points down: 900 becomes -90.
  transform.rotate(-t.font.angle / 10.0);
  return transform.mapRect(QRectF(topLeft, extent));
}

QRectF GraphWidget::objectRect(uint16_t id) const {
  const Object* o = find(id);
  if (!o) return QRectF();
  const QSize size = this->size();
  QRectF px;
  if (o->titleOf == kAxisCount) {
    px = graphTitleBox(size);
  } else if (o->type == ObjectType::Text && o->titleOf < 0) {
    px = textBox(*o, size);
  } else if (o->type == ObjectType::Line || o->type == ObjectType::Rect) {
    const PlotGeometry g = plotGeometry(size, o->xAxis, o->yAxis);
    px = QRectF(QPointF(g.deviceX(o->x1), g.deviceY(o->y1)), QPointF(g.deviceX(o->x2), g.deviceY(o->y2))).normalized();
  } else {
    // Plots, axes, tick labels and axis titles have no box of their own here and answer with the
    // whole plot area.
    px = QRectF(plotRect(size));
  }
  const double w = std::max(size.width(), 1);
  const double h = std::max(size.height(), 1);
  return QRectF(px.x() / w, px.y() / h, px.width() / w, px.height() / h);
}

// --- drawing ----------------------------------------------------------------------------------------------------

void GraphWidget::drawFrame(QPainter& p, QSize size) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  // Has to come first: paintLayers passes in a new image that it has not cleared, and this fill
  // covers all of it.
  p.fillRect(QRect(QPoint(0, 0), size), Palette::color(background_));
  const QRect area = plotRect(size);
  const bool haveArea = area.width() >= 1 && area.height() >= 1;
  if (haveArea) p.fillRect(area, Palette::color(plotBackground_));

  // Tick values are whole multiples of the step rather than a running sum, so rounding errors do
  // not pile up. With a minimum of 0.3 and a spacing of 0.25, first is ceil(1.2) = 2 and the ticks
  // are 0.5, 0.75 and so on.
  struct Ticks {
    long count = 0;
    double first = 0, step = 0;
    double value(long k) const { return (first + double(k)) * step; }
  };
  const auto ticksOf = [&](const AxisSettings& s) {
    Ticks t;
    t.step = s.tickSpacing;
    t.count = TickRange::tickCount(s.min, s.max, s.tickSpacing);
    if (t.count > 0) t.first = std::ceil(s.min / s.tickSpacing);
    return t;
  };
  // The X axis is paired with RightY, so its intercept is read on the right axis's scale. Both Y
  // axes read theirs on X.
  const PlotGeometry gx = plotGeometry(size, Axis::X, Axis::RightY);
  const PlotGeometry gl = plotGeometry(size, Axis::X, Axis::LeftY);
  const auto geometryOf = [&](Axis a) { return a == Axis::LeftY ? gl : gx; };
  const Axis drawn[] = {Axis::X, Axis::LeftY, Axis::RightY};

  // Grid first, under the axes.
  if (haveArea) {
    for (const Axis a : drawn) {
      const AxisSettings& s = axes_[size_t(a)];
      const PlotGeometry g = geometryOf(a);
      if (!s.grid || !g.drawable()) continue;
      const Ticks t = ticksOf(s);
      // A pen of width 0 is cosmetic in Qt: one device pixel wide whatever the painter's scale.
      p.setPen(QPen(Palette::color(s.gridColor), 0));
      for (long k = 0; k < t.count; ++k) {
        if (horizontal(a)) {
          const int c = g.column(t.value(k));
          p.drawLine(c, area.top(), c, area.bottom());
        } else {
          const int r = g.row(t.value(k));
          p.drawLine(area.left(), r, area.right(), r);
        }
      }
    }
  }

  for (const Axis a : drawn) {
    const AxisSettings& s = axes_[size_t(a)];
    const PlotGeometry g = geometryOf(a);
    const bool rangeOk = g.drawable();
    // Where the axis line lies: at the intercept on the other axis when given and inside, else at the edge.
    int position = 0;
    // Tick marks, labels and title are all placed from this position, so an axis moved by its
    // intercept takes them along.
    if (horizontal(a)) {
      position = area.bottom();
      if (std::isfinite(s.intercept) && rangeOk && s.intercept >= g.yMin && s.intercept <= g.yMax)
        position = g.row(s.intercept);
    } else {
      position = a == Axis::LeftY ? area.left() : area.right();
      if (std::isfinite(s.intercept) && rangeOk && s.intercept >= g.xMin && s.intercept <= g.xMax)
        position = g.column(s.intercept);
    }
    const Ticks t = rangeOk ? ticksOf(s) : Ticks{};
    const QColor color = Palette::color(s.color);
    if (s.visible && haveArea) {
      p.setPen(QPen(color, 0));
      if (horizontal(a)) {
        p.drawLine(area.left(), position, area.right(), position);
      } else {
        p.drawLine(position, area.top(), position, area.bottom());
      }
      for (long k = 0; k < t.count; ++k) {
        if (horizontal(a)) {
          const int c = g.column(t.value(k));
          p.drawLine(c, position + 1, c, position + kTickLength);
        } else {
          const int r = g.row(t.value(k));
          // Ticks point away from the plot when the axis lies at its edge: left for LeftY, right
          // for RightY and, above, down for X.
          const int dir = a == Axis::LeftY ? -1 : 1;
          p.drawLine(position + dir, r, position + dir * kTickLength, r);
        }
      }
    }
    // Collects the greatest depth of the labels actually drawn, so the title can stand clear of
    // them. Without labels it stays 0 and the title moves closer to the axis.
    double labelExtent = 0.0;
    // A replaced last label is drawn even when no tick falls inside the range, but it still needs
    // a drawable range to be placed.
    if (s.labelsVisible && haveArea && (t.count > 0 || (!s.lastLabel.isEmpty() && rangeOk))) {
      p.setPen(Palette::color(s.effectiveLabelColor()));
      p.setFont(drawnFont(s.labelFont));
      // A replaced last label stands at the axis end; a tick there gives up its own label. A tick label that would
      // run into the one drawn before it, or into the last label, is left out, so a narrow or short graph keeps
      // readable labels: side by side they keep kLabelSpacing apart, one above another they may not overlap.
      const auto boxOf = [&](double value, const QString& text) {
        const QSizeF e = measured(text, s.labelFont);
        QRectF box;
        if (horizontal(a)) {
          box = QRectF(g.column(value) - e.width() / 2, position + kLabelGap, e.width(), e.height());
        } else if (a == Axis::LeftY) {
          box = QRectF(position - kLabelGap - e.width(), g.row(value) - e.height() / 2, e.width(), e.height());
        } else {
          box = QRectF(position + kLabelGap, g.row(value) - e.height() / 2, e.width(), e.height());
        }
        // A label that would run over the graph's edge (the right axis's top number beside a narrow margin, an
        // X number at an end) moves in, so that neither the window nor a printed page cuts it.
        box.moveLeft(std::clamp(box.left(), 0.0, std::max(0.0, size.width() - box.width())));
        // The inner max covers a label larger than the graph: std::clamp requires an upper bound
        // not below the lower one, so the label then starts at 0.
        box.moveTop(std::clamp(box.top(), 0.0, std::max(0.0, size.height() - box.height())));
        return box;
      };
      const auto apart = [&](const QRectF& one, const QRectF& other) {
        if (horizontal(a))
          return one.right() + kLabelSpacing <= other.left() || other.right() + kLabelSpacing <= one.left();
        return one.bottom() <= other.top() || other.bottom() <= one.top();
      };
      const auto drawLabel = [&](const QRectF& box, const QString& text) {
        labelExtent = std::max(labelExtent, horizontal(a) ? box.height() : box.width());
        p.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
      };
      const double end = horizontal(a) ? g.xMax : g.yMax;
      const double span = horizontal(a) ? g.xMax - g.xMin : g.yMax - g.yMin;
      const bool replaced = !s.lastLabel.isEmpty();
      const QRectF lastBox = replaced ? boxOf(end, s.lastLabel) : QRectF();
      QRectF drawn;
      bool anyDrawn = false;
      for (long k = 0; k < t.count; ++k) {
        // The computed tick may miss the axis end by rounding, so a billionth of the span counts
        // as equal: 1e-7 for an axis from 0 to 100.
        if (replaced && std::abs(t.value(k) - end) <= span * 1e-9) continue;
        const QString text = tickText(t.value(k), t.step);
        const QRectF box = boxOf(t.value(k), text);
        // Testing against the label drawn last is enough, since the ticks come in ascending order.
        // With X labels 30 pixels wide at columns 100, 120 and 140, the second would start at 105,
        // before 115 + 4, and is skipped; the third starts at 125 and is drawn.
        if ((anyDrawn && !apart(drawn, box)) || (replaced && !apart(lastBox, box))) continue;
        drawLabel(box, text);
        drawn = box;
        anyDrawn = true;
      }
      if (replaced) drawLabel(lastBox, s.lastLabel);
    }
    if (s.titleVisible && !s.title.isEmpty() && haveArea) {
      // Only quarter turns count as turned; the title's width and height then swap roles relative
      // to the axis.
      const bool turned = s.titleAngle == 900 || s.titleAngle == 2700;
      // A title that runs along its axis keeps to the graph's length that way: in a graph too short for it, it is
      // cut with an ellipsis, or left out when not even its first letter fits, rather than clipped at the edges.
      const bool along = horizontal(a) != turned;
      const double room = (horizontal(a) ? size.width() : size.height()) - 2.0 * kLabelGap;
      const QString title =
          along ? elided(s.title, room, [&](const QString& t) { return measured(t, s.titleFont).width(); }) : s.title;
      // The title is the last thing drawn for an axis, so continue skips nothing else.
      if (title == QString(QChar(0x2026))) continue;
      const QSizeF e = measured(title, s.titleFont);
      // Extent of the turned title across the axis.
      const double depth = horizontal(a) ? (turned ? e.width() : e.height()) : (turned ? e.height() : e.width());
      // Distance from the axis line to the title's centre. With labels 12 pixels high and a title
      // 14 high under the X axis it is 6 + 12 + 2 + 7 = 27.
      const double offset = kLabelGap + labelExtent + 2 + depth / 2;
      // Centred on the plot, moved inside the graph where the plot sits off its middle.
      const auto inside = [&](double centre, double extent) {
        // A title 100 pixels long in a graph 200 wide, centred on a plot whose middle is at 40,
        // moves to 56, which leaves the gap of 6 at the left. Taking min and max with the graph's
        // middle keeps the bounds in order for std::clamp even when the graph is tiny.
        const double half = along ? e.width() / 2 : 0.0;
        return std::clamp(centre, std::min(kLabelGap + half, extent / 2),
                          std::max(extent - kLabelGap - half, extent / 2));
      };
      QPointF centre;
      if (horizontal(a)) {
        centre = QPointF(inside(area.center().x(), size.width()), position + offset);
      } else if (a == Axis::LeftY) {
        centre = QPointF(position - offset, inside(area.center().y(), size.height()));
      } else {
        centre = QPointF(position + offset, inside(area.center().y(), size.height()));
      }
      p.save();
      p.setPen(Palette::color(s.effectiveTitleColor()));
      p.setFont(drawnFont(s.titleFont));
      // Moving the origin to the title's centre first lets the text turn about its own middle, so
      // the offset worked out above holds for the turned title.
      p.translate(centre);
      p.rotate(-s.titleAngle / 10.0);
      p.drawText(QRectF(-e.width() / 2, -e.height() / 2, e.width(), e.height()), Qt::AlignCenter | Qt::TextDontClip,
                 title);
      p.restore();
    }
  }
  const Object& title = *objects_[graphTitleObject_];
  if (title.visible && !title.text.isEmpty()) {
    p.setPen(Palette::color(title.color));
    p.setFont(drawnFont(title.font));
    // The painter's metrics have the last word: a printer's differ a little from the screen's scaled up, and the
    // title must not run past the edges there either.
    const QFontMetricsF drawn(p.font(), p.device());
    const QString text =
        elided(shownGraphTitle(size), titleRoom(size), [&](const QString& t) { return drawn.horizontalAdvance(t); });
    p.drawText(graphTitleBox(size), Qt::AlignCenter | Qt::TextDontClip, text);
  }
  p.restore();
}

QString GraphWidget::shownGraphTitle(QSize size) const {
  const Object& title = *objects_[graphTitleObject_];
  return elided(title.text, titleRoom(size), [&](const QString& text) { return measured(text, title.font).width(); });
}

// Drawing, hit test and objectRect share this box. It is measured from the shortened title, so a
// click beside a cut title does not count as a hit on it.
QRectF GraphWidget::graphTitleBox(QSize size) const {
  const Object& title = *objects_[graphTitleObject_];
  const QSizeF e = measured(shownGraphTitle(size), title.font);
  return QRectF((size.width() - e.width()) / 2.0, kLabelGap, e.width(), e.height());
}

void GraphWidget::drawPlot(QPainter& p, QSize size, Object& o, bool cached) {
  const PlotGeometry g = plotGeometry(size, o.xAxis, o.yAxis);
  const PlotStyle s = styleOf(o);
  // A painter that may be scaled for a page gets the plot drawn directly; a cached image of screen
  // pixels would be enlarged with it.
  if (!cached) {
    PlotRenderer::draw(p, *o.data, g, s);
    return;
  }
  // The image covers the whole graph, not just the plot area, so both the size and the area belong
  // to the key.
  CacheKey key{
      o.data.get(), o.data->revision(), o.localRevision, size,        g.area,  g.xMin,     g.xMax,    g.yMin, g.yMax,
      s.type,       s.line.rgba(),      s.fill.rgba(),   s.lineStyle, s.width, s.barWidth, s.baseline};
  if (!o.cacheValid || !(o.key == key)) {
    o.cache = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // Pixels the plot leaves alone must be transparent, or this image would hide the frame and the
    // plots drawn before it.
    o.cache.fill(Qt::transparent);
    QPainter q(&o.cache);
    PlotRenderer::draw(q, *o.data, g, s);
    q.end();
    o.key = key;
    o.cacheValid = true;
  }
  p.drawImage(0, 0, o.cache);
}

void GraphWidget::drawOverlay(QPainter& p, QSize size) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  const QRect area = plotRect(size);
  for (size_t id = 1; id < objects_.size(); ++id) {
    const Object* o = objects_[id].get();
    if (!o || !o->visible || framePart(*o)) continue;
    if (o->type == ObjectType::Line || o->type == ObjectType::Rect) {
      const PlotGeometry g = plotGeometry(size, o->xAxis, o->yAxis);
      if (!g.drawable()) continue;
      // Width 1 becomes a cosmetic pen that stays one device pixel on a scaled painter; wider
      // lines scale with the page.
      QPen pen(Palette::color(o->color), o->lineWidth <= 1 ? 0 : o->lineWidth);
      pen.setStyle(penStyle(o->lineStyle));
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.setClipRect(area);
      const QPoint a(g.column(o->x1), g.row(o->y1));
      const QPoint b(g.column(o->x2), g.row(o->y2));
      if (o->type == ObjectType::Line) {
        p.drawLine(a, b);
      } else {
        p.drawRect(QRect(a, b).normalized());
      }
      // Lines and rectangles are cut at the plot area, but texts may reach beyond it, so the clip
      // must not last into the next object.
      p.setClipping(false);
    } else if (o->type == ObjectType::Text && !o->text.isEmpty()) {
      const PlotGeometry g = plotGeometry(size, o->xAxis, o->yAxis);
      if (!g.drawable() || !std::isfinite(o->x1) || !std::isfinite(o->y1)) continue;
      QPointF topLeft;
      // Called for the unrotated corner alone; the painter is turned below instead.
      textBox(*o, size, &topLeft);
      const QSizeF extent = measured(o->text, o->font);
      p.save();
      p.setPen(Palette::color(o->color));
      p.setFont(drawnFont(o->font));
      p.translate(g.deviceX(o->x1), g.deviceY(o->y1));
      p.rotate(-o->font.angle / 10.0);
      p.drawText(QRectF(topLeft, extent), Qt::AlignCenter | Qt::TextDontClip, o->text);
      p.restore();
    }
  }
  // The band is kept in widget pixels and drawn last, so it lies over all objects.
  if (banding_) {
    QPen pen(Qt::black, 0, Qt::DashLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(bandStart_, bandEnd_).normalized());
  }
  p.restore();
}

void GraphWidget::paintLayers(QPainter& p, QSize size, bool cached) {
  if (cached) {
    // The frame depends on its revision and the size alone, so moving a line or dragging the band
    // repaints without drawing axes and labels again.
    if (frameCacheRevision_ != frameRevision_ || frameCache_.size() != size) {
      frameCache_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
      QPainter q(&frameCache_);
      drawFrame(q, size);
      q.end();
      frameCacheRevision_ = frameRevision_;
    }
    p.drawImage(0, 0, frameCache_);
  } else {
    drawFrame(p, size);
  }
  // Plots are painted by rising id, so a higher one covers a lower one; the hit tests walk the ids
  // downwards to meet the topmost first. Lines and texts come later and lie over all plots.
  for (size_t id = 1; id < objects_.size(); ++id) {
    Object* o = objects_[id].get();
    if (o && o->type == ObjectType::Plot && o->visible) drawPlot(p, size, *o, cached);
  }
  drawOverlay(p, size);
}

void GraphWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintLayers(p, size(), true);
}

QSizeF GraphWidget::measured(const QString& text, const Font& font) const {
  return measure_->measure(text, font) * textScale_;
}

QFont GraphWidget::drawnFont(const Font& font) const {
  QFont f = toQFont(font);
  if (fontScale_ != 1.0) f.setPointSizeF(f.pointSizeF() * fontScale_);
  return f;
}

namespace {

// Text keeps its point size on the device whatever the painter's scale: a page laid out 1024 units wide and scaled
// onto a 1200 dpi printer gets its labels at their point size, measured and drawn at the printer's resolution. The
// first factor is how much larger than on the screen text is in the painter's units, the second how its point size
// is scaled to undo the painter's scale. On the screen both are 1; they are 0 when the painter gives no answer.
std::pair<double, double> TextScales(const QPainter& painter) {
  // At a scale of 8 on a 1200 dpi printer, with 96 dpi for the screen, an inch holds 150 units, so
  // the factors are 150/96 = 1.5625 and 1/8. Text of 10 points is then measured larger in units,
  // while its font shrinks to 1.25 points before the painter enlarges it. Using m12 and m22
  // together also finds the scale of a turned painter.
  const QTransform t = painter.combinedTransform();
  const double scale = std::hypot(t.m12(), t.m22());
  const QPaintDevice* device = painter.device();
  const double screenDpi = QImage(1, 1, QImage::Format_ARGB32).logicalDpiY();
  const double unitsPerInch = device && scale > 0 ? device->logicalDpiY() / scale : screenDpi;
  if (!std::isfinite(unitsPerInch) || unitsPerInch <= 0 || screenDpi <= 0) return {0.0, 0.0};
  return {unitsPerInch / screenDpi, 1.0 / scale};
}

}  // namespace

double GraphWidget::textScaleFor(const QPainter& painter) {
  const double scale = TextScales(painter).first;
  return scale > 0 ? scale : 1.0;
}

// Affects measured sizes, and with them the layout, textSize and objectRect; the font that is
// drawn follows fontScale_. An unchanged value returns early and spares a rebuild of the frame.
void GraphWidget::setTextScale(double scale) {
  if (!std::isfinite(scale) || scale <= 0 || scale == textScale_) return;
  textScale_ = scale;
  frameChanged();
}

void GraphWidget::render(QPainter& painter, QSize size) {
  // The scales are set directly, without frameChanged: the uncached path leaves the screen's
  // images alone, so they stay valid. Putting the old values back afterwards matters, since the
  // next screen paint would otherwise lay out its text for the other device.
  const double textScale = textScale_, fontScale = fontScale_;
  if (const auto [units, font] = TextScales(painter); units > 0) {
    textScale_ = units;
    fontScale_ = font;
  }
  painter.save();
  painter.setClipRect(QRect(QPoint(0, 0), size));
  paintLayers(painter, size, false);
  painter.restore();
  textScale_ = textScale;
  fontScale_ = fontScale;
}

// Uses the cached path and the current text scale, so it shows the graph as the widget paints it,
// including a rubber band being drawn.
QImage GraphWidget::picture() {
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  paintLayers(p, size(), true);
  return image;
}

bool GraphWidget::exportTo(const QString& path, QSize size) {
  // An empty size stands for the widget's own. Another size lays the graph out anew from the plot
  // area's fractions instead of stretching a picture.
  if (size.isEmpty()) size = this->size();
  return exportPicture(this, path, size, [this](QPainter& p, QSize s) { render(p, s); });
}

void GraphWidget::copyToClipboard(QSize size) {
  if (size.isEmpty()) size = this->size();
  copyPicture(size, [this](QPainter& p, QSize s) { render(p, s); });
}

bool GraphWidget::print(QPrinter& printer) {
  return printPicture(printer, size(), [this](QPainter& p, QSize s) { render(p, s); });
}

bool GraphWidget::print(const std::string& outputPdf) {
  return printPicture(
      this, size(), [this](QPainter& p, QSize s) { render(p, s); }, outputPdf);
}

// --- mouse ------------------------------------------------------------------------------------------------------

QPointF GraphWidget::dataPosition(QPoint pixel, Axis x, Axis y) const {
  const PlotGeometry g = plotGeometry(size(), x, y);
  return QPointF(g.dataX(pixel.x()), g.dataY(pixel.y()));
}

QPoint GraphWidget::pixelPosition(double x, double y, Axis xAxis, Axis yAxis) const {
  const PlotGeometry g = plotGeometry(size(), xAxis, yAxis);
  return QPoint(g.column(x), g.row(y));
}

// Finds the closest point among the visible plots, going from the highest id down; the strict
// comparison lets the upper plot win a tie. The result is untouched when false is returned. True
// does not mean close, so hitTest checks the distance itself.
bool GraphWidget::nearestPoint(QPoint pixel, NearestPoint& result) const {
  double best = std::numeric_limits<double>::infinity();
  for (size_t id = objects_.size(); id-- > 1;) {
    const Object* o = objects_[id].get();
    if (!o || o->type != ObjectType::Plot || !o->visible) continue;
    const PlotGeometry g = plotGeometry(size(), o->xAxis, o->yAxis);
    const DataSet& d = *o->data;
    if (!g.drawable() || d.size() == 0) continue;
    // The points within a few pixel columns of the mouse, plus the nearest ones in x on each side.
    size_t first = 0, last = 0;
    // Three pixels to either side of the mouse, turned into x values, narrow the search to a range
    // of indexes instead of the whole set.
    const double x0 = g.dataX(pixel.x() - kHitDistance), x1 = g.dataX(pixel.x() + kHitDistance);
    PlotRenderer::visibleRange(d, x0, x1, first, last);
    last = std::min(last, first + kNearestScanLimit);
    for (size_t i = first; i < last; ++i) {
      const double x = d.x()[i], y = d.y()[i];
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      // Measured in pixels, so that x and y count alike whatever the ranges of the axes.
      const double distance = std::hypot(g.deviceX(x) - pixel.x(), g.deviceY(y) - pixel.y());
      if (distance < best) {
        best = distance;
        result = NearestPoint{uint16_t(id), &d, i};
      }
    }
  }
  return std::isfinite(best);
}

// Tries lines, rectangles, free texts and the graph title first, then the data points, then the
// axes. The small objects lying over a plot can thus be picked even where the plot has points
// beneath them.
GraphWidget::Hit GraphWidget::hitTest(QPoint pixel) const {
  const QSize size = this->size();
  const QPointF p(pixel);
  const auto hit = [&](size_t id) { return Hit{uint16_t(id), objects_[id]->type, objects_[id]->descriptor}; };
  for (size_t id = objects_.size(); id-- > 1;) {
    const Object* o = objects_[id].get();
    if (!o || !o->visible) continue;
    if (o->type == ObjectType::Line || o->type == ObjectType::Rect) {
      const PlotGeometry g = plotGeometry(size, o->xAxis, o->yAxis);
      if (!g.drawable()) continue;
      const QPointF a(g.deviceX(o->x1), g.deviceY(o->y1)), b(g.deviceX(o->x2), g.deviceY(o->y2));
      double distance = 0;
      if (o->type == ObjectType::Line) {
        distance = distanceToSegment(p, a, b);
      } else {
        // A rectangle is hit on its four sides, not inside, so what it encloses can still be
        // picked.
        const QPointF c(a.x(), b.y()), d(b.x(), a.y());
        distance = std::min({distanceToSegment(p, a, c), distanceToSegment(p, c, b), distanceToSegment(p, b, d),
                             distanceToSegment(p, d, a)});
      }
      if (distance <= kHitDistance) return hit(id);
    } else if (o->titleOf == kAxisCount) {
      if (!o->text.isEmpty() && graphTitleBox(size).contains(p)) return hit(id);
    } else if (o->type == ObjectType::Text && o->titleOf < 0 && !o->text.isEmpty()) {
      if (textBox(*o, size).contains(p)) return hit(id);
    }
  }
  NearestPoint nearest;
  if (nearestPoint(pixel, nearest)) {
    const Object& o = *objects_[nearest.plot];
    const PlotGeometry g = plotGeometry(size, o.xAxis, o.yAxis);
    const double x = nearest.data->x()[nearest.index], y = nearest.data->y()[nearest.index];
    // The distance is taken to the points themselves, so a place halfway along a line between two
    // distant points is no hit.
    if (std::hypot(g.deviceX(x) - p.x(), g.deviceY(y) - p.y()) <= kHitDistance) return hit(nearest.plot);
  }
  const QRect area = plotRect(size);
  for (const Axis a : {Axis::X, Axis::LeftY, Axis::RightY}) {
    const AxisSettings& s = axes_[size_t(a)];
    if (!s.visible) continue;
    const double distance = horizontal(a)      ? std::abs(p.y() - area.bottom())
                            : a == Axis::LeftY ? std::abs(p.x() - area.left())
                                               : std::abs(p.x() - area.right());
    if (distance <= kHitDistance) return hit(axisObjects_[size_t(a)]);
  }
  return Hit{};
}

// Gives the index into bandHandlers_. Buttons other than left and right get -1, which has to be
// tested before indexing.
int GraphWidget::bandSlot(Qt::MouseButton button) {
  return button == Qt::LeftButton ? 0 : button == Qt::RightButton ? 1 : -1;
}

void GraphWidget::setRubberBand(Qt::MouseButton button, RubberBandHandler handler) {
  const int slot = bandSlot(button);
  if (slot < 0) return;
  bandHandlers_[size_t(slot)] = std::move(handler);
  // Taking away the handler during its own drag ends the drag at once, so no band is left on
  // screen.
  if (banding_ && bandButton_ == button && !bandHandlers_[size_t(slot)]) {
    banding_ = false;
    bandButton_ = Qt::NoButton;
    update();
  }
}

QPoint GraphWidget::clampToPlot(QPoint p) const {
  const QRect area = plotRect();
  // Without a plot area the limits would be in the wrong order for std::clamp, so the point passes
  // through unchanged.
  if (area.width() < 1 || area.height() < 1) return p;
  return QPoint(std::clamp(p.x(), area.left(), area.right()), std::clamp(p.y(), area.top(), area.bottom()));
}

void GraphWidget::mousePressEvent(QMouseEvent* event) {
  if (mouseFilter_ && mouseFilter_(event)) return;
  const int slot = bandSlot(event->button());
  // A second button pressed during a drag is ignored, and a button without a handler starts no
  // band.
  if (banding_ || slot < 0 || !bandHandlers_[size_t(slot)]) return;
  banding_ = true;
  bandButton_ = event->button();
  bandStart_ = bandEnd_ = clampToPlot(event->position().toPoint());
  update();
}

void GraphWidget::mouseMoveEvent(QMouseEvent* event) {
  if (mouseFilter_ && mouseFilter_(event)) return;
  if (banding_) {
    bandEnd_ = clampToPlot(event->position().toPoint());
    update();
  }
}

void GraphWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (mouseFilter_ && mouseFilter_(event)) return;
  if (!banding_ || event->button() != bandButton_) return;
  // The drag is closed before the handler runs, so the handler finds the widget idle and can
  // change ranges or bands.
  banding_ = false;
  bandButton_ = Qt::NoButton;
  bandEnd_ = clampToPlot(event->position().toPoint());
  update();
  // A copy: the handler may replace the bands.
  const RubberBandHandler handler = bandHandlers_[size_t(bandSlot(event->button()))];
  if (!handler) return;
  // Less than three pixels both ways counts as a click and is reported with code 0 and no
  // coordinates. A drag 40 pixels wide and 1 high is still a band.
  if (std::abs(bandEnd_.x() - bandStart_.x()) < 3 && std::abs(bandEnd_.y() - bandStart_.y()) < 3) {
    handler(0, 0.0, 0.0, 0.0, 0.0);
    return;
  }
  const QPointF a = dataPosition(bandStart_), b = dataPosition(bandEnd_);
  // The corners are sorted so that the drag's direction does not matter: left, upper y, right,
  // lower y. Dragging from (5,2) to (1,8) in data values reports 1, 8, 5, 2.
  handler(1, std::min(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.x(), b.x()), std::min(a.y(), b.y()));
}

void GraphWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (mouseFilter_) mouseFilter_(event);
}

}  // namespace chart
