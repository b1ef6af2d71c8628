#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/chart/ChartTypes.h"
#include "platform/chart/PlotRenderer.h"
#include "platform/chart/TickRange.h"

class QPrinter;

namespace chart {

class DataSet;
class TextMeasure;

// One graph of a page: a plot area with four axes (X, left Y, right Y and a hidden X that only positions
// objects), and numbered objects (plots, lines, texts, rectangles). Drawing is layered: the frame (backgrounds,
// grid, axes, labels, titles) and each plot are cached images; lines, texts, rectangles and the rubber band are
// painted over them every frame, so moving them never recomputes a plot.
class GraphWidget : public QWidget {
 public:
  static constexpr uint16_t kFollowAxis = 0xFFFF;
  struct AxisSettings {
    double min = 0.0, max = 1.0;
    double tickSpacing = 0.0;                                     // 0: no ticks
    double intercept = std::numeric_limits<double>::quiet_NaN();  // NaN: at the plot edge
    bool visible = true;
    bool labelsVisible = true;
    bool grid = false;
    uint16_t color = 0;  // the axis line; tick labels and title follow it unless given their own
    uint16_t labelColor = kFollowAxis;
    uint16_t titleColor = kFollowAxis;
    uint16_t gridColor = 7;
    Font labelFont;
    QString lastLabel;  // when not empty, the label at the axis end (replacing a tick's label there)
    QString title;
    bool titleVisible = true;
    int titleAngle = 0;  // 0, 900 or 2700
    Font titleFont;
    uint16_t effectiveLabelColor() const { return labelColor == kFollowAxis ? color : labelColor; }
    uint16_t effectiveTitleColor() const { return titleColor == kFollowAxis ? color : titleColor; }
  };
  struct Hit {
    uint16_t object = 0;
    ObjectType type = ObjectType::None;
    Descriptor descriptor;
  };
  struct NearestPoint {
    uint16_t plot = 0;
    const DataSet* data = nullptr;
    size_t index = 0;
  };
  // result 1 with the box (x1 <= x2, y1 >= y2) in X and right-Y data units; 0 for a click.
  using RubberBandHandler = std::function<void(int result, double x1, double y1, double x2, double y2)>;
  using MouseFilter = std::function<bool(QMouseEvent*)>;

  explicit GraphWidget(QWidget* parent = nullptr);
  ~GraphWidget() override;

  // Plot area as fractions of the window, y downward.
  void setPlotArea(const QRectF& fractions);
  QRectF plotArea() const { return plotArea_; }
  QRect plotRect(QSize size) const;
  QRect plotRect() const { return plotRect(size()); }

  const AxisSettings& axis(Axis a) const { return axes_[size_t(a)]; }
  // Changes one axis's settings (the frame is redrawn).
  void updateAxis(Axis a, const std::function<void(AxisSettings&)>& change);
  void setAxisRange(Axis a, double min, double max);
  void axisRange(Axis a, double& min, double& max) const;
  // The tidy range of an axis's current range; apply sets it with its tick spacing.
  TickRange tidyRange(Axis a, bool apply);
  uint16_t axisObject(Axis a) const { return axisObjects_[size_t(a)]; }
  uint16_t tickLabelObject(Axis a) const { return tickLabelObjects_[size_t(a)]; }
  // Axis titles and the graph title are text objects of the frame: they can be shown, retexted, recoloured and
  // given a font, but not moved or deleted. The graph title stands centred at the top of the window.
  uint16_t titleObject(Axis a) const { return titleObjects_[size_t(a)]; }
  uint16_t graphTitleObject() const { return graphTitleObject_; }
  // The graph title as drawn in a window (or on a page) of `size`: a title wider than that keeps its beginning and
  // ends in an ellipsis.
  QString shownGraphTitle(QSize size) const;

  void setBackground(uint16_t color);
  void setPlotBackground(uint16_t color);
  uint16_t background() const { return background_; }
  uint16_t plotBackground() const { return plotBackground_; }

  // Objects. Numbers are 16-bit, from 1; 0 is "none". Every operation on an unknown number does nothing and
  // returns false, 0 or an empty value.
  uint16_t addPlot(std::shared_ptr<DataSet> data, PlotType type, Axis x = Axis::X, Axis y = Axis::RightY);
  uint16_t addLine(Axis x, Axis y, double x1, double y1, double x2, double y2);
  uint16_t addText(Axis x, Axis y, const QString& text, double px, double py, uint16_t alignment);
  uint16_t addRect(Axis x, Axis y, double x1, double y1, double x2, double y2);
  bool deleteObject(uint16_t id);
  ObjectType objectType(uint16_t id) const;
  Descriptor* descriptor(uint16_t id);
  size_t objectCount() const;

  bool showObject(uint16_t id, bool show);
  bool objectVisible(uint16_t id) const;
  // Lines and rectangles take both corners, texts the first point; in data units of the object's axis pair.
  bool moveObject(uint16_t id, double x1, double y1, double x2, double y2);
  bool objectPosition(uint16_t id, double& x1, double& y1, double& x2, double& y2) const;
  bool setText(uint16_t id, const QString& text);
  QString text(uint16_t id) const;
  bool setLineColor(uint16_t id, uint16_t color);
  uint16_t lineColor(uint16_t id) const;  // 65535 for an unknown object
  bool setAreaColor(uint16_t id, QRgb rgb);
  bool setFont(uint16_t id, const Font& font);
  Font font(uint16_t id) const;
  bool setLineStyle(uint16_t id, uint16_t style);  // 0-4
  bool setLineWidth(uint16_t id, uint16_t width);
  bool setPlotType(uint16_t id, PlotType type);
  bool setBarWidth(uint16_t id, double width);
  bool setBaseline(uint16_t id, double y);
  PlotStyle plotStyle(uint16_t id) const;
  // Marks a plot's picture stale (its data changed in place) and repaints.
  bool redrawObject(uint16_t id);

  bool selectObject(uint16_t id);  // 0 clears
  uint16_t selectedObject() const { return selected_; }

  // Defaults taken by new lines and plots (style, width, colour) and texts (font, colour).
  void setDefaultLineStyle(uint16_t style, uint16_t width, uint16_t color);
  void setDefaultText(uint16_t color, const Font& font);

  // Text measurement, normalised to the window (fractions of its width and height).
  void setTextMeasure(std::shared_ptr<const TextMeasure> measure);
  // Text measured `scale` times as large as on the screen (1), for a layout made for a page that a painter draws
  // at another resolution; render then draws it at that size.
  void setTextScale(double scale);
  double textScale() const { return textScale_; }
  // The text scale at which text drawn through `painter` keeps its point size on the painter's device.
  static double textScaleFor(const QPainter& painter);
  QSizeF textSize(const QString& text, const Font& font) const;
  // An object's bounding box as fractions of the window (texts rotated as drawn).
  QRectF objectRect(uint16_t id) const;

  // Mouse.
  QPointF dataPosition(QPoint pixel, Axis x = Axis::X, Axis y = Axis::RightY) const;
  QPoint pixelPosition(double x, double y, Axis xAxis = Axis::X, Axis yAxis = Axis::RightY) const;
  Hit hitTest(QPoint pixel) const;
  bool nearestPoint(QPoint pixel, NearestPoint& result) const;
  // One band per button (left and right; a null handler removes it). Only one band is drawn at a time: a press of
  // the other button while a band is open starts none.
  void setRubberBand(Qt::MouseButton button, RubberBandHandler handler);
  bool rubberBandActive() const { return banding_; }
  Qt::MouseButton rubberBandButton() const { return banding_ ? bandButton_ : Qt::NoButton; }
  // Sees every mouse event first; true consumes it.
  void setMouseFilter(MouseFilter filter) { mouseFilter_ = std::move(filter); }

  // Drawing: the whole graph onto a painter at a size (export, printing, page composition), and the picture the
  // window shows, through the caches.
  void render(QPainter& painter, QSize size);
  QImage picture();
  // Export, clipboard and printing of this graph alone (see PictureExport).
  bool exportTo(const QString& path, QSize size = {});
  void copyToClipboard(QSize size = {});
  bool print(QPrinter& printer);
  // Through the print dialog, or straight into a PDF file when one is named.
  bool print(const std::string& outputPdf = {});

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  struct Object;
  struct CacheKey;

  static PlotStyle styleOf(const Object& o);
  Object* find(uint16_t id);
  const Object* find(uint16_t id) const;
  uint16_t allocate(std::unique_ptr<Object> object);
  PlotGeometry plotGeometry(QSize size, Axis x, Axis y) const;
  void frameChanged();
  void paintLayers(QPainter& painter, QSize size, bool cached);
  void drawFrame(QPainter& painter, QSize size) const;
  void drawPlot(QPainter& painter, QSize size, Object& plot, bool cached);
  void drawOverlay(QPainter& painter, QSize size) const;
  QRectF textBox(const Object& text, QSize size, QPointF* origin = nullptr) const;
  QRectF graphTitleBox(QSize size) const;
  static bool framePart(const Object& o);
  void objectChanged(const Object& o);
  QPoint clampToPlot(QPoint p) const;
  // Text as the drawing at hand measures and draws it (see render).
  QSizeF measured(const QString& text, const Font& font) const;
  QFont drawnFont(const Font& font) const;

  QRectF plotArea_{0.1, 0.1, 0.8, 0.8};
  std::array<AxisSettings, kAxisCount> axes_;
  std::array<uint16_t, kAxisCount> axisObjects_{};
  std::array<uint16_t, kAxisCount> tickLabelObjects_{};
  std::array<uint16_t, kAxisCount> titleObjects_{};
  uint16_t graphTitleObject_ = 0;
  uint16_t background_ = 15;
  uint16_t plotBackground_ = 15;
  std::vector<std::unique_ptr<Object>> objects_;  // index = object number
  size_t freeHint_ = 1;
  uint16_t selected_ = 0;
  uint16_t defaultStyle_ = 0, defaultWidth_ = 1, defaultColor_ = 0, defaultTextColor_ = 0;
  Font defaultFont_;
  std::shared_ptr<const TextMeasure> measure_;
  // Measured text (layout, and while render draws) and drawn point sizes scaled to the painter's device and
  // transform.
  double textScale_ = 1.0;
  double fontScale_ = 1.0;

  uint64_t frameRevision_ = 1;
  uint64_t frameCacheRevision_ = 0;
  QImage frameCache_;

  static int bandSlot(Qt::MouseButton button);
  std::array<RubberBandHandler, 2> bandHandlers_;  // left, right
  Qt::MouseButton bandButton_ = Qt::NoButton;      // the button of the open band
  bool banding_ = false;
  QPoint bandStart_, bandEnd_;
  MouseFilter mouseFilter_;
};

}  // namespace chart
